/*
 * Builds a new table file under a claimed name and deletes it again unless the work is completed.
 * create() checks the folder, opens the file, adds a memo file if the structure needs one, and
 * sets up the bulk writer that add() and finish() pass their work to. Cleanup rests on three
 * members: file_ and memo_path_ tell abandon() what this writer created, and finished_ tells the
 * destructor whether to call it.
 */
#include "platform/data/result_writer.h"

#include <algorithm>
#include <array>

#include "platform/core/date.h"
#include "platform/core/value.h"
#include "platform/table/dbf_format.h"
#include "platform/table/dbf_header.h"
#include "platform/table/table_ops.h"

namespace data {

namespace {

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts the folder off first, so a dot in a folder name is not taken for the extension's. Only the
// last dot counts: /d/a.b.dbf gives a.b, and /d.x/res gives res.
std::string stem_of(const std::string& path) {
  std::string name = base_name(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  // For a file in the root the part before the slash is empty, so the slash itself is returned.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

core::Result<bool> table_name_taken(core::Env& env, const std::string& folder,
                                    std::string_view stem) {
  INV_ASSIGN_OR_RETURN(const std::vector<core::DirEntry> entries, env.list(folder));
  static constexpr std::array<std::string_view, 4> kExtensions = {".DBF", ".FPT", ".CDX", ".IDX"};
  const std::string upper_stem = core::upper(stem);
  for (const core::DirEntry& e : entries) {
    // Relies on each entry of kExtensions being four characters long. For the stem RES only names
    // of seven characters go on, so RES1.DBF with eight is skipped before the costlier comparison.
    if (e.name.size() != upper_stem.size() + 4) {
      continue;
    }
    const std::string name = core::upper(e.name);
    if (name.compare(0, upper_stem.size(), upper_stem) != 0) {
      continue;
    }
    const std::string_view ext = std::string_view(name).substr(upper_stem.size());
    if (std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end()) {
      return true;
    }
  }
  return false;
}

core::Result<std::unique_ptr<ResultWriter>> ResultWriter::create(
    core::Env& env, const std::string& path, const std::vector<table::FieldSpec>& specs,
    uint8_t mark) {
  INV_ASSIGN_OR_RETURN(const bool taken, table_name_taken(env, folder_of(path), stem_of(path)));
  if (taken) {
    return core::Status::Exists(path + ": a table, memo or index file of that name exists");
  }
  // From here an early return destroys w and so runs abandon(), which removes nothing while file_
  // is null and memo_path_ is empty.
  std::unique_ptr<ResultWriter> w(new ResultWriter(env, path));
  const uint8_t page = mark != 0 ? mark : table::dbf::kDefaultCodePageMark;

  // The exclusive create is what makes the name ours; everything after it is undone by
  // the destructor until finish() succeeds.
  INV_ASSIGN_OR_RETURN(w->file_,
                       env.open(path, core::OpenMode::kReadWrite, core::CreateMode::kCreateNew));
  const bool memo_fields = std::any_of(specs.begin(), specs.end(), [](const table::FieldSpec& s) {
    return table::is_memo_type(s.type);
  });
  if (memo_fields) {
    const std::string memo_path = table::memo_path_for(path);
    auto memo = table::MemoFile::create_fpt(env, memo_path, 64, false);
    if (!memo.ok()) {
      // A memo file of that name that was there before is not ours to remove.
      if (!memo.status().is(core::StatusCode::kExists) && env.exists(memo_path)) {
        (void)env.remove(memo_path);
      }
      return memo.status();
    }
    // Set only after the memo file was created, because a non-empty memo_path_ makes abandon()
    // delete that file.
    w->memo_path_ = memo_path;
    w->memo_ = std::move(*memo);
  }
  INV_ASSIGN_OR_RETURN(table::BulkWriter writer,
                       table::BulkWriter::create(*w->file_, specs, page, true));
  w->writer_.emplace(std::move(writer));
  return w;
}

ResultWriter::~ResultWriter() {
  if (!finished_) {
    abandon();
  }
}

void ResultWriter::abandon() {
  // Read before the reset below clears it. A null file_ means the open failed, and whatever stands
  // at path_ then belongs to someone else.
  const bool created = file_ != nullptr;
  file_.reset();
  memo_.reset();
  // Failures to remove are not reportable from here; the caller reports the cause.
  if (created && env_.exists(path_)) {
    (void)env_.remove(path_);
  }
  if (!memo_path_.empty() && env_.exists(memo_path_)) {
    (void)env_.remove(memo_path_);
  }
}

core::Status ResultWriter::add(std::string_view record) {
  // Tested before the record goes in, so the count can reach kMaxLockableRecord but not pass it.
  if (writer_->count() >= table::dbf::kMaxLockableRecord) {
    return core::Status::Overflow(path_ + ": the result has too many records");
  }
  return writer_->add(record);
}

// finished_ is set last: if the bulk writer fails, the early return leaves it false and the
// destructor removes the files. The file objects are released on success, so add() must not
// follow.
core::Status ResultWriter::finish() {
  INV_RETURN_IF_ERROR(writer_->finish());
  memo_.reset();
  file_.reset();
  finished_ = true;
  return core::Status::Ok();
}

}  // namespace data
