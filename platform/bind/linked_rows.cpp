/*
 * Narrows a child view to the parent's current key and then lets CursorRows do the row work, so
 * row numbers count matching records only. Calls that depend on the rows run sync() first, which
 * may set a new filter and move the child to its first row. info() skips this, as a field's type
 * does not depend on the key.
 */
#include "platform/bind/linked_rows.h"

#include <utility>

namespace bind {

namespace {

bool same_key(const core::Value& a, const core::Value& b) {
  // Values that cannot be compared count as different, which leaves the record out instead of
  // failing the filter.
  const core::Result<bool> eq = core::values_equal(a, b);
  return eq.ok() && *eq;
}

}  // namespace

LinkedRows::LinkedRows(data::Cursor& child, std::string child_field, data::Cursor& parent,
                       std::string parent_field)
    : rows_(child),
      child_field_(std::move(child_field)),
      parent_(parent),
      parent_field_(std::move(parent_field)) {}

void LinkedRows::unlink() {
  // Without a key this object has set no filter, so one set by others stays. Clearing the key
  // makes a later sync() link again.
  if (key_) cursor().set_filter(data::RecordPredicate());
  key_.reset();
}

core::Status LinkedRows::sync() {
  INV_ASSIGN_OR_RETURN(core::Value key, parent_.get(parent_field_));
  if (key_ && core::values_identical(*key_, key)) return core::Status::Ok();
  data::Cursor& child = cursor();
  const std::optional<size_t> field = child.field_index(child_field_);
  if (!field) {
    return core::Status::NotFound("Field '" + child_field_ + "' is not found in alias '" +
                                  child.alias() + "'");
  }
  // The predicate holds its own copies of the field index and key, because the child can keep it
  // after this object is gone.
  child.set_filter([field = *field, key](data::Cursor& c) -> core::Result<bool> {
    INV_ASSIGN_OR_RETURN(const core::Value v, c.get(field));
    return same_key(v, key);
  });
  // Stored only once the filter is set, so a missing child field is reported again on the next
  // call.
  key_ = std::move(key);
  return child.top();
}

int LinkedRows::row_count() {
  if (!sync().ok()) return 0;
  return rows_.row_count();
}

ui::KnownRows LinkedRows::known_rows(int at_least) {
  if (!sync().ok()) return {0, true};
  return rows_.known_rows(at_least);
}

int LinkedRows::current_row() {
  if (!sync().ok()) return 0;
  return rows_.current_row();
}

core::Status LinkedRows::go_to(int row) {
  INV_RETURN_IF_ERROR(sync());
  return rows_.go_to(row);
}

core::Result<core::Value> LinkedRows::get(int row, std::string_view field) {
  INV_RETURN_IF_ERROR(sync());
  return rows_.get(row, field);
}

core::Status LinkedRows::set(int row, std::string_view field, const core::Value& value) {
  INV_RETURN_IF_ERROR(sync());
  return rows_.set(row, field, value);
}

core::Result<ui::FieldInfo> LinkedRows::info(std::string_view field) { return rows_.info(field); }

core::Status LinkedRows::append() {
  INV_RETURN_IF_ERROR(sync());
  // A successful sync() guarantees that key_ is set. Holding that key, the new row passes the
  // filter.
  const data::Assignment key{child_field_, *key_};
  return cursor().append({&key, 1});
}

core::Result<bool> LinkedRows::deleted(int row) {
  INV_RETURN_IF_ERROR(sync());
  return rows_.deleted(row);
}

core::Status LinkedRows::set_deleted(int row, bool deleted) {
  INV_RETURN_IF_ERROR(sync());
  return rows_.set_deleted(row, deleted);
}

}  // namespace bind
