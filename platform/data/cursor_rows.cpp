// Cursor: the visible records materialised as rows, the pending keys of a tag, and
// the uniqueness test.
#include <algorithm>

#include "platform/data/cursor_internal.h"
#include "platform/data/session.h"
#include "platform/data/tag_walk.h"

namespace data {

namespace {

core::Status row_out_of_range(size_t row, size_t rows) {
  return core::Status::InvalidArgument("row " + std::to_string(row) + " is outside 1.." +
                                       std::to_string(rows));
}

}  // namespace

// Keys are computed from the edited bytes, so a walk finds a pending record under its new key.
// Records for which the tag yields no key are left out.
core::Result<std::vector<TagEntry>> Cursor::overlay_entries(std::string_view tag) {
  std::vector<TagEntry> out;
  for (const auto& [recno, p] : pending_) {
    INV_ASSIGN_OR_RETURN(const std::optional<std::string> key, tag_key(tag, p.current, recno));
    if (key) {
      out.push_back({*key, recno});
    }
  }
  return out;
}

// These records have index entries on disk that may hold keys from before the edit, so a walk must
// ignore those in favour of overlay_entries(). Appended records are omitted because they have
// nothing on disk to hide.
std::vector<uint32_t> Cursor::shadowed_records() const {
  std::vector<uint32_t> out;
  for (const auto& [recno, p] : pending_) {
    if (!p.appended) {
      out.push_back(recno);
    }
  }
  return out;
}

// The rows hold only while everything they were built from is unchanged: table, index, pending
// edits, view, session and the deleted setting. The stamps compared here are the ones
// install_rows() writes, so a new stamp must be added in both places.
bool Cursor::rows_current() const {
  return rows_ != nullptr && rows_->table_generation == table_->generation() &&
         rows_->index_generation == (index_ != nullptr ? index_->generation() : 0) &&
         rows_->pending_version == pending_version_ && rows_->view_version == view_version_ &&
         rows_->session_generation == session_.generation() &&
         rows_->hide_deleted == session_.environment().hide_deleted;
}

void Cursor::drop_rows() { rows_.reset(); }

// Opens a separate walk that sees pending edits, leaving the cursor's own walk_ where it is. With
// appends pending, append_base_ is passed as the limit for entries on disk, because higher numbers
// belong to the appends.
core::Result<std::unique_ptr<TagWalk>> Cursor::pending_walk(std::string_view tag) {
  INV_ASSIGN_OR_RETURN(std::unique_ptr<TagWalk> walk, TagWalk::open(*table_, tag));
  INV_ASSIGN_OR_RETURN(std::vector<TagEntry> overlay, overlay_entries(walk->tag()));
  walk->set_overlay(std::move(overlay), shadowed_records(),
                    append_high_ != 0 ? append_base_ : UINT32_MAX);
  return walk;
}

// Finds key ranges that could answer the filter from an index. The list is empty for a function
// filter, no filter, a null mask or an unusable index, and the rows then come from a walk over the
// whole order.
std::vector<KeyRange> Cursor::answering_ranges() {
  if (filter_expr_ == nullptr || nulls_ != nullptr) {
    return {};
  }
  // The table may have had no index when the cursor was built, so it is looked for again.
  if (index_ == nullptr) {
    index_ = table::StructuralIndex::of(*table_);
  }
  if (index_ == nullptr || !index_->status().ok()) {
    return {};
  }
  return key_ranges(filter_expr_->tree(), *index_);
}

// Chooses how the rows are found. A range on the active order's tag is walked in place; ranges on
// other tags are tried through build_answered_rows(); otherwise the whole order is walked. Apart
// from the answered case nothing is tested yet, since the feed supplies rows on demand.
core::Result<Cursor::RowsPlan> Cursor::build_rows(const std::vector<KeyRange>& ranges) {
  if (append_high_ == 0) {
    INV_RETURN_IF_ERROR(table_->refresh());
  }
  const auto own = std::find_if(ranges.begin(), ranges.end(),
                                [&](const KeyRange& r) { return r.tag == order_; });
  if (own == ranges.end() && !ranges.empty()) {
    INV_ASSIGN_OR_RETURN(const bool answered, build_answered_rows(ranges));
    if (answered) {
      return RowsPlan::kAnswered;
    }
  }
  auto rows = std::make_unique<Rows>();
  rows->feed = std::make_unique<RowFeed>();
  RowFeed& feed = *rows->feed;
  if (walk_ != nullptr) {
    INV_ASSIGN_OR_RETURN(feed.walk, pending_walk(order_));
    if (own != ranges.end() && own->low) {
      // Only the position matters: if no entry equals the lower bound, the walk starts from
      // wherever the seek stopped, so the hit flag is dropped.
      INV_ASSIGN_OR_RETURN(const bool hit, feed.walk->seek(*own->low, own->prefix != 0));
      (void)hit;
    } else {
      INV_ASSIGN_OR_RETURN(const bool on, feed.walk->first());
      (void)on;
    }
    if (own != ranges.end()) {
      // The upper bound travels with the feed, where feed_rows() and finish_rows() use it to
      // decide when to stop.
      feed.high = own->high;
      feed.prefix = own->prefix;
    }
  } else {
    feed.scanner.emplace(*table_, size_t{64} << 10);
  }
  install_rows(std::move(rows));
  return own != ranges.end() ? RowsPlan::kOrderRange : RowsPlan::kWalk;
}

// Makes the rows current but not necessarily complete. Callers still need feed_rows() or
// finish_rows() before relying on the contents.
core::Status Cursor::ensure_rows() {
  if (!rows_current()) {
    INV_ASSIGN_OR_RETURN(const RowsPlan plan, build_rows(answering_ranges()));
    (void)plan;
  }
  return core::Status::Ok();
}

// The stamps are taken here, after build_rows() has refreshed the table and looked up the index,
// so that the rows are not outdated by their own construction.
void Cursor::install_rows(std::unique_ptr<Rows> rows) {
  rows->table_generation = table_->generation();
  rows->index_generation = index_ != nullptr ? index_->generation() : 0;
  rows->pending_version = pending_version_;
  rows->view_version = view_version_;
  rows->session_generation = session_.generation();
  rows->hide_deleted = session_.environment().hide_deleted;
  rows_ = std::move(rows);
}

void Cursor::add_row(uint32_t recno) {
  rows_->recnos.push_back(recno);
  // row_of maps a record number to its row counted from 1, with 0 for no row. It stays empty until
  // current_row() builds it; from then on it has to be kept in step here.
  if (recno < rows_->row_of.size()) {
    rows_->row_of[recno] = static_cast<uint32_t>(rows_->recnos.size());
  }
}

namespace {

// Whether `key` lies at or before the range's last key.
bool within(const TagEntry& entry, const std::optional<std::string>& high, size_t prefix) {
  // A range without an upper bound has no end. With a prefix length only that many leading bytes
  // count: for prefix 2 and upper key AB, the key ABZ is inside and AC is outside.
  if (!high) {
    return true;
  }
  return prefix == 0 ? entry.key <= *high : entry.key.compare(0, prefix, *high) <= 0;
}

}  // namespace

// Tests records in view order until `want` rows are known or the order is used up. A null feed
// means that the list is complete, so fewer rows than asked for is a normal result.
core::Status Cursor::feed_rows(size_t want) {
  while (rows_->feed != nullptr && rows_->recnos.size() < want) {
    RowFeed& feed = *rows_->feed;
    if (feed.walk == nullptr) {
      const uint32_t r = feed.next_recno;
      if (r > record_count()) {
        rows_->feed.reset();
        break;
      }
      // Numbers that belong to no record are passed over.
      if (exists(r)) {
        const auto it = pending_.find(r);
        bool pass = false;
        // Pending bytes replace the disk copy, so the filter judges the record as edited.
        if (it != pending_.end()) {
          INV_ASSIGN_OR_RETURN(pass, visible(r, it->second.current, &it->second));
        } else {
          INV_ASSIGN_OR_RETURN(const std::string_view bytes, feed.scanner->record(r));
          INV_ASSIGN_OR_RETURN(pass, visible(r, bytes, nullptr));
        }
        if (pass) {
          add_row(r);
        }
      }
      // Advanced only after the test, so an error leaves the feed on the same record for the next
      // call.
      feed.next_recno = r + 1;
      continue;
    }
    if (!feed.walk->on_entry() || !within(feed.walk->entry(), feed.high, feed.prefix)) {
      rows_->feed.reset();
      break;
    }
    const uint32_t r = feed.walk->entry().recno;
    // An entry may carry a number that this view does not count as a record, and such an entry
    // gives no row.
    if (exists(r)) {
      const auto it = pending_.find(r);
      bool pass = false;
      if (it != pending_.end()) {
        INV_ASSIGN_OR_RETURN(pass, visible(r, it->second.current, &it->second));
      } else if (r <= disk_limit()) {
        INV_RETURN_IF_ERROR(table_->read_record(r, feed.record));
        INV_ASSIGN_OR_RETURN(pass, visible(r, feed.record, nullptr));
      }
      if (pass) {
        add_row(r);
      }
    }
    INV_ASSIGN_OR_RETURN(const bool on, feed.walk->next());
    (void)on;
  }
  return core::Status::Ok();
}

// Completes the list in one go. Testing in record-number order suits the disk but loses the view's
// order, which is restored afterwards.
core::Status Cursor::finish_rows() {
  if (rows_->feed == nullptr) {
    return core::Status::Ok();
  }
  // The rest of the order first, then its records tested in record-number order so
  // that the table is read sequentially.
  RowFeed& feed = *rows_->feed;
  std::vector<uint32_t> ordered;
  if (feed.walk == nullptr) {
    for (uint32_t r = feed.next_recno; r <= record_count(); ++r) {
      ordered.push_back(r);
    }
  } else {
    while (feed.walk->on_entry() && within(feed.walk->entry(), feed.high, feed.prefix)) {
      ordered.push_back(feed.walk->entry().recno);
      INV_ASSIGN_OR_RETURN(const bool on, feed.walk->next());
      (void)on;
    }
  }
  std::vector<uint32_t> shown;
  INV_RETURN_IF_ERROR(test_in_record_order(ordered, [&](uint32_t r, std::string_view) {
    shown.push_back(r);
    return core::Status::Ok();
  }));
  // `shown` was filled in ascending order, which the binary search depends on. If the order is 7,
  // 2, 5 and only 2 and 7 pass, the rows added are 7 and then 2.
  for (const uint32_t r : ordered) {
    if (std::binary_search(shown.begin(), shown.end(), r)) {
      add_row(r);
    }
  }
  rows_->feed.reset();
  return core::Status::Ok();
}

// Calls `pass` for each visible candidate in ascending record order, once even if it was listed
// twice. The bytes given to it may lie in a buffer that is reused for the next record, so it must
// copy what it wants to keep. An error from it ends the run.
core::Status Cursor::test_in_record_order(
    std::vector<uint32_t> candidates,
    const std::function<core::Status(uint32_t recno, std::string_view bytes)>& pass) {
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  std::erase_if(candidates, [&](uint32_t r) { return !exists(r); });
  constexpr size_t kSparse = 32;  // records per candidate below which reads go one by one
  // With 40,000 records, 1,000 candidates are read one by one (32,000 is below 40,000), while
  // 2,000 go through the scanner (64,000 is not).
  const bool sparse = candidates.size() * kSparse < record_count();
  const uint32_t limit = disk_limit();
  table::RecordScanner scanner(*table_);
  std::string single;
  for (const uint32_t r : candidates) {
    const auto it = pending_.find(r);
    std::string_view bytes;
    const Pending* pending = nullptr;
    if (it != pending_.end()) {
      bytes = it->second.current;
      pending = &it->second;
    } else if (r > limit) {
      continue;
    } else if (sparse) {
      INV_RETURN_IF_ERROR(table_->read_record(r, single));
      bytes = single;
    } else {
      INV_ASSIGN_OR_RETURN(bytes, scanner.record(r));
    }
    INV_ASSIGN_OR_RETURN(const bool ok, visible(r, bytes, pending));
    if (ok) {
      INV_RETURN_IF_ERROR(pass(r, bytes));
    }
  }
  return core::Status::Ok();
}

// Collects the entries of a range but gives up, returning no value, once there are more than
// `room`. A range that holds nothing returns an empty list instead, which is a valid and very
// narrow answer.
core::Result<std::optional<std::vector<TagEntry>>> Cursor::range_entries(const KeyRange& range,
                                                                         size_t room) {
  INV_ASSIGN_OR_RETURN(std::unique_ptr<TagWalk> walk, pending_walk(range.tag));
  std::vector<TagEntry> out;
  bool on = false;
  if (range.low) {
    INV_ASSIGN_OR_RETURN(const bool hit, walk->seek(*range.low, range.prefix != 0));
    (void)hit;
    on = walk->on_entry();
  } else {
    INV_ASSIGN_OR_RETURN(on, walk->first());
  }
  while (on && within(walk->entry(), range.high, range.prefix)) {
    // Checked before adding, so exactly `room` entries are still accepted.
    if (out.size() == room) {
      return std::optional<std::vector<TagEntry>>();
    }
    out.push_back(walk->entry());
    INV_ASSIGN_OR_RETURN(on, walk->next());
  }
  return std::optional<std::vector<TagEntry>>(std::move(out));
}

core::Result<bool> Cursor::build_answered_rows(const std::vector<KeyRange>& ranges) {
  // The narrowest range.
  std::optional<std::vector<TagEntry>> best;
  for (const KeyRange& r : ranges) {
    // The first range may cover up to half of the records; each later one is dropped once it
    // cannot beat the best. With 1,000 records the first limit is 500, and after a range of 40
    // entries the next is abandoned at its 41st.
    const size_t room = best ? best->size() : record_count() / 2;
    INV_ASSIGN_OR_RETURN(std::optional<std::vector<TagEntry>> entries, range_entries(r, room));
    if (entries && (!best || entries->size() < best->size())) {
      best = std::move(entries);
    }
  }
  // No range was narrow enough to be worth using, and build_rows() falls back to walking the
  // order.
  if (!best) {
    return false;
  }

  std::vector<uint32_t> candidates;
  candidates.reserve(best->size());
  for (const TagEntry& e : *best) {
    candidates.push_back(e.recno);
  }
  auto rows = std::make_unique<Rows>();
  std::vector<TagEntry> keyed;
  // The candidates come from one range only, but each goes through the complete filter, so
  // conditions behind the other ranges still apply.
  INV_RETURN_IF_ERROR(test_in_record_order(
      std::move(candidates), [&](uint32_t r, std::string_view bytes) -> core::Status {
        if (order_.empty()) {
          rows->recnos.push_back(r);
          return core::Status::Ok();
        }
        // A record without a key in the active order is left out, just as a walk along that order
        // would not meet it.
        INV_ASSIGN_OR_RETURN(std::optional<std::string> key, tag_key(order_, bytes, r));
        if (key) {
          keyed.push_back({std::move(*key), r});
        }
        return core::Status::Ok();
      }));
  std::sort(keyed.begin(), keyed.end(), [](const TagEntry& a, const TagEntry& b) {
    return a.key != b.key ? a.key < b.key : a.recno < b.recno;
  });
  // Reversing turns round ties as well: A/1, A/2, B/3 becomes records 3, 2, 1.
  if (walk_ != nullptr && walk_->descending()) {
    std::reverse(keyed.begin(), keyed.end());
  }
  for (const TagEntry& e : keyed) {
    rows->recnos.push_back(e.recno);
  }
  install_rows(std::move(rows));
  return true;
}

// Places the cursor on the first or last visible record when key ranges can answer. False means
// that nothing was placed and the caller has to find the edge itself.
core::Result<bool> Cursor::edge_from_rows(bool first) {
  const std::vector<KeyRange> ranges = answering_ranges();
  if (ranges.empty()) {
    return false;
  }
  INV_ASSIGN_OR_RETURN(const RowsPlan plan, build_rows(ranges));
  if (plan == RowsPlan::kWalk) {
    return false;
  }
  // One row is enough for the first record, but the last is known only when the list is complete.
  if (first) {
    INV_RETURN_IF_ERROR(feed_rows(1));
  } else {
    INV_RETURN_IF_ERROR(finish_rows());
  }
  const std::vector<uint32_t>& recnos = rows_->recnos;
  if (recnos.empty()) {
    place_none(first ? Position::kPastEnd : Position::kBeforeFirst);
  } else {
    place(first ? recnos.front() : recnos.back());
    // The cursor was placed from the list without moving walk_, so the walk no longer marks the
    // current position.
    walk_anchored_ = false;
  }
  return true;
}

// Needs the complete list, so the first call after a change may test every record left in the
// order.
core::Result<size_t> Cursor::row_count() {
  INV_RETURN_IF_ERROR(ensure_rows());
  INV_RETURN_IF_ERROR(finish_rows());
  return rows_->recnos.size();
}

// May report more rows than asked for if they were already known. The second value tells whether
// the count is final.
core::Result<Cursor::KnownRows> Cursor::known_rows(size_t at_least) {
  INV_RETURN_IF_ERROR(ensure_rows());
  INV_RETURN_IF_ERROR(feed_rows(at_least));
  return KnownRows{rows_->recnos.size(), rows_->feed == nullptr};
}

core::Result<uint32_t> Cursor::row_recno(size_t row) {
  INV_ASSIGN_OR_RETURN(const KnownRows known, known_rows(row));
  // Rows count from 1. The check follows the feeding, since only then is it known whether the list
  // reaches that far.
  if (row == 0 || row > known.rows) {
    return row_out_of_range(row, known.rows);
  }
  return rows_->recnos[row - 1];
}

core::Status Cursor::go_to_row(size_t row) {
  INV_ASSIGN_OR_RETURN(const uint32_t recno, row_recno(row));
  return go_to(recno);
}

// Returns the current record's row counted from 1, or 0 if the cursor is off a record or the view
// does not show it.
core::Result<size_t> Cursor::current_row() {
  INV_RETURN_IF_ERROR(ensure_rows());
  if (!on_record()) {
    return size_t{0};
  }
  // A few rows are searched; a long list gets its index by record number.
  constexpr size_t kSearched = 256;
  // Uses the map if it exists, a plain search for short lists, and otherwise builds the map.
  // `from` spares the plain search the rows already looked at.
  const auto find = [&](size_t from) -> size_t {
    const std::vector<uint32_t>& recnos = rows_->recnos;
    if (!rows_->row_of.empty()) {
      return recno_ < rows_->row_of.size() ? rows_->row_of[recno_] : 0;
    }
    if (recnos.size() <= kSearched) {
      const auto it =
          std::find(recnos.begin() + static_cast<ptrdiff_t>(from), recnos.end(), recno_);
      return it == recnos.end() ? 0 : static_cast<size_t>(it - recnos.begin()) + 1;
    }
    // One extra slot lets record numbers serve directly as indexes. Rows 7 and 3 give row_of[7] =
    // 1 and row_of[3] = 2, while the other slots stay 0.
    rows_->row_of.assign(static_cast<size_t>(record_count()) + 1, 0);
    for (size_t i = 0; i < recnos.size(); ++i) {
      if (recnos[i] < rows_->row_of.size()) {
        rows_->row_of[recnos[i]] = static_cast<uint32_t>(i + 1);
      }
    }
    return recno_ < rows_->row_of.size() ? rows_->row_of[recno_] : 0;
  };
  size_t row = find(0);
  if (row != 0 || rows_->feed == nullptr) {
    return row;
  }
  // Only a record the view shows is a row still to be found.
  INV_ASSIGN_OR_RETURN(const bool shown, visible(recno_));
  while (shown && row == 0 && rows_->feed != nullptr) {
    const size_t searched = rows_->recnos.size();
    // The target at least doubles each time, 64, 128, 256 and so on, so a far-off row is reached
    // in few rounds.
    INV_RETURN_IF_ERROR(feed_rows(std::max<size_t>(2 * searched, 64)));
    row = find(searched);
  }
  return row;
}

// Looks for a record other than `excluding` that has this key, counting pending edits as well as
// disk records. The view's filter plays no part, so a record it hides still counts.
core::Result<bool> Cursor::exists_other(std::string_view tag, const core::Value& key,
                                        uint32_t excluding) {
  if (index_ == nullptr) {
    index_ = table::StructuralIndex::of(*table_);
  }
  auto opened = TagWalk::open(*table_, tag);
  if (!opened.ok()) {
    // A missing tag is reported under the name the caller gave; other failures pass through
    // unchanged.
    return opened.status().is(core::StatusCode::kNotFound)
               ? core::Status::NotFound("Tag '" + core::upper(tag) + "' is not found")
               : opened.status();
  }
  std::unique_ptr<TagWalk> walk = std::move(*opened);
  INV_ASSIGN_OR_RETURN(std::vector<TagEntry> entries, overlay_entries(walk->tag()));
  walk->set_overlay(std::move(entries), shadowed_records(),
                    append_high_ != 0 ? append_base_ : UINT32_MAX);
  bool cut = false;
  INV_ASSIGN_OR_RETURN(const std::string k, index_->seek_key(walk->tag(), key, true, &cut));
  if (cut) {
    return false;  // no key of the tag can equal a text longer than the key
  }
  INV_ASSIGN_OR_RETURN(const bool hit, walk->seek(k, false));
  (void)hit;
  // Equal keys lie next to each other, so the search ends at the first different one.
  while (walk->on_entry() && walk->entry().key == k) {
    const uint32_t r = walk->entry().recno;
    if (r != excluding) {
      const auto it = pending_.find(r);
      bool deleted = false;
      if (it != pending_.end()) {
        // A pending edit can mark or unmark the record as deleted, so its bytes decide over the
        // disk copy.
        deleted = table::Table::is_deleted(it->second.current);
      } else {
        INV_ASSIGN_OR_RETURN(deleted, table_->deleted(r));
      }
      // A deleted record blocks the key unless the session hides deleted records, in which case
      // the search goes on.
      if (!deleted || !session_.environment().hide_deleted) {
        return true;
      }
    }
    INV_ASSIGN_OR_RETURN(const bool on, walk->next());
    (void)on;
  }
  return false;
}

}  // namespace data
