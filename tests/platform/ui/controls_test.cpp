// Controls other than text boxes: page frames, choices, grids with their layout and
// shortcut menus, buttons.

#include <gtest/gtest.h>

#include "platform/ui/grid.h"
#include "platform/ui/page_frame.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ui_test {
namespace {

using core::Value;
using ui::CommandButton;
using ui::Grid;
using ui::Page;
using ui::PageFrame;
using ui::Script;
using ui::TextBox;

// The one log collects events of the controls and of both pages, so the final comparison proves
// their order across objects: the field's valid comes first, then its lost_focus, then the old
// page's deactivate, the new page's activate and at last the new field's got_focus.
TEST_F(UiTest, PageSwitchLeavesTheFieldThenDeactivatesAndActivatesPages) {
  Log log;
  ui::Form form(rt_, "raww", data_);
  PageFrame& frame = form.add<PageFrame>("qmframe1", {});
  Page& item = frame.add_page("page1", "System Part ");
  Page& parts = frame.add_page("page2", "Manufacturer Parts");
  // The form owns the lookup and the focus, while the third argument places the field on a page.
  // That placement is what makes partnum unreachable as long as page1 is the active one.
  TextBox& tag = form.add<TextBox>("tagnum1", {}, &item);
  TextBox& part = form.add<TextBox>("partnum", {}, &parts);
  item.on_deactivate = [&] { log.push_back("page1 deactivate"); };
  parts.on_activate = [&] { log.push_back("page2 activate"); };
  parts.on_deactivate = [&] { log.push_back("page2 deactivate"); };
  item.on_activate = [&] { log.push_back("page1 activate"); };
  tag.on_lost_focus = [&] { log.push_back("tagnum1 lost_focus"); };
  part.on_got_focus = [&] { log.push_back("partnum got_focus"); };
  // The valid handler captures this flag by reference, so changing it later changes the handler's
  // answer without installing a new one.
  bool refuse = true;
  tag.on_valid = [&] { return log.push_back("tagnum1 valid"), !refuse; };
  host_.show(form);
  EXPECT_EQ(form.focused(), &tag);
  EXPECT_FALSE(part.can_focus()) << "controls of an inactive page take no focus";

  // The switch asks tagnum1's valid first and stops at the refusal, before any lost_focus or page
  // event. The log isn't cleared here, which is why "tagnum1 valid" stands twice in the list
  // below: once for this attempt and once for CTRL+PGDN.
  host_.active().activate_page("qmframe1", 2);
  EXPECT_EQ(frame.active_page(), 1) << "a refused valid keeps the page";
  refuse = false;
  host_.press("CTRL+PGDN");
  EXPECT_EQ(frame.active_page(), 2);
  EXPECT_EQ(form.focused(), &part);
  EXPECT_EQ(log, (Log{"tagnum1 valid", "tagnum1 valid", "tagnum1 lost_focus", "page1 deactivate",
                      "page2 activate", "partnum got_focus"}));
  log.clear();
  host_.press("CTRL+PGUP");
  // Neither partnum's valid and lost_focus nor tagnum1's got_focus has a logging handler, so the
  // way back shows the two page events alone.
  EXPECT_EQ(log, (Log{"page2 deactivate", "page1 activate"}));
  EXPECT_EQ(form.focused(), &tag);
  // Page numbers count from 1, so this disables page2. Activating it then reports false instead of
  // switching.
  frame.page(2).set_enabled(false);
  EXPECT_FALSE(frame.activate_page(2));
}

// The page holds no controls at all, so the click can't be taken by a field and has to reach the
// page itself.
TEST_F(UiTest, RightClickOnAPageOutsideItsFieldsRunsThePagesHandler) {
  ui::Form form(rt_, "raww");
  PageFrame& frame = form.add<PageFrame>("frame", {});
  Page& page = frame.add_page("page1", "Item");
  int clicks = 0;
  page.on_right_click = [&](const ui::MouseEvent&) { ++clicks; };
  host_.show(form);
  host_.active().right_click_form("page1");
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, OptionGroupComboAndCheckBoxStoreTheirChoices) {
  // The row fills acode only. The transaction type and the logical start out blank, so what is
  // stored in them later comes from the keys and choices below.
  ui::MemoryTable& t = data_->add_table(
      "raw", {{"acode", chars(1)}, {"trantype", chars(10)}, {"anotheri", logical_field()}});
  ASSERT_TRUE(t.add_row({{"acode", text("Y")}}).ok());
  data_->set_variable("prtwhere", Value::number(core::Decimal::from_int(1)));
  ui::Form form(rt_, "f", data_);
  auto& where = form.add<ui::OptionGroup>("where", {});
  where.set_options({"Printer", "Screen", "Exit"});
  where.set_binding("prtwhere");
  auto& active = form.add<ui::ComboBox>("acode1", {});
  active.set_items({"Y", "N", ""});
  active.set_binding("raw.acode");
  auto& type = form.add<ui::ComboBox>("trantype1", {});
  type.set_items({"", "RECEIPT", "ADJUSTMENT", "TRANSFER"});
  type.set_binding("raw.trantype");
  auto& road = form.add<ui::CheckBox>("road", {});
  road.set_binding("raw.anotheri");
  host_.show(form);

  EXPECT_EQ(where.value_text(), "Printer");
  // The group starts on button 1 because prtwhere is 1. Two arrows lead to 3 and the third has
  // nowhere to go. TAB then moves on to acode1, the next control added.
  host_.type("{DNARROW}{DNARROW}{DNARROW}{TAB}");
  EXPECT_EQ(stored("prtwhere"), "3") << "the last button is the limit";
  // List positions count from 1: "Y" is the first item, so the index is 1 and not 0.
  EXPECT_EQ(active.list_index(), 1);
  host_.type("n{TAB}");  // a letter chooses the item it starts with
  EXPECT_EQ(stored("raw.acode"), "N");
  // TRANSFER is the one item that begins with T, so the letter finds it wherever the arrow left
  // the list. The eight letters are stored with two blanks, because the column is ten wide;
  // ADJUSTMENT below fills all ten and gets none.
  host_.type("{DNARROW}t{TAB}");
  EXPECT_EQ(stored("raw.trantype"), "TRANSFER  ");
  host_.type(" {TAB}");
  EXPECT_EQ(stored("raw.anotheri"), ".T.");
  // No TAB follows here, unlike the typed choices above, so the value can't have been stored by
  // leaving the control.
  host_.active().choose("trantype1", "ADJUSTMENT");
  EXPECT_EQ(stored("raw.trantype"), "ADJUSTMENT") << "a choice is stored when made";
  host_.active().click("road");
  EXPECT_EQ(stored("raw.anotheri"), ".F.");
}

// The list is built from the table's rows, so a row added while the form is open has to show up
// after a refresh.
TEST_F(UiTest, DropDownListFromTableRowsFollowsTheRowsAtRefresh) {
  ui::MemoryTable& locs = data_->add_table("rinvloc", {{"loc", chars(10)}});
  ASSERT_TRUE(locs.add_row({{"loc", text("MAIN")}}).ok());
  data_->set_variable("cfinvloc", text("          "));
  ui::Form form(rt_, "f", data_);
  auto& loc = form.add<ui::ComboBox>("loc", {});
  loc.set_row_source("rinvloc", "loc");
  loc.set_binding("cfinvloc");
  host_.show(form);
  // The column is ten characters wide, yet the item is "MAIN" without its trailing blanks.
  EXPECT_EQ(loc.items(), std::vector<std::string>{"MAIN"});
  ASSERT_TRUE(locs.add_row({{"loc", text("NORTH")}}).ok());
  form.refresh();
  EXPECT_EQ(loc.items(), (std::vector<std::string>{"MAIN", "NORTH"}));
  // Choosing by number counts from 1, so 2 is NORTH, the row added after the form was shown.
  host_.active().choose("loc", 2);
  host_.press("TAB");
  // The variable was set without a field description, and the stored text comes back without
  // padding, unlike the values of table columns.
  EXPECT_EQ(stored("cfinvloc"), "NORTH");
}

// With several columns the first one supplies the items and the stored value; the others are there
// to be read beside it.
TEST_F(UiTest, ComboColumnsAreReadWithTheirItems) {
  ui::MemoryTable& town = data_->add_table("town", {{"unit", chars(4)}, {"tname", chars(20)}});
  ASSERT_TRUE(town.add_row({{"unit", text("01")}, {"tname", text("Ash")}}).ok());
  ASSERT_TRUE(town.add_row({{"unit", text("02")}, {"tname", text("Birch")}}).ok());
  data_->set_variable("cfinvloc", text("    "));
  ui::Form form(rt_, "f", data_);
  auto& unit = form.add<ui::ComboBox>("unit", {});
  unit.set_row_source("town", {{"unit", 60}, {"tname", 200}});
  unit.set_binding("cfinvloc");
  host_.show(form);
  EXPECT_EQ(unit.items(), (std::vector<std::string>{"01", "02"}));
  EXPECT_EQ(unit.cells(2), (std::vector<std::string>{"02", "Birch"}));
  // Rows are counted from 1 and there are two of them, so 3 lies past the end and gives an empty
  // list rather than an error.
  EXPECT_TRUE(unit.cells(3).empty());
  // columns() is a plain vector and counts from 0, unlike cells(): index 1 is tname, the second
  // column.
  EXPECT_EQ(unit.columns()[1].width, 200);
  host_.active().choose("unit", 2);
  host_.press("TAB");
  EXPECT_EQ(stored("cfinvloc"), "02");
}

// The three controls share one form and are visited in the order they were added, so each TAB both
// ends one check and starts the next.
TEST_F(UiTest, SpinnerEditBoxAndDatePicker) {
  ui::MemoryTable& t = data_->add_table("raw", {{"copies", numeric(3, 0)},
                                                {"notes", {core::ValueKind::kText, 10, 0}},
                                                {"when", date_field()}});
  ASSERT_TRUE(t.add_row({{"copies", num("1")}}).ok());
  ui::Form form(rt_, "f", data_);
  auto& copies = form.add<ui::Spinner>("copies", {});
  copies.set_binding("raw.copies");
  copies.set_range(core::Decimal::from_int(1), core::Decimal::from_int(3));
  auto& notes = form.add<ui::EditBox>("notes", {});
  notes.set_binding("raw.notes");
  auto& when = form.add<ui::DatePicker>("when", {});
  when.set_binding("raw.when");
  int closed = 0;
  when.on_drop_down_closed = [&] { ++closed; };
  host_.show(form);

  // Starting from 1, the arrows give 2 and 3, and the third is held at the maximum of 3.
  host_.type("{UPARROW}{UPARROW}{UPARROW}{TAB}");
  EXPECT_EQ(stored("raw.copies"), "3") << "kept within the maximum";
  // Enter belongs to the text here and adds a carriage return and a line feed instead of moving
  // on. The backspace takes away the c, leaving five characters, which are padded with five blanks
  // to the width of 10.
  host_.type("ab{ENTER}c{BACKSPACE}d{TAB}");
  EXPECT_EQ(stored("raw.notes"), "ab\r\nd     ");
  const core::Date d = *core::Date::from_ymd(2024, 2, 29);
  host_.active().pick_date("when", d);
  host_.press("ALT+DNARROW");
  host_.press("ESC");  // closing without a pick keeps the date
  // The pick closes the calendar once and ESC closes it a second time, so the handler runs for
  // both ways of closing.
  EXPECT_EQ(closed, 2);
  host_.press("TAB");
  EXPECT_EQ(stored("raw.when"), "02/29/2024");
}

// Gives each grid test a table of three parts, with supnum and comments left blank, and puts the
// table back on its first row. The row numbers expected in the tests count from there.
class PartsGridTest : public UiTest {
 protected:
  void SetUp() override {
    ui::MemoryTable& parts = data_->add_table(
        "rawparts", {{"tagnum2", chars(10)}, {"supnum", numeric(7, 0)}, {"comments", chars(10)}});
    for (const char* p : {"A-1", "B-2", "C-3"})
      ASSERT_TRUE(parts.add_row({{"tagnum2", text(p)}}).ok());
    ASSERT_TRUE(parts.go_to(1).ok());
  }
};

// A layout identifies columns by name and gives each its position and width. It can therefore be
// taken from one grid and applied to another that has columns of the same names.
TEST_F(PartsGridTest, LayoutReadSetSavedAndRestoredByColumnName) {
  ui::Form form(rt_, "raww", data_);
  Grid& grid = form.add<Grid>("grid1", {});
  grid.set_record_source("rawparts");
  grid.add_column("column1", "tagnum2");
  grid.add_column("column2", "supnum");
  grid.add_column("column3", "comments");
  host_.show(form);
  host_.active().move_column("grid1", "column3", 1);
  host_.active().set_column_width("grid1", "column1", 150);
  const ui::GridLayout saved = grid.layout();
  // Entries stay in the order the columns were added; the second member is the position on screen.
  // Moving column3 to 1 pushes column1 to 2 and column2 to 3. 80 is the width of a column nobody
  // resized.
  EXPECT_EQ(saved.columns, (std::vector<ui::GridLayout::Entry>{
                               {"column1", 2, 150}, {"column2", 3, 80}, {"column3", 1, 80}}));

  Grid& fresh = form.add<Grid>("grid2", {});
  fresh.add_column("column1", "tagnum2");
  fresh.add_column("column2", "supnum");
  fresh.add_column("column3", "comments");
  ui::GridLayout asked;
  // The entries are out of order on purpose of the check: positions decide, not the sequence in
  // the list. "nosuch" claims position 1 as well, and column2 must still get it.
  asked.columns = {{"column1", 3, 0}, {"nosuch", 1, 9}, {"column3", 2, 60}, {"column2", 1, 0}};
  fresh.apply_layout(asked);
  EXPECT_EQ(fresh.column_at(1)->name(), "column2") << "unknown names are ignored";
  EXPECT_EQ(fresh.column_at(2)->name(), "column3");
  EXPECT_EQ(fresh.column_at(3)->name(), "column1");
  EXPECT_EQ(fresh.column("column3")->width(), 60);
  // The second layout replaces the first completely, so the result equals the saved one in both
  // order and widths.
  fresh.apply_layout(saved);
  EXPECT_EQ(fresh.layout(), saved);
}

TEST_F(PartsGridTest, RowColChangeAndARightClickShortcutMenu) {
  Log log;
  ui::Form form(rt_, "raww", data_);
  Grid& grid = form.add<Grid>("grid1", {});
  grid.set_record_source("rawparts");
  grid.add_column("part", "tagnum2");
  grid.add_column("vendor", "supnum");
  grid.add_column("comments", "comments");
  // The handler receives the position being left, while the grid already reports the new one. Both
  // are needed to log a move.
  grid.on_row_col_change = [&](int row, int col) {
    log.push_back("from " + std::to_string(row) + "," + std::to_string(col) + " to " +
                  std::to_string(grid.active_row()) + "," + std::to_string(grid.active_column()));
  };
  grid.on_right_click = [&](const ui::MouseEvent& ev) {
    // ev.column is a position on screen, so the name is looked up through column_at. That keeps
    // the test right even if columns are moved.
    if (grid.column_at(ev.column)->name() == "comments") return;
    // The result is empty when the menu is cancelled and otherwise counts from 0, so "Duplicate
    // This Record", the third entry, is logged as 2.
    const auto chosen =
        rt_.shortcut_menu({{{"Add Record"}, {"Remove Record"}, {"Duplicate This Record"}}, ev.at});
    log.push_back("menu on row " + std::to_string(ev.row) + ": " +
                  (chosen ? std::to_string(*chosen) : "none"));
  };
  host_.show(form);
  // Six keys give five entries: the last arrow up finds the grid on row 1 already, and a move that
  // changes nothing raises no event.
  host_.type("{DNARROW}{TAB}{DNARROW}{UPARROW}{UPARROW}{UPARROW}");
  EXPECT_EQ(log, (Log{"from 1,1 to 2,1", "from 2,1 to 2,2", "from 2,2 to 3,2", "from 3,2 to 2,2",
                      "from 2,2 to 1,2"}));
  log.clear();
  // The answer has to be prepared before the click, because the handler asks for it and uses it
  // while the click is still being processed.
  host_.answer_menu("Duplicate This Record");
  host_.active().right_click_row("grid1", 3, 1);
  host_.active().right_click_row("grid1", 2, 3);  // no menu on the comments column
  host_.answer_cancel();
  host_.active().right_click_row("grid1", 2, 2);
  EXPECT_EQ(log, (Log{"menu on row 3: 2", "menu on row 2: none"}));
  EXPECT_EQ(grid.active_row(), 1) << "a right click leaves the active row";
  ASSERT_EQ(host_.shortcut_menus().size(), 2u);
  EXPECT_EQ(host_.shortcut_menus()[0].entries[0].prompt, "Add Record");
}

// Every way to press a button ends in the same handlers. Buttons inside the group report to the
// group by number, counted from 1, while abort stands outside it and has its own click.
TEST_F(UiTest, ButtonsByAccessKeyEnterSpaceAndTheCancelButton) {
  Log log;
  ui::Form form(rt_, "selraw");
  form.add<TextBox>("t", {});
  auto& group = form.add<ui::ButtonGroup>("cmdopts", {});
  group.add_button("cmdprint", "\\<Printer", {});
  group.add_button("cmdscreen", "\\<Screen", {});
  // The marker \\< stands before the access letter and is dropped from the caption: "E\\<xit"
  // gives "Exit" with the key x.
  CommandButton& exit = group.add_button("cmdexit", "E\\<xit", {});
  group.on_button_click = [&](int i) { log.push_back("group " + std::to_string(i)); };
  CommandButton& abort = form.add<CommandButton>("abort", {});
  abort.set_caption_with_key("\\<Abort");
  abort.set_cancel(true);
  abort.on_click = [&] { log.push_back("abort"); };
  host_.show(form);
  EXPECT_EQ(exit.caption(), "Exit");
  EXPECT_EQ(exit.access_key(), 'x');

  // The focus starts in the text box. ALT+S presses the second button from there and takes the
  // focus along, so ENTER repeats it; TAB then leads to the third, which SPACEBAR presses.
  host_.press("ALT+S");
  host_.press("ENTER");  // the focus is on the button pressed last
  host_.press("TAB");
  host_.press("SPACEBAR");
  host_.press("ESC");
  EXPECT_EQ(log, (Log{"group 2", "group 2", "group 3", "abort"}));
  // The group's value is the number of its last pressed button. ESC pressed abort afterwards,
  // which isn't in the group and leaves the value at 3.
  EXPECT_EQ(group.value().display(), "3");
}

TEST_F(UiTest, ARefusingWhenKeepsTheFocusWhereItWasOnAClick) {
  ui::Form form(rt_, "f");
  TextBox& a = form.add<TextBox>("a", {});
  CommandButton& b = form.add<CommandButton>("b", {});
  // A mouse click first has to move the focus to the button, and this refusal stops it there, so
  // the click handler never runs.
  b.on_when = [] { return false; };
  int clicks = 0;
  b.on_click = [&] { ++clicks; };
  host_.show(form);
  host_.click("b");
  EXPECT_EQ(form.focused(), &a);
  EXPECT_EQ(clicks, 0);
  // Calling click() directly doesn't go through the focus move, so on_when has no say and the
  // handler runs.
  b.click();  // as a program clicks it
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace ui_test

namespace ui_test {
namespace {

// A combo box checks a choice when it is made, not when the control is left. On a refusal both the
// shown item and the bound variable must keep the old value.
TEST_F(UiTest, ARefusedChoiceShowsThePreviousValueAgain) {
  data_->set_variable("brsed1", text("No"));
  ui::Form form(rt_, "brsraw", data_);
  auto& edit = form.add<ui::ComboBox>("brsed1", {});
  edit.set_items({"Yes", "No"});
  edit.set_binding("brsed1");
  int asked = 0;
  // Counts each call before answering, and refuses "Yes" alone. Trimming keeps trailing blanks in
  // the value from affecting the comparison.
  edit.on_valid = [&] { return ++asked, core::trim(edit.value().as_text()) != "Yes"; };
  host_.show(form);
  // "No" is the second item, so the arrow up selects "Yes", which the handler refuses.
  host_.press("UPARROW");
  EXPECT_EQ(edit.value_text(), "No");
  EXPECT_EQ(stored("brsed1"), "No");
  host_.press("TAB");
  EXPECT_EQ(asked, 1) << "leaving a choice control asks nothing more";
}

}  // namespace
}  // namespace ui_test
