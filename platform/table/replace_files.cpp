/*
 * Swaps a set of freshly written files for a table's live ones so that an interruption part-way
 * can be completed later. replace_table_files() checks the names, syncs the new files and then
 * writes an intent file listing the steps; that write is the commit point. carry_out() performs
 * the steps and deletes the intent file last. If it does not get that far, finish_replacement()
 * parses the intent file and runs carry_out() again, which skips the steps already done. The files
 * share the table's folder, so the intent file stores bare names.
 */
#include "platform/table/replace_files.h"

#include <optional>

#include "platform/table/dbf_format.h"
#include "platform/table/replace_format.h"
#include "platform/table/table_ops.h"

namespace table {

namespace {

// One line of the intent file, with bare names.
struct Step {
  // False means the live file is deleted with nothing put in its place.
  bool rename = true;
  std::string fresh;  // rename only
  std::string live;
};

// Keeps the trailing slash, so folder + name rebuilds the path: "data/a.dbf" splits into "data/"
// and "a.dbf". A path without a slash gives an empty folder.
std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A line feed in a name would split its line in the intent file, and a slash or a dot name would
// lead out of the folder. The explicit length 6 keeps the NUL in the set.
bool storable(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("\t\n\r/\\\0", 6)) == std::string_view::npos;
}

// The bare name of `path`, which must lie in `folder`.
core::Result<std::string> name_in(const std::string& folder, const std::string& path,
                                  const std::string& table_path) {
  const std::string name = name_of(path);
  // Folders are compared as text, so "data/x" and "./data/x" count as different folders.
  if (folder_of(path) != folder || !storable(name)) {
    return core::Status::InvalidArgument(table_path + ": " + path +
                                         " cannot be replaced with the table (another folder, "
                                         "or a name the intent file cannot hold)");
  }
  return name;
}

// Names must have passed storable() already. The closing kEnd line is what lets parse() recognise
// a file that was cut short.
std::string encode(const std::vector<Step>& steps) {
  std::string out(rpl::kFirstLine);
  out += '\n';
  for (const Step& s : steps) {
    if (s.rename) {
      out += std::string(rpl::kRename) + rpl::kSeparator + s.fresh + rpl::kSeparator + s.live;
    } else {
      out += std::string(rpl::kRemove) + rpl::kSeparator + s.live;
    }
    out += '\n';
  }
  out += rpl::kEnd;
  out += '\n';
  return out;
}

// Accepts nothing partly: one bad line fails the whole file, so no step runs from a damaged list.
// Names are checked with storable() again, because carry_out() appends them to the folder as they
// stand.
core::Result<std::vector<Step>> parse(const std::string& text, const std::string& intent) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t nl = text.find('\n', at);
    if (nl == std::string::npos) {
      break;  // an unended last line: reported as a missing "end" below
    }
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  const auto damaged = [&](size_t line, const std::string& what) {
    return core::Status::Corruption(intent + ": line " + std::to_string(line + 1) + ": " + what);
  };
  if (lines.empty() || lines.front() != rpl::kFirstLine) {
    return damaged(0, "not a replacement intent file");
  }
  // at stops short of the text's size when the last line has no line feed. Two lines are the
  // minimum, the first line and kEnd, and mean no steps.
  if (lines.size() < 2 || lines.back() != rpl::kEnd || at != text.size()) {
    return damaged(lines.size(), "the file does not end with \"end\"");
  }
  std::vector<Step> steps;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
      const size_t tab = lines[i].find(rpl::kSeparator, from);
      // On the last field tab is npos, and substr() clamps the huge count to the end of the line.
      fields.push_back(lines[i].substr(from, tab - from));
      if (tab == std::string::npos) {
        break;
      }
      from = tab + 1;
    }
    Step s;
    if (fields.size() == 3 && fields[0] == rpl::kRename) {
      s.fresh = fields[1];
      s.live = fields[2];
    } else if (fields.size() == 2 && fields[0] == rpl::kRemove) {
      s.rename = false;
      s.live = fields[1];
    } else {
      return damaged(i, "not a step");
    }
    if (!storable(s.live) || (s.rename && !storable(s.fresh))) {
      return damaged(i, "not a file name");
    }
    steps.push_back(std::move(s));
  }
  return steps;
}

// Opens `path` read-write and takes the table's open-mode lock exclusively.
core::Result<std::unique_ptr<core::File>> hold_table_file(core::Env& env, const std::string& path,
                                                          const std::string& table_path) {
  INV_ASSIGN_OR_RETURN(auto file,
                       env.open(path, core::OpenMode::kReadWrite, core::CreateMode::kOpenExisting));
  // Only a lock conflict is reported as the table being in use; other failures pass through
  // unchanged.
  const core::Status s = file->try_lock(dbf::kModeRegionOffset, 1, core::LockKind::kExclusive);
  if (s.is(core::StatusCode::kLocked)) {
    return core::Status::InUse(table_path +
                               ": the table is open elsewhere while its files are replaced");
  }
  INV_RETURN_IF_ERROR(s);
  return file;
}

// Carries out the steps not done yet, then removes the intent file. A step is done
// when its source is gone.
core::Status carry_out(core::Env& env, const std::string& folder, const std::vector<Step>& steps,
                       const std::string& intent) {
  // Stops at the first failure and leaves the intent file for another run. If two renames were
  // planned and only the first was done, its fresh file is gone, so the second run skips it and
  // does the other.
  for (const Step& s : steps) {
    const std::string live = folder + s.live;
    core::Status r;
    if (s.rename) {
      const std::string fresh = folder + s.fresh;
      if (env.exists(fresh)) {
        r = env.rename(fresh, live);
      }
    } else if (env.exists(live)) {
      r = env.remove(live);
    }
    if (!r.ok()) {
      return {r.code(), (s.rename ? "putting " + s.fresh + " in place of " : "removing ") + s.live +
                            " failed: " + r.message()};
    }
  }
  const core::Status r = env.remove(intent);
  // A failed removal counts only if the intent file is still there, as it would then announce a
  // pending replacement.
  if (!r.ok() && env.exists(intent)) {
    return {r.code(), "removing the intent file failed: " + r.message()};
  }
  return core::Status::Ok();
}

}  // namespace

// Both functions below derive the path here, so the one that finishes looks where the other wrote.
std::string replacement_intent_path(const std::string& table_path) {
  return companion_path_for(table_path, rpl::kExtension);
}

core::Result<std::unique_ptr<core::File>> replace_table_files(core::Env& env,
                                                              const std::string& table_path,
                                                              const std::vector<FileSwap>& swaps,
                                                              bool* committed) {
  bool unused = false;
  // Gives the code one flag to set whether or not the caller passed one. It is cleared before the
  // first possible return.
  bool& done = committed != nullptr ? *committed : unused;
  done = false;
  const std::string folder = folder_of(table_path);
  const std::string intent = replacement_intent_path(table_path);
  INV_ASSIGN_OR_RETURN(const std::string table_name, name_in(folder, table_path, table_path));

  std::vector<Step> steps;
  std::optional<Step> table_step;
  for (const FileSwap& swap : swaps) {
    Step s;
    INV_ASSIGN_OR_RETURN(s.live, name_in(folder, swap.live, table_path));
    s.rename = !swap.fresh.empty();
    if (s.rename) {
      INV_ASSIGN_OR_RETURN(s.fresh, name_in(folder, swap.fresh, table_path));
    }
    if (s.live == table_name) {
      if (!s.rename) {
        return core::Status::InvalidArgument(table_path +
                                             ": a replacement cannot remove the table file");
      }
      table_step = std::move(s);
    } else {
      steps.push_back(std::move(s));
    }
  }
  if (table_step) {
    // The table's own step goes last, and the loop below recognises it as steps.back().
    steps.push_back(*table_step);
  }
  // Writing a new intent file over a pending one would lose the steps still to be done.
  if (env.exists(intent)) {
    return core::Status::Exists(intent + ": an interrupted replacement of " + table_path +
                                "'s files is pending; open the table to finish it first");
  }

  // Opening every new file proves it exists while nothing has been replaced yet, and syncing puts
  // its contents on disk before the intent file refers to it. Removals have nothing to sync.
  std::unique_ptr<core::File> table_file;
  for (const Step& s : steps) {
    if (!s.rename) {
      continue;
    }
    const std::string fresh = folder + s.fresh;
    std::unique_ptr<core::File> file;
    if (table_step && &s == &steps.back()) {
      INV_ASSIGN_OR_RETURN(file, hold_table_file(env, fresh, table_path));
    } else {
      INV_ASSIGN_OR_RETURN(
          file, env.open(fresh, core::OpenMode::kReadWrite, core::CreateMode::kOpenExisting));
    }
    const core::Status synced = file->sync();
    if (!synced.ok()) {
      return core::Status(synced.code(), table_path + ": syncing " + s.fresh +
                                             " failed, nothing was replaced: " + synced.message());
    }
    if (table_step && &s == &steps.back()) {
      // Kept open, with its lock, through the renames and handed to the caller. It stays null when
      // the swaps do not include the table file.
      table_file = std::move(file);
    }
  }

  const core::Status written = core::write_file_atomic(env, intent, encode(steps));
  if (!written.ok()) {
    return core::Status(written.code(), table_path + ": writing the intent file " +
                                            name_of(intent) +
                                            " failed, nothing was replaced: " + written.message());
  }
  // Set before the steps run, so a caller that gets an error from carry_out() can still tell that
  // the replacement is committed.
  done = true;
  const core::Status s = carry_out(env, folder, steps, intent);
  if (!s.ok()) {
    return core::Status(s.code(), table_path + ": the new files are committed (" + name_of(intent) +
                                      "), but " + s.message() +
                                      "; opening the table again finishes the replacement");
  }
  return table_file;
}

core::Result<bool> finish_replacement(core::Env& env, const std::string& table_path) {
  const std::string intent = replacement_intent_path(table_path);
  if (!env.exists(intent)) {
    return false;
  }
  // If reading or parsing fails, the intent file stays and no file has been touched.
  INV_ASSIGN_OR_RETURN(const std::string text, core::read_file(env, intent));
  INV_ASSIGN_OR_RETURN(const std::vector<Step> steps, parse(text, intent));
  const std::string folder = folder_of(table_path);
  const std::string table_name = name_of(table_path);
  // Both the old and the new table file are held, whichever exist, so that nobody
  // opens either while the steps run.
  std::vector<std::unique_ptr<core::File>> held;
  for (const Step& s : steps) {
    if (!s.rename || s.live != table_name) {
      continue;
    }
    // After an interruption the fresh name may already be gone, so each is checked first. A lock
    // held elsewhere ends the call before any step runs.
    for (const std::string& name : {s.live, s.fresh}) {
      if (env.exists(folder + name)) {
        INV_ASSIGN_OR_RETURN(auto file, hold_table_file(env, folder + name, table_path));
        held.push_back(std::move(file));
      }
    }
  }
  const core::Status s = carry_out(env, folder, steps, intent);
  if (!s.ok()) {
    return core::Status(s.code(), table_path +
                                      ": finishing the interrupted replacement of its "
                                      "files (" +
                                      name_of(intent) + ") failed: " + s.message());
  }
  return true;
}

}  // namespace table
