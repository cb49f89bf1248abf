/*
 * Runs two independent clean-ups and gathers what they deleted in one result. An unknown data
 * folder skips only the work tables; a program folder that is unknown or cannot be listed ends the
 * routine with what the first step did.
 */
#include "app/temp/delwork.h"

#include "platform/core/path.h"
#include "platform/core/value.h"

namespace temp {

DelworkResult delwork(libs::Program& program) {
  DelworkResult result;
  if (const core::Result<std::string> data = program.data_path(); data.ok()) {
    result = data::sweep_work_tables(program.catalog(), *data);
  }
  core::Env& env = program.env();
  const core::Result<std::string> folder = program.program_path();
  if (!folder.ok()) return result;
  const core::Result<std::vector<core::DirEntry>> entries = env.list(*folder);
  if (!entries.ok()) return result;
  const size_t ext = kKeyboardMacroExtension.size();
  for (const core::DirEntry& e : *entries) {
    // The size test keeps the subtraction from wrapping below zero, and leaves a file named just
    // ".kbm" alone.
    if (e.is_dir || e.name.size() <= ext ||
        !core::equals_ignore_case(std::string_view(e.name).substr(e.name.size() - ext),
                                  kKeyboardMacroExtension)) {
      continue;
    }
    const core::Result<std::string> path = core::path_in_folder(*folder, e.name);
    if (path.ok() && env.remove(*path).ok()) result.deleted.push_back(*path);
  }
  return result;
}

}  // namespace temp
