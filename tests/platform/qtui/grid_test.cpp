// Grids and browse windows: lazy reading of big row sources, cell clicks, and column
// layouts remembered between runs.

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <set>

#include "platform/qtui/grid_view.h"
#include "platform/qtui/layout_memory.h"
#include "platform/ui/browse.h"
#include "platform/ui/grid.h"
#include "tests/platform/qtui/qt_fixture.h"
#include "tests/support/found_rows.h"

namespace qtui_test {
namespace {

using core::Status;
using core::Value;

// A view of `count` rows made up on demand; it counts the rows read.
class BigRows final : public ui::RowSource {
 public:
  explicit BigRows(int count) : count_(count) {}
  // Rows asked for since the last clear. As a sorted set it counts a row once however often it is
  // painted, and its two ends give the lowest and highest row touched.
  std::set<int> read;

  int row_count() override { return count_; }
  int current_row() override { return current_; }
  Status go_to(int row) override {
    // Rows count from 1. A row outside the range leaves the current row where it was.
    if (row < 1 || row > count_) return Status::InvalidArgument("no row " + std::to_string(row));
    current_ = row;
    return Status::Ok();
  }
  core::Result<Value> get(int row, std::string_view field) override {
    if (row < 1 || row > count_) return Status::InvalidArgument("no row " + std::to_string(row));
    // Recorded before the field is looked up, so asking for an unknown field counts as reading the
    // row too.
    read.insert(row);
    if (field == "tagnum") return Value::text("ITEM" + std::to_string(row));
    if (field == "qty") return Value::number(core::Decimal::from_int(row % 97));
    return Status::NotFound(std::string(field));
  }
  Status set(int row, std::string_view field, const Value&) override {
    // Stores nothing: it only checks the row and field by way of get, and so marks the row as
    // read.
    return get(row, field).status();
  }
  core::Result<ui::FieldInfo> info(std::string_view field) override {
    // Ten characters are just enough for the longest text made here, ITEM100000.
    if (field == "tagnum") return chars(10);
    if (field == "qty") return numeric(8, 0);
    return Status::NotFound(std::string(field));
  }
  core::Result<bool> deleted(int row) override {
    // Asking for the deleted flag counts as a read as well, so a grid that checked the flags of
    // rows off screen would be caught.
    read.insert(row);
    return false;
  }

 private:
  int count_;
  int current_ = 1;
};

class GridTest : public QtUiTest {
 protected:
  // The grid is given the address of the rows, so they must outlive the form. The tests declare
  // the source before the form, which destroys them in the right order.
  ui::Grid& add_grid(ui::Form& form, ui::RowSource& rows) {
    form.set_rect({0, 0, 360, 260});
    auto& grid = form.add<ui::Grid>("grid1", {0, 0, 360, 260});
    grid.set_rows(&rows);
    grid.add_column("tagnum", "tagnum").set_header("Item");
    grid.add_column("qty", "qty").set_header("On Hand");
    return grid;
  }
  qtui::GridView& grid_view(const ui::Grid& grid) {
    // Casting to a reference throws if the widget is of another class, which ends the test instead
    // of going on with a null pointer.
    return dynamic_cast<qtui::GridView&>(widget(grid));
  }
};

TEST_F(GridTest, AGridOverAHundredThousandRowsReadsOnlyTheRowsItShows) {
  BigRows rows(100000);
  ui::Form form(*rt_, "brsqmrpi", data_);
  ui::Grid& grid = add_grid(form, rows);
  host_->show(form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window(form)));
  qtui::GridView& view = grid_view(grid);
  // Rows are read when cells are drawn, so each step forces a paint before it looks at the set.
  grab(view);                                                         // paints
  const size_t shown = static_cast<size_t>(view.visible_rows()) + 1;  // a partial last row
  EXPECT_EQ(view.model()->rowCount(), 100000);
  // The lower bound matters as much as the upper: a grid that had not painted at all would pass a
  // mere limit.
  EXPECT_GT(rows.read.size(), 5u);
  EXPECT_LE(rows.read.size(), shown);
  // The highest row read equals the number of different rows read, so they are 1 to n without a
  // gap.
  EXPECT_EQ(*rows.read.rbegin(), static_cast<int>(rows.read.size()));

  // Paging down three pages reads those pages only.
  rows.read.clear();
  // Painted after each key, so that the rows of all three pages are really drawn and counted.
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(&view, Qt::Key_PageDown);
    grab(view);
  }
  // The active row moves by a page each time: with 10 rows to a page it would be 1 + 3 * 10 = 31.
  EXPECT_EQ(grid.active_row(), 1 + 3 * grid.page_rows());
  EXPECT_LE(rows.read.size(), 3 * shown);

  // The scroll bar to the middle, then the model's own move to the last row.
  rows.read.clear();
  view.verticalScrollBar()->setValue(50000);
  grab(view);
  EXPECT_LE(rows.read.size(), shown);
  // The jump must not read the rows it passes over; one of them would be the lowest in the set.
  EXPECT_GE(*rows.read.begin(), 50000);
  rows.read.clear();
  QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
  grab(view);
  EXPECT_EQ(grid.active_row(), 100000);
  EXPECT_LE(rows.read.size(), shown);
  EXPECT_GE(*rows.read.begin(), 100000 - static_cast<int>(shown));
  // Item model rows count from 0, so index 99999 is row 100000 of the grid.
  EXPECT_TRUE(view.selectionModel()->isRowSelected(99999, QModelIndex()))
      << "the active row is highlighted";
}

TEST_F(GridTest, AGridOverRowsFoundAsAskedForFetchesMoreAsItScrollsAndCountsForCtrlEnd) {
  BigRows all(100000);
  // Wraps the big source and shows how far the search has gone: found is the number of rows found
  // so far, and counted turns true once the full number was asked for.
  testing_support::FoundRows rows(all);
  ui::Form form(*rt_, "brsrsal", data_);
  ui::Grid& grid = add_grid(form, rows);
  host_->show(form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window(form)));
  qtui::GridView& view = grid_view(grid);
  grab(view);
  const int first = view.model()->rowCount();
  // Enough rows to fill the view, yet far fewer than the source has, and the Qt model offers just
  // those already found.
  EXPECT_GE(first, view.visible_rows());
  EXPECT_LT(first, 1000);
  EXPECT_EQ(rows.found, first);

  // Scrolling to the end of the rows found fetches more, a few screens at a time.
  for (int i = 0; i < 3; ++i) {
    // The maximum is read anew on each pass, because it grows as more rows are found.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    grab(view);
  }
  EXPECT_GT(view.model()->rowCount(), first);
  EXPECT_LT(view.model()->rowCount(), 1000);
  EXPECT_FALSE(rows.counted);

  // Paging down past them finds the rows it reaches; Ctrl+End counts every row.
  for (int i = 0; i < 30; ++i) QTest::keyClick(&view, Qt::Key_PageDown);
  grab(view);
  EXPECT_EQ(grid.active_row(), 1 + 30 * grid.page_rows());
  EXPECT_GE(view.model()->rowCount(), grid.active_row());
  EXPECT_FALSE(rows.counted);
  // The last row is not known until all are counted, so this is the one step here that may ask for
  // the full count.
  QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
  grab(view);
  EXPECT_TRUE(rows.counted);
  EXPECT_EQ(grid.active_row(), 100000);
  EXPECT_EQ(view.model()->rowCount(), 100000);
  EXPECT_TRUE(view.selectionModel()->isRowSelected(99999, QModelIndex()));
}

TEST_F(GridTest, CellClicksAreTheGridsClicksWithRowAndColumn) {
  BigRows rows(50);
  ui::Form form(*rt_, "rawparts", data_);
  ui::Grid& grid = add_grid(form, rows);
  std::vector<std::string> log;
  grid.on_double_click = [&] { log.push_back("double " + std::to_string(grid.active_row())); };
  grid.on_right_click = [&](const ui::MouseEvent& ev) {
    log.push_back("right " + std::to_string(ev.row) + "," + std::to_string(ev.column));
  };
  host_->show(form);
  qtui::GridView& view = grid_view(grid);
  // Takes the grid's row and column, which count from 1, and gives the middle of that cell in
  // viewport coordinates. Clicks therefore go to the viewport and not to the view.
  auto cell = [&](int row, int column) {
    return view.visualRect(view.model()->index(row - 1, column - 1)).center();
  };
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell(3, 2));
  EXPECT_EQ(grid.active_row(), 3);
  EXPECT_EQ(grid.active_column(), 2);
  EXPECT_EQ(rows.current_row(), 3) << "the row source stands on the row clicked";
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cell(5, 1));
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, cell(7, 2));
  // The double click logs row 5, so the cell became active before the handler ran. The right click
  // carries its own cell in the event, 7,2, while the active row stays at 5.
  EXPECT_EQ(log, (std::vector<std::string>{"double 5", "right 7,2"}));
  EXPECT_EQ(grid.active_row(), 5) << "a right click leaves the active cell";
}

TEST_F(GridTest, TypingIntoACellEditsItThroughTheModel) {
  ui::MemoryTable& parts =
      data_->add_table("rawparts", {{"partnum", chars(8)}, {"listprc", numeric(8, 2)}});
  ASSERT_TRUE(parts.add_row({{"partnum", text("11110124")}, {"listprc", num("0.41")}}).ok());
  ASSERT_TRUE(parts.add_row({{"partnum", text("1XA23")}, {"listprc", num("0.39")}}).ok());
  // Adding rows may leave the table elsewhere; the edit below is expected in row 1.
  ASSERT_TRUE(parts.go_to(1).ok());
  ui::Form form(*rt_, "raww", data_);
  auto& grid = form.add<ui::Grid>("grdparts", {0, 0, 300, 160});
  grid.set_record_source("rawparts");
  grid.add_column("partnum", "partnum");
  grid.add_column("listprc", "listprc");
  host_->show(form);
  qtui::GridView& view = grid_view(grid);
  // Typed from the start of the cell, four characters replace 1111 and leave 0124 standing, which
  // gives AB-90124.
  type(&view, QStringLiteral("AB-9"));
  ASSERT_TRUE(grid.editing());
  EXPECT_EQ(view.model()->data(view.model()->index(0, 0)).toString(), QStringLiteral("AB-90124"))
      << "the cell shows the model's edit: typing overwrites from the cursor";
  EXPECT_EQ(parts.get(1, "partnum")->as_text(), "11110124") << "stored when the cell is left";
  // Moving down leaves the cell, and that is what stores the edit; the same key also makes row 2
  // active.
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(parts.get(1, "partnum")->as_text(), "AB-90124");
  EXPECT_EQ(grid.active_row(), 2);
  EXPECT_TRUE(view.selectionModel()->isRowSelected(1, QModelIndex()));
}

TEST_F(GridTest, ColumnsDraggedAndResizedAreTheModelsAndAreRememberedPerForm) {
  BigRows rows(10);
  {
    // The inner scope ends this form before the restart, so the second form can get its columns
    // only from what was remembered.
    ui::Form form(*rt_, "rawparts", data_);
    ui::Grid& grid = add_grid(form, rows);
    host_->show(form);
    QHeaderView* header = grid_view(grid).horizontalHeader();
    header->moveSection(0, 1);  // as the user drags "Item" behind "On Hand"
    // moveSection takes places on screen, but resizeSection takes the section's own number, which
    // a move does not change. Section 1 is therefore still qty.
    header->resizeSection(1, 140);
    EXPECT_EQ(grid.column("tagnum")->position(), 2);
    EXPECT_EQ(grid.column("qty")->position(), 1);
    EXPECT_EQ(grid.column("qty")->width(), 140);
    host_->input([&] { form.release(); });
  }
  restart();
  // Written in capitals on purpose: the layout saved for rawparts must be found whatever the case
  // of the form's name.
  ui::Form form(*rt_, "RAWPARTS", data_);
  ui::Grid& grid = add_grid(form, rows);
  host_->show(form);
  EXPECT_EQ(grid.column("tagnum")->position(), 2);
  EXPECT_EQ(grid.column("qty")->width(), 140);
  QHeaderView* header = grid_view(grid).horizontalHeader();
  // The header counts from 0 and the model from 1, so visual index 1 is the model's position 2.
  EXPECT_EQ(header->visualIndex(0), 1) << "drawn in the remembered order";
  EXPECT_EQ(header->sectionSize(1), 140);
}

TEST_F(GridTest, ABrowseWindowRemembersItsColumnsAndWindowByLayoutName) {
  BigRows rows(20);
  ui::BrowseOptions options;
  options.name = "brsraw";
  options.title = "Inventory Master File Browse";
  // Differs from the window's name, so the test can tell which of the two the layout is stored
  // under.
  options.layout_name = "HVLJPART";
  options.columns = {ui::BrowseColumn("tagnum", "Item"), ui::BrowseColumn("qty", "On Hand")};
  // The window starts at 400 by 240, so the 480 by 300 expected at the end cannot come from the
  // options.
  options.rect = {20, 30, 400, 240};
  {
    // browse blocks until its window closes, so the user's part runs from this callback. It
    // answers false until the browse window is the active modal one, then acts once and answers
    // true.
    Closer closer([&] {
      auto* browse = dynamic_cast<ui::BrowseWindow*>(rt_->active_form());
      if (browse == nullptr || QApplication::activeModalWidget() != host_->window_of(*browse)) {
        return false;
      }
      auto& view = dynamic_cast<qtui::GridView&>(*host_->widget_of(browse->grid()));
      // Moves the second column to the front, so qty becomes position 1.
      view.horizontalHeader()->moveSection(1, 0);
      host_->window_of(*browse)->resize(480, 300);
      // Ctrl+W closes the window as a save, which browse returns as kSave; Escape in the second
      // run gives kEscape.
      QTest::keyClick(&view, Qt::Key_W, Qt::ControlModifier);
      return true;
    });
    ui::BrowseResult result;
    host_->input([&] { result = ui::browse(*rt_, rows, options); });
    EXPECT_EQ(result.exit, ui::BrowseExit::kSave);
  }
  restart();
  // Looks into the stored layouts directly, so a missing entry is told apart from one that was
  // saved but not applied.
  qtui::LayoutMemory memory(dir_.filePath(QStringLiteral("layouts.ini")));
  ASSERT_TRUE(memory.grid("HVLJPART").has_value());
  int qty_position = 0;
  QSize size;
  Closer closer([&] {
    auto* browse = dynamic_cast<ui::BrowseWindow*>(rt_->active_form());
    if (browse == nullptr || QApplication::activeModalWidget() != host_->window_of(*browse)) {
      return false;
    }
    // Position and size are copied while the window is still open; after browse has returned there
    // is none to ask.
    qty_position = browse->grid().column("qty")->position();
    size = host_->window_of(*browse)->size();
    QTest::keyClick(host_->widget_of(browse->grid()), Qt::Key_Escape);
    return true;
  });
  ui::BrowseResult result;
  host_->input([&] { result = ui::browse(*rt_, rows, options); });
  EXPECT_EQ(result.exit, ui::BrowseExit::kEscape);
  EXPECT_EQ(qty_position, 1);
  EXPECT_EQ(size, QSize(480, 300));
}

}  // namespace
}  // namespace qtui_test
