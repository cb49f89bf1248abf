// The structural compound index of a table, tied to the table's writes, and the
// index-ordered reading the data layer uses.
//
// StructuralIndex is the table's observer that owns the table's .cdx (one CdxFile)
// and, for each tag, its key and FOR expressions compiled through a KeyCompiler. It
// keeps every tag in step with every append, replace, delete, recall, pack and zap:
//   - a record's entry in a tag is (key of the record, record number), present only
//     while the FOR expression is true; deleted records stay unless a FOR excludes
//     them (".NOT.DELETED()");
//   - a replace touches a tag only when its key or FOR result changed;
//   - a unique tag holds the lowest record number of each key value: when that record
//     leaves the value, the next record holding it takes its place;
//   - a candidate tag refuses a write that would give a second record its key value
//     (kExists "Uniqueness of index TAG is violated", nothing written);
//   - pack and zap rebuild every tag by computing all keys in one pass over the
//     records and sorting them once (CdxFile::build_tag), never one insert per record.
//
// Key type and length. As the family does, each key expression is evaluated once on a
// blank record: text gives a character key of that text's length (1..240), a number
// a numeric key, an I field alone an integer key (a numeric key when the tag's key is 8
// bytes), a date, datetime or logical its key (index_key.h). A tag read from a file
// must agree with what its expression gives (type, and the key length).
//
// Order of a write. before_change() computes every tag's old and new entry (and reads
// the index for unique and candidate tags); a failure there refuses the write, so
// nothing is written and no tag changes. after_change() applies all tag changes as
// one CdxFile::Batch under the index lock (one write, one bump of the change
// counter), after the table's bytes are written. When that batch fails the record is
// written but no tag changed: the index is then marked out of step, and every later
// write to the table is refused until the index is rebuilt (rebuild_index()).
//
// A tag that cannot be maintained (its key or FOR expression does not compile or
// cannot be evaluated on the blank record, a collation other than the machine one,
// a key that disagrees with the tag's stored key) makes every write to the table fail
// with a Status naming the table, the tag and the expression, before anything is
// written; reading through it and through the other tags still works.
//
// Opening. attach() opens the .cdx beside the table (found ignoring case) while byte
// 28 bit 0 is set; a set bit with no .cdx leaves the table without an index (the
// table carries the kMissingStructuralIndex warning); a clear bit ignores any .cdx.
// A Catalog given a KeyCompiler attaches the index to every table it opens. The index
// file is opened as the table is: read-only for a read-only table, without locks for
// an exclusive one.
//
// Processes. Every CdxFile call takes the index lock and re-reads what another
// process changed, so a seek or a cursor step always sees the current tree. Tags are
// created, dropped and rebuilt only with the table open exclusively, so the set of
// tags does not change under another process.
//
// Not thread-safe, like the table.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/table/cdx_file.h"
#include "platform/table/index_key.h"
#include "platform/table/key_compiler.h"
#include "platform/table/table.h"

namespace table {

// A tag to create, as the user states it (expressions in any spelling; they are
// stored normalised).
struct TagDefinition {
  TagDefinition() = default;
  TagDefinition(std::string tag_name, std::string key, std::string filter = {},
                TagKind tag_kind = TagKind::kRegular, bool is_descending = false)
      : name(std::move(tag_name)),
        key_expression(std::move(key)),
        for_expression(std::move(filter)),
        kind(tag_kind),
        descending(is_descending) {}

  std::string name;            // 1..10 letters, digits or '_'; stored upper case
  std::string key_expression;  // not empty
  std::string for_expression;  // "" = no FOR clause
  TagKind kind = TagKind::kRegular;
  bool descending = false;
};

class StructuralIndex final : public TableObserver,
                              public std::enable_shared_from_this<StructuralIndex> {
 public:
  ~StructuralIndex() override;

  // The table's structural index, attached as its observer; the one attached already
  // when there is one. With byte 28 bit 0 clear, or no .cdx beside the table, the
  // index has no file (has_file() false) until create_tag() makes one. A .cdx that
  // cannot be read (kCorruption, kUnsupported) does not stop the table: the index is
  // attached with that failure as status(), reads fail with it and writes are
  // refused. kLocked when the index lock stays taken. `compiler` must outlive the
  // table.
  static core::Result<std::shared_ptr<StructuralIndex>> attach(Table& table, KeyCompiler& compiler);
  // The attached index of `table`, or nullptr.
  static std::shared_ptr<StructuralIndex> of(const Table& table);

  Table& table() const { return table_; }
  KeyCompiler& compiler() const { return compiler_; }
  bool has_file() const { return file_ != nullptr; }
  // The open index file; nullptr when there is none.
  CdxFile* file() { return file_.get(); }
  // The .cdx path ("" when there is none).
  std::string path() const;
  // Ok, or why the index as a whole cannot be used (opening failed, an update failed
  // and the index is out of step).
  const core::Status& status() const { return status_; }
  // Increases whenever the index file is replaced, reopened or removed (cursors then
  // find their place again).
  uint64_t generation() const { return generation_; }

  // The tags in creation order (names upper case).
  std::vector<std::string> tag_names() const;
  // The tag as the file describes it; kNotFound when absent.
  core::Result<TagInfo> tag(std::string_view name) const;
  // Ok when the tag is maintained on writes; else why not (the status writes get).
  core::Status tag_status(std::string_view name) const;
  // The key type and length the tag's entries have; kNotFound when absent.
  core::Result<std::pair<KeyType, uint32_t>> key_shape(std::string_view name) const;

  // The key bytes of `record` (as record number `recno`) in tag `name`; nullopt when
  // the FOR expression excludes the record. kNotFound for an unknown tag; the tag's
  // problem when it cannot be maintained; evaluation failures naming table, tag and
  // expression.
  core::Result<std::optional<std::string>> record_key(std::string_view name,
                                                      std::string_view record, uint32_t recno);

  // The seek key of `value` for tag `name`, encoded the tag's way. Character tags take
  // text: for an exact seek it is blank-padded to the key length (text longer than
  // the key after dropping trailing blanks is cut, and `*cut` is set); for a nearest
  // seek it stays a prefix without its trailing blanks. Numeric tags take any number,
  // integer tags whole numbers in the int32 range, date tags dates, datetime tags
  // datetimes or dates (midnight), logical tags logicals. kInvalidArgument for a value
  // of another kind or null; kNotFound for an unknown tag.
  core::Result<std::string> seek_key(std::string_view name, const core::Value& value, bool exact,
                                     bool* cut = nullptr) const;

  // --- TableObserver --------------------------------------------------------------
  core::Status before_change(const ChangeEvent& event) override;
  core::Status after_change(const ChangeEvent& event) override;
  void change_failed(const ChangeEvent& event) override;
  core::Status after_rewrite(RewriteKind kind) override;
  // Without an index file (and with nothing wrong) there is no tag to keep.
  bool ignores_appends() const override { return status_.ok() && !file_; }

 private:
  struct Tag;
  struct Pending;
  friend core::Status create_tags(Table&, KeyCompiler&, const std::vector<TagDefinition>&);
  friend core::Status drop_tag(Table&, std::string_view);
  friend core::Status rebuild_index(Table&, KeyCompiler&, const std::vector<TagDefinition>&);
  friend core::Status detach_index(Table&);

  StructuralIndex(Table& table, KeyCompiler& compiler);
  CdxOptions cdx_options() const;
  core::Status open_file(const std::string& path);
  void close_file();
  core::Status load_tags();
  core::Status prepare_tag(Tag& tag);
  const Tag* find_tag(std::string_view name) const;
  Tag* find_tag(std::string_view name);
  core::Status describe(const Tag& tag, const core::Status& cause) const;
  core::Result<std::optional<std::string>> compute(Tag& tag, std::string_view record,
                                                   uint32_t recno);
  // compute() in its two steps: whether the FOR expression takes the record, and the
  // key (regardless of the FOR expression).
  core::Result<bool> passes_filter(Tag& tag, std::string_view record, uint32_t recno);
  core::Result<std::string> evaluate_key(Tag& tag, std::string_view record, uint32_t recno);
  core::Result<std::optional<uint32_t>> unique_successor(Tag& tag, const std::string& key,
                                                         uint32_t recno);
  core::Status writable() const;
  // Every key of every tag in `tags` (indexes into tags_) in one pass over the table;
  // key i of the collector is tag tags[i]'s. Keys past the collector's memory go to a
  // scratch file beside the table.
  core::Result<std::unique_ptr<KeyCollector>> collect_keys(const std::vector<size_t>& tags);

  Table& table_;
  KeyCompiler& compiler_;
  std::unique_ptr<CdxFile> file_;
  std::vector<std::unique_ptr<Tag>> tags_;
  core::Status status_;
  uint64_t generation_ = 0;
  std::vector<Pending> pending_;
};

// --- helpers (each needs the table open exclusively: kInUse otherwise) --------------

// Creates tag `def` on the table: its key and FOR expressions are compiled, checked on
// a blank record and stored in their normalised text; the tag is built from every
// record (one pass, one sort) and byte 28 bit 0 is set. A table without a .cdx gets a
// new one ("<stem>.cdx", upper case when the table's extension is). kExists when the
// tag name is taken; kInvalidArgument for a bad name, a FOR expression that is not
// logical or a key longer than 240 bytes; compile and evaluation failures naming the
// table, the tag and the expression; kExists for a candidate tag whose records repeat
// a key. On failure the index is as it was (a .cdx made for the call is removed).
core::Status create_tag(Table& table, KeyCompiler& compiler, const TagDefinition& def);
// Several tags in one pass over the records and one write of the index.
core::Status create_tags(Table& table, KeyCompiler& compiler,
                         const std::vector<TagDefinition>& defs);

// Removes a tag. Removing the last tag detaches the index (detach_index()). kNotFound
// when the table has no such tag.
core::Status drop_tag(Table& table, std::string_view name);

// The definitions of the table's tags, read from its index (empty without one).
core::Result<std::vector<TagDefinition>> tag_definitions(Table& table);

// Rebuilds the index from nothing: a new .cdx holding `defs` (in this order), every
// tag built from the records, is written under a temporary name and renamed over the
// old one (CdxFile::write_new); byte 28 bit 0 is set; the index is reopened and its
// status cleared. Errors as create_tag; on failure the old file stays in place.
core::Status rebuild_index(Table& table, KeyCompiler& compiler,
                           const std::vector<TagDefinition>& defs);
// The same with the tags the index has now (tag_definitions()).
core::Status rebuild_index(Table& table, KeyCompiler& compiler);

// Detaches the structural index: byte 28 bit 0 is cleared, then the .cdx is deleted
// (only once the flag write succeeded; when the deletion fails the Status says the
// file is left, and it is ignored from then on since the bit is clear). A table
// without an index only gets its bit cleared.
core::Status detach_index(Table& table);

// --- index-ordered reading -----------------------------------------------------------

enum class SeekKind {
  // The whole key (character keys: trailing blanks ignored).
  kExact,
  // The first entry at or after the key in the tag's order; for character keys the
  // value is a prefix and the seek reports whether the entry begins with it.
  kNearest,
};

// A position in one tag of a table, in the tag's order (reversed for descending
// tags): before the first entry, on an entry or after the last. Every step reads the
// current tree (another process's changes are seen at once). The cursor refers to the
// table's StructuralIndex weakly: once the index is detached or the table closed, its
// calls fail with kNotFound; after a rebuild it finds its entry again by key and
// record number.
class TagCursor {
 public:
  // A cursor before the first entry of tag `name` (any case). kNotFound when the
  // table has no structural index or no such tag; the index's status when it cannot be
  // read. A tag that writes cannot maintain still reads.
  static core::Result<TagCursor> open(Table& table, std::string_view name);

  // Each returns true when the cursor is on an entry afterwards (see CdxCursor).
  core::Result<bool> first();
  core::Result<bool> last();
  core::Result<bool> next();
  core::Result<bool> prev();
  // Positions on the first entry at or after `value` in the tag's order (seek_key()
  // encodes it) and returns whether that entry matches: the whole key for kExact, the
  // prefix (character) or the whole key (other types) for kNearest. Not matching, the
  // cursor stays on the nearest entry, or after the last when there is none.
  // kInvalidArgument for a value the tag's key type does not take.
  core::Result<bool> seek(const core::Value& value, SeekKind kind = SeekKind::kExact);
  // The same with key bytes already encoded.
  core::Result<bool> seek_key(std::string_view key, SeekMode mode);

  // Steps up to `max` entries on (next() when `forward`, else prev()) under one hold
  // of the index lock and one check for other processes' changes, appending each entry
  // reached to `out`; the cursor stays on the last one, or past the end. Returns how
  // many were appended (fewer than `max` at the end of the tag). For scans, where one
  // lock per step would cost more than the step; other processes wait for the index
  // meanwhile, so keep `max` to a screen or a block (hundreds). Errors as next().
  core::Result<size_t> step(size_t max, std::vector<IndexEntry>* out, bool forward = true);

  bool on_entry() const { return cursor_.on_entry(); }
  bool before_first() const { return cursor_.before_first(); }
  bool after_last() const { return cursor_.after_last(); }
  // The current entry's record number and key bytes; only when on_entry().
  uint32_t recno() const { return cursor_.recno(); }
  const std::string& key() const { return cursor_.key(); }
  const std::string& tag_name() const { return tag_; }
  KeyType key_type() const { return key_type_; }
  uint32_t key_length() const { return key_length_; }
  bool descending() const { return descending_; }

 private:
  TagCursor(std::weak_ptr<StructuralIndex> index, CdxCursor cursor, std::string tag);
  core::Result<std::shared_ptr<StructuralIndex>> current();

  std::weak_ptr<StructuralIndex> index_;
  CdxCursor cursor_;
  std::string tag_;
  uint64_t generation_ = 0;
  KeyType key_type_ = KeyType::kCharacter;
  uint32_t key_length_ = 0;
  bool descending_ = false;
};

}  // namespace table
