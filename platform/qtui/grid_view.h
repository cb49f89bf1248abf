// The grid: a QTableView over the model's Grid, read lazily.
//
// GridTableModel answers the view from the Grid's row source only for the cells the
// view asks for, which are the cells it paints: a grid over a view of 100,000 rows
// opens and scrolls reading only the rows on screen. Rows are numbered as the row
// source numbers them (view row r is row r + 1); logical columns are the grid's
// columns in creation order, and the header shows them in the grid's display order
// and widths. The model holds the rows the row source has found (Grid::known_rows):
// at each redraw those already shown, a first screenful and the active row; the view
// fetches more as it scrolls to the last of them (canFetchMore/fetchMore), so a long
// filtered view is never counted to be shown. Cells show their model text without the
// field's padding (the cell being edited keeps every position).
//
// GridView hands clicks, double clicks and right clicks on cells to the Grid
// (click_cell and the rest, with the display position of the column), and the user's
// dragging and resizing of columns (move_column, set_width); the active row and
// column are the model's, highlighted and scrolled into sight at each redraw.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/qtui/form_window.h"

namespace ui {
class Grid;
}

namespace qtui {

class GridTableModel final : public QAbstractTableModel {
 public:
  GridTableModel(QObject* parent, core::CodePage cp) : QAbstractTableModel(parent), cp_(cp) {}

  // The grid shown; nullptr shows nothing (the form is gone).
  void set_grid(ui::Grid* grid);
  // Takes the row count and columns again and marks every cell changed (the view
  // repaints what it shows, reading nothing else).
  void refresh();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  ui::Grid* grid_ = nullptr;
  core::CodePage cp_;
  // Takes the rows found after asking for `at_least`, inserting or removing rows.
  void take_rows(int at_least);

  int rows_ = 0;
  bool all_rows_ = true;  // rows_ are every row of the source
  int columns_ = 0;
  std::vector<bool> numeric_;  // per logical column: right-aligned
};

class GridView final : public QTableView, public ControlView {
 public:
  GridView(FormWindow& window, ui::Control& control);
  QWidget* widget() override { return this; }
  void sync() override;
  void detach() override;
  // The active cell's text.
  QString shown_text() const override;
  GridTableModel* table_model() const { return model_; }
  // Whole rows that fit the viewport.
  int visible_rows() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  ui::Grid* grid() const;
  GridTableModel* model_;
  bool syncing_ = false;
};

}  // namespace qtui
