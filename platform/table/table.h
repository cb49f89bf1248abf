// Table: one open table file (.DBF, with its memo file) in this process, shared by
// every view of it. Catalog: the per-process list of open tables, which hands out
// shared handles so that all views of one file share one Table.
//
// A Table object holds one core::File on the table. Its byte-range locks (dbf_format.h)
// are the process's locks on the table: every view of this process shares them, and
// they conflict with other processes' locks and with other File objects on the same
// file. Opening takes the mode region: shared for a shared open, exclusive for an
// exclusive one, so an exclusive open fails with kInUse while anyone has the table
// open, and a shared open fails with kInUse while someone has it exclusively.
//
// Records are numbered from 1. record_count() is the number of records that can be
// read, as of the last refresh(); another workstation may append at any time, and
// reads past the known count refresh it first. Reads of single records go to the file
// every time (other workstations write too); RecordScanner reads blocks of records for
// scans.
//
// Writes follow the family's protocol: an append locks the header byte, re-reads the
// count, writes the record and the 0x1A, writes the count and unlocks. A replace,
// delete or recall in shared mode needs the record lock or the file lock; when this
// table holds neither, the write takes the record lock for its own duration (kLocked
// when another user holds it). A write that fails leaves the table's bytes as they
// were, or reports in its Status exactly what it left.
//
// Observers (the compound-index layer) are told before and after every record change
// and after pack and zap. A failing before_change() aborts the write with its Status
// before any byte is written.
//
// Not thread-safe: the program does its data work on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/table/field.h"
#include "platform/table/memo_file.h"
#include "platform/table/record_layout.h"

namespace table {

class KeyCompiler;
class Table;

enum class ShareMode {
  kShared,
  kExclusive,
};

struct OpenOptions {
  ShareMode mode = ShareMode::kShared;
  // Opens the file for reading only; every write then fails with kInvalidArgument.
  // An exclusive open cannot be read-only.
  bool read_only = false;
  // When false the memo file is not opened (it may be absent); memo fields then read
  // with kNotFound while their block numbers stay available.
  bool open_memo = true;
};

struct TableWarning {
  enum class Kind {
    kCountPastEnd,            // header count exceeds the records in the file
    kRecordsPastCount,        // whole records after the counted ones (a torn append)
    kMissingStructuralIndex,  // byte 28 bit 0 set but no .cdx beside the table
  };
  Kind kind;
  std::string message;
};

// One field's new content in an append or replace.
struct FieldValue {
  size_t field = 0;
  core::Value value;
  bool blank = false;  // store the field's blank bytes; `value` is ignored
};

enum class ChangeKind { kAppend, kReplace, kDelete, kRecall };
enum class RewriteKind { kPack, kZap };

// A memo field's text in a change, old and new (the memo file changes only after
// before_change(), so observers read memo text from here).
struct MemoChange {
  size_t field = 0;
  std::string old_data;  // "" when the old memo was empty or unreadable
  std::string new_data;
  // False when the old pointer or memo was damaged: the new text then goes to new
  // blocks, and the damaged pointer is replaced.
  bool reuse_old_blocks = true;
};

// What an observer learns about one record change. The views are valid during the
// call only. In before_change() the memo pointers of `new_record` for changed memo
// fields still hold the old block numbers; in after_change() they hold the final ones.
// Read values through old_value()/new_value(), which see the memo texts of the change.
struct ChangeEvent {
  ChangeKind kind = ChangeKind::kReplace;
  uint32_t recno = 0;
  std::string_view old_record;  // empty for an append
  std::string_view new_record;
  std::span<const MemoChange> memos;
  Table* table = nullptr;

  // The field's value before (kInvalidArgument for an append) and after the change.
  core::Result<core::Value> old_value(size_t field) const;
  core::Result<core::Value> new_value(size_t field) const;
};

// Told of every change to the table's records. Implementations must not write to the
// table from inside these calls.
class TableObserver {
 public:
  virtual ~TableObserver() = default;
  // Before any byte is written. A failure aborts the write with this Status; the
  // table, its memo file and other observers are left as they were.
  virtual core::Status before_change(const ChangeEvent& event) = 0;
  // After the record was written. A failure is returned to the writer, whose record
  // change has nevertheless happened (the Status says so).
  virtual core::Status after_change(const ChangeEvent& event) = 0;
  // After before_change() succeeded but the table write then failed; nothing changed.
  virtual void change_failed(const ChangeEvent& event) { (void)event; }
  // After pack or zap rewrote the records (record numbers changed or vanished).
  virtual core::Status after_rewrite(RewriteKind kind) = 0;
  // True while appends need not be announced: the observer would neither refuse nor
  // record them (Table::append_records() is then allowed).
  virtual bool ignores_appends() const { return false; }
};

class Table {
 public:
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // --- identity and header -------------------------------------------------------
  const std::string& path() const { return path_; }
  core::Env& env() const { return env_; }
  ShareMode mode() const { return mode_; }
  bool exclusive() const { return mode_ == ShareMode::kExclusive; }
  bool read_only() const { return read_only_; }
  uint8_t version() const { return version_; }
  bool native() const;
  const std::vector<Field>& fields() const { return layout_.fields(); }
  const RecordLayout& layout() const { return layout_; }
  // The first field named `name` ignoring case.
  std::optional<size_t> field_index(std::string_view name) const;
  // Readable records as of the last refresh: min(header count, records in the file).
  uint32_t record_count() const { return record_count_; }
  // The count stored in the header as of the last refresh.
  uint32_t header_record_count() const { return header_count_; }
  // Whole records the file holds (its size past the header, in records) as of the
  // last refresh; more than the header count when an append on another workstation
  // wrote its record but not yet its count, or died in between.
  uint32_t file_record_count() const { return file_records_; }
  // True while the file holds whole records after the counted ones and the first of
  // them starts with a deleted flag (' ' or '*'): the records of an append whose count
  // was never written. Appends and pack are then refused (they would write over or
  // drop them) until the count is repaired; reading sees the counted records.
  bool records_past_count() const { return records_past_count_; }
  uint16_t header_length() const { return header_length_; }
  uint16_t record_length() const { return record_length_; }
  core::Date last_update() const { return last_update_; }
  uint8_t flags() const { return flags_; }
  uint8_t code_page_mark() const { return code_page_mark_; }
  bool has_structural_index_flag() const;
  bool has_memo_fields() const;
  // The memo file, or nullptr when the table has none or it was not opened.
  MemoFile* memo_file() { return memo_.get(); }
  // Conditions found on open or on the last refresh that are not errors.
  const std::vector<TableWarning>& warnings() const { return warnings_; }
  // Increases with every change this object makes (scanners drop their buffers).
  uint64_t generation() const { return generation_; }

  // Re-reads the header count and the file size. kCorruption when the header can no
  // longer be read; the cached state is then unchanged.
  core::Status refresh();

  // --- reading ------------------------------------------------------------------
  // The raw bytes of record `recno` (deleted flag first), read from the file now.
  // kNotFound for 0 or past the end (after one refresh); kCorruption when the file
  // ends inside the record.
  core::Result<std::string> read_record(uint32_t recno);
  core::Status read_record(uint32_t recno, std::string& out);
  static bool is_deleted(std::string_view record) { return RecordLayout::is_deleted(record); }
  core::Result<bool> deleted(uint32_t recno);

  // The value of field `field` in `record` (raw bytes from read_record(), a scanner
  // or a ChangeEvent). Memo fields read their text from the memo file (bytes never
  // decoded). kCorruption naming the file, the field and the byte offset (a file
  // offset when `recno` is given, else the offset in the record) for bytes the type
  // cannot hold or a memo pointer past the memo file's end; kNotFound for a memo
  // field when the memo file is not open.
  core::Result<core::Value> value(std::string_view record, size_t field, uint32_t recno = 0);
  // Reads record `recno` and returns one field's value.
  core::Result<core::Value> value(uint32_t recno, size_t field);
  bool is_blank(std::string_view record, size_t field) const {
    return layout_.is_blank(record, field);
  }
  bool is_null(std::string_view record, size_t field) const {
    return layout_.is_null(record, field);
  }
  // The memo block number stored in a memo field (0 = none).
  core::Result<uint32_t> memo_block(std::string_view record, size_t field) const;

  // --- writing ------------------------------------------------------------------
  // Appends a record with `values` (other fields blank) and returns its number.
  // kInvalidArgument / kOverflow for a value the field cannot take (nothing written);
  // kLocked when another user holds the header or the file lock; kCorruption when,
  // under the header lock, the header count exceeds the records in the file, or the
  // file holds records past the count (records_past_count(): the status names the
  // table and both counts, and nothing is written); kUnsupported for tables with an
  // autoincrement field; the observers' status when one refuses.
  core::Result<uint32_t> append(std::span<const FieldValue> values);
  core::Result<uint32_t> append_blank() { return append({}); }
  // Appends whole records (record_length() bytes each, deleted flag first, memo fields
  // blank) after the last one in one write, then writes the header's date and count
  // once: the file then holds the bytes append() leaves for the same records. Only
  // while can_append_records() (kInvalidArgument otherwise); kUnsupported as append();
  // kInvalidArgument when the size is not a whole number of records. On failure no
  // record is added (the end of the file is restored as append() restores it).
  // Returns the number of the first record appended (the next one when empty).
  core::Result<uint32_t> append_records(std::string_view records);
  // True when the table is open exclusively and writable, has no autoincrement field,
  // and every observer ignores appends.
  bool can_append_records() const;

  // Stores `values` into record `recno` in one write: text cut to the width, numbers
  // rounded to the field's decimals, memos through the memo file (rewritten in place
  // when the new text fits the old blocks). kOverflow for a number too wide (nothing
  // written), kInvalidArgument for a kind the field cannot take or a bad field index,
  // kNotFound for a record that does not exist, kLocked when another user holds the
  // record or file lock.
  core::Status replace(uint32_t recno, std::span<const FieldValue> values);
  core::Status replace(uint32_t recno, size_t field, const core::Value& value);

  core::Status delete_record(uint32_t recno);
  core::Status recall_record(uint32_t recno);

  // Sets or clears bit 0 of byte 28 (the structural-index flag).
  core::Status set_structural_index_flag(bool on);

  // Drops deleted records and compacts the memo file (FPT; a .DBT is kept as it is).
  // The new table and memo file are written under temporary names and put in place by
  // replace_table_files() (replace_files.h), so a pack killed at any point leaves the
  // old pair or the new pair. kInUse unless the table is open exclusively; kCorruption
  // while records_past_count() (nothing written). A failure before the new files are
  // committed says "pack failed, the table is unchanged" (the temporary files are
  // removed, or the Status names them); one after it says the pack is committed, and
  // this object then refuses every write (its files are no longer the table's): close
  // the table, and the next open finishes the pack.
  core::Status pack();
  // Removes every record and empties the memo file. kInUse unless exclusive.
  core::Status zap();

  // --- locks --------------------------------------------------------------------
  // Each takes its lock without waiting: kLocked when another user (process or File)
  // holds a conflicting one. Locks held already succeed again. In exclusive mode every
  // lock succeeds without touching the file. Several record locks may be held at once.
  core::Status lock_record(uint32_t recno);
  core::Status unlock_record(uint32_t recno);
  // The file lock: every record and the header.
  core::Status lock_file();
  // Releases the file lock; record and header locks taken explicitly stay held.
  core::Status unlock_file();
  // The header lock (record 0), held by every append for its duration.
  core::Status lock_header();
  core::Status unlock_header();
  // Releases every lock this table holds except the mode region.
  core::Status unlock_all();
  bool record_locked(uint32_t recno) const;
  bool file_locked() const { return file_locked_; }
  bool header_locked() const { return header_locked_; }
  std::vector<uint32_t> locked_records() const;

  // --- observers ----------------------------------------------------------------
  // The table keeps the observer alive until it is removed or the table closes. An
  // observer must not own a shared handle to its table (that would be a cycle).
  void add_observer(std::shared_ptr<TableObserver> observer);
  void remove_observer(const TableObserver* observer);
  const std::vector<std::shared_ptr<TableObserver>>& observers() const { return observers_; }

 private:
  friend class Catalog;
  friend class RecordScanner;

  Table(core::Env& env, std::string path);
  static core::Result<std::unique_ptr<Table>> open(core::Env& env, const std::string& path,
                                                   const OpenOptions& options);

  core::Status load_header(core::File& file);
  core::Status update_counts(uint32_t header_count, uint64_t file_size);
  core::Status open_memo_file(bool writable);
  core::Status check_writable() const;
  // kCorruption naming the table and both counts while records_past_count().
  core::Status check_no_records_past_count(const std::string& what) const;
  core::Status check_recno(uint32_t recno);
  core::Status read_records(uint32_t first, uint32_t n, char* out);
  uint64_t record_offset(uint32_t recno) const {
    return header_length_ + static_cast<uint64_t>(recno - 1) * record_length_;
  }
  std::string where(uint32_t recno, size_t field, uint32_t offset_in_record) const;
  core::Status write_date_if_needed();
  // Takes an exclusive lock on the bytes; kLocked "<path>: <what> is locked by another
  // user" when someone else holds one of them.
  core::Status lock_exclusive(uint64_t offset, uint64_t length, const std::string& what);
  // Writes `buf` (whole records and the end-of-file mark) at `pos`, then the date and
  // the count `last` in one header write, and takes the new count. On a failed write
  // the old count (first - 1) and end of file are put back where possible, and
  // `failed(cause, restore)` makes the Status returned.
  core::Status write_appended(
      uint64_t pos, const std::string& buf, uint32_t first, uint32_t last,
      const std::function<core::Status(const core::Status&, const core::Status&)>& failed);
  core::Status set_deleted_flag(uint32_t recno, bool deleted);
  core::Status prepare_values(std::string& rec, std::span<const FieldValue> values,
                              std::string_view old_record, uint32_t recno,
                              std::vector<MemoChange>& memos);
  core::Status write_memos(std::string& rec, std::string_view old_record,
                           std::span<const MemoChange> memos, std::string* written);
  core::Status notify_before(const ChangeEvent& ev);
  core::Status notify_after(const ChangeEvent& ev);
  void notify_failed(const ChangeEvent& ev);
  core::Status notify_rewrite(RewriteKind kind);
  core::Status acquire_write_lock(uint32_t recno, bool* took);
  core::Status take_header_lock(bool* took);
  void release_header_lock(bool took);
  core::Status release_file_range();
  core::Status swap_in(std::unique_ptr<core::File> file);

  core::Env& env_;
  std::string path_;
  std::unique_ptr<core::File> file_;
  std::unique_ptr<MemoFile> memo_;
  ShareMode mode_ = ShareMode::kShared;
  bool read_only_ = false;
  bool open_memo_ = true;

  uint8_t version_ = 0;
  uint16_t header_length_ = 0;
  uint16_t record_length_ = 0;
  uint8_t flags_ = 0;
  uint8_t code_page_mark_ = 0;
  uint32_t header_count_ = 0;
  uint32_t record_count_ = 0;
  uint32_t file_records_ = 0;
  bool records_past_count_ = false;
  core::Status unusable_;  // set when a pack failed after its commit point
  uint64_t file_size_ = 0;
  core::Date last_update_;
  core::Date date_written_;  // the last-update date this object last wrote
  bool has_autoincrement_ = false;
  RecordLayout layout_;
  std::vector<TableWarning> warnings_;
  uint64_t generation_ = 0;

  std::set<uint32_t> record_locks_;
  bool file_locked_ = false;
  bool header_locked_ = false;

  std::vector<std::shared_ptr<TableObserver>> observers_;
};

// Block-buffered reading of one table's records, for scans (index builds, copies,
// reports): one read brings in many records. A scanner sees the file as it was when
// its block was read; it drops the block when the table object writes or the caller
// asks for a record outside it.
class RecordScanner {
 public:
  static constexpr size_t kDefaultBufferBytes = size_t{1} << 20;
  explicit RecordScanner(Table& table, size_t buffer_bytes = kDefaultBufferBytes);

  // The raw bytes of record `recno`, valid until the next call or the table's next
  // write. Same failures as Table::read_record().
  core::Result<std::string_view> record(uint32_t recno);

 private:
  Table& table_;
  std::string buffer_;
  size_t capacity_records_ = 1;
  uint32_t first_ = 0;  // record number of the buffer's first record; 0 = empty
  uint32_t count_ = 0;
  uint64_t generation_ = 0;
};

// The per-process list of open tables, keyed by canonical path (case resolved,
// "." and ".." removed; no symbolic links followed, and a relative path stays
// relative, so callers pass absolute paths). Pass it to whatever opens tables; there is
// no global one.
// The catalog does not own the tables: a Table closes (releasing its locks) when the
// last handle to it is dropped.
class Catalog {
 public:
  explicit Catalog(core::Env& env) : env_(env) {}
  core::Env& env() const { return env_; }

  // A handle to the table at `path` (the name's case need not match). A table this
  // catalog has open already is shared: a shared open returns the same object (also
  // when it is open exclusively here, as every view of this process shares it); an
  // exclusive open fails with kInUse. A new object takes the mode region: kInUse when
  // another process holds it in a conflicting mode. kNotFound when the file does not
  // exist; kCorruption / kUnsupported from the header checks.
  core::Result<std::shared_ptr<Table>> open(const std::string& path,
                                            const OpenOptions& options = {});
  // Whether anyone has the table open: a handle of this catalog, or another process
  // or File (probed by taking the mode region exclusively and releasing it).
  // kNotFound when the file does not exist.
  core::Result<bool> in_use(const std::string& path);
  // The live table object for `path`, or nullptr.
  std::shared_ptr<Table> find_open(const std::string& path);

  // The catalog key of `path`: the existing file with case resolved and the path
  // normalised; for a missing file the normalised path itself.
  std::string canonical(const std::string& path);

  // With a key compiler set, every table object this catalog opens from then on gets
  // its structural index attached (StructuralIndex::attach, structural_index.h)
  // before open() returns it; when attaching fails the table closes and open()
  // returns that status. Not owned: the compiler must outlive the tables.
  void set_key_compiler(KeyCompiler* compiler) { key_compiler_ = compiler; }
  KeyCompiler* key_compiler() const { return key_compiler_; }

 private:
  core::Env& env_;
  KeyCompiler* key_compiler_ = nullptr;
  std::map<std::string, std::weak_ptr<Table>> open_;
};

}  // namespace table
