/*
 * Walks a tag in order while merging two sources: the entries on disk and a sorted overlay held in
 * memory. Disk entries that are shadowed or lie above the disk limit are skipped. The current
 * entry is a copy in cur_, and disk_state_ records where the disk cursor stands relative to it, so
 * a step moves that cursor only as far as needed. Each move sets the state to unaligned first and
 * take() sets it again at the end; after an error the next step therefore finds its place afresh
 * from cur_.
 */
#include "platform/data/tag_walk.h"

#include <algorithm>

namespace data {

core::Result<std::unique_ptr<TagWalk>> TagWalk::open(table::Table& table, std::string_view name) {
  INV_ASSIGN_OR_RETURN(table::TagCursor cursor, table::TagCursor::open(table, name));
  std::string tag = cursor.tag_name();
  return std::unique_ptr<TagWalk>(new TagWalk(std::move(cursor), std::move(tag)));
}

// Orders by key, then by record number. A descending tag swaps both: records 3 and 7 with equal
// keys come as 3, 7 when ascending and as 7, 3 when descending.
bool TagWalk::before(const TagEntry& a, const TagEntry& b) const {
  const TagEntry& x = descending() ? b : a;
  const TagEntry& y = descending() ? a : b;
  const int c = x.key.compare(y.key);
  return c < 0 || (c == 0 && x.recno < y.recno);
}

bool TagWalk::shadowed(uint32_t recno) const {
  return recno > disk_limit_ || std::binary_search(shadowed_.begin(), shadowed_.end(), recno);
}

void TagWalk::set_overlay(std::vector<TagEntry> overlay, std::vector<uint32_t> shadowed,
                          uint32_t disk_limit) {
  overlay_ = std::move(overlay);
  // The binary searches in next(), prev() and seek() need this order, and shadowed() needs the
  // sorted record numbers below.
  std::sort(overlay_.begin(), overlay_.end(),
            [this](const TagEntry& a, const TagEntry& b) { return before(a, b); });
  shadowed_ = std::move(shadowed);
  std::sort(shadowed_.begin(), shadowed_.end());
  disk_limit_ = disk_limit;
  // cur_ and state_ are kept, so the walk goes on from the same entry under the new overlay.
  disk_state_ = Disk::kUnaligned;
}

core::Status TagWalk::skip_forward() {
  // The entry under the cursor is tested before any move, so an eligible one is not passed over.
  while (disk_.on_entry() && shadowed(disk_.recno())) {
    INV_ASSIGN_OR_RETURN(const bool on, disk_.next());
    (void)on;
  }
  return core::Status::Ok();
}

core::Status TagWalk::skip_backward() {
  while (disk_.on_entry() && shadowed(disk_.recno())) {
    INV_ASSIGN_OR_RETURN(const bool on, disk_.prev());
    (void)on;
  }
  return core::Status::Ok();
}

// The disk cursor on the first eligible entry strictly after the current one.
core::Status TagWalk::align_ahead() {
  INV_ASSIGN_OR_RETURN(const bool hit, disk_.seek_key(cur_.key, table::SeekMode::kExact));
  (void)hit;
  INV_RETURN_IF_ERROR(skip_forward());
  // The seek finds the key but not the record, so entries with an equal key are stepped over up to
  // the current one. With cur_ at key A, record 5, and A on disk for records 2, 5 and 9 of an
  // ascending tag, the loop stops on 9.
  while (disk_.on_entry() && !before(cur_, TagEntry{disk_.key(), disk_.recno()})) {
    INV_ASSIGN_OR_RETURN(const bool on, disk_.next());
    (void)on;
    INV_RETURN_IF_ERROR(skip_forward());
  }
  return core::Status::Ok();
}

// The disk cursor on the last eligible entry strictly before the current one.
core::Status TagWalk::align_behind() {
  INV_ASSIGN_OR_RETURN(const bool hit, disk_.seek_key(cur_.key, table::SeekMode::kExact));
  (void)hit;
  // Goes forward to the first entry not before cur_, then takes one step back. With A on disk for
  // records 2, 5 and 9 and cur_ at 5, it stops on 5 and prev() gives 2. Shadowed entries need no
  // skipping on the way, as skip_backward() handles those at the end.
  while (disk_.on_entry() && before(TagEntry{disk_.key(), disk_.recno()}, cur_)) {
    INV_ASSIGN_OR_RETURN(const bool on, disk_.next());
    (void)on;
  }
  INV_ASSIGN_OR_RETURN(const bool on, disk_.prev());
  (void)on;
  return skip_backward();
}

void TagWalk::take(const TagEntry* from_disk, const TagEntry* from_overlay, bool forward) {
  if (from_disk == nullptr && from_overlay == nullptr) {
    // cur_ keeps its old value here; next() and prev() test state_ before they use it.
    state_ = forward ? State::kAfter : State::kBefore;
    disk_state_ = Disk::kUnaligned;
    return;
  }
  bool use_disk = from_overlay == nullptr;
  if (from_disk != nullptr && from_overlay != nullptr) {
    // Forward takes the earlier of the two candidates, backward the later; if they are equal, disk
    // wins.
    use_disk = forward ? !before(*from_overlay, *from_disk) : !before(*from_disk, *from_overlay);
  }
  cur_ = use_disk ? *from_disk : *from_overlay;
  state_ = State::kOn;
  // When the overlay wins, the disk cursor already stands on the following candidate. Going
  // forward with B on disk and A in the overlay, A is taken and the cursor waits on B as kAhead,
  // so the next forward step compares B without moving it.
  disk_state_ = use_disk ? Disk::kOnCurrent : (forward ? Disk::kAhead : Disk::kBehind);
}

core::Result<bool> TagWalk::first() {
  disk_state_ = Disk::kUnaligned;
  INV_ASSIGN_OR_RETURN(const bool on, disk_.first());
  (void)on;
  INV_RETURN_IF_ERROR(skip_forward());
  const TagEntry d = disk_.on_entry() ? TagEntry{disk_.key(), disk_.recno()} : TagEntry{};
  take(disk_.on_entry() ? &d : nullptr, overlay_.empty() ? nullptr : &overlay_.front(), true);
  return on_entry();
}

core::Result<bool> TagWalk::last() {
  disk_state_ = Disk::kUnaligned;
  INV_ASSIGN_OR_RETURN(const bool on, disk_.last());
  (void)on;
  INV_RETURN_IF_ERROR(skip_backward());
  const TagEntry d = disk_.on_entry() ? TagEntry{disk_.key(), disk_.recno()} : TagEntry{};
  take(disk_.on_entry() ? &d : nullptr, overlay_.empty() ? nullptr : &overlay_.back(), false);
  return on_entry();
}

core::Result<bool> TagWalk::next() {
  if (state_ == State::kBefore) {
    return first();
  }
  if (state_ == State::kAfter) {
    return false;
  }
  const Disk was = disk_state_;
  disk_state_ = Disk::kUnaligned;  // until the step below succeeds
  switch (was) {
    case Disk::kOnCurrent: {
      INV_ASSIGN_OR_RETURN(const bool on, disk_.next());
      (void)on;
      INV_RETURN_IF_ERROR(skip_forward());
      break;
    }
    case Disk::kAhead:
      break;
    case Disk::kBehind: {
      // The current entry came from the overlay, so the disk cursor cannot stand on it.
      INV_ASSIGN_OR_RETURN(const bool on, disk_.next());
      (void)on;
      INV_RETURN_IF_ERROR(skip_forward());
      break;
    }
    case Disk::kUnaligned:
      INV_RETURN_IF_ERROR(align_ahead());
      break;
  }
  // The overlay position is searched from cur_ each time and not stored, so it stays right after
  // set_overlay() or anchor().
  const auto it = std::upper_bound(
      overlay_.begin(), overlay_.end(), cur_,
      [this](const TagEntry& a, const TagEntry& b) { return before(a, b); });
  const TagEntry d = disk_.on_entry() ? TagEntry{disk_.key(), disk_.recno()} : TagEntry{};
  take(disk_.on_entry() ? &d : nullptr, it == overlay_.end() ? nullptr : &*it, true);
  return on_entry();
}

core::Result<bool> TagWalk::prev() {
  if (state_ == State::kAfter) {
    return last();
  }
  if (state_ == State::kBefore) {
    return false;
  }
  const Disk was = disk_state_;
  disk_state_ = Disk::kUnaligned;
  switch (was) {
    case Disk::kOnCurrent: {
      INV_ASSIGN_OR_RETURN(const bool on, disk_.prev());
      (void)on;
      INV_RETURN_IF_ERROR(skip_backward());
      break;
    }
    case Disk::kBehind:
      break;
    case Disk::kAhead: {
      // As above: the current entry came from the overlay.
      INV_ASSIGN_OR_RETURN(const bool on, disk_.prev());
      (void)on;
      INV_RETURN_IF_ERROR(skip_backward());
      break;
    }
    case Disk::kUnaligned:
      INV_RETURN_IF_ERROR(align_behind());
      break;
  }
  const auto it = std::lower_bound(
      overlay_.begin(), overlay_.end(), cur_,
      [this](const TagEntry& a, const TagEntry& b) { return before(a, b); });
  // lower_bound gives the first overlay entry not before cur_, so the one in front of it is the
  // last that is strictly before.
  const TagEntry* o = it == overlay_.begin() ? nullptr : &*(it - 1);
  const TagEntry d = disk_.on_entry() ? TagEntry{disk_.key(), disk_.recno()} : TagEntry{};
  take(disk_.on_entry() ? &d : nullptr, o, false);
  return on_entry();
}

core::Result<bool> TagWalk::seek(std::string_view key, bool prefix) {
  std::string target(key);
  // A prefix seek for "AB  " looks for "AB" and so also finds "ABC". A key of blanks alone trims
  // to nothing, and then whatever entry is reached counts as a match.
  if (prefix && key_type() == table::KeyType::kCharacter) {
    while (!target.empty() && target.back() == ' ') {
      target.pop_back();
    }
  }
  disk_state_ = Disk::kUnaligned;
  // The hit is ignored because the entry found may be shadowed, or the match may be in the
  // overlay; the return line compares the entry finally taken.
  INV_ASSIGN_OR_RETURN(const bool hit, disk_.seek_key(target, prefix ? table::SeekMode::kPrefix
                                                                     : table::SeekMode::kExact));
  (void)hit;
  INV_RETURN_IF_ERROR(skip_forward());
  const auto compare = [&](const TagEntry& e) {
    return prefix ? e.key.compare(0, target.size(), target) : e.key.compare(target);
  };
  // The overlay is in the walk's order, so "at or after the key" holds from some
  // point on.
  const auto it = std::partition_point(overlay_.begin(), overlay_.end(), [&](const TagEntry& e) {
    const int c = compare(e);
    // With overlay keys A, C, E, a seek for D passes A and C and stops on E. In a descending walk,
    // E, C, A, it passes E and stops on C.
    return descending() ? c > 0 : c < 0;
  });
  const TagEntry d = disk_.on_entry() ? TagEntry{disk_.key(), disk_.recno()} : TagEntry{};
  take(disk_.on_entry() ? &d : nullptr, it == overlay_.end() ? nullptr : &*it, true);
  // On a miss the walk stays on the entry after the key, or past the end, so next() can go on from
  // there.
  return on_entry() && compare(cur_) == 0;
}

// The disk is not read here, and the entry need not exist in either source: the next step aligns
// by comparing with it, and any read error appears then.
void TagWalk::anchor(std::string key, uint32_t recno) {
  cur_ = TagEntry{std::move(key), recno};
  state_ = State::kOn;
  disk_state_ = Disk::kUnaligned;
}

void TagWalk::set_before_first() {
  state_ = State::kBefore;
  disk_state_ = Disk::kUnaligned;
}

void TagWalk::set_after_last() {
  state_ = State::kAfter;
  disk_state_ = Disk::kUnaligned;
}

}  // namespace data
