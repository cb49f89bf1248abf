// CursorRows: an open view of a data::Session seen as a ui::RowSource.
//
// Rows are the cursor's materialised rows (Cursor::row_count(), found as far as they
// are asked for: Cursor::known_rows()), so their numbering follows the view's order
// and filter. Reading or writing a row other than the current
// one moves the view's record pointer there and back again; the relations of the view
// follow both moves.
#pragma once

#include <string_view>

#include "platform/data/cursor.h"
#include "platform/ui/binding.h"

namespace bind {

// The type and size of field `name` of `cursor`. kNotFound naming field and alias.
core::Result<ui::FieldInfo> field_info(data::Cursor& cursor, std::string_view name);

class CursorRows : public ui::RowSource {
 public:
  // `cursor` must outlive this object.
  explicit CursorRows(data::Cursor& cursor) : cursor_(cursor) {}

  data::Cursor& cursor() { return cursor_; }

  // A failure to compute the rows reads as no rows (known_rows(): none, and all).
  int row_count() override;
  ui::KnownRows known_rows(int at_least) override;
  int current_row() override;
  core::Status go_to(int row) override;
  core::Result<core::Value> get(int row, std::string_view field) override;
  core::Status set(int row, std::string_view field, const core::Value& value) override;
  core::Result<ui::FieldInfo> info(std::string_view field) override;
  // Cursor::append() with every field blank; its failures pass through.
  core::Status append() override;
  core::Result<bool> deleted(int row) override;
  core::Status set_deleted(int row, bool deleted) override;

 private:
  // Runs `body` with row `row` current, then puts the pointer back where it stood.
  template <typename Body>
  auto at_row(int row, Body body) -> decltype(body());

  data::Cursor& cursor_;
};

}  // namespace bind
