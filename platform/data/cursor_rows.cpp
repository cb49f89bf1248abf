// Cursor: the visible records materialised as rows, the pending keys of a tag, and
// the uniqueness test.
#include <algorithm>

#include "platform/data/cursor_internal.h"
#include "platform/data/session.h"
#include "platform/data/tag_range.h"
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
  const auto bytes = [&](uint32_t r) -> core::Result<std::string_view> {
    const auto it = pending_.find(r);
    if (it != pending_.end()) {
      return std::string_view(it->second.current);
    }
    return scanner.record(r);
  };

  INV_ASSIGN_OR_RETURN(std::optional<std::vector<uint32_t>> answered, answered_rows(pass, bytes));
  if (answered) {
    rows->recnos = std::move(*answered);
  } else if (walk_ == nullptr) {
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
  rows->table_generation = table_->generation();
  rows->index_generation = index_ != nullptr ? index_->generation() : 0;
  rows->pending_version = pending_version_;
  rows->view_version = view_version_;
  rows->session_generation = session_.generation();
  rows->hide_deleted = session_.environment().hide_deleted;
  rows_ = std::move(rows);
  return core::Status::Ok();
}

core::Result<std::optional<std::vector<TagEntry>>> Cursor::range_entries(
    std::string_view tag, const std::optional<std::string>& low,
    const std::optional<std::string>& high, size_t room) {
  INV_ASSIGN_OR_RETURN(std::unique_ptr<TagWalk> walk, TagWalk::open(*table_, tag));
  INV_ASSIGN_OR_RETURN(std::vector<TagEntry> overlay, overlay_entries(walk->tag()));
  walk->set_overlay(std::move(overlay), shadowed_records(),
                    append_high_ != 0 ? append_base_ : UINT32_MAX);
  std::vector<TagEntry> out;
  bool on = false;
  if (low) {
    INV_ASSIGN_OR_RETURN(const bool hit, walk->seek(*low, false));
    (void)hit;
    on = walk->on_entry();
  } else {
    INV_ASSIGN_OR_RETURN(on, walk->first());
  }
  while (on && (!high || walk->entry().key <= *high)) {
    if (out.size() == room) {
      return std::optional<std::vector<TagEntry>>();
    }
    out.push_back(walk->entry());
    INV_ASSIGN_OR_RETURN(on, walk->next());
  }
  return std::optional<std::vector<TagEntry>>(std::move(out));
}

core::Result<std::optional<std::vector<uint32_t>>> Cursor::answered_rows(const RowTest& pass,
                                                                         const RowBytes& bytes) {
  using Answer = std::optional<std::vector<uint32_t>>;
  if (filter_expr_ == nullptr || nulls_ != nullptr) {
    return Answer();
  }
  if (index_ == nullptr) {
    index_ = table::StructuralIndex::of(*table_);
  }
  if (index_ == nullptr || !index_->status().ok()) {
    return Answer();
  }
  // The narrowest range; the order's own tag wins a tie, as it needs no sort.
  std::optional<std::vector<TagEntry>> best;
  std::string best_tag;
  for (const KeyRange& r : key_ranges(filter_expr_->tree(), *index_)) {
    const size_t room = best ? best->size() : record_count() / 2;
    INV_ASSIGN_OR_RETURN(std::optional<std::vector<TagEntry>> entries,
                         range_entries(r.tag, r.low, r.high, room));
    if (entries && (!best || entries->size() < best->size() || r.tag == order_)) {
      best = std::move(entries);
      best_tag = r.tag;
    }
  }
  if (!best) {
    return Answer();
  }
  // Test the records in record-number order, so that the table is read forwards.
  std::vector<uint32_t> passed;
  passed.reserve(best->size());
  for (const TagEntry& e : *best) {
    passed.push_back(e.recno);
  }
  std::sort(passed.begin(), passed.end());
  passed.erase(std::unique(passed.begin(), passed.end()), passed.end());
  std::erase_if(passed, [&](uint32_t r) { return !exists(r); });
  std::vector<uint32_t> kept;
  kept.reserve(passed.size());
  for (const uint32_t r : passed) {
    INV_ASSIGN_OR_RETURN(const bool ok, pass(r));
    if (ok) {
      kept.push_back(r);
    }
  }
  if (order_.empty()) {
    return Answer(std::move(kept));
  }
  std::vector<uint32_t> out;
  out.reserve(kept.size());
  if (best_tag == order_) {
    for (const TagEntry& e : *best) {
      if (std::binary_search(kept.begin(), kept.end(), e.recno)) {
        out.push_back(e.recno);
      }
    }
    return Answer(std::move(out));
  }
  std::vector<TagEntry> keyed;
  keyed.reserve(kept.size());
  for (const uint32_t r : kept) {
    INV_ASSIGN_OR_RETURN(const std::string_view record, bytes(r));
    INV_ASSIGN_OR_RETURN(std::optional<std::string> key, tag_key(order_, record, r));
    if (key) {
      keyed.push_back({std::move(*key), r});
    }
  }
  std::sort(keyed.begin(), keyed.end(), [](const TagEntry& a, const TagEntry& b) {
    return a.key != b.key ? a.key < b.key : a.recno < b.recno;
  });
  if (walk_ != nullptr && walk_->descending()) {
    std::reverse(keyed.begin(), keyed.end());
  }
  for (const TagEntry& e : keyed) {
    out.push_back(e.recno);
  }
  return Answer(std::move(out));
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
