// LinkedRows: the rows of a child view that belong to its parent's current record, as
// a grid of a one-to-many child shows them (the items' manufacturer parts under the
// item shown).
//
// The rows are the child's records whose field `child_field` equals the parent's
// current `parent_field` (texts whole, trailing blanks ignored), in the child's order.
// The link is a filter (a predicate, without text form) that this object sets on the
// child view and sets again whenever the parent's key changes: when the parent moves,
// or when its key field is edited. After such a change the child stands on its first
// row (past its end when the key has none). A new row (append()) carries the parent's
// key. Other filters of the child are replaced while the link lasts; the child keeps
// the link's filter until unlink() or until it is closed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bind/cursor_rows.h"
#include "platform/core/value.h"
#include "platform/data/cursor.h"
#include "platform/ui/binding.h"

namespace bind {

class LinkedRows : public ui::RowSource {
 public:
  // Both views must outlive this object (SessionBinding makes it again when an alias
  // names another view).
  LinkedRows(data::Cursor& child, std::string child_field, data::Cursor& parent,
             std::string parent_field);

  data::Cursor& cursor() { return rows_.cursor(); }
  data::Cursor& parent() { return parent_; }
  // Removes the link's filter from the child.
  void unlink();

  int row_count() override;
  ui::KnownRows known_rows(int at_least) override;
  int current_row() override;
  core::Status go_to(int row) override;
  core::Result<core::Value> get(int row, std::string_view field) override;
  core::Status set(int row, std::string_view field, const core::Value& value) override;
  core::Result<ui::FieldInfo> info(std::string_view field) override;
  // A row holding the parent's key, every other field blank; it becomes current.
  core::Status append() override;
  core::Result<bool> deleted(int row) override;
  core::Status set_deleted(int row, bool deleted) override;

 private:
  // Reads the parent's key and, when it is not the one the filter holds, links again.
  core::Status sync();

  CursorRows rows_;
  std::string child_field_;
  data::Cursor& parent_;
  std::string parent_field_;
  std::optional<core::Value> key_;
};

}  // namespace bind
