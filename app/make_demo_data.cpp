// make_demo_data FOLDER: makes the demo working folder on first use: FOLDER with its
// control.mem (the configuration, every folder value "data\", relative to
// FOLDER, where the program starts) and the
// empty data folder. An existing control.mem is left as it is, so the settings a
// user changed survive the next start.
#include <cstdio>
#include <string>

#include "platform/core/env.h"
#include "platform/core/value.h"
#include "platform/data/mem_file.h"

namespace {

int fail(const std::string& what, const core::Status& s) {
  std::fprintf(stderr, "make_demo_data: %s: %s\n", what.c_str(), s.to_string().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_data FOLDER\n");
    return 2;
  }
  core::Env& env = *core::posix_env();
  std::string folder = argv[1];
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string data = folder + "/data/";
  core::Status s = env.create_dir(folder + "/data");
  if (!s.ok()) return fail("creating " + data, s);
  const std::string control = folder + "/control.mem";
  if (env.resolve_case(control).ok()) return 0;

  data::MemFile mem = data::MemFile::empty();
  const char* folders[] = {"cfb", "cfc", "cfs", "cfg", "cfi", "cfbu", "cff", "cft",
                           "cfm", "cfv", "cfz", "cfsysdir"};
  for (const char* name : folders) {
    s = mem.set(name, core::Value::text("data\\"));
    if (!s.ok()) return fail(name, s);
  }
  const std::pair<const char*, const char*> texts[] = {
      {"cfsysdrv", ""},
      {"cfbakdrv", "backup\\"},
      {"cfprndev", ""},
      {"cfcompany", "Demo County Road Department"},
      {"cfaddr1", "100 Garage Road"},
      {"cfaddr2", ""},
      {"cfphone", "555-010-0100"},
      {"cffax", "555-010-0101"},
      {"cfcity", "Demo City"},
      {"cfstate", "NA"},
      {"cfzip", "00000"},
      {"cftwp", ""},
      {"cfinvmsg", ""},
      {"cfinvloc", "MAIN      "}};
  for (const auto& [name, value] : texts) {
    s = mem.set(name, core::Value::text(value));
    if (!s.ok()) return fail(name, s);
  }
  s = mem.write(env, control);
  if (!s.ok()) return fail("writing " + control, s);
  return 0;
}
