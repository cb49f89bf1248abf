// TagWalk: one tag of a table walked in its order, merged with the keys of one view's
// pending records. Used by Cursor; not a public interface of the layer.
//
// The walk holds two sources:
//   - the tag on disk, read through a TagCursor (another process's changes are seen at
//     the next step); entries whose record is "shadowed" are skipped: records with a
//     pending change in the view (their disk key is stale) and, while the view has
//     pending appends, records past the disk count the view froze (their numbers are
//     the view's provisional ones);
//   - the overlay: (key, record number) of each pending record that the tag's FOR
//     condition admits, computed from the pending bytes.
// Entries are ordered by (key bytes, record number), reversed for a descending tag,
// as the index orders them. Deleted records and filters are the caller's business:
// the walk yields every entry.
//
// Position: before the first entry, on an entry (key and record number), or after the
// last. An anchor may name an entry that is in neither source (a record whose new key
// the tag's FOR excludes); steps move from where it would stand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/table/structural_index.h"
#include "platform/table/table.h"

namespace data {

struct TagEntry {
  std::string key;
  uint32_t recno = 0;
};

class TagWalk {
 public:
  // A walk before the first entry of tag `name` of `table`. kNotFound when the table
  // has no such tag (or no structural index).
  static core::Result<std::unique_ptr<TagWalk>> open(table::Table& table, std::string_view name);

  const std::string& tag() const { return tag_; }
  bool descending() const { return disk_.descending(); }
  table::KeyType key_type() const { return disk_.key_type(); }

  // Replaces the overlay and the shadowing. `overlay` in any order; `shadowed` the
  // record numbers whose disk entries are skipped; disk entries past `disk_limit` are
  // skipped too. The position is kept.
  void set_overlay(std::vector<TagEntry> overlay, std::vector<uint32_t> shadowed,
                   uint32_t disk_limit);

  // Each returns true when the walk is on an entry afterwards. Failures are the
  // index's (kLocked, kCorruption, kNotFound when the tag was dropped).
  core::Result<bool> first();
  core::Result<bool> last();
  core::Result<bool> next();
  core::Result<bool> prev();
  // Moves to the first entry at or after `key` in the walk's order: `prefix` false
  // compares whole keys (`key` has the key length), true compares the entries' first
  // key.size() bytes. Returns whether that entry matches (its key, or its first bytes,
  // equal `key`).
  core::Result<bool> seek(std::string_view key, bool prefix);
  // Puts the walk on (key, recno) without reading anything.
  void anchor(std::string key, uint32_t recno);
  void set_before_first();
  void set_after_last();

  bool on_entry() const { return state_ == State::kOn; }
  bool before_first() const { return state_ == State::kBefore; }
  bool after_last() const { return state_ == State::kAfter; }
  const TagEntry& entry() const { return cur_; }

 private:
  enum class State { kBefore, kOn, kAfter };
  // Where the disk cursor stands relative to the current entry.
  enum class Disk { kUnaligned, kOnCurrent, kAhead, kBehind };

  TagWalk(table::TagCursor cursor, std::string tag)
      : disk_(std::move(cursor)), tag_(std::move(tag)) {}
  bool before(const TagEntry& a, const TagEntry& b) const;
  bool shadowed(uint32_t recno) const;
  core::Status skip_forward();
  core::Status skip_backward();
  core::Status align_ahead();
  core::Status align_behind();
  void take(const TagEntry* from_disk, const TagEntry* from_overlay, bool forward);

  table::TagCursor disk_;
  std::string tag_;
  std::vector<TagEntry> overlay_;  // in the walk's order
  std::vector<uint32_t> shadowed_;  // ascending
  uint32_t disk_limit_ = UINT32_MAX;
  State state_ = State::kBefore;
  Disk disk_state_ = Disk::kUnaligned;
  TagEntry cur_;
};

}  // namespace data
