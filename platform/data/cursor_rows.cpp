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

std::vector<uint32_t> Cursor::shadowed_records() const {
  std::vector<uint32_t> out;
  for (const auto& [recno, p] : pending_) {
    if (!p.appended) {
      out.push_back(recno);
    }
  }
  return out;
}

bool Cursor::rows_current() const {
  return rows_ != nullptr && rows_->table_generation == table_->generation() &&
         rows_->index_generation == (index_ != nullptr ? index_->generation() : 0) &&
         rows_->pending_version == pending_version_ && rows_->view_version == view_version_ &&
         rows_->session_generation == session_.generation() &&
         rows_->hide_deleted == session_.environment().hide_deleted;
}

void Cursor::drop_rows() { rows_.reset(); }

core::Status Cursor::build_rows() {
  auto rows = std::make_unique<Rows>();
  if (append_high_ == 0) {
    INV_RETURN_IF_ERROR(table_->refresh());
  }
  const uint32_t limit = disk_limit();
  table::RecordScanner scanner(*table_);
  const auto pass = [&](uint32_t r) -> core::Result<bool> {
    const auto it = pending_.find(r);
    if (it != pending_.end()) {
      return visible(r, it->second.current, &it->second);
    }
    if (r > limit) {
      return false;
    }
    INV_ASSIGN_OR_RETURN(const std::string_view bytes, scanner.record(r));
    return visible(r, bytes, nullptr);
  };

  INV_ASSIGN_OR_RETURN(const bool answered, build_answered_rows());
  if (answered) {
    return core::Status::Ok();
  }
  if (walk_ == nullptr) {
    for (uint32_t r = 1; r <= record_count(); ++r) {
      if (!exists(r)) {
        continue;
      }
      INV_ASSIGN_OR_RETURN(const bool ok, pass(r));
      if (ok) {
        rows->recnos.push_back(r);
      }
    }
  } else {
    // Walk the tag once for the order, then test the records in record-number order so
    // that the table is read sequentially.
    INV_ASSIGN_OR_RETURN(std::unique_ptr<TagWalk> walk, TagWalk::open(*table_, order_));
    INV_ASSIGN_OR_RETURN(std::vector<TagEntry> entries, overlay_entries(order_));
    walk->set_overlay(std::move(entries), shadowed_records(),
                      append_high_ != 0 ? append_base_ : UINT32_MAX);
    std::vector<uint32_t> ordered;
    INV_ASSIGN_OR_RETURN(bool on, walk->first());
    while (on) {
      ordered.push_back(walk->entry().recno);
      INV_ASSIGN_OR_RETURN(on, walk->next());
    }
    std::vector<uint32_t> sorted = ordered;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<bool> shown(static_cast<size_t>(record_count()) + 1, false);
    for (const uint32_t r : sorted) {
      if (r < shown.size()) {
        INV_ASSIGN_OR_RETURN(const bool ok, pass(r));
        shown[r] = ok;
      }
    }
    for (const uint32_t r : ordered) {
      if (r < shown.size() && shown[r]) {
        rows->recnos.push_back(r);
      }
    }
  }
  install_rows(std::move(rows));
  return core::Status::Ok();
}

void Cursor::install_rows(std::unique_ptr<Rows> rows) {
  rows->table_generation = table_->generation();
  rows->index_generation = index_ != nullptr ? index_->generation() : 0;
  rows->pending_version = pending_version_;
  rows->view_version = view_version_;
  rows->session_generation = session_.generation();
  rows->hide_deleted = session_.environment().hide_deleted;
  rows_ = std::move(rows);
}

core::Result<std::optional<std::vector<TagEntry>>> Cursor::range_entries(const KeyRange& range,
                                                                         size_t room) {
  INV_ASSIGN_OR_RETURN(std::unique_ptr<TagWalk> walk, TagWalk::open(*table_, range.tag));
  INV_ASSIGN_OR_RETURN(std::vector<TagEntry> overlay, overlay_entries(walk->tag()));
  walk->set_overlay(std::move(overlay), shadowed_records(),
                    append_high_ != 0 ? append_base_ : UINT32_MAX);
  std::vector<TagEntry> out;
  bool on = false;
  if (range.low) {
    INV_ASSIGN_OR_RETURN(const bool hit, walk->seek(*range.low, range.prefix != 0));
    (void)hit;
    on = walk->on_entry();
  } else {
    INV_ASSIGN_OR_RETURN(on, walk->first());
  }
  const auto within = [&](const std::string& key) {
    if (!range.high) {
      return true;
    }
    return range.prefix == 0 ? key <= *range.high
                             : key.compare(0, range.prefix, *range.high) <= 0;
  };
  while (on && within(walk->entry().key)) {
    if (out.size() == room) {
      return std::optional<std::vector<TagEntry>>();
    }
    out.push_back(walk->entry());
    INV_ASSIGN_OR_RETURN(on, walk->next());
  }
  return std::optional<std::vector<TagEntry>>(std::move(out));
}

core::Result<bool> Cursor::build_answered_rows() {
  if (filter_expr_ == nullptr || nulls_ != nullptr) {
    return false;
  }
  if (index_ == nullptr) {
    index_ = table::StructuralIndex::of(*table_);
  }
  if (index_ == nullptr || !index_->status().ok()) {
    return false;
  }
  const std::vector<KeyRange> ranges = key_ranges(filter_expr_->tree(), *index_);
  if (ranges.empty()) {
    return false;
  }
  if (append_high_ == 0) {
    INV_RETURN_IF_ERROR(table_->refresh());
  }
  // The narrowest range; the order's own tag wins a tie, as it needs no sort.
  std::optional<std::vector<TagEntry>> best;
  std::string best_tag;
  for (const KeyRange& r : ranges) {
    const size_t room = best ? best->size() : record_count() / 2;
    INV_ASSIGN_OR_RETURN(std::optional<std::vector<TagEntry>> entries, range_entries(r, room));
    if (entries && (!best || entries->size() < best->size() || r.tag == order_)) {
      best = std::move(entries);
      best_tag = r.tag;
    }
  }
  if (!best) {
    return false;
  }

  // The records are read in record-number order: one at a time while they are sparse,
  // through the block scanner when they are dense enough to share blocks.
  std::vector<uint32_t> candidates;
  candidates.reserve(best->size());
  for (const TagEntry& e : *best) {
    candidates.push_back(e.recno);
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  std::erase_if(candidates, [&](uint32_t r) { return !exists(r); });
  constexpr size_t kSparse = 32;  // records per candidate below which reads go one by one
  const bool sparse = candidates.size() * kSparse < record_count();
  const uint32_t limit = disk_limit();
  table::RecordScanner scanner(*table_);
  std::string single;
  const auto record = [&](uint32_t r) -> core::Result<std::pair<std::string_view, const Pending*>> {
    const auto it = pending_.find(r);
    if (it != pending_.end()) {
      return std::pair<std::string_view, const Pending*>(it->second.current, &it->second);
    }
    if (!sparse) {
      INV_ASSIGN_OR_RETURN(const std::string_view bytes, scanner.record(r));
      return std::pair<std::string_view, const Pending*>(bytes, nullptr);
    }
    INV_RETURN_IF_ERROR(table_->read_record(r, single));
    return std::pair<std::string_view, const Pending*>(single, nullptr);
  };
  const bool sort_by_order = !order_.empty() && best_tag != order_;
  std::vector<uint32_t> kept;
  std::vector<TagEntry> keyed;
  for (const uint32_t r : candidates) {
    if (r > limit && pending_.find(r) == pending_.end()) {
      continue;
    }
    INV_ASSIGN_OR_RETURN(const auto rec, record(r));
    INV_ASSIGN_OR_RETURN(const bool ok, visible(r, rec.first, rec.second));
    if (!ok) {
      continue;
    }
    if (!sort_by_order) {
      kept.push_back(r);
      continue;
    }
    INV_ASSIGN_OR_RETURN(std::optional<std::string> key, tag_key(order_, rec.first, r));
    if (key) {
      keyed.push_back({std::move(*key), r});
    }
  }

  auto rows = std::make_unique<Rows>();
  if (order_.empty()) {
    rows->recnos = std::move(kept);
  } else if (!sort_by_order) {
    for (const TagEntry& e : *best) {
      if (std::binary_search(kept.begin(), kept.end(), e.recno)) {
        rows->recnos.push_back(e.recno);
      }
    }
  } else {
    std::sort(keyed.begin(), keyed.end(), [](const TagEntry& a, const TagEntry& b) {
      return a.key != b.key ? a.key < b.key : a.recno < b.recno;
    });
    if (walk_ != nullptr && walk_->descending()) {
      std::reverse(keyed.begin(), keyed.end());
    }
    for (const TagEntry& e : keyed) {
      rows->recnos.push_back(e.recno);
    }
  }
  install_rows(std::move(rows));
  return true;
}

core::Result<bool> Cursor::edge_from_answered_rows(bool first) {
  INV_ASSIGN_OR_RETURN(const bool answered, build_answered_rows());
  if (!answered) {
    return false;
  }
  const std::vector<uint32_t>& recnos = rows_->recnos;
  if (recnos.empty()) {
    place_none(first ? Position::kPastEnd : Position::kBeforeFirst);
  } else {
    place(first ? recnos.front() : recnos.back());
    walk_anchored_ = false;
  }
  return true;
}

core::Result<size_t> Cursor::row_count() {
  if (!rows_current()) {
    INV_RETURN_IF_ERROR(build_rows());
  }
  return rows_->recnos.size();
}

core::Result<uint32_t> Cursor::row_recno(size_t row) {
  INV_ASSIGN_OR_RETURN(const size_t n, row_count());
  if (row == 0 || row > n) {
    return row_out_of_range(row, n);
  }
  return rows_->recnos[row - 1];
}

core::Status Cursor::go_to_row(size_t row) {
  INV_ASSIGN_OR_RETURN(const uint32_t recno, row_recno(row));
  return go_to(recno);
}

core::Result<size_t> Cursor::current_row() {
  INV_ASSIGN_OR_RETURN(const size_t n, row_count());
  (void)n;
  if (!on_record()) {
    return size_t{0};
  }
  if (rows_->row_of.empty()) {
    rows_->row_of.assign(static_cast<size_t>(record_count()) + 1, 0);
    for (size_t i = 0; i < rows_->recnos.size(); ++i) {
      if (rows_->recnos[i] < rows_->row_of.size()) {
        rows_->row_of[rows_->recnos[i]] = static_cast<uint32_t>(i + 1);
      }
    }
  }
  return recno_ < rows_->row_of.size() ? size_t{rows_->row_of[recno_]} : size_t{0};
}

core::Result<bool> Cursor::exists_other(std::string_view tag, const core::Value& key,
                                        uint32_t excluding) {
  if (index_ == nullptr) {
    index_ = table::StructuralIndex::of(*table_);
  }
  auto opened = TagWalk::open(*table_, tag);
  if (!opened.ok()) {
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
  while (walk->on_entry() && walk->entry().key == k) {
    const uint32_t r = walk->entry().recno;
    if (r != excluding) {
      const auto it = pending_.find(r);
      bool deleted = false;
      if (it != pending_.end()) {
        deleted = table::Table::is_deleted(it->second.current);
      } else {
        INV_ASSIGN_OR_RETURN(deleted, table_->deleted(r));
      }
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
