// Cursor: order, filter and the record pointer's moves.
#include <algorithm>

#include "platform/data/cursor_internal.h"
#include "platform/data/session.h"
#include "platform/data/tag_walk.h"

namespace data {

namespace {

// Moves the record pointer and decides which records a move can reach. Public moves first call
// leave_row, which may commit the row, then choose a record, and finish with after_move, which
// positions the child cursors. find_from does the stepping, along walk_ when an order is set and
// by record number otherwise, and tests pending bytes in place of those on disk. walk_anchored_
// tells whether the walk stands where the pointer does. It is cleared by jumps and changes, and
// ensure_walk_anchor restores it before the next step.
core::Status tag_not_found(std::string_view tag) {
  return core::Status::NotFound("Tag '" + core::upper(tag) + "' is not found");
}

// A predicate from a condition's text, compiled with `cursor` current.
core::Result<RecordPredicate> compile_condition(std::string_view text, SessionContext& context,
                                                std::string_view alias) {
  INV_ASSIGN_OR_RETURN(std::unique_ptr<BoundExpression> e, BoundExpression::compile(text, context));
  // Shared ownership lets the predicate be copied. The context is held by reference and must
  // outlive it, while the alias is copied because the view may not last.
  std::shared_ptr<BoundExpression> shared(std::move(e));
  std::string where(alias);
  return RecordPredicate([shared, &context, where](Cursor&) -> core::Result<bool> {
    INV_ASSIGN_OR_RETURN(const core::Value v, shared->evaluate(context));
    // A null condition counts as not met, while a value of another non-logical kind is an error.
    if (v.is_null()) {
      return false;
    }
    if (v.kind() != core::ValueKind::kLogical) {
      return core::Status::InvalidArgument(where + ": the condition " + shared->text() +
                                           " is not a logical expression");
    }
    return v.as_logical();
  });
}

}  // namespace

// --- order and filter ----------------------------------------------------------------

core::Status Cursor::set_order(std::string_view tag) {
  // A blank tag selects record order, which the other methods recognise by walk_ being null.
  if (core::trim(tag).empty()) {
    order_.clear();
    walk_.reset();
    walk_anchored_ = false;
    ++view_version_;
    return core::Status::Ok();
  }
  if (index_ == nullptr) {
    index_ = table::StructuralIndex::of(*table_);
  }
  // The walk is opened before any order member changes, so an unknown tag leaves the current order
  // in force.
  auto walk = TagWalk::open(*table_, core::trim(tag));
  if (!walk.ok()) {
    return walk.status().is(core::StatusCode::kNotFound) ? tag_not_found(tag) : walk.status();
  }
  walk_ = std::move(*walk);
  order_ = walk_->tag();
  // Makes the versions differ, so update_overlay fills the new walk even if nothing has changed in
  // pending_ since the last one.
  overlay_version_ = pending_version_ - 1;
  walk_anchored_ = false;
  ++view_version_;
  return core::Status::Ok();
}

// Takes over a compiled filter, or none. It replaces both kinds of filter, clearing the predicate
// in filter_ as well, and raises view_version_ because rows found under the old filter no longer
// apply.
void Cursor::adopt_filter(std::unique_ptr<BoundExpression> filter) {
  raw_filter_.reset();
  if (filter != nullptr) {
    raw_filter_ = RawFilter::compile(
        filter->tree(), table_->layout(),
        [this](std::string_view alias, std::string_view name) -> std::optional<size_t> {
          // A field qualified with another alias is not in this cursor's record, so it gets no
          // index here.
          if (!alias.empty() && !expr::names_equal(alias, alias_)) {
            return std::nullopt;
          }
          return field_index(name);
        });
  }
  filter_expr_ = std::move(filter);
  filter_ = nullptr;
  ++view_version_;
}

core::Status Cursor::set_filter(std::string_view text) {
  if (core::trim(text).empty()) {
    adopt_filter(nullptr);
    return core::Status::Ok();
  }
  INV_ASSIGN_OR_RETURN(std::unique_ptr<BoundExpression> e, BoundExpression::compile(text, context_));
  adopt_filter(std::move(e));
  return core::Status::Ok();
}

void Cursor::set_filter(RecordPredicate predicate) {
  // Must come first, because adopt_filter clears filter_ and would drop a predicate stored before
  // it.
  adopt_filter(nullptr);
  filter_ = std::move(predicate);
}

core::Status Cursor::restore_view_state(const ViewState& state) {
  std::unique_ptr<BoundExpression> filter;
  if (!core::trim(state.filter).empty()) {
    // The filter is compiled before the order is set, and adopted only after set_order succeeded.
    // If either step fails, the order and filter in force stay as they were.
    INV_ASSIGN_OR_RETURN(filter, BoundExpression::compile(state.filter, context_));
  }
  INV_RETURN_IF_ERROR(set_order(state.order));
  adopt_filter(std::move(filter));
  return core::Status::Ok();
}

// --- the tag walk and its overlay ------------------------------------------------------

core::Result<std::optional<std::string>> Cursor::tag_key(std::string_view tag,
                                                         std::string_view bytes, uint32_t recno) {
  if (index_ == nullptr) {
    return tag_not_found(tag);
  }
  return index_->record_key(tag, bytes, recno);
}

// Does its work only when pending_version_ has moved on, so many changes in a row cost one rebuild
// at the next walk.
core::Status Cursor::update_overlay() {
  if (walk_ == nullptr || overlay_version_ == pending_version_) {
    return core::Status::Ok();
  }
  INV_ASSIGN_OR_RETURN(std::vector<TagEntry> entries, overlay_entries(order_));
  walk_->set_overlay(std::move(entries), shadowed_records(),
                     append_high_ != 0 ? append_base_ : UINT32_MAX);
  overlay_version_ = pending_version_;
  return core::Status::Ok();
}

// To be called after a change to pending_. The higher version makes the overlay stale, and the
// anchor is dropped because the current record's key may have changed.
void Cursor::overlay_changed() {
  ++pending_version_;
  walk_anchored_ = false;
}

core::Status Cursor::ensure_walk_anchor() {
  INV_RETURN_IF_ERROR(update_overlay());
  if (walk_anchored_) {
    return core::Status::Ok();
  }
  if (!on_record()) {
    if (eof()) {
      walk_->set_after_last();
    } else {
      walk_->set_before_first();
    }
    walk_anchored_ = true;
    return core::Status::Ok();
  }
  // The key must come from the pending bytes if there are any, since the overlay lists the record
  // under its changed key and not the one on disk.
  const auto it = pending_.find(recno_);
  std::string bytes;
  if (it != pending_.end()) {
    bytes = it->second.current;
  } else {
    INV_ASSIGN_OR_RETURN(bytes, disk_record(recno_));
  }
  INV_ASSIGN_OR_RETURN(const std::optional<std::string> key, tag_key(order_, bytes, recno_));
  if (key) {
    walk_->anchor(*key, recno_);
  } else {
    // The tag's FOR condition leaves the record out: steps start from the top.
    walk_->set_before_first();
  }
  walk_anchored_ = true;
  return core::Status::Ok();
}

// --- steps -------------------------------------------------------------------------

void Cursor::place(uint32_t recno) {
  position_ = Position::kOnRecord;
  recno_ = recno;
  record_loaded_ = false;
}

void Cursor::place_none(Position where) {
  position_ = where;
  recno_ = 0;
  record_loaded_ = false;
  // The walk is sent to the same edge as the pointer, so it counts as anchored and the next step
  // needs no key.
  if (walk_ != nullptr) {
    if (where == Position::kPastEnd) {
      walk_->set_after_last();
    } else {
      walk_->set_before_first();
    }
    walk_anchored_ = true;
  }
}

// Must run before the pointer moves, and a failure must stop the move. A commit here can give a
// pending append a new number, so record numbers checked earlier have to be checked again.
core::Status Cursor::leave_row() {
  if (buffering_ == Buffering::kOptimisticRow && has_pending()) {
    return commit_row();
  }
  return core::Status::Ok();
}

core::Status Cursor::after_move() {
  probe_.reset();
  return position_children();
}

// Moves to the next (previous) record that the view shows and `condition` (when
// given) accepts, and returns whether there is one; otherwise the pointer goes past
// the end (before the first). From an edge the walk starts at the first (last) record.
core::Result<bool> Cursor::find_from(bool from_edge, const RecordPredicate* condition,
                                     bool forward) {
  if (walk_ != nullptr) {
    INV_RETURN_IF_ERROR(update_overlay());
    bool on = false;
    if (from_edge) {
      INV_ASSIGN_OR_RETURN(on, forward ? walk_->first() : walk_->last());
    } else {
      INV_RETURN_IF_ERROR(ensure_walk_anchor());
      INV_ASSIGN_OR_RETURN(on, forward ? walk_->next() : walk_->prev());
    }
    while (on) {
      const uint32_t r = walk_->entry().recno;
      const auto it = pending_.find(r);
      bool pass = false;
      if (it != pending_.end()) {
        // A pending record is judged by its changed bytes, so an uncommitted edit can bring it
        // into the filter or take it out.
        INV_ASSIGN_OR_RETURN(pass, test_record(r, it->second.current, &it->second, condition));
      } else {
        INV_ASSIGN_OR_RETURN(const std::string bytes, disk_record(r));
        INV_ASSIGN_OR_RETURN(pass, test_record(r, bytes, nullptr, condition));
      }
      if (pass) {
        place(r);
        // The walk is already on this record's entry, so the next step can go on without looking
        // up its key.
        walk_anchored_ = true;
        return true;
      }
      INV_ASSIGN_OR_RETURN(on, forward ? walk_->next() : walk_->prev());
    }
    place_none(forward ? Position::kPastEnd : Position::kBeforeFirst);
    return false;
  }

  // The table is refreshed only while no appends are pending, because provisional numbers follow
  // on from the record count taken as their base.
  if (from_edge && append_high_ == 0) {
    INV_RETURN_IF_ERROR(table_->refresh());
  }
  // Single reads for the first few records (a step usually ends at once), then a
  // block scanner for long runs of hidden records.
  constexpr int kSingleReads = 8;
  std::optional<table::RecordScanner> scanner;
  int reads = 0;
  // Signed 64-bit arithmetic lets the number run off either end without wrapping. Stepping back
  // from record 1 gives 0, the loop does not run, and the pointer goes before the first.
  int64_t r = from_edge ? (forward ? 1 : static_cast<int64_t>(record_count()))
                        : (forward ? static_cast<int64_t>(recno_) + 1
                                   : static_cast<int64_t>(recno_) - 1);
  while (r >= 1) {
    if (r > static_cast<int64_t>(record_count())) {
      if (!forward || append_high_ != 0) {
        break;
      }
      // At the end of the table, looks once more for records added meanwhile. If the count was 50
      // and r is 51, a refresh that finds 53 lets the loop go on, and one that still finds 50 ends
      // it.
      const uint32_t before = table_->record_count();
      INV_RETURN_IF_ERROR(table_->refresh());
      if (table_->record_count() <= before) {
        break;
      }
    }
    const uint32_t n = static_cast<uint32_t>(r);
    if (exists(n)) {
      const auto it = pending_.find(n);
      bool pass = false;
      if (it != pending_.end()) {
        INV_ASSIGN_OR_RETURN(pass, test_record(n, it->second.current, &it->second, condition));
      } else if (forward && reads >= kSingleReads) {
        if (!scanner) {
          scanner.emplace(*table_, size_t{64} << 10);
        }
        INV_ASSIGN_OR_RETURN(const std::string_view bytes, scanner->record(n));
        INV_ASSIGN_OR_RETURN(pass, test_record(n, bytes, nullptr, condition));
      } else {
        ++reads;
        INV_ASSIGN_OR_RETURN(const std::string bytes, disk_record(n));
        INV_ASSIGN_OR_RETURN(pass, test_record(n, bytes, nullptr, condition));
      }
      if (pass) {
        place(n);
        return true;
      }
    }
    r += forward ? 1 : -1;
  }
  place_none(forward ? Position::kPastEnd : Position::kBeforeFirst);
  return false;
}

core::Status Cursor::top() {
  INV_RETURN_IF_ERROR(leave_row());
  // Rows already found can answer at once. Only if they did not place the pointer is the view
  // searched from its edge.
  INV_ASSIGN_OR_RETURN(const bool placed, edge_from_rows(true));
  if (!placed) {
    // The result is not needed, because find_from has already put the pointer past the end when no
    // record is visible.
    INV_ASSIGN_OR_RETURN(const bool found, find_from(true, nullptr, true));
    (void)found;
  }
  return after_move();
}

core::Status Cursor::bottom() {
  INV_RETURN_IF_ERROR(leave_row());
  // The last record can only be right if the count is current, so records added by others are
  // picked up before the search starts from that count.
  if (append_high_ == 0) {
    INV_RETURN_IF_ERROR(table_->refresh());
  }
  INV_ASSIGN_OR_RETURN(const bool placed, edge_from_rows(false));
  if (!placed) {
    INV_ASSIGN_OR_RETURN(const bool found, find_from(true, nullptr, false));
    (void)found;
  }
  return after_move();
}

core::Status Cursor::skip(int64_t n) {
  INV_RETURN_IF_ERROR(leave_row());
  if (n == 0) {
    // A skip of 0 stays on the record but makes the next access load it afresh, and positions the
    // children again.
    record_loaded_ = false;
    return after_move();
  }
  const bool forward = n > 0;
  // Each pass moves one visible record. With two left, skip(3) lands on both in turn, then goes
  // past the end and stops there without an error.
  for (int64_t i = 0; i < (forward ? n : -n); ++i) {
    if (forward ? eof() : bof()) {
      break;
    }
    // Going forward from before the first record starts at the first, so skip(1) there lands on
    // record one of the view. Going back from past the end starts at the last in the same way.
    const bool from_edge = forward ? bof() : eof();
    INV_ASSIGN_OR_RETURN(const bool found, find_from(from_edge, nullptr, forward));
    if (!found) {
      break;
    }
  }
  return after_move();
}

core::Status Cursor::go_to(uint32_t recno) {
  // The number is checked before leave_row, so a request for a missing record does not commit the
  // row.
  if (!exists(recno) && append_high_ == 0) {
    INV_RETURN_IF_ERROR(table_->refresh());
  }
  if (!exists(recno)) {
    return core::Status::NotFound("Record is out of range (" + alias_ + " record " +
                                  std::to_string(recno) + ")");
  }
  INV_RETURN_IF_ERROR(leave_row());
  if (!exists(recno)) {  // a row commit renumbered the pending appends
    return core::Status::NotFound("Record is out of range (" + alias_ + " record " +
                                  std::to_string(recno) + ")");
  }
  place(recno);
  // The jump did not use the walk, so its place must be found from the record's key before the
  // next step.
  walk_anchored_ = false;
  return after_move();
}

// --- seek, locate, scan ------------------------------------------------------------------

core::Result<bool> Cursor::seek(const core::Value& value, SeekKind kind) {
  if (walk_ == nullptr || index_ == nullptr) {
    return core::Status::InvalidArgument("No index order is set for alias '" + alias_ + "'");
  }
  const bool exact = kind == SeekKind::kExact;
  bool cut = false;
  // The key is built before leave_row, so a value that gives no key fails without committing the
  // row.
  INV_ASSIGN_OR_RETURN(const std::string key, index_->seek_key(order_, value, exact, &cut));
  INV_RETURN_IF_ERROR(leave_row());
  INV_RETURN_IF_ERROR(update_overlay());
  INV_ASSIGN_OR_RETURN(const bool landed, walk_->seek(key, !exact));
  (void)landed;
  bool on = walk_->on_entry();
  // Hidden records are passed over going forward, which may lead beyond the equal keys. The match
  // is therefore tested on the entry where this loop stops.
  while (on) {
    INV_ASSIGN_OR_RETURN(const bool pass, visible(walk_->entry().recno));
    if (pass) {
      break;
    }
    INV_ASSIGN_OR_RETURN(on, walk_->next());
  }
  bool match = false;
  if (on) {
    const std::string& k = walk_->entry().key;
    if (exact) {
      // When seek_key reports a cut, equal keys do not count as an exact match.
      match = !cut && k == key;
    } else {
      std::string prefix = key;
      // Trailing blanks of a character key are only padding in a prefix search. "AB   " is
      // shortened to "AB" and so matches "ABLE", which it would not with its blanks.
      if (walk_->key_type() == table::KeyType::kCharacter) {
        while (!prefix.empty() && prefix.back() == ' ') {
          prefix.pop_back();
        }
      }
      match = k.compare(0, prefix.size(), prefix) == 0;
    }
  }
  // A failed exact seek goes past the end. An inexact one stays on the visible record it reached
  // and still returns false, so callers must use the result and not the pointer to tell a match.
  if (!on || (exact && !match)) {
    place_none(Position::kPastEnd);
  } else {
    place(walk_->entry().recno);
    walk_anchored_ = true;
  }
  INV_RETURN_IF_ERROR(after_move());
  return match;
}

core::Result<bool> Cursor::locate(std::string_view condition) {
  INV_ASSIGN_OR_RETURN(RecordPredicate p, compile_condition(condition, context_, alias_));
  return locate(std::move(p));
}

core::Result<bool> Cursor::locate(RecordPredicate condition) {
  // Kept in the cursor for continue_locate, even when nothing is found. The text form compiles
  // first, so a faulty condition leaves the previous one in place.
  locate_ = std::move(condition);
  INV_RETURN_IF_ERROR(leave_row());
  INV_ASSIGN_OR_RETURN(const bool found, find_from(true, &locate_, true));
  INV_RETURN_IF_ERROR(after_move());
  return found;
}

core::Result<bool> Cursor::continue_locate() {
  if (locate_ == nullptr) {
    return core::Status::InvalidArgument("No locate has run on alias '" + alias_ + "'");
  }
  INV_RETURN_IF_ERROR(leave_row());
  // Past the end there is nothing left to search, so the pointer and the children stay as they
  // are.
  if (eof()) {
    return false;
  }
  INV_ASSIGN_OR_RETURN(const bool found, find_from(bof(), &locate_, true));
  INV_RETURN_IF_ERROR(after_move());
  return found;
}

core::Status Cursor::scan(const RecordPredicate& condition,
                          const std::function<core::Status(Cursor&)>& body) {
  INV_RETURN_IF_ERROR(leave_row());
  // An empty predicate becomes a null pointer, which find_from takes as no condition beyond the
  // view's own.
  const RecordPredicate* cond = condition != nullptr ? &condition : nullptr;
  INV_ASSIGN_OR_RETURN(bool found, find_from(true, cond, true));
  INV_RETURN_IF_ERROR(after_move());
  while (found) {
    INV_RETURN_IF_ERROR(body(*this));
    // Changes made by the body are committed here in row mode, and a failure ends the scan on that
    // record.
    INV_RETURN_IF_ERROR(leave_row());
    // The step starts from wherever the pointer is after the body. If the body changed the
    // record's key, the walk is anchored again at the new key and goes on from there.
    INV_ASSIGN_OR_RETURN(found, find_from(false, cond, true));
    INV_RETURN_IF_ERROR(after_move());
  }
  return core::Status::Ok();
}

core::Status Cursor::scan(std::string_view condition,
                          const std::function<core::Status(Cursor&)>& body) {
  // Compiled once before the first move, so a condition that does not compile leaves the pointer
  // where it was.
  INV_ASSIGN_OR_RETURN(const RecordPredicate p, compile_condition(condition, context_, alias_));
  return scan(p, body);
}

}  // namespace data
