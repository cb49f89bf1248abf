/*
 * Reads and changes one dBASE-style table file and its memo file, and hands out shared views of
 * open tables. Reads check the record number, fetch the raw bytes and decode a field from them. A
 * change runs in a fixed order: lock, read the old state, prepare the new bytes, ask the
 * observers, write memos, write the record, tell the observers. The counts taken from the header
 * and file size bound each access. A generation number, raised by each change of records, tells
 * scanners that their buffer is stale. The catalog keeps weak references, so callers own the
 * tables.
 */
#include "platform/table/table.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/core/path.h"
#include "platform/table/dbf_format.h"
#include "platform/table/dbf_header.h"
#include "platform/table/replace_files.h"
#include "platform/table/structural_index.h"

namespace table {

namespace {

// Stores the low byte first whatever the byte order of the host: 258 (0x0102) becomes the bytes 02
// 01 00 00.
void put_u32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

// Undoes put_u32. Each byte passes through uint8_t first, because a plain char may be signed and a
// byte such as 0xFF would otherwise spread ones over the higher bits.
uint32_t get_u32(const char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    v |= static_cast<uint32_t>(static_cast<uint8_t>(p[i])) << (8 * i);
  }
  return v;
}

// Reads exactly `n` bytes or says how many the file had.
core::Status read_exact(core::File& file, uint64_t offset, char* buf, size_t n,
                        const std::string& what) {
  INV_ASSIGN_OR_RETURN(const size_t got, file.read(offset, buf, n));
  // A short read is not an error to the file layer, so it is turned into one here. The offset
  // reported is the first byte that is missing: 20 bytes got out of 32 asked for at offset 0
  // reports offset 20.
  if (got != n) {
    return core::Status::Corruption(file.path() + ": the file ends inside " + what + " (offset " +
                                    std::to_string(offset + got) + ")");
  }
  return core::Status::Ok();
}

core::Status with_context(const core::Status& s, const std::string& context) {
  return {s.code(), context + ": " + s.message()};
}

// Gives the type number stored with newly written memo data. Pack does not call this; it carries
// over the type it read with each memo.
uint32_t memo_type_for(FieldType type) {
  switch (type) {
    case FieldType::kGeneral:
      return 2;
    case FieldType::kPicture:
      return 0;
    default:
      return 1;
  }
}

// Works on the text of the path alone, so the file need not exist. The catalog uses the result as
// its key, so that "a/./b.dbf" and "a/b.dbf" meet in one entry.
std::string normalize(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

// Drops, at the end of a write, the record lock the write took for itself (`took`);
// a lock the caller held before stays. The unlock result is ignored: the write's own
// status is what the caller gets.
struct RecordLockRelease {
  core::File* file;
  uint32_t recno;
  bool took;
  ~RecordLockRelease() {
    if (took) {
      (void)file->unlock(dbf::record_lock_offset(recno), 1);
    }
  }
};

}  // namespace

// --- ChangeEvent -------------------------------------------------------------------

core::Result<core::Value> ChangeEvent::old_value(size_t field) const {
  // An empty old record is how an append is marked, in this event as well as in the helpers that
  // take an old record.
  if (old_record.empty()) {
    return core::Status::InvalidArgument("an appended record has no old value");
  }
  // The record holds just a block number for a memo, and those blocks may be rewritten in place,
  // so the old text comes from the copy taken before the write. A null memo has an empty string in
  // that copy; the null test lets it fall through to value(), which answers null.
  for (const MemoChange& m : memos) {
    if (m.field == field && !table->is_null(old_record, field)) {
      return core::Value::text(m.old_data);
    }
  }
  return table->value(old_record, field, recno);
}

// Before the write the new record still lacks its new memo block numbers, so reading the memo file
// through it would give the wrong text. The prepared text in the change list is right both before
// and after the write.
core::Result<core::Value> ChangeEvent::new_value(size_t field) const {
  for (const MemoChange& m : memos) {
    if (m.field == field && !table->is_null(new_record, field)) {
      return core::Value::text(m.new_data);
    }
  }
  return table->value(new_record, field, recno);
}

// --- opening -----------------------------------------------------------------------

Table::Table(core::Env& env, std::string path) : env_(env), path_(std::move(path)) {}

Table::~Table() = default;

// The order matters: an unfinished replacement is completed before the file is opened, the mode
// lock is held before the header is read, and the memo file comes last because the header decides
// whether there is one and of which kind.
core::Result<std::unique_ptr<Table>> Table::open(core::Env& env, const std::string& path,
                                                 const OpenOptions& options) {
  if (options.read_only && options.mode == ShareMode::kExclusive) {
    return core::Status::InvalidArgument(path + ": an exclusive open cannot be read-only");
  }
  std::unique_ptr<Table> t(new Table(env, path));
  t->mode_ = options.mode;
  t->read_only_ = options.read_only;
  t->open_memo_ = options.open_memo;
  // A replacement of the table's files that an earlier run left half done is
  // finished before a byte is read.
  INV_RETURN_IF_ERROR(finish_replacement(env, path).status());
  INV_ASSIGN_OR_RETURN(
      t->file_,
      env.open(path, options.read_only ? core::OpenMode::kRead : core::OpenMode::kReadWrite,
               core::CreateMode::kOpenExisting));
  // One byte stands for the way the table is open. Shared openers hold it together, while an
  // exclusive opener conflicts with them and with another exclusive one. Nothing in this class
  // unlocks it, so it lasts as long as the file handle.
  const bool exclusive = options.mode == ShareMode::kExclusive;
  const core::Status lock = t->file_->try_lock(
      dbf::kModeRegionOffset, 1, exclusive ? core::LockKind::kExclusive : core::LockKind::kShared);
  if (lock.is(core::StatusCode::kLocked)) {
    return core::Status::InUse(path + (exclusive
                                           ? ": the table is open elsewhere; exclusive use refused"
                                           : ": the table is open exclusively elsewhere"));
  }
  INV_RETURN_IF_ERROR(lock);
  INV_RETURN_IF_ERROR(t->load_header(*t->file_));
  // A table opened without its memo file still works for its other fields; reading a memo that is
  // neither null nor empty then answers that the memo file is not open.
  if (t->has_memo_fields() && options.open_memo) {
    INV_RETURN_IF_ERROR(t->open_memo_file(!options.read_only));
  }
  return t;
}

// Fills the object from the header of `file`. The caller must already have put that file in file_,
// because update_counts probes for a stray record through file_ and not through the argument.
core::Status Table::load_header(core::File& file) {
  INV_ASSIGN_OR_RETURN(const uint64_t size, file.size());
  std::string bytes(dbf::kHeaderSize, '\0');
  INV_ASSIGN_OR_RETURN(size_t got, file.read(0, bytes.data(), bytes.size()));
  bytes.resize(got);
  // The header's length is known only from the header itself, so the fixed part is read first and
  // the whole again from offset 0 if it is longer. After a short read the buffer is cut to the
  // bytes really there, and parse_header judges those.
  const uint16_t stored = stored_header_length(bytes);
  if (stored > bytes.size()) {
    bytes.resize(stored);
    INV_ASSIGN_OR_RETURN(got, file.read(0, bytes.data(), bytes.size()));
    bytes.resize(got);
  }
  INV_ASSIGN_OR_RETURN(DbfHeader h, parse_header(bytes, path_));
  version_ = h.version;
  header_length_ = h.header_length;
  record_length_ = h.record_length;
  flags_ = h.flags;
  code_page_mark_ = h.code_page_mark;
  last_update_ = h.last_update();
  has_autoincrement_ = false;
  // The flag counts only for native versions. The loop has to run before the field list is moved
  // into the layout below.
  for (const Field& f : h.fields) {
    if (h.native() && (f.flags & dbf::kFieldFlagAutoincrement) != 0) {
      has_autoincrement_ = true;
    }
  }
  layout_ = RecordLayout(std::move(h.fields), h.null_flags_field, h.record_length);
  warnings_.clear();
  INV_RETURN_IF_ERROR(update_counts(h.record_count, size));
  // A missing index file does not stop the open; it becomes a warning, and the records can still
  // be read.
  if (has_structural_index_flag()) {
    auto cdx = core::find_companion(env_, path_, ".cdx");
    if (!cdx.ok()) {
      warnings_.push_back({TableWarning::Kind::kMissingStructuralIndex,
                           path_ + ": byte 28 says the table has a structural index, but no "
                                   ".cdx file is beside it"});
    }
  }
  return core::Status::Ok();
}

// Reconciles the header's count with the file's size. With a 296-byte header, 50-byte records and
// a 497-byte file, (497 - 296) / 50 gives 4 whole records, the division dropping the end mark. A
// header count of 5 then leaves 4 readable records and a warning; a count of 3 leaves 3 and makes
// the code look at the start of record 4.
core::Status Table::update_counts(uint32_t header_count, uint64_t file_size) {
  const uint64_t present =
      file_size > header_length_ ? (file_size - header_length_) / record_length_ : 0;
  header_count_ = header_count;
  file_size_ = file_size;
  file_records_ = static_cast<uint32_t>(std::min<uint64_t>(present, UINT32_MAX));
  record_count_ = static_cast<uint32_t>(std::min<uint64_t>(header_count, present));
  records_past_count_ = false;
  // This runs again on each refresh and shared append, so the two warnings it may add are removed
  // first; otherwise they would pile up or outlive their cause. Other kinds stay.
  std::erase_if(warnings_, [](const TableWarning& w) {
    return w.kind == TableWarning::Kind::kCountPastEnd ||
           w.kind == TableWarning::Kind::kRecordsPastCount;
  });
  if (header_count > present) {
    warnings_.push_back({TableWarning::Kind::kCountPastEnd,
                         path_ + ": the header counts " + std::to_string(header_count) +
                             " records but the file holds " + std::to_string(present) +
                             " (another workstation's append may be in flight); reading those " +
                             std::to_string(present)});
  } else if (present > header_count) {
    // A record after the counted ones, rather than bytes another tool left after the
    // end mark, starts with a deleted flag.
    char flag = 0;
    INV_ASSIGN_OR_RETURN(const size_t got, file_->read(record_offset(header_count + 1), &flag, 1));
    const auto u = static_cast<uint8_t>(flag);
    if (got == 1 && (u == dbf::kRecordLive || u == dbf::kRecordDeleted)) {
      records_past_count_ = true;
      warnings_.push_back({TableWarning::Kind::kRecordsPastCount,
                           path_ + ": the header counts " + std::to_string(header_count) +
                               " records but the file holds " + std::to_string(present) +
                               " (an append whose count was not written); reading the counted " +
                               std::to_string(header_count)});
    }
  }
  return core::Status::Ok();
}

// Guards the operations that trust the header count. An append writes at the position just after
// the counted records, and a pack copies the counted ones, so both would destroy whatever follows.
// The answer rests on the latest update_counts.
core::Status Table::check_no_records_past_count(const std::string& what) const {
  if (!records_past_count_) {
    return core::Status::Ok();
  }
  return core::Status::Corruption(path_ + ": the header counts " + std::to_string(header_count_) +
                                  " records but the file holds " + std::to_string(file_records_) +
                                  "; " + what + " refused, as it would lose the records after " +
                                  std::to_string(header_count_) +
                                  " (run Scan and Repair Data Files) (offset 4)");
}

// The version byte decides which memo formats can belong to the table, and the first candidate
// whose file is found is taken. If that file cannot be opened its error is returned and the next
// candidate is not tried.
core::Status Table::open_memo_file(bool writable) {
  struct Candidate {
    const char* ext;
    MemoKind kind;
  };
  std::vector<Candidate> candidates;
  switch (version_) {
    case dbf::kVersionDbase3Memo:
      candidates = {{".dbt", MemoKind::kDbt3}};
      break;
    case dbf::kVersionDbase4Memo:
      candidates = {{".dbt", MemoKind::kDbt4}};
      break;
    case dbf::kVersionFoxBase:
    case dbf::kVersionPlain:
      // These versions do not settle the memo format by themselves, so the extension found on disk
      // does, with .fpt preferred when both are there.
      candidates = {{".fpt", MemoKind::kFpt}, {".dbt", MemoKind::kDbt3}};
      break;
    default:
      candidates = {{".fpt", MemoKind::kFpt}};
      break;
  }
  for (const Candidate& c : candidates) {
    auto found = core::find_companion(env_, path_, c.ext);
    if (found.ok()) {
      INV_ASSIGN_OR_RETURN(memo_, MemoFile::open(env_, *found, c.kind, writable));
      return core::Status::Ok();
    }
  }
  return core::Status::NotFound(path_ + ": the table has memo fields but its memo file (" +
                                candidates.front().ext + ") is missing");
}

// Picks up appends made through other handles by reading the count and file size again. Field
// definitions are not read again.
core::Status Table::refresh() {
  char b[dbf::kHeaderSize];
  INV_RETURN_IF_ERROR(read_exact(*file_, 0, b, sizeof b, "the header"));
  INV_ASSIGN_OR_RETURN(const uint64_t size, file_->size());
  // Two bytes, low one first: 0x48 0x01 is 72 + 256 = 328.
  const auto header_length =
      static_cast<uint16_t>(static_cast<uint8_t>(b[8]) | (static_cast<uint8_t>(b[9]) << 8));
  const auto record_length =
      static_cast<uint16_t>(static_cast<uint8_t>(b[10]) | (static_cast<uint8_t>(b[11]) << 8));
  // The record offsets and field layout held in memory were built from the old lengths. Going on
  // with different ones would read and write at the wrong places.
  if (header_length != header_length_ || record_length != record_length_) {
    return core::Status::Corruption(path_ +
                                    ": header or record length changed while open (offset 8)");
  }
  return update_counts(get_u32(b + dbf::kRecordCountOffset), size);
}

bool Table::native() const { return dbf::is_native_version(version_); }

std::optional<size_t> Table::field_index(std::string_view name) const {
  return find_field(layout_.fields(), name);
}

bool Table::has_structural_index_flag() const { return (flags_ & dbf::kFlagStructuralIndex) != 0; }

bool Table::has_memo_fields() const {
  for (const Field& f : layout_.fields()) {
    if (f.is_memo()) {
      return true;
    }
  }
  return false;
}

// --- reading -----------------------------------------------------------------------

core::Status Table::check_recno(uint32_t recno) {
  if (recno == 0) {
    return core::Status::NotFound(path_ + ": record 0 does not exist");
  }
  // The header is read again only when the number lies past the known count. This finds a record
  // another workstation has just appended, and spares the common case a header read.
  if (recno > record_count_) {
    INV_RETURN_IF_ERROR(refresh());
    if (recno > record_count_) {
      return core::Status::NotFound(path_ + ": record " + std::to_string(recno) +
                                    " does not exist (the table has " +
                                    std::to_string(record_count_) + ")");
    }
  }
  return core::Status::Ok();
}

// The caller must have checked that all `n` records exist and must give room for n times the
// record length; neither is tested here.
core::Status Table::read_records(uint32_t first, uint32_t n, char* out) {
  const size_t want = static_cast<size_t>(n) * record_length_;
  INV_ASSIGN_OR_RETURN(const size_t got, file_->read(record_offset(first), out, want));
  if (got != want) {  // the message only when it is needed: records are read one by one
    // The read is repeated through read_exact to get its message. If the file has grown in the
    // meantime, the second read can succeed, and so does the call. The message names the last
    // record of the block.
    return read_exact(*file_, record_offset(first), out, want,
                      "record " + std::to_string(first + n - 1));
  }
  return core::Status::Ok();
}

core::Status Table::read_record(uint32_t recno, std::string& out) {
  INV_RETURN_IF_ERROR(check_recno(recno));
  out.resize(record_length_);
  return read_records(recno, 1, out.data());
}

core::Result<std::string> Table::read_record(uint32_t recno) {
  std::string out;
  INV_RETURN_IF_ERROR(read_record(recno, out));
  return out;
}

core::Result<bool> Table::deleted(uint32_t recno) {
  INV_ASSIGN_OR_RETURN(const std::string rec, read_record(recno));
  return is_deleted(rec);
}

// Builds the place named in error messages. With a record number the offset counts from the start
// of the file; with 0, for a record not yet placed or not known, it counts from the start of the
// record. The field index must be valid.
std::string Table::where(uint32_t recno, size_t field, uint32_t offset_in_record) const {
  const std::string& name = layout_.fields()[field].name;
  if (recno > 0) {
    return path_ + ": record " + std::to_string(recno) + ", field " + name + " (offset " +
           std::to_string(record_offset(recno) + offset_in_record) + ")";
  }
  return path_ + ": field " + name + " (record byte " + std::to_string(offset_in_record) + ")";
}

core::Result<uint32_t> Table::memo_block(std::string_view record, size_t field) const {
  if (field >= layout_.fields().size() || !layout_.fields()[field].is_memo() ||
      record.size() != record_length_) {
    return core::Status::InvalidArgument(path_ + ": memo_block needs a memo field of a record");
  }
  auto block = layout_.memo_block(record, field);
  if (!block.ok()) {
    return with_context(block.status(), where(0, field, layout_.fields()[field].offset));
  }
  return *block;
}

// Decodes from bytes the caller already has. `recno` serves only the error messages, so 0 is fine
// for a record that has no number.
core::Result<core::Value> Table::value(std::string_view record, size_t field, uint32_t recno) {
  if (field >= layout_.fields().size()) {
    return core::Status::InvalidArgument(path_ + ": field index " + std::to_string(field) +
                                         " out of range");
  }
  if (record.size() != record_length_) {
    return core::Status::InvalidArgument(path_ + ": a record has " +
                                         std::to_string(record_length_) + " bytes, not " +
                                         std::to_string(record.size()));
  }
  const Field& f = layout_.fields()[field];
  if (!f.is_memo()) {
    auto v = layout_.decode(record, field);
    if (!v.ok()) {
      return with_context(v.status(), where(recno, field, f.offset));
    }
    return v;
  }
  // The null test comes before the block number is looked at, so that a null memo and an empty one
  // stay distinct.
  if (layout_.is_null(record, field)) {
    return core::Value::null();
  }
  auto block = layout_.memo_block(record, field);
  if (!block.ok()) {
    return with_context(block.status(), where(recno, field, f.offset));
  }
  // Block 0 means the memo has no text. It is answered before the test for an open memo file,
  // since nothing has to be read from that file.
  if (*block == 0) {
    return core::Value::text("");
  }
  if (!memo_) {
    return core::Status::NotFound(where(recno, field, f.offset) + ": the memo file is not open");
  }
  auto blob = memo_->read(*block);
  if (!blob.ok()) {
    return with_context(blob.status(), where(recno, field, f.offset));
  }
  return core::Value::text(std::move(blob->data));
}

core::Result<core::Value> Table::value(uint32_t recno, size_t field) {
  INV_ASSIGN_OR_RETURN(const std::string rec, read_record(recno));
  return value(rec, field, recno);
}

// --- observers ---------------------------------------------------------------------

void Table::add_observer(std::shared_ptr<TableObserver> observer) {
  observers_.push_back(std::move(observer));
}

void Table::remove_observer(const TableObserver* observer) {
  std::erase_if(observers_,
                [&](const std::shared_ptr<TableObserver>& o) { return o.get() == observer; });
}

// Asks the observers in turn, and the first refusal stops the change. If the third one refuses,
// the first two are told that the change failed, while the third and later ones are not. The
// callers therefore return the refusal directly and do not call notify_failed as well.
core::Status Table::notify_before(const ChangeEvent& ev) {
  for (size_t i = 0; i < observers_.size(); ++i) {
    core::Status s = observers_[i]->before_change(ev);
    if (!s.ok()) {
      for (size_t j = 0; j < i; ++j) {
        observers_[j]->change_failed(ev);
      }
      return s;
    }
  }
  return core::Status::Ok();
}

// For failures after notify_before has succeeded, when each observer has accepted the change and
// may hold something prepared for it.
void Table::notify_failed(const ChangeEvent& ev) {
  for (const auto& o : observers_) {
    o->change_failed(ev);
  }
}

// By now the record is in the file, so a failing observer cannot stop anything. The rest are still
// told, and the first failure is returned with words that say the record was written. A caller
// must not take this error to mean that nothing changed.
core::Status Table::notify_after(const ChangeEvent& ev) {
  core::Status first;
  for (const auto& o : observers_) {
    core::Status s = o->after_change(ev);
    if (!s.ok() && first.ok()) {
      first = s;
    }
  }
  if (!first.ok()) {
    return {first.code(), path_ + ": record " + std::to_string(ev.recno) +
                              " was written, but an observer failed: " + first.message()};
  }
  return core::Status::Ok();
}

// Follows the rule of notify_after: all observers are told, and the first failure is reported
// although the rewrite itself stands.
core::Status Table::notify_rewrite(RewriteKind kind) {
  core::Status first;
  for (const auto& o : observers_) {
    core::Status s = o->after_rewrite(kind);
    if (!s.ok() && first.ok()) {
      first = s;
    }
  }
  if (!first.ok()) {
    return {first.code(), path_ + ": the table was " +
                              (kind == RewriteKind::kPack ? "packed" : "zapped") +
                              ", but an observer failed: " + first.message()};
  }
  return core::Status::Ok();
}

// --- writing -----------------------------------------------------------------------

core::Status Table::check_writable() const {
  if (read_only_) {
    return core::Status::InvalidArgument(path_ + ": the table is open read-only");
  }
  // This stays ok until a pack has been committed but could not be finished; from then on each
  // write is refused with that reason.
  return unusable_;
}

core::Status Table::write_date_if_needed() {
  const core::Date today = core::Date::today();
  // The date is written at most once a day through one object. date_written_ is what this object
  // put in the header, and is empty until then; last_update_ can also come from the header as it
  // was read.
  if (date_written_ == today && !date_written_.empty()) {
    return core::Status::Ok();
  }
  char d[3];
  encode_last_update(today, d);
  INV_RETURN_IF_ERROR(file_->write(dbf::kYearOffset, d, sizeof d));
  date_written_ = today;
  last_update_ = today;
  return core::Status::Ok();
}

core::Status Table::acquire_write_lock(uint32_t recno, bool* took) {
  *took = false;
  // An exclusive open, a file lock or the caller's own record lock already covers the byte. `took`
  // stays false in these cases, so that the end of the write does not drop a lock the caller still
  // counts on.
  if (exclusive() || file_locked_ || record_locks_.count(recno) != 0) {
    return core::Status::Ok();
  }
  INV_RETURN_IF_ERROR(
      lock_exclusive(dbf::record_lock_offset(recno), 1, "record " + std::to_string(recno)));
  *took = true;
  return core::Status::Ok();
}

// Puts the plain values straight into `rec` but only collects the memo texts in `memos`. Nothing
// is written to a file here, so bad input or an observer's refusal leaves both files as they were.
// `old_record` is empty for an append.
core::Status Table::prepare_values(std::string& rec, std::span<const FieldValue> values,
                                   std::string_view old_record, uint32_t recno,
                                   std::vector<MemoChange>& memos) {
  for (const FieldValue& fv : values) {
    if (fv.field >= layout_.fields().size()) {
      return core::Status::InvalidArgument(path_ + ": field index " + std::to_string(fv.field) +
                                           " out of range");
    }
    const Field& f = layout_.fields()[fv.field];
    if (!f.is_memo()) {
      if (fv.blank) {
        layout_.set_blank(rec, fv.field);
        continue;
      }
      core::Status s = layout_.encode(rec, fv.field, fv.value);
      if (!s.ok()) {
        return with_context(s, where(recno, fv.field, f.offset));
      }
      continue;
    }
    std::string data;
    // A memo has three inputs: null sets the null bit, text clears it and keeps the text, and
    // blank clears it with no text. `data` stays empty for null and blank, which write_memos turns
    // into block 0.
    if (!fv.blank && fv.value.is_null()) {
      if (!f.nullable()) {
        return core::Status::InvalidArgument(where(recno, fv.field, f.offset) +
                                             ": field does not accept null");
      }
      layout_.set_null_bit(rec, fv.field, true);
    } else if (!fv.blank) {
      if (fv.value.kind() != core::ValueKind::kText) {
        return core::Status::InvalidArgument(where(recno, fv.field, f.offset) +
                                             ": data type mismatch: a memo takes text, not a " +
                                             value_kind_name(fv.value.kind()));
      }
      data = fv.value.as_text();
      layout_.set_null_bit(rec, fv.field, false);
    } else {
      layout_.set_null_bit(rec, fv.field, false);
    }
    if (!memo_) {
      return core::Status::NotFound(where(recno, fv.field, f.offset) +
                                    ": the memo file is not open");
    }
    std::string old_data;
    bool reuse = true;
    // The old text is needed by the observers and by replace, which compares it with the new one.
    // Errors other than corruption end the write, because the memo may be intact and just not
    // readable now.
    if (!old_record.empty()) {
      auto old = value(old_record, fv.field, recno);
      if (old.ok()) {
        if (!old->is_null()) {
          old_data = old->as_text();
        }
      } else if (old.status().is(core::StatusCode::kCorruption)) {
        reuse = false;  // writing over a damaged memo repairs it
      } else {
        return old.status();
      }
    }
    // If a field is given twice, the last value wins. The first entry stays with its old text, so
    // that one memo is written once and the observers see a single change.
    auto same = std::find_if(memos.begin(), memos.end(),
                             [&](const MemoChange& m) { return m.field == fv.field; });
    if (same != memos.end()) {
      same->new_data = std::move(data);
    } else {
      memos.push_back({fv.field, std::move(old_data), std::move(data), reuse});
    }
  }
  return core::Status::Ok();
}

// Writes the collected texts and stores the resulting block numbers in `rec`; the caller writes
// the record afterwards. `written` collects the names of the fields already done, so that an error
// can tell how far the write got.
core::Status Table::write_memos(std::string& rec, std::string_view old_record,
                                std::span<const MemoChange> memos, std::string* written) {
  for (const MemoChange& m : memos) {
    const Field& f = layout_.fields()[m.field];
    uint32_t old_block = 0;
    // Without an old block to offer, as in an append or over a damaged memo, 0 is passed and new
    // blocks are taken.
    if (!old_record.empty() && m.reuse_old_blocks) {
      INV_ASSIGN_OR_RETURN(old_block, memo_block(old_record, m.field));
    }
    uint32_t block = 0;
    // Empty text needs no block. The memo file is not touched and the record gets block number 0.
    if (!m.new_data.empty()) {
      auto w = memo_->write(m.new_data, memo_type_for(f.type), old_block);
      if (!w.ok()) {
        std::string msg = where(0, m.field, f.offset) + ": " + w.status().message();
        if (!written->empty()) {
          msg += "; memo fields written before it: " + *written;
        }
        return {w.status().code(), msg};
      }
      block = *w;
      if (!written->empty()) {
        *written += ", ";
      }
      *written += f.name + (block == old_block ? " (rewritten in place)" : " (new blocks)");
    }
    layout_.set_memo_block(rec, m.field, block);
  }
  return core::Status::Ok();
}

// The header lock lets one appender at a time read the count and raise it. It is skipped, with
// `took` false, when a wider lock or the caller's own header lock already does this.
core::Status Table::take_header_lock(bool* took) {
  *took = false;
  if (exclusive() || file_locked_ || header_locked_) {
    return core::Status::Ok();
  }
  INV_RETURN_IF_ERROR(lock_exclusive(dbf::kHeaderLockOffset, 1, "the table header"));
  *took = true;
  return core::Status::Ok();
}

void Table::release_header_lock(bool took) {
  if (took) {
    // An unlock that fails leaves a lock that closing the table releases; the write
    // itself has its own outcome.
    (void)file_->unlock(dbf::kHeaderLockOffset, 1);
  }
}

core::Result<uint32_t> Table::append(std::span<const FieldValue> values) {
  INV_RETURN_IF_ERROR(check_writable());
  if (has_autoincrement_) {
    return core::Status::Unsupported(path_ + ": appending to a table with an autoincrement field");
  }
  // The values are encoded before the header lock is taken, so invalid input neither waits for nor
  // blocks other workstations. No record number is known yet, hence the 0.
  std::string rec = layout_.blank_record();
  std::vector<MemoChange> memos;
  INV_RETURN_IF_ERROR(prepare_values(rec, values, {}, 0, memos));

  bool took = false;
  INV_RETURN_IF_ERROR(take_header_lock(&took));
  // Frees the header lock on each way out of the function, which has many early returns. The lock
  // is thus also held while the observers hear of the finished append.
  struct Release {
    Table* t;
    bool took;
    ~Release() { t->release_header_lock(took); }
  } release{this, took};

  // Others may have appended since the counts were last read, and with the header lock held the
  // fresh count stays true until this record is in. In an exclusive open nobody else can have
  // changed it.
  if (!exclusive()) {
    char count[4];
    INV_RETURN_IF_ERROR(read_exact(*file_, dbf::kRecordCountOffset, count, 4, "the header"));
    INV_ASSIGN_OR_RETURN(const uint64_t size, file_->size());
    INV_RETURN_IF_ERROR(update_counts(get_u32(count), size));
  }
  // The new record's place follows from the header count. With fewer records in the file than
  // counted, writing there would leave a gap of undefined records.
  if (header_count_ > record_count_) {
    return core::Status::Corruption(path_ + ": the header counts " + std::to_string(header_count_) +
                                    " records but the file holds " + std::to_string(record_count_) +
                                    "; nothing appended (offset 4)");
  }
  INV_RETURN_IF_ERROR(check_no_records_past_count("the append"));
  if (header_count_ >= dbf::kMaxLockableRecord) {
    return core::Status::Overflow(path_ + ": the table is full");
  }
  const uint32_t recno = header_count_ + 1;
  const uint64_t pos = record_offset(recno);

  ChangeEvent ev{ChangeKind::kAppend, recno, {}, rec, memos, this};
  INV_RETURN_IF_ERROR(notify_before(ev));
  std::string written;
  // Memos go first, so that the record never names blocks that do not exist yet. If a later step
  // fails, the blocks are merely unreferenced.
  core::Status s = write_memos(rec, {}, memos, &written);
  if (!s.ok()) {
    notify_failed(ev);
    return s;
  }
  std::string buf = rec;
  buf.push_back(static_cast<char>(dbf::kEndOfFile));
  const auto failed = [&](const core::Status& cause, const core::Status& restore) {
    notify_failed(ev);
    std::string msg =
        path_ + ": appending record " + std::to_string(recno) + " failed: " + cause.message();
    if (!written.empty()) {
      msg += "; unreferenced memo blocks were left for pack to drop";
    }
    if (!restore.ok()) {
      msg += "; restoring the end of the file failed too (" + restore.message() +
             "): bytes after record " + std::to_string(recno - 1) +
             " are left over, which the header count excludes";
    }
    return core::Status(cause.code(), msg);
  };
  INV_RETURN_IF_ERROR(write_appended(pos, buf, recno, recno, failed));
  // write_memos has meanwhile put the block numbers into `rec`, so the event gets the record as it
  // now stands in the file.
  ev.new_record = rec;
  INV_RETURN_IF_ERROR(notify_after(ev));
  return recno;
}

// Bulk appends do not notify observers, so each one must have declared that it does not need to
// know. Exclusive use is required because the bulk path takes no header lock and does not read the
// count again.
bool Table::can_append_records() const {
  if (!exclusive() || read_only_ || has_autoincrement_) {
    return false;
  }
  return std::all_of(observers_.begin(), observers_.end(),
                     [](const auto& o) { return o->ignores_appends(); });
}

// Takes records that are already encoded. Only their total length is checked, not their flags or
// fields. The result is the number of the first new record: with 10 records of 50 bytes in the
// table and 150 bytes given, 11 is returned and 13 is the last.
core::Result<uint32_t> Table::append_records(std::string_view records) {
  INV_RETURN_IF_ERROR(check_writable());
  if (has_autoincrement_) {
    return core::Status::Unsupported(path_ + ": appending to a table with an autoincrement field");
  }
  if (!can_append_records()) {
    return core::Status::InvalidArgument(
        path_ +
        ": records are appended in bulk only to a table open exclusively whose "
        "observers ignore appends");
  }
  if (records.size() % record_length_ != 0) {
    return core::Status::InvalidArgument(path_ + ": " + std::to_string(records.size()) +
                                         " bytes are not whole records of " +
                                         std::to_string(record_length_));
  }
  const uint64_t count = records.size() / record_length_;
  if (header_count_ > record_count_) {
    return core::Status::Corruption(path_ + ": the header counts " + std::to_string(header_count_) +
                                    " records but the file holds " + std::to_string(record_count_) +
                                    "; nothing appended (offset 4)");
  }
  INV_RETURN_IF_ERROR(check_no_records_past_count("the append"));
  const uint32_t first = header_count_ + 1;
  // Nothing is written for an empty input; the result is the number the next record would get.
  if (count == 0) {
    return first;
  }
  // `count` has 64 bits, so the sum cannot wrap around before it is compared.
  if (header_count_ + count > dbf::kMaxLockableRecord) {
    return core::Status::Overflow(path_ + ": the table is full");
  }
  const auto last = static_cast<uint32_t>(header_count_ + count);
  const uint64_t pos = record_offset(first);

  std::string buf;
  buf.reserve(records.size() + 1);
  buf.append(records);
  buf.push_back(static_cast<char>(dbf::kEndOfFile));
  const auto failed = [&](const core::Status& cause, const core::Status& restore) {
    std::string msg = path_ + ": appending records " + std::to_string(first) + " to " +
                      std::to_string(last) + " failed: " + cause.message();
    if (!restore.ok()) {
      msg += "; restoring the end of the file failed too (" + restore.message() +
             "): bytes after record " + std::to_string(first - 1) +
             " are left over, which the header count excludes";
    }
    return core::Status(cause.code(), msg);
  };
  INV_RETURN_IF_ERROR(write_appended(pos, buf, first, last, failed));
  return first;
}

// Does the writing for both kinds of append. `pos` is where the old end mark stood. Records go in
// before the count, so a stop between the two leaves extra bytes that the old count excludes, not
// a count that promises missing records. `failed` builds the caller's error from the cause and the
// outcome of the restore.
core::Status Table::write_appended(
    uint64_t pos, const std::string& buf, uint32_t first, uint32_t last,
    const std::function<core::Status(const core::Status&, const core::Status&)>& failed) {
  // Records and end-of-file mark in one write, then date and count in one write.
  char header[7];
  // Three date bytes followed by the four bytes of the count, which lie next to each other in the
  // file.
  encode_last_update(core::Date::today(), header);
  put_u32(header + 3, last);
  // Puts the end mark back where the first new record began and cuts off the rest, which leaves
  // the file ending as before the append.
  const auto restore_tail = [&]() -> core::Status {
    const char eof = static_cast<char>(dbf::kEndOfFile);
    INV_RETURN_IF_ERROR(file_->write(pos, &eof, 1));
    return file_->truncate(pos + 1);
  };
  core::Status s = file_->write(pos, buf.data(), buf.size());
  if (!s.ok()) {
    return failed(s, restore_tail());
  }
  s = file_->write(dbf::kYearOffset, header, sizeof header);
  if (!s.ok()) {
    // The failed write may have changed part of the count. The old count goes back first, and the
    // tail is cut only if that worked; otherwise the file could be left counting records that were
    // just removed.
    char old[4];
    put_u32(old, first - 1);
    core::Status restore = file_->write(dbf::kYearOffset + 3, old, 4);
    if (restore.ok()) {
      restore = restore_tail();
    }
    return failed(s, restore);
  }
  header_count_ = last;
  record_count_ = last;
  file_size_ = std::max<uint64_t>(file_size_, pos + buf.size());
  date_written_ = core::Date::today();
  last_update_ = date_written_;
  ++generation_;
  return core::Status::Ok();
}

core::Status Table::replace(uint32_t recno, size_t field, const core::Value& value) {
  const FieldValue fv{field, value, false};
  return replace(recno, std::span<const FieldValue>(&fv, 1));
}

// The old record is read after the lock is taken, so the comparison, the event and a possible
// restore all use what is in the file now and not an earlier state.
core::Status Table::replace(uint32_t recno, std::span<const FieldValue> values) {
  INV_RETURN_IF_ERROR(check_writable());
  INV_RETURN_IF_ERROR(check_recno(recno));
  bool took = false;
  INV_RETURN_IF_ERROR(acquire_write_lock(recno, &took));
  const RecordLockRelease release{file_.get(), recno, took};

  std::string old;
  INV_RETURN_IF_ERROR(read_record(recno, old));
  std::string rec = old;
  std::vector<MemoChange> memos;
  INV_RETURN_IF_ERROR(prepare_values(rec, values, old, recno, memos));
  // Drops memos that would not change. The null state is compared too, since null and empty both
  // have an empty text. A damaged old memo stays in the list even if the new text equals the empty
  // old one, because writing it is what repairs the field.
  std::erase_if(memos, [&](const MemoChange& m) {
    return m.reuse_old_blocks && m.old_data == m.new_data &&
           layout_.is_null(old, m.field) == layout_.is_null(rec, m.field);
  });
  // With nothing to change, neither file is written, the header date stays and no observer is
  // called.
  if (rec == old && memos.empty()) {
    return core::Status::Ok();
  }
  ChangeEvent ev{ChangeKind::kReplace, recno, old, rec, memos, this};
  INV_RETURN_IF_ERROR(notify_before(ev));
  // The date goes first, while a failure still leaves the memo and record as they were.
  core::Status s = write_date_if_needed();
  if (!s.ok()) {
    notify_failed(ev);
    return s;
  }
  std::string written;
  s = write_memos(rec, old, memos, &written);
  if (!s.ok()) {
    notify_failed(ev);
    return s;
  }
  // Narrows the write to the span from the first to the last changed byte. With old bytes ABCDEF
  // and new bytes ABXYEF, `a` stops at 2 and `b` at 4, so two bytes are written at offset 2 of the
  // record.
  size_t a = 0;
  while (a < rec.size() && rec[a] == old[a]) {
    ++a;
  }
  size_t b = rec.size();
  while (b > a && rec[b - 1] == old[b - 1]) {
    --b;
  }
  // The record can be unchanged when a memo was rewritten in place under the same block number. No
  // record write is needed then, but the generation still rises and the observers are still told.
  if (b > a) {
    const uint64_t at = record_offset(recno) + a;
    s = file_->write(at, rec.data() + a, b - a);
    if (!s.ok()) {
      notify_failed(ev);
      // A failed write may have changed some of the bytes, so the same span is written back from
      // the old record. Memos already written are not undone; the message lists them.
      const core::Status restore = file_->write(at, old.data() + a, b - a);
      std::string msg =
          path_ + ": writing record " + std::to_string(recno) + " failed: " + s.message();
      msg += restore.ok() ? "; the record's bytes were restored"
                          : "; restoring its old bytes failed too (" + restore.message() +
                                "): the record may be partly written";
      if (!written.empty()) {
        msg += "; memo fields written: " + written;
      }
      return {s.code(), msg};
    }
  }
  ++generation_;
  ev.new_record = rec;
  return notify_after(ev);
}

core::Status Table::set_deleted_flag(uint32_t recno, bool deleted) {
  INV_RETURN_IF_ERROR(check_writable());
  INV_RETURN_IF_ERROR(check_recno(recno));
  bool took = false;
  INV_RETURN_IF_ERROR(acquire_write_lock(recno, &took));
  const RecordLockRelease release{file_.get(), recno, took};
  std::string old;
  INV_RETURN_IF_ERROR(read_record(recno, old));
  // Deleting a deleted record, or recalling a live one, succeeds without a write or an event.
  if (is_deleted(old) == deleted) {
    return core::Status::Ok();
  }
  std::string rec = old;
  // The flag is the first byte of the record, so this one byte is all that is written below.
  rec[0] = static_cast<char>(deleted ? dbf::kRecordDeleted : dbf::kRecordLive);
  ChangeEvent ev{deleted ? ChangeKind::kDelete : ChangeKind::kRecall, recno, old, rec, {}, this};
  INV_RETURN_IF_ERROR(notify_before(ev));
  core::Status s = write_date_if_needed();
  if (s.ok()) {
    s = file_->write(record_offset(recno), rec.data(), 1);
  }
  if (!s.ok()) {
    notify_failed(ev);
    return {s.code(), path_ + ": " + (deleted ? "deleting" : "recalling") + " record " +
                          std::to_string(recno) + " failed: " + s.message()};
  }
  ++generation_;
  return notify_after(ev);
}

core::Status Table::delete_record(uint32_t recno) { return set_deleted_flag(recno, true); }
core::Status Table::recall_record(uint32_t recno) { return set_deleted_flag(recno, false); }

core::Status Table::set_structural_index_flag(bool on) {
  INV_RETURN_IF_ERROR(check_writable());
  char b = 0;
  // The byte is read from the file and not taken from flags_, so that its other bits are kept as
  // they are on disk now.
  INV_RETURN_IF_ERROR(read_exact(*file_, dbf::kFlagsOffset, &b, 1, "the header"));
  auto flags = static_cast<uint8_t>(b);
  flags = on ? static_cast<uint8_t>(flags | dbf::kFlagStructuralIndex)
             : static_cast<uint8_t>(flags & ~dbf::kFlagStructuralIndex);
  const char out = static_cast<char>(flags);
  INV_RETURN_IF_ERROR(file_->write(dbf::kFlagsOffset, &out, 1));
  flags_ = flags;
  std::erase_if(warnings_, [](const TableWarning& w) {
    return w.kind == TableWarning::Kind::kMissingStructuralIndex;
  });
  return core::Status::Ok();
}

// --- pack and zap ------------------------------------------------------------------

core::Status Table::swap_in(std::unique_ptr<core::File> file) {
  // Byte locks belonged to the handle that is replaced here, so the records of them are cleared
  // along with it. Loading the header then renews the layout, counts and warnings from the new
  // file.
  file_ = std::move(file);
  record_locks_.clear();
  file_locked_ = false;
  header_locked_ = false;
  INV_RETURN_IF_ERROR(load_header(*file_));
  ++generation_;
  return core::Status::Ok();
}

// Copies the live records to a temporary table, and their memos to a temporary memo file, then
// swaps both in. Until the swap is committed the real files are only read. Records move up: with
// record 2 of 4 deleted, records 3 and 4 become 2 and 3.
core::Status Table::pack() {
  INV_RETURN_IF_ERROR(check_writable());
  if (!exclusive()) {
    return core::Status::InUse(path_ + ": pack needs the table open exclusively");
  }
  INV_RETURN_IF_ERROR(check_no_records_past_count("the pack"));
  const std::string tmp = path_ + ".pack.tmp";
  // Only an .fpt memo file is rebuilt. With another kind the records are copied with their block
  // numbers unchanged and the memo file stays as it is.
  const bool rewrite_memo = memo_ != nullptr && memo_->kind() == MemoKind::kFpt;
  const std::string memo_path = rewrite_memo ? memo_->path() : std::string();
  const std::string tmp_memo = memo_path + ".pack.tmp";

  // Removes the temporary files of a failed pack and adds what could not be removed.
  const auto fail = [&](const core::Status& cause) {
    std::string msg = path_ + ": pack failed, the table is unchanged: " + cause.message();
    for (const std::string& p : {tmp, rewrite_memo ? tmp_memo : std::string()}) {
      if (!p.empty() && env_.exists(p)) {
        core::Status r = env_.remove(p);
        if (!r.ok()) {
          msg += "; the temporary file " + p + " is left (" + r.message() + ")";
        }
      }
    }
    return core::Status(cause.code(), msg);
  };

  auto opened = env_.open(tmp, core::OpenMode::kReadWrite, core::CreateMode::kCreateOrTruncate);
  if (!opened.ok()) {
    return fail(opened.status());
  }
  std::unique_ptr<core::File> out = std::move(*opened);
  std::unique_ptr<MemoFile> new_memo;
  if (rewrite_memo) {
    auto created = MemoFile::create_fpt(env_, tmp_memo, memo_->block_size(), true);
    if (!created.ok()) {
      return fail(created.status());
    }
    new_memo = std::move(*created);
  }
  // The header is copied whole, which keeps the field definitions and flags. Date and count are
  // set in this copy at the end, when the number of live records is known.
  std::string header(header_length_, '\0');
  core::Status s = read_exact(*file_, 0, header.data(), header.size(), "the header");
  if (!s.ok()) {
    return fail(s);
  }

  constexpr size_t kChunk = size_t{1} << 20;
  std::string chunk;
  // The chunk is written once it reaches kChunk, so it can pass that size by less than one record;
  // the extra room avoids a new allocation.
  chunk.reserve(kChunk + record_length_);
  uint64_t pos = header_length_;
  uint32_t live = 0;
  RecordScanner scanner(*this);
  for (uint32_t r = 1; r <= record_count_; ++r) {
    auto raw = scanner.record(r);
    if (!raw.ok()) {
      return fail(raw.status());
    }
    if (is_deleted(*raw)) {
      continue;
    }
    const size_t at = chunk.size();
    chunk.append(*raw);
    if (rewrite_memo) {
      // The scanner's view points into its own buffer, so the block numbers are changed in a copy.
      // The copy has the same length and is laid over the bytes just appended.
      std::string rec(*raw);
      for (size_t i = 0; i < layout_.fields().size(); ++i) {
        if (!layout_.fields()[i].is_memo()) {
          continue;
        }
        // Each memo that has text is read from the old file and written to the new one, and gets
        // the block number it has there. Memo blocks that no live record names are not copied,
        // which is how the new memo file gets smaller.
        auto block = memo_block(rec, i);
        if (!block.ok()) {
          return fail(with_context(block.status(), "record " + std::to_string(r)));
        }
        if (*block == 0) {
          continue;
        }
        auto blob = memo_->read(*block);
        if (!blob.ok()) {
          return fail(with_context(blob.status(), where(r, i, layout_.fields()[i].offset)));
        }
        auto nb = new_memo->write(blob->data, blob->type);
        if (!nb.ok()) {
          return fail(nb.status());
        }
        layout_.set_memo_block(rec, i, *nb);
      }
      chunk.replace(at, rec.size(), rec);
    }
    ++live;
    if (chunk.size() >= kChunk) {
      s = out->write(pos, chunk.data(), chunk.size());
      if (!s.ok()) {
        return fail(s);
      }
      pos += chunk.size();
      chunk.clear();
    }
  }
  // This last write also happens when no record is live, and the new file is then the header and
  // the end mark.
  chunk.push_back(static_cast<char>(dbf::kEndOfFile));
  s = out->write(pos, chunk.data(), chunk.size());
  if (!s.ok()) {
    return fail(s);
  }
  encode_last_update(core::Date::today(), &header[dbf::kYearOffset]);
  put_u32(&header[dbf::kRecordCountOffset], live);
  s = out->write(0, header.data(), header.size());
  if (!s.ok()) {
    return fail(s);
  }
  // Both temporary files are closed before they are moved into place.
  out.reset();
  new_memo.reset();

  // One step puts both files in place (it syncs them first); the new table file comes
  // back holding the exclusive mode lock, so nobody opens the packed table before this
  // object has it.
  std::vector<FileSwap> swaps;
  if (rewrite_memo) {
    swaps.push_back({memo_path, tmp_memo});
  }
  swaps.push_back({path_, tmp});
  bool committed = false;
  auto replaced = replace_table_files(env_, path_, swaps, &committed);
  if (!replaced.ok()) {
    // Before the commit the old files still hold, so the temporary ones can be deleted. After it
    // they must not be: they belong to a replacement that is still to be finished, and the next
    // open does that.
    if (!committed) {
      return fail(replaced.status());
    }
    unusable_ = {replaced.status().code(),
                 path_ +
                     ": the pack is committed but not finished, so this view of the table "
                     "can no longer be written; close it and open it again: " +
                     replaced.status().message()};
    return unusable_;
  }
  INV_RETURN_IF_ERROR(swap_in(std::move(*replaced)));
  if (rewrite_memo) {
    // The old memo object still refers to the replaced file, whose block numbers no longer match
    // the records.
    memo_.reset();
    core::Status m = open_memo_file(true);
    if (!m.ok()) {
      return {m.code(),
              path_ + ": packed, but the new memo file could not be opened: " + m.message()};
    }
  }
  return notify_rewrite(RewriteKind::kPack);
}

core::Status Table::zap() {
  INV_RETURN_IF_ERROR(check_writable());
  if (!exclusive()) {
    return core::Status::InUse(path_ + ": zap needs the table open exclusively");
  }
  // Date and count are kept, so that a failure in either of the next two steps can put them back.
  char old[7];
  INV_RETURN_IF_ERROR(read_exact(*file_, dbf::kYearOffset, old, sizeof old, "the header"));
  char header[7];
  encode_last_update(core::Date::today(), header);
  put_u32(header + 3, 0);
  core::Status s = file_->write(dbf::kYearOffset, header, sizeof header);
  if (!s.ok()) {
    // A torn write may have changed the date bytes only, or part of the count.
    const core::Status back = file_->write(dbf::kYearOffset, old, sizeof old);
    return {s.code(),
            path_ + ": zap failed: " + s.message() +
                (back.ok() ? "; the table is unchanged"
                           : "; restoring the header count failed too: " + back.message())};
  }
  // The count is set to 0 before the records are cut off. If the cut fails, the file holds records
  // that are not counted, and writing the old count back makes them visible again.
  s = file_->truncate(header_length_);
  if (!s.ok()) {
    const core::Status back = file_->write(dbf::kYearOffset, old, sizeof old);
    return {s.code(), path_ + ": zap failed: " + s.message() +
                          (back.ok() ? "; the table is unchanged"
                                     : "; the header count is 0 but the records are still in "
                                       "the file (" +
                                           back.message() + ")")};
  }
  ++generation_;
  header_count_ = 0;
  record_count_ = 0;
  file_size_ = header_length_;
  date_written_ = core::Date::today();
  last_update_ = date_written_;
  std::erase_if(warnings_,
                [](const TableWarning& w) { return w.kind == TableWarning::Kind::kCountPastEnd; });
  // The table is already empty and valid in memory at this point, so a failure from here on is
  // reported as a finished zap with something left over.
  const char eof = static_cast<char>(dbf::kEndOfFile);
  s = file_->write(header_length_, &eof, 1);
  if (!s.ok()) {
    return {s.code(), path_ + ": zapped, but the end-of-file mark was not written: " + s.message()};
  }
  file_size_ = header_length_ + 1;
  // The memos are emptied last, when no record can name a block in them any more. Memo files of
  // other kinds keep their content.
  if (memo_ != nullptr && memo_->kind() == MemoKind::kFpt) {
    s = memo_->zap();
    if (!s.ok()) {
      return {s.code(), path_ +
                            ": zapped, but the memo file was not emptied (its blocks are now "
                            "unreferenced): " +
                            s.message()};
    }
  }
  return notify_rewrite(RewriteKind::kZap);
}

// --- locks -------------------------------------------------------------------------

core::Status Table::lock_record(uint32_t recno) {
  // The upper limit keeps the lock's offset in the range set aside for records. Whether the record
  // exists is not checked.
  if (recno == 0 || recno >= dbf::kLockBase) {
    return core::Status::InvalidArgument(path_ + ": no record " + std::to_string(recno) +
                                         " to lock");
  }
  if (record_locks_.count(recno) != 0) {
    return core::Status::Ok();
  }
  // With the table or file lock held, the byte is already covered and the lock is only noted. The
  // note matters later: unlock_file leaves the bytes of noted records locked.
  if (!exclusive() && !file_locked_) {
    INV_RETURN_IF_ERROR(
        lock_exclusive(dbf::record_lock_offset(recno), 1, "record " + std::to_string(recno)));
  }
  record_locks_.insert(recno);
  return core::Status::Ok();
}

core::Status Table::unlock_record(uint32_t recno) {
  if (record_locks_.erase(recno) == 0) {
    return core::Status::Ok();
  }
  // Under a file lock, freeing this byte would open a hole in the locked range, so only the note
  // is removed.
  if (!exclusive() && !file_locked_) {
    return file_->unlock(dbf::record_lock_offset(recno), 1);
  }
  return core::Status::Ok();
}

bool Table::record_locked(uint32_t recno) const {
  return exclusive() || file_locked_ || record_locks_.count(recno) != 0;
}

// Turns a refused lock into a message that names what was locked; other failures pass through
// unchanged.
core::Status Table::lock_exclusive(uint64_t offset, uint64_t length, const std::string& what) {
  const core::Status s = file_->try_lock(offset, length, core::LockKind::kExclusive);
  if (s.is(core::StatusCode::kLocked)) {
    return core::Status::Locked(path_ + ": " + what + " is locked by another user");
  }
  return s;
}

std::vector<uint32_t> Table::locked_records() const {
  return {record_locks_.begin(), record_locks_.end()};
}

core::Status Table::lock_file() {
  if (file_locked_) {
    return core::Status::Ok();
  }
  if (!exclusive()) {
    INV_RETURN_IF_ERROR(lock_exclusive(dbf::kFileLockStart, dbf::kFileLockLength, "the table"));
  }
  file_locked_ = true;
  return core::Status::Ok();
}

// Unlocks the file-lock range except the single bytes of locks still held on their
// own (records and the header), which OFD unlocking would otherwise take with it.
core::Status Table::release_file_range() {
  std::vector<uint64_t> keep;
  // Record locks below the start of the range are not touched by unlocking it, so they need no
  // exception.
  for (uint32_t r : record_locks_) {
    const uint64_t off = dbf::record_lock_offset(r);
    if (off >= dbf::kFileLockStart) {
      keep.push_back(off);
    }
  }
  if (header_locked_) {
    keep.push_back(dbf::kHeaderLockOffset);
  }
  // Sorting lets one pass free the gaps between kept bytes. For a range of 100 to 109 with 103 and
  // 107 kept, it unlocks 100 to 102, 104 to 106 and 108 to 109. Two kept bytes side by side leave
  // no gap and cause no call.
  std::sort(keep.begin(), keep.end());
  uint64_t from = dbf::kFileLockStart;
  const uint64_t end = dbf::kFileLockStart + dbf::kFileLockLength;
  for (uint64_t k : keep) {
    if (k > from) {
      INV_RETURN_IF_ERROR(file_->unlock(from, k - from));
    }
    from = k + 1;
  }
  if (end > from) {
    INV_RETURN_IF_ERROR(file_->unlock(from, end - from));
  }
  return core::Status::Ok();
}

core::Status Table::unlock_file() {
  if (!file_locked_) {
    return core::Status::Ok();
  }
  // The flag is cleared before the unlock, so the object counts the lock as gone even if the
  // unlock fails.
  file_locked_ = false;
  if (exclusive()) {
    return core::Status::Ok();
  }
  return release_file_range();
}

core::Status Table::lock_header() {
  if (header_locked_) {
    return core::Status::Ok();
  }
  // As with records, a lock that is already covered is only noted, and release_file_range later
  // keeps the header's byte locked because of that note.
  if (!exclusive() && !file_locked_) {
    INV_RETURN_IF_ERROR(lock_exclusive(dbf::kHeaderLockOffset, 1, "the table header"));
  }
  header_locked_ = true;
  return core::Status::Ok();
}

core::Status Table::unlock_header() {
  if (!header_locked_) {
    return core::Status::Ok();
  }
  header_locked_ = false;
  if (!exclusive() && !file_locked_) {
    return file_->unlock(dbf::kHeaderLockOffset, 1);
  }
  return core::Status::Ok();
}

// Goes on after a failure so that as many locks as possible are freed, and returns the first
// error. The notes are cleared in any case. In an exclusive open no byte locks were taken, so
// there are only notes to clear. The mode lock stays.
core::Status Table::unlock_all() {
  core::Status first;
  if (!exclusive()) {
    if (file_locked_) {
      first = file_->unlock(dbf::kFileLockStart, dbf::kFileLockLength);
    }
    for (uint32_t r : record_locks_) {
      core::Status s = file_->unlock(dbf::record_lock_offset(r), 1);
      if (!s.ok() && first.ok()) {
        first = s;
      }
    }
    if (header_locked_) {
      core::Status s = file_->unlock(dbf::kHeaderLockOffset, 1);
      if (!s.ok() && first.ok()) {
        first = s;
      }
    }
  }
  record_locks_.clear();
  file_locked_ = false;
  header_locked_ = false;
  return first;
}

// --- RecordScanner -----------------------------------------------------------------

RecordScanner::RecordScanner(Table& table, size_t buffer_bytes)
    : table_(table), capacity_records_(std::max<size_t>(1, buffer_bytes / table.record_length())) {}

// Returns a view into the scanner's buffer, which holds until a later call refills it. Reading
// neighbouring records in order costs one file read per block.
core::Result<std::string_view> RecordScanner::record(uint32_t recno) {
  const size_t len = table_.record_length();
  // first_ is 0 while the buffer holds nothing. A changed generation means that this table object
  // has written since the fill; changes made through other handles do not raise it, so buffered
  // records may lag behind those.
  if (first_ != 0 && generation_ == table_.generation() && recno >= first_ &&
      recno - first_ < count_) {
    return std::string_view(buffer_.data() + (recno - first_) * len, len);
  }
  INV_RETURN_IF_ERROR(table_.check_recno(recno));
  uint32_t start = recno;
  if (first_ != 0 && recno < first_) {
    // Moving backwards: read the block that ends at `recno`.
    start = recno > capacity_records_ ? static_cast<uint32_t>(recno - capacity_records_ + 1) : 1;
  }
  // The block is cut at the last record. With a capacity of 100, moving back to record 250 starts
  // at 151 and reads 151 to 250; moving on to 301 in a table of 320 records reads just 20.
  const auto n = static_cast<uint32_t>(
      std::min<uint64_t>(capacity_records_, uint64_t{table_.record_count()} - start + 1));
  buffer_.resize(static_cast<size_t>(n) * len);
  // The buffer is marked empty before the read, so that a failed read cannot leave half-filled
  // bytes to be served as records.
  first_ = 0;
  INV_RETURN_IF_ERROR(table_.read_records(start, n, buffer_.data()));
  first_ = start;
  count_ = n;
  generation_ = table_.generation();
  return std::string_view(buffer_.data() + (recno - first_) * len, len);
}

// --- Catalog -----------------------------------------------------------------------

std::string Catalog::canonical(const std::string& path) {
  // A path with no file still gets a key, made from the path as given, so a lookup for it simply
  // finds nothing.
  auto found = core::find_file(env_, path);
  return normalize(found.ok() ? *found : path);
}

// The map does not keep tables alive, so an entry can outlast its table; lock() then gives null,
// the same answer as for no entry.
std::shared_ptr<Table> Catalog::find_open(const std::string& path) {
  const auto it = open_.find(canonical(path));
  return it == open_.end() ? nullptr : it->second.lock();
}

core::Result<std::shared_ptr<Table>> Catalog::open(const std::string& path,
                                                   const OpenOptions& options) {
  auto found = core::find_file(env_, path);
  if (!found.ok() && env_.exists(replacement_intent_path(path))) {
    // Killed while putting a new table in place of a missing one.
    INV_RETURN_IF_ERROR(finish_replacement(env_, path).status());
    found = core::find_file(env_, path);
  }
  if (!found.ok()) {
    return core::Status::NotFound(path + ": no such table");
  }
  const std::string key = normalize(*found);
  // Entries whose table has been closed by its last owner are dropped here, which keeps the map
  // from growing.
  std::erase_if(open_, [](const auto& entry) { return entry.second.expired(); });
  if (auto it = open_.find(key); it != open_.end()) {
    // One path has one Table object, which all callers in the program share. That is why an
    // exclusive request is refused while a view exists, and why a writable request cannot be met
    // by a read-only view. A read-only request may well get a writable one.
    if (std::shared_ptr<Table> existing = it->second.lock()) {
      if (options.mode == ShareMode::kExclusive) {
        return core::Status::InUse(key + ": the table is open in another view of this program");
      }
      if (!options.read_only && existing->read_only()) {
        return core::Status::InUse(key + ": the table is open read-only in another view");
      }
      return existing;
    }
  }
  INV_ASSIGN_OR_RETURN(std::unique_ptr<Table> t, Table::open(env_, key, options));
  std::shared_ptr<Table> shared(std::move(t));
  // The index is attached before the table is entered in the map. If that fails, the table closes
  // on return and no later caller can find it without its index.
  if (key_compiler_ != nullptr) {
    INV_RETURN_IF_ERROR(StructuralIndex::attach(*shared, *key_compiler_).status());
  }
  open_[key] = shared;
  return shared;
}

core::Result<bool> Catalog::in_use(const std::string& path) {
  auto found = core::find_file(env_, path);
  if (!found.ok()) {
    return core::Status::NotFound(path + ": no such table");
  }
  const std::string key = normalize(*found);
  // A view held by this catalog answers the question without opening the file.
  if (auto it = open_.find(key); it != open_.end() && !it->second.expired()) {
    return true;
  }
  INV_ASSIGN_OR_RETURN(auto probe,
                       env_.open(key, core::OpenMode::kReadWrite, core::CreateMode::kOpenExisting));
  // An exclusive lock on the mode byte succeeds only if nobody has the table open in either mode.
  // It is given back at once, so the answer describes that moment and does not reserve the table.
  const core::Status s = probe->try_lock(dbf::kModeRegionOffset, 1, core::LockKind::kExclusive);
  if (s.is(core::StatusCode::kLocked)) {
    return true;
  }
  INV_RETURN_IF_ERROR(s);
  INV_RETURN_IF_ERROR(probe->unlock(dbf::kModeRegionOffset, 1));
  return false;
}

}  // namespace table
