// make_templates FOLDER: writes the update folder (placeholder until the template
// build lands).
#include <cstdio>

#include "platform/core/env.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_templates FOLDER\n");
    return 2;
  }
  core::Env& env = *core::posix_env();
  const std::string folder = argv[1];
  if (!env.create_dir(folder).ok()) return 1;
  return core::write_file_atomic(env, folder + "/RUNUPD", "").ok() ? 0 : 1;
}
