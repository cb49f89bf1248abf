/*
 * Serves rows numbered from 1 by moving the cursor's single record pointer to the row asked for
 * and back. Reads, writes and deletion marks go through at_row(), which leaves the range check to
 * go_to(). A count or position that cannot be computed comes out as 0, which is no valid row
 * number.
 */
#include "platform/bind/cursor_rows.h"

#include <algorithm>
#include <string>

#include "platform/table/field.h"
#include "platform/table/table.h"

namespace bind {

namespace {

core::ValueKind kind_of(table::FieldType type) {
  switch (type) {
    case table::FieldType::kNumeric:
    case table::FieldType::kFloat:
      return core::ValueKind::kNumber;
    case table::FieldType::kInteger:
      return core::ValueKind::kInteger;
    case table::FieldType::kDouble:
      return core::ValueKind::kDouble;
    case table::FieldType::kCurrency:
      return core::ValueKind::kCurrency;
    case table::FieldType::kDate:
      return core::ValueKind::kDate;
    case table::FieldType::kDateTime:
      return core::ValueKind::kDateTime;
    case table::FieldType::kLogical:
      return core::ValueKind::kLogical;
    default:
      return core::ValueKind::kText;
  }
}

}  // namespace

core::Result<ui::FieldInfo> field_info(data::Cursor& cursor, std::string_view name) {
  const std::optional<size_t> index = cursor.field_index(name);
  if (!index) {
    return core::Status::NotFound("Field '" + std::string(name) + "' is not found in alias '" +
                                  cursor.alias() + "'");
  }
  const table::Field& f = cursor.table().fields()[*index];
  ui::FieldInfo info;
  info.kind = kind_of(f.type);
  info.width = f.width;
  info.decimals = f.decimals;
  return info;
}

int CursorRows::row_count() {
  core::Result<size_t> n = cursor_.row_count();
  return n.ok() ? static_cast<int>(*n) : 0;
}

ui::KnownRows CursorRows::known_rows(int at_least) {
  // A negative at_least becomes 0 first, because the cast to size_t would turn -1 into the largest
  // size.
  core::Result<data::Cursor::KnownRows> known =
      cursor_.known_rows(static_cast<size_t>(std::max(at_least, 0)));
  if (!known.ok()) return {0, true};
  return {static_cast<int>(known->rows), known->all};
}

int CursorRows::current_row() {
  core::Result<size_t> r = cursor_.current_row();
  return r.ok() ? static_cast<int>(*r) : 0;
}

core::Status CursorRows::go_to(int row) {
  // Asks for no more rows than the number needs: in a view of 3 rows, go_to(5) learns of 3 and is
  // refused before the pointer moves.
  if (row < 1 || row > known_rows(row).rows) {
    return core::Status::InvalidArgument("Row " + std::to_string(row) + " is out of range");
  }
  return cursor_.go_to_row(static_cast<size_t>(row));
}

template <typename Body>
auto CursorRows::at_row(int row, Body body) -> decltype(body()) {
  // The lower bound keeps row 0 from matching a current_row() that failed and gave 0; such a call
  // goes on to go_to(), which refuses it.
  if (row >= 1 && row == current_row()) {
    return body();
  }
  // Both are read before the move. The place is kept as a record number, since a write in body can
  // change the view's order and so the row numbers.
  const bool was_bof = cursor_.bof();
  const uint32_t was_recno = cursor_.recno();
  INV_RETURN_IF_ERROR(go_to(row));
  auto result = body();
  core::Status back = core::Status::Ok();
  // With no record to return to, the pointer is stepped off the end it stood at: back from the
  // first row, or on from the last.
  if (was_recno != 0) {
    back = cursor_.go_to(was_recno);
  } else if (was_bof) {
    back = cursor_.top();
    if (back.ok()) back = cursor_.skip(-1);
  } else {
    back = cursor_.bottom();
    if (back.ok()) back = cursor_.skip(1);
  }
  // A failed return replaces body's result, even when body has already written.
  if (!back.ok()) {
    return back;
  }
  return result;
}

core::Result<core::Value> CursorRows::get(int row, std::string_view field) {
  // An unknown field is refused before any move; field_info() supplies the error.
  if (!cursor_.field_index(field)) {
    return field_info(cursor_, field).status();
  }
  return at_row(row, [&]() { return cursor_.get(field); });
}

core::Status CursorRows::set(int row, std::string_view field, const core::Value& value) {
  if (!cursor_.field_index(field)) {
    return field_info(cursor_, field).status();
  }
  return at_row(row, [&]() { return cursor_.replace(field, value); });
}

core::Result<ui::FieldInfo> CursorRows::info(std::string_view field) {
  return field_info(cursor_, field);
}

core::Status CursorRows::append() { return cursor_.append(); }

core::Result<bool> CursorRows::deleted(int row) {
  return at_row(row, [&]() { return cursor_.deleted(); });
}

core::Status CursorRows::set_deleted(int row, bool deleted) {
  return at_row(row, [&]() { return deleted ? cursor_.delete_record() : cursor_.recall(); });
}

}  // namespace bind
