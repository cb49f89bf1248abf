// make_templates FOLDER: writes the update folder NEWTALVO (app/libs/templates.h):
// every template table from app/schema, the marker, the option-marker template, the
// grid-layout files and the sound files.
#include <cstdio>
#include <string>

#include "app/libs/templates.h"
#include "platform/core/env.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_templates FOLDER\n");
    return 2;
  }
  const core::Status s = app::templates::write_update_folder(*core::posix_env(), argv[1]);
  if (!s.ok()) {
    std::fprintf(stderr, "make_templates: %s\n", s.to_string().c_str());
    return 1;
  }
  return 0;
}
