// CdxFile: one open compound index file (.CDX) with its named tags, at the level of
// key bytes and record numbers. Byte layout in cdx_format.h; key encodings in
// index_key.h. Computing keys from records and keeping tags in step with the table
// is the table layer's business: every call here takes keys already encoded.
//
// Sharing. One CdxFile per process per path (the table object owns it; its views
// share it). Between processes, every call holds the index lock (one byte at
// 0x7FFFFFFE of the .cdx, exclusive; shared for read-only handles) for its whole
// duration and, under it, compares the bag header's first 16 bytes (root, free list,
// change counter) and the file size with what it saw last: on any difference every
// cached page is dropped and the tag directory re-read. Every update bumps the
// change counter. A file opened with `shared = false` (the table is open for
// exclusive use) takes no locks and trusts its cache.
//
// Updates are kept in memory until the call (or the Batch around several calls) ends
// and are then written: new pages first, then changed pages, then tag headers, then
// the bag header with the bumped counter. A call that fails before writing leaves the
// file as it was and drops what it had changed in memory. When a write fails the call
// reports it and drops every cache; the file may then hold part of the update, and the
// caller rebuilds the index (write_new) before trusting it again.
//
// Trees. Keys compare as unsigned bytes, then by record number: equal keys are kept
// in record-number order. A descending tag keeps its keys ascending on disk; only
// cursors and seeks run the other way (equal keys then come in descending record
// order). A unique tag keeps only the lowest record number of each key value; a
// candidate tag refuses a second record with a key value already present.
//
// Key types. The file does not record a tag's key type, but the pad byte of trailing
// compression depends on it (0x20 for character keys under machine collation, 0x00
// otherwise). A tag created here knows its type. For a tag read from the file, a key
// length other than 1, 4 or 8 means character; for 1, 4 and 8 the type is guessed from
// the first leaf's key bytes (control bytes, or a first byte >= 0x80 for lengths 4
// and 8, mean integer or numeric) until the table layer declares it with
// set_key_type. Updates to a tag whose type is only guessed are refused.
//
// Damage. Every page is checked before use (node attributes, key count, field widths
// and masks, entry order, child and sibling pointers page-aligned and inside the file,
// key length 1..240, expression pool offsets and lengths, tree depth, order across
// leaves); damage gives kCorruption naming the file, the tag and the page offset. No
// input makes a call crash or loop forever.
//
// Not thread-safe; the program runs its data work on one thread. Cursors and Batches
// refer to their CdxFile, which must outlive them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/table/index_key.h"

namespace table {

enum class TagKind {
  kRegular,    // options 0x60 (0x68 with FOR)
  kUnique,     // 0x61 (0x69): keeps the lowest record number of each key value
  kCandidate,  // 0x64 (0x6C): a second record with a present key value is refused
};

// What create_tag needs to know about a new tag.
struct TagLayout {
  std::string name;            // 1..10 letters, digits or '_', not starting with a digit
  std::string key_expression;  // stored text, as the expression layer printed it
  std::string for_expression;  // empty: no FOR clause
  KeyType key_type = KeyType::kCharacter;
  // Character keys: 1..240. Other types: 0 or fixed_key_length(key_type).
  uint32_t key_length = 0;
  TagKind kind = TagKind::kRegular;
  bool descending = false;
};

// One tag as the file describes it.
struct TagInfo {
  std::string name;  // upper case
  std::string key_expression;
  std::string for_expression;  // "" when none
  uint32_t key_length = 0;
  uint8_t options = 0;  // the raw options byte
  bool descending = false;
  TagKind kind = TagKind::kRegular;
  KeyType key_type = KeyType::kCharacter;
  bool key_type_known = false;  // false: key_type is a guess (see above)
  std::string collation;        // "" for machine collation, else the stored name
  uint32_t header_offset = 0;
};

struct IndexEntry {
  std::string key;
  uint32_t recno = 0;
  friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

using KeyList = std::vector<std::pair<std::string, uint32_t>>;

// The keys of one tag for a bulk build, laid out flat: key i is bytes[i * key_len,
// (i + 1) * key_len) (already padded to the key length) with record number recnos[i].
// Built and sorted without one allocation per key.
struct KeyBlock {
  uint32_t key_len = 0;
  std::vector<uint8_t> bytes;    // recnos.size() * key_len bytes
  std::vector<uint32_t> recnos;  // in any order; ascending is the cheapest to sort

  size_t size() const { return recnos.size(); }
};

// The keys of several tags gathered for their bulk builds (build_tag) in one pass over
// the records, in bounded memory. Each tag gets an equal number of key slots, sized so
// that every tag's slots plus the sort of one of them fit in `memory` bytes; when a
// tag's slots are full they are sorted and written as one run to a scratch file
// ("<scratch_base>.<hex>.tmp", made through the Env at the first such run), and
// build_tag merges a tag's runs with its last, in-memory keys. The scratch file is
// removed when the collector is destroyed. Not shared; one thread.
class KeyCollector {
 public:
  static constexpr size_t kDefaultMemory = size_t{64} << 20;

  // `key_lengths[i]` is tag i's key length; `expected` bounds the keys any one tag will
  // get (0 when unknown): when everything fits, nothing is ever written.
  KeyCollector(core::Env& env, std::string scratch_base, std::vector<uint32_t> key_lengths,
               uint64_t expected, size_t memory = kDefaultMemory);
  ~KeyCollector();
  KeyCollector(const KeyCollector&) = delete;
  KeyCollector& operator=(const KeyCollector&) = delete;

  // Where the next key of tag `tag` goes (its key length, already padded); it is kept
  // by push(). Valid until the next push of that tag.
  uint8_t* key_space(size_t tag);
  // Keeps the key written at key_space(tag) with record number `recno`. Errors are
  // those of the scratch file (creating or writing it), and kInvalidArgument for
  // record number 0; on failure the key is not kept.
  core::Status push(size_t tag, uint32_t recno);
  // Keys kept for a tag so far.
  uint64_t count(size_t tag) const;
  // Runs written to the scratch file so far, over every tag.
  size_t runs() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  friend class CdxFile;
};

struct CdxOptions {
  // false: the caller has the file to itself (exclusive use); no locks are taken and
  // the cache is trusted until the CdxFile is closed.
  bool shared = true;
  bool read_only = false;
  // Tries of the index lock before a call gives up with kLocked, and the pause
  // between tries.
  int lock_attempts = 40;
  int lock_pause_ms = 25;
  // Decoded nodes kept between calls, in bytes (roughly).
  size_t cache_bytes = size_t{64} << 20;
};

enum class SeekMode {
  // Whole key: a character key is blank-padded (or cut of blanks) to the key length,
  // so trailing blanks do not matter; other keys must have the key length.
  kExact,
  // The key begins with the given bytes (a character prefix loses its trailing
  // blanks first; an empty prefix matches every key).
  kPrefix,
};

class CdxCursor;

class CdxFile {
 public:
  ~CdxFile();
  CdxFile(const CdxFile&) = delete;
  CdxFile& operator=(const CdxFile&) = delete;

  // Opens an existing .cdx and reads its tag directory and tag headers. kNotFound
  // when missing; kCorruption when the bag header, the directory or a tag header is
  // damaged; kUnsupported when the file is not a compact compound index; kLocked when
  // the index lock stays taken.
  static core::Result<std::unique_ptr<CdxFile>> open(core::Env& env, const std::string& path,
                                                     CdxOptions options = {});
  // Writes an empty index (no tags) at `path` as write_new does, and opens it.
  static core::Result<std::unique_ptr<CdxFile>> create(core::Env& env, const std::string& path,
                                                       CdxOptions options = {});

  // Whole-file rebuild: writes a new index holding `tags` in this order (each built
  // from its keys as build_tag does) under a temporary name in the same folder
  // ("<path>.<hex>.tmp"), syncs it and renames it over `path`. Processes that have
  // the old file open keep the old file: the caller holds the table exclusively. On
  // failure `path` is unchanged and the temporary file removed; errors as create_tag
  // and build_tag.
  struct TagBuild {
    TagLayout spec;
    KeyList keys;
    // Used instead of `keys` when block.key_len is not 0 (as build_tag(name, KeyBlock)).
    KeyBlock block{};
    // Used instead of both when set: tag `collected_tag` of *collected (as
    // build_tag(name, KeyCollector&, size_t)).
    KeyCollector* collected = nullptr;
    size_t collected_tag = 0;
  };
  static core::Status write_new(core::Env& env, const std::string& path,
                                std::vector<TagBuild> tags);

  // The tags, in creation order (header offset). kLocked, kCorruption.
  core::Result<std::vector<TagInfo>> tags();
  // One tag by name (any case); kNotFound when absent.
  core::Result<TagInfo> tag(std::string_view name);
  // Declares the key type of a tag (see the class comment); kept for this handle,
  // also across re-reads of the directory. kInvalidArgument when the type's fixed
  // length differs from the tag's key length, or inside a Batch that changed the tag.
  core::Status set_key_type(std::string_view name, KeyType type);

  // Adds an empty tag: its header with the expression pool at the end of the file,
  // an empty root leaf, and its name in the directory. kExists when the name is
  // taken; kInvalidArgument for a bad name, key length or type, expressions holding
  // NUL or not fitting the 512-byte pool, or a read-only handle.
  core::Status create_tag(const TagLayout& spec);
  // Removes a tag from the directory and puts its header and node pages on the free
  // list (pages of a damaged tree that cannot be reached are left unused).
  // kNotFound when absent.
  core::Status drop_tag(std::string_view name);

  // Replaces the tag's keys by `keys`: sorts them once and writes full leaves and the
  // interior levels bottom-up; the old tree's pages are reused first. Character keys
  // shorter than the key length are blank-padded. Unique tags keep the lowest record
  // number of each key; candidate tags give kExists for a repeated key value (the tag
  // unchanged). kInvalidArgument for a character key longer than the key length
  // (blanks past it aside), a key of another length for other types, a record number
  // 0, the same key and record number twice, or a tag whose key type is only guessed.
  // A damaged old tree does not stop the rebuild.
  core::Status build_tag(std::string_view name, KeyList keys);
  // The same from flat keys; the result is byte for byte the one build_tag(KeyList)
  // gives for the same keys. kInvalidArgument when block.key_len is not the tag's key
  // length or bytes does not hold recnos.size() keys, and as above.
  core::Status build_tag(std::string_view name, KeyBlock keys);
  // The same from tag `tag` of a collector (its key length must be the tag's), whose
  // keys for that tag are consumed: the result is byte for byte the one the same keys
  // give as a KeyBlock. Read failures of the scratch file are reported as kIOError or
  // kCorruption naming it.
  core::Status build_tag(std::string_view name, KeyCollector& keys, size_t tag);
  // Lets bulk builds write the pages they place past the end of the file as they fill
  // them, instead of holding them until the update's write-back. Only for a file no
  // one else reads yet (one just made, which the caller removes when an update fails):
  // a failed update leaves those pages in the file, reached by no tag.
  void set_write_builds_early(bool on);

  // Adds one entry. kExists when exactly this key and record number are present, or
  // (candidate tags) the key value is present with another record. On a unique tag a
  // key value already present with a lower record number leaves the tag unchanged
  // (ok), and one with a higher record number is replaced by this one.
  // kInvalidArgument as in build_tag. On failure the tag is unchanged.
  core::Status insert(std::string_view name, std::string_view key, uint32_t recno);
  // Removes one entry; kNotFound when that key and record number are absent (on a
  // unique tag also when the record was kept out by a lower one). On failure the tag
  // is unchanged.
  core::Status remove(std::string_view name, std::string_view key, uint32_t recno);

  // The record number of the first entry, in the tag's order, whose key matches
  // `key` per `mode`; nullopt when there is none. kInvalidArgument for a key of the
  // wrong length (kExact, non-character) or longer than the key length.
  core::Result<std::optional<uint32_t>> seek(std::string_view name, std::string_view key,
                                             SeekMode mode = SeekMode::kExact);
  // A cursor before the first entry of a tag; kNotFound when the tag is absent.
  core::Result<CdxCursor> cursor(std::string_view name);
  core::Result<uint64_t> key_count(std::string_view name);
  // Every entry in physical (ascending) order; for tests and dumps.
  core::Result<std::vector<IndexEntry>> entries(std::string_view name);

  // Checks a whole tag: node kinds and depths, no page reached twice, entry order
  // inside and across nodes, interior entries equal to the greatest entry of their
  // child, sibling chain of the leaves, root attributes, no repeated key value in
  // unique and candidate tags. kCorruption describes the first fault.
  core::Status verify(std::string_view name);

  // Holds the index lock until commit() or destruction, so that the calls made
  // meanwhile share one lock, one check of the change counter and one write with one
  // counter bump (a read-only traversal inside a Batch costs no lock calls per step).
  // commit() writes the changes and releases the lock; destroying an uncommitted
  // Batch drops its changes (nothing of them reaches the file) and releases the lock.
  // After an update failed inside a Batch having changed something, its changes are
  // dropped and later updates and commit() fail with that update's status.
  class Batch {
   public:
    Batch(Batch&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
    Batch& operator=(Batch&&) = delete;
    ~Batch();
    core::Status commit();

   private:
    friend class CdxFile;
    explicit Batch(CdxFile* file) : file_(file) {}
    CdxFile* file_;
  };
  // kLocked when the lock stays taken; kCorruption when the re-read directory is
  // damaged; kInvalidArgument inside another Batch (they do not nest).
  core::Result<Batch> begin_batch();

  const std::string& path() const;
  // The bag header's change counter as last read or written.
  uint32_t change_counter() const;

 private:
  friend class CdxCursor;
  struct Impl;
  enum class Move { kFirst, kLast, kNext, kPrev };

  explicit CdxFile(std::unique_ptr<Impl> impl);
  core::Result<bool> cursor_move(CdxCursor& c, Move how);
  core::Result<bool> cursor_seek(CdxCursor& c, std::string_view key, SeekMode mode);

  std::unique_ptr<Impl> impl_;
};

// A position in one tag, in the tag's order (reversed for descending tags): before
// the first entry, on an entry, or after the last. A cursor survives changes to the
// tag, by this or another process: it finds its entry again by key and record number,
// and when that entry is gone it moves on from where the entry stood. While nothing
// changes, stepping uses the decoded pages held by its CdxFile; inside one leaf, a
// step of a shared file checks the change counter through the Env's live view of the
// file instead of taking the index lock (on a file system without such a view every
// step takes the lock). Either way a step sees every update another process has
// finished.
class CdxCursor {
 public:
  // Each returns true when the cursor is on an entry afterwards; false when the tag
  // has none in that direction (the cursor is then after the last, or before the
  // first; first() and last() on an empty tag leave it after the last and before the
  // first). Failures: kLocked, kCorruption, kNotFound when the tag was dropped; the
  // position is then unchanged.
  core::Result<bool> first();
  core::Result<bool> last();
  core::Result<bool> next();  // from before the first: the first
  core::Result<bool> prev();  // from after the last: the last
  // Positions on the first entry, in the tag's order, at or after `key` (ascending:
  // the first key >= key; descending: the last key <= key, with the highest record
  // number) and returns whether it matches per `mode`. Not matching, the cursor stays
  // on that nearest entry, or after the last when there is none. Errors as
  // CdxFile::seek.
  core::Result<bool> seek(std::string_view key, SeekMode mode = SeekMode::kExact);

  bool on_entry() const { return state_ == State::kOnEntry; }
  bool before_first() const { return state_ == State::kBeforeFirst; }
  bool after_last() const { return state_ == State::kAfterLast; }
  // The current entry; only when on_entry().
  const std::string& key() const { return key_; }
  uint32_t recno() const { return recno_; }
  const std::string& tag() const { return tag_; }

 private:
  friend class CdxFile;
  enum class State { kBeforeFirst, kOnEntry, kAfterLast };
  CdxCursor(CdxFile* file, std::string tag) : file_(file), tag_(std::move(tag)) {}

  CdxFile* file_;
  std::string tag_;
  State state_ = State::kBeforeFirst;
  std::string key_;
  uint32_t recno_ = 0;
  // The physical position (page offset and entry index per level, root first) and
  // the versions it was taken at; used only while they are current.
  std::vector<std::pair<uint32_t, uint32_t>> path_;
  uint64_t epoch_ = 0;
  uint64_t version_ = 0;
  // The entries of the leaf at path_.back(), copied under the index lock when the
  // cursor came onto it, and the handle's change sequence then. next() and prev()
  // move inside them without a lock call while the file's first 16 bytes (its change
  // counter among them) are as the handle last saw them under the lock.
  std::vector<uint8_t> leaf_keys_;
  std::vector<uint32_t> leaf_recnos_;
  uint64_t leaf_seq_ = 0;
  bool descending_ = false;
};

}  // namespace table
