// Private to the compound-index engine: the state behind a CdxFile, shared by
// cdx_file.cpp (open, locks, headers, directory, write-back), cdx_tree.cpp (pages,
// descent, insert and remove), cdx_build.cpp (bulk loads) and cdx_cursor.cpp
// (cursors, seeks, traversal, verify).
//
// Within one call (between enter() and leave()) the cache only grows: pointers to
// cached nodes stay valid until leave(), which writes dirty state back and evicts.
// A page is in exactly one of: the cache (decoded; clean or dirty), `pending`
// (encoded bytes awaiting write: bulk-loaded nodes, headers, free pages) or only on
// disk. read_page() prefers `pending` to the disk.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/table/cdx_file.h"
#include "platform/table/cdx_format.h"
#include "platform/table/cdx_node.h"
#include "platform/table/cdx_sort.h"
#include "platform/table/index_key.h"

namespace table {

namespace cdx {

// One index of the file: the tag directory (name "") or a tag.
struct Index {
  std::string name;     // upper case; "" for the tag directory
  uint32_t header = 0;  // offset of its 1024-byte header
  uint32_t root = 0;
  uint32_t key_len = 0;
  uint8_t options = 0;
  bool descending = false;
  std::string key_expr;
  std::string for_expr;
  std::string collation;  // "" = machine
  KeyType key_type = KeyType::kCharacter;
  bool key_type_known = false;
  bool guessed = false;  // key_type was settled (declared, known or guessed)
  NodeFormat fmt;
  uint64_t version = 1;  // bumped by every change of this tree
  bool header_dirty = false;
  std::array<uint8_t, kHeaderSize> raw{};  // the header as read, undocumented bytes kept

  bool is_bag() const { return name.empty(); }
  TagKind kind() const;
  std::string label() const;  // "tag NAME" or "tag directory"
};

struct Cached {
  Node node;
  uint32_t offset = 0;
  const Index* owner = nullptr;
  bool dirty = false;
  uint64_t last_use = 0;
  size_t bytes = 0;  // accounted size
};

struct Step {
  uint32_t offset = 0;
  uint32_t index = 0;
};
using Path = std::vector<Step>;

// Attributes of a root that is also the only leaf: 3 for the directory, 7 for tags.
inline uint16_t root_leaf_attributes(const Index& ix) {
  return ix.is_bag() ? (kAttrRoot | kAttrLeaf) : (kAttrRoot | kAttrLeaf | kAttrTagRootLeaf);
}

// A tag name blank-padded to the directory's key length.
std::string directory_key(std::string_view name, uint32_t key_len);

}  // namespace cdx

struct CdxFile::Impl {
  Impl(core::Env& e, std::string p, std::unique_ptr<core::File> f, CdxOptions o)
      : env(e), file_path(std::move(p)), file(std::move(f)), options(o) {}

  core::Env& env;
  std::string file_path;
  std::unique_ptr<core::File> file;
  CdxOptions options;

  cdx::Index bag;
  std::vector<std::unique_ptr<cdx::Index>> tags;  // header-offset (creation) order
  std::map<std::string, KeyType> declared;        // key types set on this handle
  std::array<uint8_t, 16> bag_head{};             // first 16 bytes as last seen
  // The file's first 16 bytes as they are now (File::live_view); null when the Env
  // gives no view or the file is not shared.
  const volatile uint8_t* live_head = nullptr;
  uint32_t counter = 0;
  uint32_t free_head = 0;  // 0 = empty list
  uint64_t disk_size = 0;  // file size after the last reload or write-back
  uint64_t file_end = 0;   // disk_size plus pages placed at the end during this update
  bool loaded = false;
  uint64_t epoch = 1;  // bumped whenever cached pages stop being trustworthy

  std::unordered_map<uint32_t, std::unique_ptr<cdx::Cached>> cache;
  cdx::Cached* recent = nullptr;  // the node load() returned last (a leaf is often re-read)
  size_t cache_used = 0;
  uint64_t use_clock = 0;
  std::map<uint32_t, std::vector<uint8_t>> pending;
  std::vector<uint32_t> freed;  // freed during this update: reused first, else listed
  bool dirty = false;           // something to write at the outermost leave()
  uint64_t mod_seq = 0;         // bumped by every change held in memory

  int depth = 0;
  bool locked = false;
  bool in_batch = false;
  core::Status batch_error;

  // ---- cdx_file.cpp: visits, locks, headers, directory, write-back.
  core::Status enter();
  core::Status leave(core::Status status, bool update, uint64_t seq_at_start);
  template <typename F>
  core::Status run(bool update, F&& body) {
    if (update) {
      if (options.read_only) {
        return core::Status::InvalidArgument(file_path + ": opened read-only");
      }
      if (in_batch && !batch_error.ok()) {
        return batch_error;
      }
    }
    INV_RETURN_IF_ERROR(enter());
    const uint64_t seq = mod_seq;
    core::Status s = body();
    return leave(std::move(s), update, seq);
  }
  core::Status lock_file();
  void unlock_file();
  core::Status refresh();
  core::Status reload();
  void revert_all();
  core::Status flush();
  core::Status write_pages(const std::map<uint32_t, const uint8_t*>& pages);
  void evict();
  void abort_batch();

  core::Status parse_header(cdx::Index* ix, uint32_t offset, const uint8_t* raw);
  void encode_header(cdx::Index& ix);
  core::Result<cdx::Index*> find(std::string_view name);
  void settle_key_type(cdx::Index& ix);
  core::Result<std::string> normalize_key(const cdx::Index& ix, std::string_view key,
                                          bool for_write) const;
  TagInfo info(cdx::Index& ix);
  core::Status do_create_tag(const TagLayout& spec);
  core::Status do_drop_tag(cdx::Index& ix);

  // ---- cdx_tree.cpp: pages, descent, stepping, insert and remove.
  // "<path>: tag NAME: page N: what".
  std::string describe(const cdx::Index& ix, uint32_t page, const std::string& what) const;
  core::Status corruption(const cdx::Index& ix, uint32_t page, const std::string& what) const;
  core::Status check_pointer(const cdx::Index& ix, uint32_t from, uint32_t target,
                             const char* what) const;
  core::Status read_page(uint32_t offset, uint8_t* buf, const cdx::Index& ix);
  core::Result<cdx::Cached*> load(cdx::Index& ix, uint32_t offset, uint32_t from);
  void touch(cdx::Cached* c) { c->last_use = ++use_clock; }
  // Every removal from the cache goes through these (they keep `recent` valid).
  void drop_cached(uint32_t offset);
  void drop_owned(const cdx::Index* ix);  // every cached node of one index
  void clear_cache();
  void mark(cdx::Cached* c) {
    c->dirty = true;
    dirty = true;
    ++mod_seq;
  }
  void mark_header(cdx::Index& ix) {
    ix.header_dirty = true;
    ++ix.version;
    dirty = true;
    ++mod_seq;
  }
  core::Result<uint32_t> allocate_page(const cdx::Index& ix);
  core::Result<cdx::Cached*> new_node(cdx::Index& ix, uint16_t attributes);
  void free_page(uint32_t offset);
  void put_pending(uint32_t offset, const uint8_t* page);

  // Walks from the root to a leaf, choosing in each node the index pick(node) (the
  // last entry when it is the count); at the leaf the index is pick(leaf) itself.
  template <typename Pick>
  core::Status walk_down(cdx::Index& ix, Pick&& pick, cdx::Path* path);
  // Path to the first entry (physical order) at or after (key, recno); the leaf index
  // may equal the leaf's count (past its last entry: see settle()).
  core::Status descend_lower(cdx::Index& ix, const uint8_t* key, uint32_t recno,
                             cdx::Path* path);
  // Path to the first entry whose first `len` key bytes compare >= key (> with
  // `strict`).
  core::Status descend_key(cdx::Index& ix, const uint8_t* key, size_t len, bool strict,
                           cdx::Path* path);
  // Leftmost path (index 0 everywhere), or rightmost with the leaf index at its count.
  core::Status descend_edge(cdx::Index& ix, bool last, cdx::Path* path);
  // Moves one entry in physical order; *moved false at either end (path unchanged).
  core::Status step(cdx::Index& ix, cdx::Path* path, bool forward, bool* moved);
  // When the path's leaf index is past its leaf, moves to the next entry.
  core::Status settle(cdx::Index& ix, cdx::Path* path, bool* on_entry);
  core::Status entry_at(cdx::Index& ix, const cdx::Path& path, const uint8_t** key,
                        uint32_t* recno);
  // Puts `c` on the entry `path` names (key, record number, path and versions) and
  // copies the entries of its leaf into the cursor.
  core::Status place_cursor(CdxCursor& c, cdx::Index& ix, const cdx::Path& path);
  void copy_leaf(CdxCursor& c, const cdx::Index& ix, const cdx::Node& leaf);
  // Whether nothing has changed in the file since this handle last looked under the
  // lock (or the handle holds the lock, or the file is not shared); read without a
  // lock call.
  bool unchanged_since_visit() const;
  // next() or prev() inside the cursor's copied leaf, without a visit; false when the
  // copy is stale or the step leaves the leaf.
  bool step_in_leaf(CdxCursor& c, bool next);

  core::Status tree_insert(cdx::Index& ix, const uint8_t* key, uint32_t recno);
  core::Status tree_remove(cdx::Index& ix, const uint8_t* key, uint32_t recno);
  core::Status propagate_max(cdx::Index& ix, const cdx::Path& path, size_t level);
  core::Status split(cdx::Index& ix, const cdx::Path& path, size_t level, bool append);
  core::Status unlink(cdx::Index& ix, uint32_t offset, cdx::Node& node);
  core::Status remove_node(cdx::Index& ix, const cdx::Path& path, size_t level);
  core::Status collapse_root(cdx::Index& ix);
  // Every page of a tree, each once; stops quietly at damage when `lenient`.
  core::Status collect_pages(cdx::Index& ix, bool lenient, std::vector<uint32_t>* out);

  core::Status do_insert(cdx::Index& ix, const std::string& key, uint32_t recno);
  core::Status do_remove(cdx::Index& ix, const std::string& key, uint32_t recno);

  // ---- cdx_build.cpp: sorted bulk load.
  core::Status do_build(cdx::Index& ix, cdx::SortedKeys& keys);
  core::Status do_build(cdx::Index& ix, KeyBlock keys);
  // Bulk builds write their pages past disk_size at once (set_write_builds_early).
  bool write_builds_early = false;

  // ---- cdx_cursor.cpp: seeks, traversal and checks.
  core::Status seek_path(cdx::Index& ix, std::string_view key, SeekMode mode,
                         cdx::Path* path, bool* on_entry, bool* match);
  core::Status count_keys(cdx::Index& ix, uint64_t* n);
  core::Status collect_entries(cdx::Index& ix, std::vector<IndexEntry>* out);
  core::Status verify_tree(cdx::Index& ix);
};

}  // namespace table
