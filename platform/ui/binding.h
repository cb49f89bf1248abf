// What controls are bound to: a form's data, seen through two small interfaces.
//
// A control names its binding as text: "alias.field" for a field of the current record
// of an open view, or the name of a run-wide variable ("cfinvloc", "btagnum"). The form
// hands the text unchanged to its DataBinding, which decides what it names; the data
// layer's session adapter implements these interfaces, MemoryData (memory_data.h) is
// the in-memory stand-in for tests.
//
// A RowSource is one view seen as rows (a grid's record source, a browse window's table,
// a drop-down list's rows): rows numbered 1..row_count() in the view's current order and
// filter, and a current row that follows the view's record pointer. A grid asks only
// for the rows it shows (known_rows()), and counts them all only to go to the end.
#pragma once

#include <string_view>

#include "platform/core/status.h"
#include "platform/core/value.h"

namespace ui {

// The type and size of what a binding names, so that a control edits it correctly:
// `width` is the field's width in characters (numbers: the whole width with sign and
// point), `decimals` the digits after the point of a numeric field.
struct FieldInfo {
  core::ValueKind kind = core::ValueKind::kText;
  int width = 10;
  int decimals = 0;
};

// The rows a row source has found so far: `rows` of them, every row when `all`.
struct KnownRows {
  int rows = 0;
  bool all = true;
};

class RowSource {
 public:
  virtual ~RowSource() = default;

  // Rows visible in the view's current order and filter (a view that finds its rows
  // as they are asked for counts them all).
  virtual int row_count() = 0;
  // The rows found so far after finding at least `at_least` when there are that many,
  // so that a long view shows its first rows without counting the rest: rows 1..rows
  // exist, and there are no more when `all`. Default: every row (row_count()).
  virtual KnownRows known_rows(int at_least) {
    (void)at_least;
    return {row_count(), true};
  }
  // The current row, 1..row_count(); 0 when no row is current (before the first or
  // past the last).
  virtual int current_row() = 0;
  // Makes `row` current. kInvalidArgument outside 1..row_count(); the current row
  // stays unchanged on failure.
  virtual core::Status go_to(int row) = 0;
  // The value of `field` in `row` (which need not be current). kNotFound for an unknown
  // field, kInvalidArgument for a row outside 1..row_count().
  virtual core::Result<core::Value> get(int row, std::string_view field) = 0;
  // Replaces `field` in `row`. Same failures as get(); the view's own refusals (locked,
  // read-only) pass through unchanged.
  virtual core::Status set(int row, std::string_view field, const core::Value& value) = 0;
  virtual core::Result<FieldInfo> info(std::string_view field) = 0;

  // Appends a blank row and makes it current. Default: kUnsupported.
  virtual core::Status append() {
    return core::Status::Unsupported("this row source cannot append rows");
  }
  // The deletion mark of `row`. Default: no row is ever marked.
  virtual core::Result<bool> deleted(int row) {
    (void)row;
    return false;
  }
  // Marks or unmarks `row` for deletion. Default: kUnsupported.
  virtual core::Status set_deleted(int row, bool deleted) {
    (void)row;
    (void)deleted;
    return core::Status::Unsupported("this row source cannot mark rows for deletion");
  }
};

class DataBinding {
 public:
  virtual ~DataBinding() = default;

  // The value `binding` names now. kNotFound when the alias, field or variable does not
  // exist; a view with no current record gives its field's blank value.
  virtual core::Result<core::Value> get(std::string_view binding) = 0;
  // Stores `value` into what `binding` names (the field of the current record, or the
  // variable). kNotFound as get(); nothing changes on failure.
  virtual core::Status set(std::string_view binding, const core::Value& value) = 0;
  // Type and size of what `binding` names; kNotFound as get().
  virtual core::Result<FieldInfo> info(std::string_view binding) = 0;
  // The open view `alias` as rows, or nullptr when no view of that alias is open. The
  // pointer stays valid while the view is open.
  virtual RowSource* rows(std::string_view alias) = 0;
};

}  // namespace ui
