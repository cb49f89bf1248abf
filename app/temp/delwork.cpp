#include "app/temp/delwork.h"

#include <memory>

#include "platform/core/path.h"
#include "platform/table/dbf_format.h"

namespace temp {
namespace {

bool ends_with_ignore_case(std::string_view name, std::string_view ext) {
  if (name.size() < ext.size()) {
    return false;
  }
  const std::string_view tail = name.substr(name.size() - ext.size());
  for (size_t i = 0; i < ext.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(tail[i]) != lower(ext[i])) {
      return false;
    }
  }
  return true;
}

bool is_work_table_name(std::string_view name) {
  if (!ends_with_ignore_case(name, ".dbf")) {
    return false;
  }
  return name[0] == '_' || (name[0] >= '0' && name[0] <= '9');
}

void remove_if_present(core::Env& env, const std::string& path, DelworkResult& result) {
  if (env.remove(path).ok()) {
    result.deleted.push_back(path);
  }
}

void sweep_table(Program& program, const std::string& path, DelworkResult& result) {
  core::Env& env = program.env();
  if (program.catalog().find_open(path) != nullptr) {
    result.in_use.push_back(path);
    return;
  }
  // The mode-region lock is what an exclusive open takes; holding it while deleting
  // keeps any other opener out. Taken on the raw file, so a damaged work table whose
  // header the table layer would refuse is swept too.
  core::Result<std::unique_ptr<core::File>> file =
      env.open(path, core::OpenMode::kReadWrite, core::CreateMode::kOpenExisting);
  if (!file.ok()) {
    return;
  }
  const core::Status lock =
      (*file)->try_lock(table::dbf::kModeRegionOffset, 1, core::LockKind::kExclusive);
  if (!lock.ok()) {
    if (lock.is(core::StatusCode::kLocked)) {
      result.in_use.push_back(path);
    }
    return;
  }
  std::vector<std::string> companions;
  for (const std::string_view ext : {".fpt", ".dbt", ".cdx", ".idx"}) {
    const core::Result<std::string> c = core::find_companion(env, path, ext);
    if (c.ok()) {
      companions.push_back(*c);
    }
  }
  remove_if_present(env, path, result);
  for (const std::string& c : companions) {
    remove_if_present(env, c, result);
  }
  (void)(*file)->unlock(table::dbf::kModeRegionOffset, 1);
}

}  // namespace

DelworkResult delwork(Program& program) {
  DelworkResult result;
  core::Env& env = program.env();
  const core::Result<std::string> data = program.data_path();
  if (data.ok()) {
    const core::Result<std::vector<core::DirEntry>> entries = env.list(*data);
    if (entries.ok()) {
      for (const core::DirEntry& e : *entries) {
        if (!e.is_dir && is_work_table_name(e.name)) {
          const core::Result<std::string> path = core::path_in_folder(*data, e.name);
          if (path.ok()) {
            sweep_table(program, *path, result);
          }
        }
      }
    }
  }
  const core::Result<std::string> folder = program.program_path();
  if (folder.ok()) {
    const core::Result<std::vector<core::DirEntry>> entries = env.list(*folder);
    if (entries.ok()) {
      for (const core::DirEntry& e : *entries) {
        if (!e.is_dir && e.name.size() > kKeyboardMacroExtension.size() &&
            ends_with_ignore_case(e.name, kKeyboardMacroExtension)) {
          const core::Result<std::string> path = core::path_in_folder(*folder, e.name);
          if (path.ok()) {
            remove_if_present(env, *path, result);
          }
        }
      }
    }
  }
  return result;
}

}  // namespace temp
