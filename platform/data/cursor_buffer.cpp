// Cursor: changes (replace, append, delete, recall), the buffering mode, pending
// records and revert.
#include <algorithm>

#include "platform/data/cursor_internal.h"
#include "platform/data/session.h"
#include "platform/data/tag_walk.h"

namespace data {

namespace {

// Applies changes to the current record of a cursor and undoes them. Without buffering, a change
// goes straight to the table. Otherwise ensure_pending keeps a copy of the record as read, apply
// edits a second copy, and both wait in pending_ under the record number. Appends wait there too,
// under provisional numbers counted up from the table's record count. Code that changes pending_
// then calls overlay_changed, so that the tag walk is brought up to date before its next step.
core::Status no_current_record(const std::string& alias) {
  return core::Status::InvalidArgument("No record is current in alias '" + alias + "'");
}

}  // namespace

// Hands out the stored entry itself, so callers edit it in place. The entry is added only after
// the record and its memos were read, so a failed read leaves pending_ as it was.
core::Result<Cursor::Pending*> Cursor::ensure_pending(uint32_t recno) {
  const auto it = pending_.find(recno);
  if (it != pending_.end()) {
    return &it->second;
  }
  Pending p;
  p.recno = recno;
  INV_ASSIGN_OR_RETURN(p.original, disk_record(recno));
  p.current = p.original;
  p.changed.assign(table_->fields().size(), false);
  for (size_t i = 0; i < table_->fields().size(); ++i) {
    if (table_->fields()[i].type == table::FieldType::kMemo) {
      INV_ASSIGN_OR_RETURN(const core::Value v, table_->value(p.original, i, recno));
      // A null memo is kept as "", and store converts the memo on disk the same way, so null and
      // empty compare as equal.
      p.original_memos.emplace_back(i, v.is_null() ? std::string() : v.as_text());
    }
  }
  return &pending_.emplace(recno, std::move(p)).first->second;
}

// Works on a copy of the record and moves it back at the end, so a value that cannot be encoded
// leaves the pending record and its changed flags untouched.
core::Status Cursor::apply(Pending& p, size_t field, const table::FieldValue& fv) {
  const table::Field& f = table_->fields()[field];
  const table::RecordLayout& layout = table_->layout();
  if (f.is_memo()) {
    std::string rec = p.current;
    if (f.nullable()) {
      layout.set_null_bit(rec, field, !fv.blank && fv.value.is_null());
    }
    // The record bytes do not carry the memo's text. It waits in memos, where store looks before
    // it decodes a field from the record.
    p.memos[field] = fv.blank ? core::Value::text("") : fv.value;
    p.current = std::move(rec);
    p.changed[field] = true;
    return core::Status::Ok();
  }
  std::string rec = p.current;
  if (fv.blank) {
    layout.set_blank(rec, field);
  } else {
    INV_RETURN_IF_ERROR(layout.encode(rec, field, fv.value));
  }
  p.current = std::move(rec);
  p.changed[field] = true;
  return core::Status::Ok();
}

core::Status Cursor::replace(std::string_view field, const core::Value& value) {
  INV_ASSIGN_OR_RETURN(const size_t i, find_field(field));
  return replace(i, value);
}

core::Status Cursor::replace(size_t field, const core::Value& value) {
  if (field >= table_->fields().size()) {
    return core::Status::InvalidArgument(alias_ + ": field index " + std::to_string(field) +
                                         " out of range");
  }
  if (!on_record()) {
    return no_current_record(alias_);
  }
  // The value is conformed before the mode is looked at, so a bad value fails the same way with
  // and without buffering.
  INV_ASSIGN_OR_RETURN(const table::FieldValue fv, conform(field, value));
  if (buffering_ == Buffering::kNone) {
    const table::FieldValue one[] = {fv};
    INV_RETURN_IF_ERROR(table_->replace(recno_, one));
    record_loaded_ = false;
    // The new value may change the record's key in the current order, so the next step must find
    // the walk's place again.
    walk_anchored_ = false;
    return core::Status::Ok();
  }
  // Remembers whether the entry is new. If apply then fails, a new entry is removed, or
  // has_pending would report a record in which nothing changed.
  const bool was_pending = pending_.count(recno_) > 0;
  INV_ASSIGN_OR_RETURN(Pending * p, ensure_pending(recno_));
  const core::Status s = apply(*p, field, fv);
  if (!s.ok()) {
    if (!was_pending) {
      pending_.erase(recno_);
    }
    return s;
  }
  overlay_changed();
  return core::Status::Ok();
}

core::Status Cursor::append(std::span<const Assignment> values) {
  std::vector<table::FieldValue> fvs;
  for (const Assignment& a : values) {
    INV_ASSIGN_OR_RETURN(const size_t field, find_field(a.field));
    INV_ASSIGN_OR_RETURN(table::FieldValue fv, conform(field, a.value));
    fvs.push_back(std::move(fv));
  }
  // Comes after the values are checked, so a wrong field name or value does not commit the row
  // being left.
  INV_RETURN_IF_ERROR(leave_row());
  if (buffering_ == Buffering::kNone) {
    INV_ASSIGN_OR_RETURN(const uint32_t recno, table_->append(fvs));
    place(recno);
    walk_anchored_ = false;
    return after_move();
  }
  Pending p;
  p.appended = true;
  p.current = blank_record_;
  p.changed.assign(table_->fields().size(), false);
  for (const table::FieldValue& fv : fvs) {
    INV_RETURN_IF_ERROR(apply(p, fv.field, fv));
  }
  // The first pending append fixes the base for those after it. With 120 records in the table,
  // base and high become 120, and the appends get the provisional numbers 121, 122 and so on.
  if (append_high_ == 0) {
    INV_RETURN_IF_ERROR(table_->refresh());
    append_base_ = table_->record_count();
    append_high_ = append_base_;
  }
  p.recno = ++append_high_;
  const uint32_t recno = p.recno;
  pending_.emplace(recno, std::move(p));
  overlay_changed();
  place(recno);
  return after_move();
}

core::Status Cursor::delete_record() {
  if (!on_record()) {
    return no_current_record(alias_);
  }
  if (buffering_ == Buffering::kNone) {
    INV_RETURN_IF_ERROR(table_->delete_record(recno_));
    record_loaded_ = false;
    return core::Status::Ok();
  }
  INV_ASSIGN_OR_RETURN(Pending * p, ensure_pending(recno_));
  // Byte 0 of a record is its deletion mark, '*' for deleted and ' ' for not. No changed flag is
  // set, because store compares this byte on its own.
  p->current[0] = '*';
  overlay_changed();
  return core::Status::Ok();
}

core::Status Cursor::recall() {
  if (!on_record()) {
    return no_current_record(alias_);
  }
  if (buffering_ == Buffering::kNone) {
    INV_RETURN_IF_ERROR(table_->recall_record(recno_));
    record_loaded_ = false;
    return core::Status::Ok();
  }
  INV_ASSIGN_OR_RETURN(Pending * p, ensure_pending(recno_));
  p->current[0] = ' ';
  overlay_changed();
  return core::Status::Ok();
}

core::Status Cursor::set_buffering(Buffering mode) {
  if (mode == buffering_) {
    return core::Status::Ok();
  }
  // Without buffering, changes bypass pending_, so entries already waiting must be stored or
  // dropped first.
  if (mode == Buffering::kNone && has_pending()) {
    return core::Status::InvalidArgument("Alias '" + alias_ +
                                         "' has pending changes; commit or revert them first");
  }
  // Row mode commits whenever the pointer leaves the row, so it can take over one pending record
  // at most.
  if (mode == Buffering::kOptimisticRow && pending_.size() > 1) {
    return core::Status::InvalidArgument("Alias '" + alias_ +
                                         "' has pending changes in several records");
  }
  buffering_ = mode;
  return core::Status::Ok();
}

std::vector<uint32_t> Cursor::pending_records() const {
  std::vector<uint32_t> out;
  for (const auto& [recno, p] : pending_) {
    out.push_back(recno);
  }
  return out;
}

bool Cursor::pending_deletion(uint32_t recno) const {
  const auto it = pending_.find(recno);
  if (it == pending_.end()) {
    return false;
  }
  const Pending& p = it->second;
  // An appended record has no original bytes to test, so its own mark decides. For a record on
  // disk, only a deletion made since its change began counts.
  return table::Table::is_deleted(p.current) &&
         (p.appended || !table::Table::is_deleted(p.original));
}

void Cursor::clear_pending() {
  pending_.clear();
  append_base_ = 0;
  append_high_ = 0;
  overlay_changed();
  record_loaded_ = false;
  drop_rows();
}

void Cursor::pointer_after_revert(bool was_provisional) {
  if (!was_provisional) {
    record_loaded_ = false;
    walk_anchored_ = false;
    (void)position_children();
    return;
  }
  // The record under the pointer was an append that no longer exists, so the pointer goes to the
  // first visible record, or before the first if that fails.
  if (!top().ok()) {
    place_none(Position::kBeforeFirst);
  }
}

void Cursor::revert() {
  // Must be worked out before clear_pending, which drops the appends and resets their counters.
  const bool was_provisional = on_record() && recno_ > disk_limit();
  clear_pending();
  pointer_after_revert(was_provisional);
}

void Cursor::revert_record(uint32_t recno) {
  const auto it = pending_.find(recno);
  if (it == pending_.end()) {
    return;
  }
  const bool was_provisional = it->second.appended && on_record() && recno_ == recno;
  const bool appended = it->second.appended;
  pending_.erase(it);
  if (appended) {
    // Finds the highest append still pending. With 121 and 122 pending, reverting 122 sets the
    // high mark back to 121, while reverting 121 leaves it at 122. When none is left, base and
    // high return to 0, and the next append takes a new base.
    uint32_t high = 0;
    for (const auto& [r, p] : pending_) {
      if (p.appended) {
        high = std::max(high, r);
      }
    }
    if (high == 0) {
      append_base_ = 0;
    }
    append_high_ = high;
  }
  overlay_changed();
  pointer_after_revert(was_provisional);
}

}  // namespace data
