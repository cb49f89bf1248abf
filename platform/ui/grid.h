// A grid: rows of a RowSource under columns bound to fields or computed from the row.
//
// The active row is the row source's current row; the active column is a display
// position (1 = leftmost). Columns keep their creation number and name, and carry a
// display position and a width the user may change (move_column, set_width); layout()
// and apply_layout() read and set all of them at once, by column name, so a form can
// save and restore them.
//
// Editing a cell: typing an editable cell (not read-only, not computed, the grid not
// read-only) starts an edit of the cell's value through its column's mask; the edit is
// stored into the row source when the cell is left (another row or column, Ctrl+W of a
// browse, the focus leaving the grid), after the column's valid handler accepted the
// changed value; a refusal keeps the cell and its edit. Esc drops the edit of the cell.
//
// Keys: Up/Down/PgUp/PgDn move rows; Left/Right (when not editing), Tab, BackTab and
// Enter move columns (wrapping to the next/previous row); Home/End the first/last
// column; Ctrl+Home/Ctrl+End the first/last row; Ctrl+Tab leaves the grid; Ctrl+N
// appends a row and Ctrl+T marks or unmarks the current row for deletion where allowed.
// After every move of the active row or column on_row_col_change runs with the
// previous row and column.
//
// The grid asks its row source only for the rows it reaches (RowSource::known_rows):
// a move down finds the rows up to its target, so a long view opens and scrolls
// without being counted; Ctrl+End counts every row.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/binding.h"
#include "platform/ui/control.h"

namespace ui {

class Grid;

class Column {
 public:
  using Computed = std::function<core::Result<core::Value>(RowSource& rows, int row)>;

  Column(Grid& grid, std::string name, std::string field, int number);

  const std::string& name() const { return name_; }
  int number() const { return number_; }  // creation order, 1-based
  const std::string& field() const { return field_; }
  // "alias.field" when the grid has a record source alias, else the field.
  std::string binding() const;
  const std::string& header() const { return header_; }
  Column& set_header(std::string header);
  int width() const { return width_; }
  int position() const { return position_; }
  bool read_only() const { return read_only_ || static_cast<bool>(computed_); }
  Column& set_read_only(bool on);
  Column& set_computed(Computed fn);
  bool computed() const { return static_cast<bool>(computed_); }
  Column& set_input_mask(std::string mask);
  Column& set_format(std::string format);
  const std::string& input_mask() const { return mask_; }
  const std::string& format() const { return format_; }

  // A changed cell value is offered here before it is stored; false keeps the cell
  // (the handler shows its own message).
  std::function<bool(const core::Value&)> on_valid;

 private:
  friend class Grid;
  Grid& grid_;
  std::string name_;
  std::string field_;
  int number_;
  std::string header_;
  int width_ = 80;
  int position_;
  bool read_only_ = false;
  Computed computed_;
  std::string mask_;
  std::string format_;
};

// Display positions and widths of a grid's columns by name, and (for browse windows)
// the window's rectangle.
struct GridLayout {
  struct Entry {
    std::string column;
    int position = 0;
    int width = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  std::vector<Entry> columns;
  std::optional<Rect> window;
  friend bool operator==(const GridLayout&, const GridLayout&) = default;
};

class Grid : public Control {
 public:
  Grid(Form& form, std::string name, Rect rect);

  // The rows: a view of the form's data by alias (resolved at refresh), or a row source
  // the caller keeps alive.
  void set_record_source(std::string alias);
  void set_rows(RowSource* rows);
  RowSource* rows() const { return rows_; }
  const std::string& record_source() const { return alias_; }

  Column& add_column(std::string name, std::string field);
  const std::vector<std::unique_ptr<Column>>& columns() const { return columns_; }
  Column* column(std::string_view name) const;
  // The column shown at display position `position` (1-based), or nullptr.
  Column* column_at(int position) const;
  int column_count() const { return static_cast<int>(columns_.size()); }

  // The user drags `column` to display position `position`; the columns between shift
  // over by one. Positions outside 1..count are clamped.
  void move_column(Column& column, int position);
  void set_width(Column& column, int width);
  GridLayout layout() const;
  // Takes the positions and widths of the named columns; unknown names are ignored and
  // the positions are renumbered 1..count in the order asked, ties by creation.
  void apply_layout(const GridLayout& layout);

  bool allow_append() const { return allow_append_; }
  void set_allow_append(bool on) { allow_append_ = on; }
  bool allow_delete() const { return allow_delete_; }
  void set_allow_delete(bool on) { allow_delete_ = on; }
  int page_rows() const { return page_rows_; }
  void set_page_rows(int n) { page_rows_ = n < 1 ? 1 : n; }

  // Every row (counted when the row source finds its rows as they are asked for).
  int row_count() const;
  // The rows found so far, at least `at_least` when there are that many.
  KnownRows known_rows(int at_least) const;
  // Whether row `row` exists; finds the rows up to it only.
  bool has_row(int row) const;
  int active_row() const;
  int active_column() const { return active_column_; }
  Column* active_column_object() const { return column_at(active_column_); }
  // The binding of the column at the active display position ("" when none).
  std::string active_binding() const;
  // What the cell shows: the value formatted through the column's mask, or the edit in
  // progress for the active cell.
  std::string cell_text(int row, const Column& column) const;
  bool editing() const { return editing_; }
  const FieldEditor& cell_editor() const { return editor_; }

  // Moves the active cell as the user does (the edit of the cell left is stored first);
  // false when the edit was refused or the row does not exist.
  bool move_to(int row, int column_position);
  // Stores / drops the edit of the active cell; store_cell is false when refused.
  bool store_cell();
  void cancel_cell();

  // Mouse on a cell: the grid takes the focus and the cell becomes active; double_click
  // then runs on_double_click; right_click runs on_right_click with the row and column
  // under the mouse and leaves the active cell where it was.
  bool click_cell(int row, int column_position);
  bool double_click_cell(int row, int column_position);
  void right_click_cell(int row, int column_position);

  std::function<void(int previous_row, int previous_column)> on_row_col_change;

 protected:
  void handle_key(KeyEvent& ev) override;
  bool finish_edit() override { return store_cell(); }
  bool store() override { return true; }
  void load_binding() override;

 private:
  bool begin_edit();
  void renumber();
  core::Result<core::Value> cell_value(int row, const Column& column) const;

  std::string alias_;
  RowSource* rows_ = nullptr;
  std::vector<std::unique_ptr<Column>> columns_;
  int active_column_ = 1;
  bool allow_append_ = false;
  bool allow_delete_ = false;
  int page_rows_ = 10;
  bool editing_ = false;
  FieldEditor editor_;
};

}  // namespace ui
