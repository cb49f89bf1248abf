/*
 * Turns keys and mouse clicks into moves between cells and edits of one cell at a time, over a row
 * source the grid does not own. The current row lives in the row source, while the active column
 * is a display position kept here. One FieldEditor serves the active cell, and its content counts
 * only while editing_ is set. Moves go through move_to(), which calls store_cell() first, so a
 * refused edit holds the cell. The form reaches the same check through finish_edit() when the
 * focus leaves.
 */
#include "platform/ui/grid.h"

#include <algorithm>

#include "platform/ui/form.h"
#include "platform/ui/memory_data.h"
#include "platform/ui/runtime.h"

namespace ui {

using core::Status;
using core::Value;
using core::ValueKind;

Column::Column(Grid& grid, std::string name, std::string field, int number)
    : grid_(grid),
      name_(std::move(name)),
      field_(std::move(field)),
      number_(number),
      header_(field_),
      position_(number) {}

std::string Column::binding() const {
  return grid_.record_source().empty() ? field_ : grid_.record_source() + "." + field_;
}

Column& Column::set_header(std::string header) {
  header_ = std::move(header);
  return *this;
}

Column& Column::set_read_only(bool on) {
  read_only_ = on;
  return *this;
}

Column& Column::set_computed(Computed fn) {
  computed_ = std::move(fn);
  return *this;
}

Column& Column::set_input_mask(std::string mask) {
  mask_ = std::move(mask);
  return *this;
}

Column& Column::set_format(std::string format) {
  format_ = std::move(format);
  return *this;
}

Grid::Grid(Form& form, std::string name, Rect rect)
    : Control(form, ControlKind::kGrid, std::move(name), rect) {}

void Grid::set_record_source(std::string alias) {
  alias_ = std::move(alias);
  // Without form data rows_ keeps its old value until load_binding() resolves the alias.
  if (form().data() != nullptr) rows_ = form().data()->rows(alias_);
  changed();
}

// A pending edit is dropped, not stored, because it belonged to the old rows. If an alias is also
// set, the next load_binding() replaces these rows with the alias's view.
void Grid::set_rows(RowSource* rows) {
  rows_ = rows;
  editing_ = false;
  changed();
}

void Grid::load_binding() {
  // The alias is looked up again on each load, so a changed data binding is picked up. Rows given
  // by set_rows() without an alias are kept.
  if (!alias_.empty()) {
    rows_ = form().data() != nullptr ? form().data()->rows(alias_) : nullptr;
    if (rows_ == nullptr) {
      report_unresolved(core::Status::NotFound("no view of the alias " + alias_ + " is open"));
    }
  }
  editing_ = false;
}

Column& Grid::add_column(std::string name, std::string field) {
  columns_.push_back(
      std::make_unique<Column>(*this, std::move(name), std::move(field), column_count() + 1));
  changed();
  return *columns_.back();
}

Column* Grid::column(std::string_view name) const {
  const std::string key = fold_name(name);
  for (const auto& c : columns_) {
    if (fold_name(c->name()) == key) return c.get();
  }
  return nullptr;
}

Column* Grid::column_at(int position) const {
  for (const auto& c : columns_) {
    if (c->position() == position) return c.get();
  }
  return nullptr;
}

void Grid::move_column(Column& column, int position) {
  const int n = column_count();
  // std::clamp needs an upper bound no lower than the lower one, hence the max when there are no
  // columns.
  position = std::clamp(position, 1, std::max(1, n));
  const int old = column.position_;
  if (position == old) return;
  for (const auto& c : columns_) {
    if (c.get() == &column) continue;
    // Closes the gap the column leaves. With A, B, C, D at 1 to 4, moving A to 3 shifts B to 1 and
    // C to 2; moving D to 2 shifts B to 3 and C to 4.
    if (old < position && c->position_ > old && c->position_ <= position) --c->position_;
    if (position < old && c->position_ >= position && c->position_ < old) ++c->position_;
  }
  column.position_ = position;
  changed();
}

void Grid::set_width(Column& column, int width) {
  column.width_ = std::max(0, width);
  changed();
}

GridLayout Grid::layout() const {
  GridLayout l;
  for (const auto& c : columns_) l.columns.push_back({c->name(), c->position(), c->width()});
  return l;
}

void Grid::apply_layout(const GridLayout& layout) {
  for (const GridLayout::Entry& e : layout.columns) {
    Column* c = column(e.column);
    if (c == nullptr) continue;
    c->position_ = e.position;
    // A width of 0 or less in the layout leaves the column's present width.
    if (e.width > 0) c->width_ = e.width;
  }
  renumber();
  changed();
}

// Restores the rule that positions run 1..count without gaps or duplicates. Asked positions of 5,
// 2 and 2 for A, B and C become 3, 1 and 2; the stable sort keeps B before C.
void Grid::renumber() {
  std::vector<Column*> order;
  for (const auto& c : columns_) order.push_back(c.get());
  std::stable_sort(order.begin(), order.end(),
                   [](const Column* a, const Column* b) { return a->position_ < b->position_; });
  for (size_t i = 0; i < order.size(); ++i) order[i]->position_ = static_cast<int>(i) + 1;
}

int Grid::row_count() const { return rows_ != nullptr ? rows_->row_count() : 0; }

KnownRows Grid::known_rows(int at_least) const {
  return rows_ != nullptr ? rows_->known_rows(at_least) : KnownRows{};
}

bool Grid::has_row(int row) const { return row >= 1 && known_rows(row).rows >= row; }

int Grid::active_row() const { return rows_ != nullptr ? rows_->current_row() : 0; }

std::string Grid::active_binding() const {
  const Column* c = column_at(active_column_);
  return c == nullptr ? std::string() : c->binding();
}

core::Result<Value> Grid::cell_value(int row, const Column& column) const {
  if (rows_ == nullptr) return Status::NotFound("grid \"" + name() + "\" has no rows");
  if (column.computed_) return column.computed_(*rows_, row);
  return rows_->get(row, column.field());
}

// The active cell under edit shows the editor's own text. Other cells go through a temporary
// editor, so they are formatted by the same mask rules without disturbing a pending edit.
std::string Grid::cell_text(int row, const Column& column) const {
  if (editing_ && row == active_row() && column.position() == active_column_) {
    return editor_.text();
  }
  auto v = cell_value(row, column);
  // A good value also proves that rows_ is not null, which the info() call below relies on.
  if (!v.ok()) return "";
  FieldInfo info;
  // A computed column has no field to describe, so it is sent to the fallback that derives the
  // kind and width from the value.
  auto fi = column.computed() ? core::Result<FieldInfo>(core::Status::NotFound(""))
                              : rows_->info(column.field());
  if (fi.ok()) {
    info = *fi;
  } else {
    info.kind = v->kind();
    if (v->kind() == ValueKind::kText) info.width = static_cast<int>(v->as_text().size());
    if (v->kind() == ValueKind::kNumber) {
      info.decimals = v->as_number().scale();
      // Leaves 12 places before the point, plus the point and the decimals: scale 2 gives 15,
      // scale 0 gives 12.
      info.width = 12 + (info.decimals > 0 ? info.decimals + 1 : 0);
    }
  }
  FieldEditor shown;
  shown.configure(info, column.input_mask(), column.format());
  shown.load(*v);
  return shown.text();
}

bool Grid::begin_edit() {
  Column* col = active_column_object();
  const int row = active_row();
  // Row 0 means there is no current row. read_only() on the column also covers computed ones,
  // which have no field to write back to.
  if (col == nullptr || col->read_only() || read_only() || rows_ == nullptr || row == 0) {
    return false;
  }
  auto info = rows_->info(col->field());
  auto v = rows_->get(row, col->field());
  if (!info.ok() || !v.ok()) return false;
  editor_.configure(*info, col->input_mask(), col->format());
  editor_.load(*v);
  editor_.begin(false);
  // Set only after the field's info and value were both read, so a failed start leaves the grid
  // out of edit mode.
  editing_ = true;
  return true;
}

// True means the cell may be left, whether the edit was stored, unchanged or absent. On a
// conversion or write failure editing_ stays set and the text is selected for another try.
bool Grid::store_cell() {
  if (!editing_) return true;
  Column* col = active_column_object();
  if (col == nullptr || rows_ == nullptr) {
    editing_ = false;
    return true;
  }
  auto v = editor_.value();
  if (!v.ok()) {
    runtime().wait_message(v.status().message());
    editor_.select_all();
    return false;
  }
  // An unchanged edit just ends: neither on_valid nor the row source is called.
  if (!editor_.dirty()) {
    editing_ = false;
    return true;
  }
  if (col->on_valid && !col->on_valid(*v)) {
    // The handler may have ended the edit itself, for example through cancel_cell(); then there is
    // nothing to select.
    if (editing_) editor_.select_all();
    changed();
    return false;
  }
  Status s = rows_->set(active_row(), col->field(), *v);
  if (!s.ok()) {
    runtime().wait_message(s.message());
    editor_.select_all();
    return false;
  }
  editing_ = false;
  changed();
  return true;
}

void Grid::cancel_cell() {
  editing_ = false;
  changed();
}

bool Grid::move_to(int row, int column_position) {
  if (rows_ == nullptr) return false;
  // Checked before storing, so asking for a row that does not exist leaves the pending edit open.
  if (!has_row(row)) return false;
  column_position = std::clamp(column_position, 1, std::max(1, column_count()));
  if (!store_cell()) return false;
  // Read after store_cell(), since the handlers it runs could themselves have moved the active
  // cell.
  const int previous_row = active_row();
  const int previous_column = active_column_;
  // If the row source refuses the move, the active column stays as it was, though the edit has
  // already been stored.
  if (row != previous_row && !rows_->go_to(row).ok()) return false;
  active_column_ = column_position;
  // Moving to the same cell still stores its edit but raises no event.
  if (row != previous_row || column_position != previous_column) {
    changed();
    if (on_row_col_change) on_row_col_change(previous_row, previous_column);
  }
  return true;
}

bool Grid::click_cell(int row, int column_position) {
  if (!form().is_open()) return false;
  // Taking the focus makes the form validate the control being left; if that refuses, the cell
  // does not move.
  if (!has_focus() && !form().set_focus(*this)) return false;
  return move_to(row, column_position);
}

bool Grid::double_click_cell(int row, int column_position) {
  if (!click_cell(row, column_position)) return false;
  if (on_double_click) on_double_click();
  return true;
}

void Grid::right_click_cell(int row, int column_position) {
  if (!form().is_open() || !visible() || !enabled()) return;
  if (on_right_click) on_right_click(MouseEvent{Point{}, row, column_position});
}

void Grid::handle_key(KeyEvent& ev) {
  const Key& k = ev.key;
  // The position is taken once, before anything moves, so the helpers below step from the cell
  // where the key was pressed.
  const int row = active_row();
  const int col = active_column_;
  const int cols = column_count();

  // In a grid of 3 columns, column 3 of row 5 leads to column 1 of row 6. With no row 6 the edit
  // is stored and the cell stays.
  auto next_column = [&]() {
    if (col < cols) {
      move_to(row, col + 1);
    } else if (has_row(row + 1)) {
      move_to(row + 1, 1);
    } else {
      store_cell();
    }
  };
  auto edit_key = [&]() {
    switch (editor_.key(k)) {
      case FieldEditor::KeyResult::kIgnored:
        return false;
      case FieldEditor::KeyResult::kMoved:
        changed();
        return true;
      case FieldEditor::KeyResult::kChanged:
        user_changed();
        return true;
      // A full field moves on by itself, as if Tab had been pressed.
      case FieldEditor::KeyResult::kFull:
        user_changed();
        next_column();
        return true;
    }
    return false;
  };
  // Column 1 of row 4 leads to the last column of row 3; from the first cell of the grid nothing
  // happens.
  auto previous_column = [&]() {
    if (col > 1) {
      move_to(row, col - 1);
    } else if (row > 1) {
      move_to(row - 1, cols);
    }
  };

  if (k.ctrl() && !k.alt()) {
    if (k.is_char() && k.ch() == 'N' && allow_append_ && rows_ != nullptr && !read_only()) {
      ev.handled = true;
      // The edit must be stored before appending. A refusal cancels the append, yet the key stays
      // handled and goes no further.
      if (!store_cell()) return;
      const int previous_row = row;
      if (rows_->append().ok()) {
        changed();
        if (on_row_col_change) on_row_col_change(previous_row, col);
      }
      return;
    }
    if (k.is_char() && k.ch() == 'T' && allow_delete_ && row > 0 && !read_only()) {
      ev.handled = true;
      if (!store_cell()) return;
      // The present mark is read first and its opposite written, so the same key marks and
      // unmarks.
      auto d = rows_->deleted(row);
      if (d.ok() && rows_->set_deleted(row, !*d).ok()) changed();
      return;
    }
    if (k.code() == KeyCode::kTab) {
      ev.handled = true;
      // No store_cell() is needed here: the form's leave_focused() calls it through finish_edit().
      form().focus_next();
      return;
    }
    if (k.code() == KeyCode::kHome) {
      ev.handled = true;
      if (has_row(1)) move_to(1, col);
      return;
    }
    if (k.code() == KeyCode::kEnd) {
      ev.handled = true;
      const int rows = row_count();
      if (rows > 0) move_to(rows, col);
      return;
    }
    // Other Ctrl keys stay unhandled, so the form's default keys can use them, such as
    // Ctrl+PageDown for the next page.
    return;
  }
  if (k.alt()) return;

  if (editing_) {
    // Outside an edit Esc is left unhandled, so the form can press its cancel button or close.
    if (k.code() == KeyCode::kEsc) {
      cancel_cell();
      ev.handled = true;
      return;
    }
    // During an edit these keys act on the text. Up, Down, Tab and Enter are not listed, so they
    // reach the switch below, where leaving the cell stores the edit.
    if (k.is_text() || k.code() == KeyCode::kBackspace || k.code() == KeyCode::kDelete ||
        k.code() == KeyCode::kLeft || k.code() == KeyCode::kRight || k.code() == KeyCode::kHome ||
        k.code() == KeyCode::kEnd || k.code() == KeyCode::kInsert) {
      edit_key();
      ev.handled = true;
      return;
    }
  }

  switch (k.code()) {
    case KeyCode::kUp:
      if (row > 1) move_to(row - 1, col);
      ev.handled = true;
      return;
    case KeyCode::kDown:
      // On the last row no move is made, so a pending edit stays open.
      if (has_row(row + 1)) move_to(row + 1, col);
      ev.handled = true;
      return;
    case KeyCode::kPageUp:
      if (has_row(1)) move_to(std::max(1, row - page_rows_), col);
      ev.handled = true;
      return;
    case KeyCode::kPageDown: {
      // Looks no further than one page ahead. From row 5 with 10 rows a page and 12 rows in all,
      // the target is min(12, 15) = 12.
      const KnownRows known = known_rows(row + page_rows_);
      if (known.rows > 0) move_to(std::min(known.rows, row + page_rows_), col);
      ev.handled = true;
      return;
    }
    case KeyCode::kLeft:
      if (col > 1) move_to(row, col - 1);
      ev.handled = true;
      return;
    case KeyCode::kRight:
      if (col < cols) move_to(row, col + 1);
      ev.handled = true;
      return;
    case KeyCode::kHome:
      move_to(row, 1);
      ev.handled = true;
      return;
    case KeyCode::kEnd:
      move_to(row, cols);
      ev.handled = true;
      return;
    case KeyCode::kTab:
      k.shift() ? previous_column() : next_column();
      ev.handled = true;
      return;
    case KeyCode::kEnter:
      next_column();
      ev.handled = true;
      return;
    default:
      break;
  }
  // The key that starts an edit is also passed to the editor, so the first character typed is not
  // lost. If the cell cannot be edited, the key stays unhandled and returns to the form.
  if ((k.is_text() || k.code() == KeyCode::kBackspace || k.code() == KeyCode::kDelete) &&
      begin_edit()) {
    edit_key();
    ev.handled = true;
  }
}

}  // namespace ui
