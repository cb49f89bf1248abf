/*
 * Shows a model grid in a Qt table. The table model takes rows in portions and asks the grid for
 * each cell's text when Qt wants it, while sync() copies column order, widths and the active row
 * into the view. Clicks and header drags go back to the grid through act(), and the grid, not Qt,
 * decides what becomes active. Grid rows, column numbers and positions count from 1, Qt's from 0.
 * A column's logical index follows its number and its visual index its position, so the two differ
 * once columns are moved.
 */
#include "platform/qtui/grid_view.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include "platform/qtui/qt_host.h"
#include "platform/qtui/text.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"

namespace qtui {

// ------------------------------------------------------------------- GridTableModel

namespace {

// Rows asked for when a grid is first shown or fetches more: a few screens.
constexpr int kFetchRows = 64;

}  // namespace

// The reset makes attached views drop their old indexes. A null grid leaves an empty table.
// Columns count as not numeric until refresh() has looked up their fields.
void GridTableModel::set_grid(ui::Grid* grid) {
  beginResetModel();
  grid_ = grid;
  const ui::KnownRows known = grid == nullptr ? ui::KnownRows{} : grid->known_rows(kFetchRows);
  rows_ = known.rows;
  all_rows_ = known.all;
  columns_ = grid == nullptr ? 0 : grid->column_count();
  numeric_.assign(static_cast<size_t>(columns_), false);
  endResetModel();
}

// Needs a grid. The difference is added or removed at the end, so the view keeps its place: going
// from 64 rows to 128 inserts 64 to 127, and going from 64 to 60 removes 60 to 63. Qt needs the
// begin call before the count changes and the end call after it.
void GridTableModel::take_rows(int at_least) {
  const ui::KnownRows known = grid_->known_rows(at_least);
  const int rows = known.rows;
  all_rows_ = known.all;
  if (rows > rows_) {
    beginInsertRows(QModelIndex(), rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
  } else if (rows < rows_) {
    beginRemoveRows(QModelIndex(), rows, rows_ - 1);
    rows_ = rows;
    endRemoveRows();
  }
}

void GridTableModel::refresh() {
  if (grid_ == nullptr) return;
  const int columns = grid_->column_count();
  // Asks for no fewer rows than are already shown, and for enough to reach the active row, which
  // sync() must select: with 128 rows shown and row 300 active, 300 are asked for.
  const int wanted = std::max({rows_, kFetchRows, grid_->active_row()});
  // A changed column count makes the old indexes meaningless, so the whole table is reset instead
  // of adjusted at its end.
  if (columns != columns_) {
    beginResetModel();
    const ui::KnownRows known = grid_->known_rows(wanted);
    rows_ = known.rows;
    all_rows_ = known.all;
    columns_ = columns;
    endResetModel();
  } else {
    take_rows(wanted);
  }
  numeric_.assign(static_cast<size_t>(columns_), false);
  for (int c = 0; c < columns_; ++c) {
    const ui::Column& col = *grid_->columns()[static_cast<size_t>(c)];
    // A computed column has no field to look up, so it stays left aligned, as does a column whose
    // lookup fails.
    if (col.computed() || grid_->rows() == nullptr) continue;
    auto info = grid_->rows()->info(col.field());
    numeric_[static_cast<size_t>(c)] =
        info.ok() &&
        (info->kind == core::ValueKind::kNumber || info->kind == core::ValueKind::kInteger ||
         info->kind == core::ValueKind::kDouble || info->kind == core::ValueKind::kCurrency);
  }
  // No cell text is stored here, so announcing the whole range is what makes the view read the
  // cells again. An empty table has no valid corner index to announce.
  if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
  if (columns_ > 0) emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

int GridTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: only the invalid root index has rows.
  return parent.isValid() ? 0 : rows_;
}

// Qt asks this when the view nears the end of its rows, and fetching goes on until the grid
// reports that all are known.
bool GridTableModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && grid_ != nullptr && !all_rows_;
}

void GridTableModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  // With 64 rows loaded this asks for 128 in total, not for 64 more.
  take_rows(rows_ + kFetchRows);
}

int GridTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const {
  if (grid_ == nullptr || !index.isValid() || index.column() >= columns_ || index.row() >= rows_) {
    return {};
  }
  const ui::Column& col = *grid_->columns()[static_cast<size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole: {
      QString text = to_qstring(grid_->cell_text(index.row() + 1, col), cp_);
      const bool editing = grid_->editing() && index.row() + 1 == grid_->active_row() &&
                           grid_->active_column_object() == &col;
      if (editing) return text;  // every position, so the cursor lands right
      // Field widths pad texts with blanks and numbers with leading blanks; the cell
      // aligns them itself.
      if (numeric_[static_cast<size_t>(index.column())]) return text.trimmed();
      // Only trailing blanks go, since leading ones may belong to the text: "  AB  " is shown as "
      // AB".
      qsizetype end = text.size();
      while (end > 0 && text.at(end - 1) == u' ') --end;
      text.truncate(end);
      return text;
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(
          (numeric_[static_cast<size_t>(index.column())] ? Qt::AlignRight : Qt::AlignLeft) |
          Qt::AlignVCenter));
    case Qt::ForegroundRole: {
      if (grid_->rows() == nullptr) return {};
      auto deleted = grid_->rows()->deleted(index.row() + 1);
      // When the deleted mark can't be read, the row keeps the normal colour.
      if (deleted.ok() && *deleted) return QColor(Qt::gray);
      return {};
    }
    default:
      return {};
  }
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (grid_ == nullptr || role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
      section >= columns_) {
    return {};
  }
  return to_qstring(grid_->columns()[static_cast<size_t>(section)]->header(), cp_);
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Cells are not marked editable, because typing goes to the grid's own cell editor and Qt must
  // not open one.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ------------------------------------------------------------------------- GridView

namespace {

// Paints the cell being edited as the model's editor shows it: a white field with the
// typed text and the cursor; every other cell as the style does.
class CellDelegate final : public QStyledItemDelegate {
 public:
  CellDelegate(QObject* parent, GridView* view) : QStyledItemDelegate(parent), view_(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    auto* grid = view_->control() != nullptr ? static_cast<ui::Grid*>(view_->control()) : nullptr;
    const ui::Column* active = grid != nullptr ? grid->active_column_object() : nullptr;
    // Both sides use the column's number, not its position, so the right cell is found after
    // columns are dragged.
    if (grid == nullptr || !grid->editing() || active == nullptr ||
        index.row() + 1 != grid->active_row() || index.column() != active->number() - 1) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->save();
    painter->fillRect(option.rect, option.palette.base());
    painter->setPen(option.palette.color(QPalette::Highlight));
    // An outline is drawn one pixel past the rectangle's right and bottom edges, so the rectangle
    // is shrunk by one to stay inside the cell.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    const QString text = index.data(Qt::DisplayRole).toString();
    QTextLayout layout(text, option.font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The line is made far wider than any cell so that the text does not wrap, and the clip below
    // cuts it at the cell's edge.
    if (line.isValid()) line.setLineWidth(1 << 20);
    layout.endLayout();
    if (line.isValid()) {
      const QRect r = option.rect.adjusted(3, 0, -3, 0);
      const QPointF at(r.left(), r.top() + (r.height() - line.height()) / 2.0);
      painter->setClipRect(r);
      painter->setPen(option.palette.color(QPalette::Text));
      layout.draw(painter, at);
      // The cursor counts positions in the full text, which matches because data() leaves the
      // blanks in place for the cell being edited.
      if (!grid->cell_editor().selected())
        layout.drawCursor(painter, at, grid->cell_editor().cursor());
    }
    painter->restore();
  }

 private:
  GridView* view_;
};

}  // namespace

GridView::GridView(FormWindow& window, ui::Control& control)
    : QTableView(&window),
      ControlView(window, control),
      model_(new GridTableModel(this, window.host().code_page())) {
  // The table takes no focus, opens no editors and ignores Tab, so Qt's own keyboard handling does
  // not compete with the grid's.
  setFocusPolicy(Qt::NoFocus);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);  // cut at the column's edge, as the columns' widths say
  setTabKeyNavigation(false);
  setCornerButtonEnabled(false);
  setItemDelegate(new CellDelegate(this, this));
  verticalHeader()->setVisible(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // One fixed height for all rows lets visible_rows() find its count by a single division.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setSectionsMovable(true);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  model_->set_grid(static_cast<ui::Grid*>(&control));
  setModel(model_);

  // Connected after the setup above, so nothing done there is reported as a user's drag. Dropping
  // a column at visual index 2 asks the grid for position 3. The index is checked when the action
  // runs, as the grid may have fewer columns by then.
  QObject::connect(horizontalHeader(), &QHeaderView::sectionMoved, this,
                   [this](int logical, int, int new_visual) {
                     if (syncing_) return;
                     act([logical, new_visual](ui::Control& c) {
                       auto& g = static_cast<ui::Grid&>(c);
                       if (logical < g.column_count()) {
                         g.move_column(*g.columns()[static_cast<size_t>(logical)], new_visual + 1);
                       }
                     });
                   });
  // Dragging a column's edge gives the grid the new width in pixels. Widths set by sync() raise
  // the same signal and are stopped by the flag.
  QObject::connect(horizontalHeader(), &QHeaderView::sectionResized, this,
                   [this](int logical, int, int new_size) {
                     if (syncing_) return;
                     act([logical, new_size](ui::Control& c) {
                       auto& g = static_cast<ui::Grid&>(c);
                       if (logical < g.column_count()) {
                         g.set_width(*g.columns()[static_cast<size_t>(logical)], new_size);
                       }
                     });
                   });
}

ui::Grid* GridView::grid() const { return static_cast<ui::Grid*>(control()); }

void GridView::detach() {
  // The table model holds its own pointer to the grid, so it has to be cleared as well as the
  // view's.
  model_->set_grid(nullptr);
  ControlView::detach();
}

// A viewport 230 pixels high with rows of 22 gives 10, leaving out the partly shown row. The
// result is at least 1, even before the view has a useful height.
int GridView::visible_rows() const {
  const int h = verticalHeader()->defaultSectionSize();
  return h > 0 ? std::max(1, viewport()->height() / h) : 1;
}

void GridView::sync() {
  ControlView::sync();
  ui::Grid* g = grid();
  if (g == nullptr) return;
  // Moving, hiding or resizing header sections below raises the signals a user's drag does.
  // Without this flag they would go back to the grid as input.
  syncing_ = true;
  // Rows and columns must be up to date before the header is arranged and the active row is looked
  // up.
  model_->refresh();
  QHeaderView* header = horizontalHeader();
  for (int position = 1; position <= g->column_count(); ++position) {
    const ui::Column* col = g->column_at(position);
    if (col == nullptr) continue;
    const int logical = col->number() - 1;
    const int visual = header->visualIndex(logical);
    // Working from left to right keeps finished places intact, as each section moved comes from
    // further right. If the header shows A, B, C and the grid wants C, A, B, moving C to the front
    // settles all three.
    if (visual != position - 1) header->moveSection(visual, position - 1);
    // Width 0 means hidden. The width is not passed on then, and is set once it is above 0 again.
    setColumnHidden(logical, col->width() == 0);
    if (col->width() > 0 && columnWidth(logical) != col->width()) {
      setColumnWidth(logical, col->width());
    }
  }
  const int row = g->active_row();
  const ui::Column* active = g->active_column_object();
  // An active row outside the loaded rows, such as 0, leaves nothing selected. Without an active
  // column the first one becomes current, though the whole row is selected either way.
  if (row >= 1 && row <= model_->rowCount()) {
    const QModelIndex at = model_->index(row - 1, active != nullptr ? active->number() - 1 : 0);
    selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at, QAbstractItemView::EnsureVisible);
  } else {
    selectionModel()->clearSelection();
  }
  // One row less than fits, so moving by this amount keeps a row of the old page in sight: 10
  // visible rows give 9.
  g->set_page_rows(std::max(1, visible_rows() - 1));
  // The editing cursor can move without any cell text changing, so the view is repainted
  // regardless.
  viewport()->update();
  syncing_ = false;
}

QString GridView::shown_text() const {
  const QModelIndex at = currentIndex();
  return at.isValid() ? model_->data(at, Qt::DisplayRole).toString() : QString();
}

// The base class is not called, so a press selects nothing by itself; the selection follows the
// grid at the next sync(). A left press outside the cells still counts as a click on the control.
void GridView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  const QModelIndex at = indexAt(event->position().toPoint());
  if (!at.isValid()) {
    if (event->button() == Qt::LeftButton) act([](ui::Control& c) { c.form().mouse_click(c); });
    return;
  }
  const int row = at.row() + 1;
  // The grid wants the place on screen, not the column's number: if the first column was dragged
  // to third place, its visual index 2 gives position 3.
  const int position = horizontalHeader()->visualIndex(at.column()) + 1;
  if (event->button() == Qt::LeftButton) {
    act([row, position](ui::Control& c) { static_cast<ui::Grid&>(c).click_cell(row, position); });
  } else if (event->button() == Qt::RightButton) {
    act([row, position](ui::Control& c) {
      static_cast<ui::Grid&>(c).right_click_cell(row, position);
    });
  }
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  const QModelIndex at = indexAt(event->position().toPoint());
  if (!at.isValid() || event->button() != Qt::LeftButton) return;
  const int row = at.row() + 1;
  const int position = horizontalHeader()->visualIndex(at.column()) + 1;
  act([row, position](ui::Control& c) {
    static_cast<ui::Grid&>(c).double_click_cell(row, position);
  });
}

// Accepted without the base class, so the event neither starts Qt's own selection handling nor
// passes on to the form window.
void GridView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

// Likewise, dragging across the rows does not change the selection.
void GridView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

}  // namespace qtui
