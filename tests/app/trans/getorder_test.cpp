// The order pickers as the receipt form's item field opens them: the list of
// outstanding order lines, the fill of the receipt line by curfield, and the order a
// sort button leaves on the receipt form's rord. Over tests/app/trans/receipt_fixture.h.
//
//   rord 1  A  L1  Nov 20  ordered 10, received 3, vendor 12, req 0007, "Order A new"
//        2  B  L1  Nov  5  ordered  5, received 5 (not outstanding)
//        3  A  L2  Nov  3  ordered  4, received 0, NO STOCK, shelf T-12, vehicle V-9,
//                          req 0002
//        4  C  L1  Nov  9  ordered  2, received 0, vendor "Zeta", req 0005
#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/picker.h"
#include "platform/ui/grid.h"
#include "platform/ui/headless_host.h"
#include "tests/app/trans/receipt_fixture.h"

namespace {

using testing_support::dec;
using testing_support::text;

// Four order lines are added before a test body runs, so their record numbers follow the
// constructor's calls and not their dates or items. pick() plays one trip through the picker, and
// the checks after it read what the closed picker left on the receipt line and on the form's own
// rord cursor.
class GetorderTest : public testing_support::ReceiptTest {
 protected:
  GetorderTest() {
    order("A", "L1", 20, "10", "3",
          {{"supnum", dec("12")},
           {"supname", text("Acme Parts Supply")},
           {"phone", text("555-123-4567")},
           {"cost", dec("4.25")},
           {"units", text("EA")},
           {"desc", text("Order A new")},
           {"loc2", text("S-4")},
           {"catagory", text("HW")},
           {"type", text("PART")},
           {"req", text("0007")},
           {"accntreq", text("AR-7")},
           {"code", text("01-4410")},
           {"pono", text("PO-1")}});
    // Nothing is left to receive here (5 of 5), so this line has to be missing from the lists. Its
    // requisition 0001 is the lowest of the four and would come first in the requisition list if
    // the filter let it through.
    order("B", "L1", 5, "5", "5", {{"req", text("0001")}});
    // The shelf and the vehicle hold different values so that a test can tell which of them ends
    // up in loc2.
    order("A", "L2", 3, "4", "0",
          {{"type", text("NO STOCK")},
           {"loc2", text("T-12")},
           {"vnum", text("V-9")},
           {"req", text("0002")},
           {"supname", text("Road Supply")}});
    order("C", "L1", 9, "2", "0", {{"supname", text("Zeta")}, {"req", text("0005")}});
  }

  // Add (or Edit) and the quantity typed; then a right click on the item field with the
  // focus on `focus`, bar `bar`, and `script` inside the picker.
  void pick(ui::FormDriver& f, const char* focus, std::string_view bar, ui::Script script,
            const char* picker = "forms/getorder") {
    // The focus is set first because the picker fills the line according to the field that had it.
    // The menu answer and the script are queued before the right click, since the menu and the
    // picker both open and close inside that call.
    f.focus(focus);
    app_.host().answer_menu(std::string(bar));
    app_.host().when_opens(picker, std::move(script));
    f.right_click("tagnum1");
    EXPECT_EQ(app_.runtime().find_form(picker), nullptr);
  }
  // The trimmed texts of one grid column from the first row to the last, rows and columns counted
  // from 1. A form without a grid named "list" gives an empty result, so the comparison fails
  // instead of the test crashing; the column itself has to exist.
  static std::vector<std::string> column(ui::Form& f, int col) {
    auto* list = f.find_as<ui::Grid>("list");
    std::vector<std::string> out;
    for (int r = 1; list != nullptr && r <= list->row_count(); ++r) {
      out.emplace_back(core::trim(list->cell_text(r, *list->column_at(col))));
    }
    return out;
  }
  // Strips the padding of fixed-width character fields; leading blanks stay and would make a
  // comparison fail.
  std::string line(const char* field) { return std::string(core::trim_right(line_field(field))); }
  // The cursor of the form's own session, not a second reader of the table, because the order and
  // the filter belong to the cursor. rord must already be open there, as the result of find is
  // dereferenced.
  data::Cursor& orders() { return *frame().session().find("rord"); }
};

TEST_F(GetorderTest, NotAddingOrEditingTheRightClickOnlyTells) {
  ui::FormDriver f = open();
  f.right_click("tagnum1");
  EXPECT_EQ(messages(Kind::kWait), std::vector<std::string>{std::string(libs::kClickAddOrEdit)});
  // The refusal has to come before the menu is built, so no shortcut menu may have been recorded.
  EXPECT_TRUE(app_.host().shortcut_menus().empty());
}

// Follows one pick from list to line. PO number and quantity are put on the line beforehand to
// show how the pick treats them: "MINE" survives the order's PO-1, while the quantity becomes 9,
// which is 10 ordered less 3 received plus the 2 already on the line.
TEST_F(GetorderTest, TheListShowsOutstandingLinesAndADoubleClickFillsTheLine) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  put("pono", text("MINE"));
  put("rcvqty", dec("2"));
  pick(f, "tagnum1", libs::kOrderByItem,
       ui::Script()
           .then([&](ui::Form& p) {
             EXPECT_EQ(p.caption(), "Select Order");
             // B is absent because it is fully received. The two lines of A stand with L2 of
             // November 3 ahead of L1 of November 20, so row 2 is record 1.
             EXPECT_EQ(column(p, 1), (std::vector<std::string>{"A", "A", "C"}));
             EXPECT_EQ(column(p, 2), (std::vector<std::string>{"L2", "L1", "L1"}));
             EXPECT_EQ(column(p, 6), (std::vector<std::string>{"4.000", "10.000", "2.000"}))
                 << "the quantity ordered";
           })
           .double_click_row("list", 2));
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"tagnum", "A"},
      {"loc", "L1"},
      {"cost", "4.25"},
      {"supnum", "12"},
      {"units", "EA"},
      {"desc", "Order A new"},
      {"supname", "Acme Parts Supply"},
      {"phone", "555-123-4567"},
      {"loc2", "S-4"},
      {"catagory", "HW"},
      {"rcvqty", "9"},
      {"type", "PART"},
      {"req", "0007"},
      {"accntreq", "AR-7"},
      {"code", "01-4410"},
      {"pono", "MINE"},
      {"rcvdate", "12/01/2026"}};
  for (const auto& [field, value] : expected) EXPECT_EQ(line(field), value) << field;
  EXPECT_EQ(received(), "3 5 0 0") << "nothing is credited before Save";
  EXPECT_EQ(orders().filter_text(), "") << "the filter is gone once the list closed";
}

TEST_F(GetorderTest, ASavedLineBeingEditedAddsItsSavedQuantity) {
  // Written straight to the table, so opening the form finds a saved line that has posted nothing
  // to the orders. The block below raises the order's received figure to 5 by hand to match it.
  app_.add("rrcp", {{"tagnum", text("A")}, {"loc", text("L1")}, {"rcvqty", dec("5")}});
  {
    data::Session other(app_.catalog());
    ASSERT_TRUE(other.use(app_.table_path("rord")).ok());
    const data::Assignment received{"totrcvd", dec("5")};
    ASSERT_TRUE(other.write_now("rord", 1, std::span(&received, 1)).ok());
  }
  ui::FormDriver f = open();
  f.click("cmdedit");
  // Still row 2: with 5 of 10 received the L1 order remains outstanding and keeps its place after
  // the L2 one.
  pick(f, "tagnum1", libs::kOrderByItem, ui::Script().double_click_row("list", 2));
  EXPECT_EQ(line("rcvqty"), "10") << "10 ordered - 5 received + 5 saved";
}

TEST_F(GetorderTest, ANoStockOrderGivesItsShelfNotItsVehicle) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  // Row 1 is the L2 order of November 3. Nothing is received on it and the new line's quantity is
  // 0, so 4 - 0 + 0 gives the 4 expected below.
  pick(f, "tagnum1", libs::kOrderByItem, ui::Script().double_click_row("list", 1));
  EXPECT_EQ(line("type"), "NO STOCK");
  EXPECT_EQ(line("loc2"), "T-12");
  EXPECT_EQ(line("rcvqty"), "4");
}

// Two picks that must both leave the line empty: a row chosen while the focus was on the location,
// then the item field with the picker cancelled. The final checks cover both, since anything
// copied by the first would still be there.
TEST_F(GetorderTest, FromAnotherFieldOrWithEscNothingIsCopied) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  pick(f, "loc1", libs::kOrderByItem, ui::Script().double_click_row("list", 1));
  EXPECT_EQ(var("curfield"), "rrcp.loc");
  pick(f, "tagnum1", libs::kOrderByItem, ui::Script().press("ESC"));
  EXPECT_EQ(line("tagnum"), "");
  EXPECT_EQ(line("rcvqty"), "0");
}

// The requisition list runs on its own form, whose first column is the requisition and second the
// item. Row 2 is 0005, the order of C, with 2 - 0 left to receive.
TEST_F(GetorderTest, ByRequisitionTheRequisitionLeadsInItsOrder) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  pick(f, "tagnum1", libs::kOrderByRequisition,
       ui::Script()
           .then([&](ui::Form& p) {
             EXPECT_EQ(column(p, 1), (std::vector<std::string>{"0002", "0005", "0007"}));
             EXPECT_EQ(column(p, 2), (std::vector<std::string>{"A", "C", "A"}));
           })
           .double_click_row("list", 2),
       "forms/getord2");
  EXPECT_EQ(line("tagnum"), "C");
  EXPECT_EQ(line("rcvqty"), "2");
}

TEST_F(GetorderTest, TheSortStaysOnTheFormsOrdersAndSaveResetsIt) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  pick(f, "tagnum1", libs::kOrderByItem,
       ui::Script()
           .click("cmdvendor")
           .then([&](ui::Form& p) {
             // B's order has no vendor name, so it would add a blank entry here if sorting dropped
             // the filter.
             EXPECT_EQ(column(p, 5),
                       (std::vector<std::string>{"Acme Parts Supply", "Road Supply", "Zeta"}))
                 << "still only the outstanding lines";
           })
           .double_click_row("list", 3));
  // The picker sorts the receipt form's own cursor, so the vendor order outlives the picker while
  // the filter does not.
  EXPECT_EQ(orders().order(), "SUPNAME");
  EXPECT_EQ(orders().filter_text(), "");
  // Leaving the item field for Save: C is not in the master.
  app_.host().answer_box(ui::Answer::kYes, std::string(libs::kAddToMasterQuestion));
  // The second click on the button saves. The item, location and the quantity of 2 all come from
  // the pick.
  f.click("cmdadd");
  // Save has to leave the vendor order behind: crediting oldest first depends on the order by
  // date, which is RMNUM3.
  EXPECT_EQ(orders().order(), "RMNUM3");
  EXPECT_EQ(received(), "3 5 0 2") << "Save credits the chosen item's lines";
}

}  // namespace
