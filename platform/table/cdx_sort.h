// Private to the compound-index engine: the sort behind bulk builds. Keys are sorted
// in memory by a radix sort of small items; keys that do not fit the memory given are
// sorted in runs written to a scratch file (KeyCollector) and merged again here, so a
// build reads every tag's entries in (key bytes, record number) order from one
// SortedKeys whatever their number.
//
// A run on the scratch file is `count` entries of key_len + 4 bytes: the key, then the
// record number little-endian, in entry order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/table/cdx_file.h"

namespace table::cdx {

struct SortItem {
  uint64_t head;  // 8 key bytes from the current offset, big-endian, zero past the end
  uint32_t recno;
  uint32_t index;  // the key is at base + index * stride
};

// Memory a sort takes per item beyond the keys (the items and the radix pass's copy).
inline constexpr size_t kSortBytesPerKey = 2 * sizeof(SortItem);

// Sorts items by (key bytes, record number); key i lies at base + i * stride. Items of
// equal keys must come in ascending record order (the sort is stable); sort_by_recno
// puts any items in that order first.
void sort_keys(const uint8_t* base, uint32_t key_len, size_t stride, std::vector<SortItem>& items);
void sort_by_recno(std::vector<SortItem>& items);

struct Run {
  uint64_t offset = 0;
  uint64_t count = 0;
};

// The entries of one sorted array in memory and of sorted runs in a file, merged in
// (key bytes, record number) order. Holds no key bytes of its own beyond one read
// buffer per run; the memory and the file stay the owner's and must outlive it.
class SortedKeys {
 public:
  explicit SortedKeys(uint32_t key_len) : kl_(key_len) {}

  // The sorted items over keys at base + index * stride.
  void set_memory(const uint8_t* base, size_t stride, std::vector<SortItem> items);
  // A run of `file` (named `path` in errors), read `buffer_bytes` at a time.
  void add_run(core::File* file, const std::string& path, Run run, size_t buffer_bytes);

  // Moves to the next entry: its key (valid until the next call) and record number.
  // false after the last entry, or on a read failure (status() then says which).
  bool next(const uint8_t** key, uint32_t* recno);
  const core::Status& status() const { return status_; }

 private:
  struct Source {
    // memory: items_[at] is the next; file: buf[pos] is the next of `buffered`.
    const uint8_t* key = nullptr;
    uint32_t recno = 0;
    core::File* file = nullptr;
    const std::string* path = nullptr;
    uint64_t offset = 0;   // next byte of the run to read
    uint64_t unread = 0;   // entries of the run not yet read into buf
    std::vector<uint8_t> buf;
    size_t pos = 0;
    size_t buffered = 0;
  };

  bool advance(Source& s);  // loads the source's next entry into key/recno
  bool less(uint32_t a, uint32_t b) const;
  void sift_down(size_t at);

  uint32_t kl_;
  const uint8_t* base_ = nullptr;
  size_t stride_ = 0;
  std::vector<SortItem> items_;
  size_t at_ = 0;
  bool has_memory_ = false;
  std::vector<Source> sources_;  // source 0 is the memory when has_memory_
  std::vector<uint32_t> heap_;   // sources with an entry, the least first
  bool started_ = false;
  uint32_t last_ = UINT32_MAX;  // the source of the entry returned last
  core::Status status_;
};

}  // namespace table::cdx

namespace table {

struct KeyCollector::Impl {
  struct TagKeys {
    uint32_t key_len = 0;
    size_t stride = 0;  // key_len + 4: the key, then the record number (little-endian)
    std::unique_ptr<uint8_t[]> buf;  // capacity * stride bytes, made at the first key
    std::vector<uint8_t> spare;      // the key pushed when every slot is taken
    size_t count = 0;
    bool ascending = true;
    uint32_t last_recno = 0;
    std::vector<cdx::Run> runs;
    uint64_t total = 0;
  };

  Impl(core::Env& e, std::string base, size_t mem) : env(e), scratch_base(std::move(base)), memory(mem) {}

  core::Status spill(TagKeys& t);
  // The tag's keys as one SortedKeys (its last keys sorted in memory, its runs); the
  // keys stay here until release(tag).
  void take(size_t tag, cdx::SortedKeys* out);
  void release(size_t tag);

  core::Env& env;
  std::string scratch_base;
  size_t memory;
  size_t capacity = 0;  // key slots of each tag
  std::vector<TagKeys> tags;
  std::string scratch_path;  // "" until the first run
  std::unique_ptr<core::File> scratch;
  uint64_t scratch_end = 0;
  size_t run_count = 0;
};

// Makes "<base>.<hex>.tmp" exclusively (a free name among a few random ones).
core::Result<std::unique_ptr<core::File>> create_scratch(core::Env& env, const std::string& base,
                                                         std::string* path);

}  // namespace table
