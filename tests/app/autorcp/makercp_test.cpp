// Automated receiving: the quantities typed against outstanding order lines become
// receipt lines, master postings and order credits; the master's rules; the grid's
// entry column, sort buttons and pop-ups; the closing messages.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/forms/makercp.h"
#include "app/libs/trans_frame.h"
#include "platform/data/commit_ui.h"
#include "platform/ui/grid.h"
#include "tests/app/autorcp/autorcp_fixture.h"
#include "tests/support/peer_process.h"

namespace {

using autorcp_testing::AutoReceiptTest;
using autorcp_testing::day;
using autorcp_testing::num;
using autorcp_testing::Rows;
using autorcp_testing::text;
using autorcp_testing::Vars;

// The tests fill the master and order tables first, then open the form, act on it through the
// driver and read the tables back as text rows. Quantities can reach an order line in two ways: as
// the last number given to order(), or typed into the grid.
class MakercpTest : public AutoReceiptTest {
 protected:
  // The date goes straight into the control, without keystrokes or focus changes.
  static void set_date(ui::FormDriver& f, core::Value date) {
    ASSERT_TRUE(f.form()->find("datercvd")->set_value(std::move(date)).ok());
  }
  // Types `qty` into the entry cell of grid row `row`.
  static void type_qty(ui::FormDriver& f, int row, const std::string& qty) {
    // In the default layout the entry column is column 1. The TAB leaves the cell, which writes
    // the quantity to the order line before the next step.
    f.click_cell("grid1", row, 1);
    f.type(qty + "{TAB}");
  }
};

TEST_F(MakercpTest, TypedQuantitiesBecomeReceiptsPostingsAndCredits) {
  // BOLT starts with its own vendor, costs, description and shelf, and NUT with costs only, so one
  // run shows both what a receipt overwrites in the master and what it merely fills in.
  item("BOLT", "MAIN",
       {{"qtyhand", num("10")}, {"qtyord", num("8")}, {"rcvdate", day(2026, 11, 1)},
        {"rcvqty", num("4")}, {"supnum", num("789")}, {"supname", text("ROAD PARTS")},
        {"phone", text("555-987-6543")}, {"acost", num("1.5")}, {"rtcost", num("1.5")},
        {"cost", num("1.2")}, {"desc", text("BOLT 1/2")}, {"loc2", text("A1")}});
  item("NUT", "MAIN", {{"qtyord", num("3")}, {"acost", num("2")}, {"rtcost", num("2.5")}});
  const Vars bolt_line = {{"cost", num("1.7555")},   {"supnum", num("456")},
                          {"supname", text("ACME SUPPLY")}, {"phone", text("555-123-4567")},
                          {"pono", text("PO1")},     {"req", text("R100")},
                          {"accntreq", text("A7")},  {"desc", text("BOLT 1/2 ZINC")},
                          {"units", text("EA")},     {"catagory", text("HDW")},
                          {"code", text("01-100")},  {"loc2", text("B2")},
                          {"type", text("PART")},    {"vnum", text("V9")},
                          {"rcvdate", day(2026, 10, 1)}};
  // Three lines share the item and location and differ in amount received and date. Only the third
  // gets a quantity, so a credit that looked for its line by item alone would land on the wrong
  // record.
  order("BOLT", "MAIN", "5", "0", "0", {{"rcvdate", day(2026, 8, 1)}});
  order("BOLT", "MAIN", "5", "1", "0", {{"rcvdate", day(2026, 9, 1)}});
  order("BOLT", "MAIN", "5", "0", "0", bolt_line);
  order("NUT", "MAIN", "4", "1", "0",
        {{"supnum", num("456")}, {"supname", text("ACME SUPPLY")},
         {"phone", text("555-123-4567")}, {"desc", text("HEX NUT")}});
  order("WASHER", "MAIN", "2", "0", "0");
  // A negative quantity on an outstanding line is listed but not received, and it stays on the
  // line after the run.
  order("CAP", "MAIN", "2", "0", "-2");
  order("DONE", "MAIN", "2", "2", "7");  // fully received: not listed, not received

  ui::FormDriver f = open();
  set_date(f, day(2026, 12, 5));
  // Grid rows follow record order here: row 3 is the third BOLT line, row 4 is NUT and row 5 is
  // WASHER. The typed 0 must leave WASHER without a receipt.
  type_qty(f, 3, "3");
  type_qty(f, 4, "8");  // over the 3 outstanding
  type_qty(f, 5, "0");
  EXPECT_EQ(table("rord", {"newqty"}),
            (Rows{{"0"}, {"0"}, {"3"}, {"8"}, {"0"}, {"-2"}, {"7"}}))
      << "each typed quantity is on the order line at once";
  f.click("cmdcreate");

  // A receipt takes its descriptive fields from the order line, and its date from the form rather
  // than from the line's own rcvdate. The cost 1.7555 is stored to three decimals as 1.756. The
  // phone stays blank on the receipt although both lines carry one.
  EXPECT_EQ(table("rrcp", {"pono", "req", "supnum", "supname", "rcvdate", "tagnum", "cost",
                           "rcvqty", "loc", "catagory", "units", "accntreq", "desc", "type",
                           "code", "loc2", "phone", "comments"}),
            (Rows{{"PO1", "R100", "456", "ACME SUPPLY", "20261205", "BOLT", "1.756", "3", "MAIN",
                   "HDW", "EA", "A7", "BOLT 1/2 ZINC", "PART", "01-100", "B2", "", ""},
                  {"", "", "456", "ACME SUPPLY", "20261205", "NUT", "0", "8", "MAIN", "", "", "",
                   "HEX NUT", "", "", "", "", ""}}));
  // BOLT goes from 10 to 13 on hand and from 8 to 5 on order. Its new cost of 1.7555 is kept as
  // 1.756 in acost and as 1.76 in rtcost. NUT gets 8 on hand, while 3 - 8 on order is held at 0.
  // The blank category of BOLT is filled from the line.
  EXPECT_EQ(table("raw", {"tagnum", "qtyhand", "qtyord", "rcvdate", "rcvqty", "supnum", "supname",
                          "phone", "acost", "rtcost", "cost", "desc", "loc2", "catagory", "acode"}),
            (Rows{{"BOLT", "13", "5", "20261205", "3", "789", "ROAD PARTS", "555-987-6543",
                   "1.756", "1.76", "1.2", "BOLT 1/2", "A1", "HDW", "Y"},
                  {"NUT", "8", "0", "20261205", "8", "456", "ACME SUPPLY", "555-123-4567", "2",
                   "2.5", "0", "HEX NUT", "", "", "Y"}}))
      << "BOLT keeps its vendor, first cost, description and shelf and takes the new cost; "
         "NUT without a vendor takes the line's, keeps its costs for a cost of 0, and its "
         "quantity on order stops at 0";
  // NUT had 1 received and is credited with all 8, giving 9 against 4 ordered. A received line has
  // its typed quantity reset to 0, so a later run does not receive it again; the -2 and the 7 were
  // not received and remain.
  EXPECT_EQ(table("rord", {"tagnum", "totrcvd", "newqty"}),
            (Rows{{"BOLT", "0", "0"},
                  {"BOLT", "1", "0"},
                  {"BOLT", "3", "0"},
                  {"NUT", "9", "0"},
                  {"WASHER", "0", "0"},
                  {"CAP", "0", "-2"},
                  {"DONE", "2", "7"}}))
      << "only the typed line of an item is credited, the over-receipt in full";
  EXPECT_EQ(last_message(), forms::kReceiptsCreated);
  EXPECT_FALSE(is_open());
}

// The master's last receipt moves only to a strictly later receipt date; an empty
// date is earlier than every date.
struct DateCase {
  const char* name;
  // No value means that the master is added without a date at all, while a missing receipt_date
  // makes the test empty the form's date control.
  std::optional<core::Value> master_date;  // none: empty
  std::optional<core::Value> receipt_date;
  std::string rcvdate;  // the master's afterwards
  std::string rcvqty;
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class ReceiptDateTest : public MakercpTest, public ::testing::WithParamInterface<DateCase> {};

// Each case receives 6 against a master that holds 1 on hand and a last receipt of 4. On hand
// becomes 7 whatever the dates are; only rcvdate and rcvqty depend on the comparison, and they
// move together or not at all.
TEST_P(ReceiptDateTest, LastReceiptMovesOnlyForward) {
  const DateCase& c = GetParam();
  Vars master = {{"rcvqty", num("4")}, {"qtyhand", num("1")}};
  if (c.master_date) master.push_back({"rcvdate", *c.master_date});
  item("BOLT", "MAIN", master);
  order("BOLT", "MAIN", "9", "0", "6");
  ui::FormDriver f = open();
  // The empty date has to be set explicitly, because the form opens with a date of its own: runs
  // that set none post 20261201.
  set_date(f, c.receipt_date ? *c.receipt_date : core::Value::date(core::Date()));
  f.click("cmdcreate");
  EXPECT_EQ(table("raw", {"rcvdate", "rcvqty", "qtyhand"}),
            (Rows{{c.rcvdate, c.rcvqty, "7"}}));
  // The receipt keeps the date entered on the form even where the master refuses to move, so an
  // empty date is stored empty.
  EXPECT_EQ(table("rrcp", {"rcvdate"}),
            (Rows{{c.receipt_date ? autorcp_testing::shown(*c.receipt_date) : ""}}));
}

// "Equal" fixes the comparison as strict: 1 December against 1 December keeps the old quantity 4.
// "BothEmpty" is the same rule for two empty dates, and "MasterEmpty" shows that any real date is
// later than none.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiptDateTest,
    ::testing::Values(
        DateCase{"Later", day(2026, 11, 30), day(2026, 12, 1), "20261201", "6"},
        DateCase{"Equal", day(2026, 12, 1), day(2026, 12, 1), "20261201", "4"},
        DateCase{"Earlier", day(2026, 12, 2), day(2026, 12, 1), "20261202", "4"},
        DateCase{"MasterEmpty", std::nullopt, day(2026, 12, 1), "20261201", "6"},
        DateCase{"ReceiptEmpty", day(2026, 12, 2), std::nullopt, "20261202", "4"},
        DateCase{"BothEmpty", std::nullopt, std::nullopt, "", "4"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Two lines of one item in one run: the first in the grid's order gives the last
// receipt's quantity; both count on hand.
class GridOrderTest : public MakercpTest, public ::testing::WithParamInterface<bool> {};

// Both lines post with the same form date. The first one moves the master from 1 January to 1
// December; the second is then not strictly later, so it adds to the quantity on hand but leaves
// rcvqty alone. The line processed first therefore supplies the last receipt's quantity.
TEST_P(GridOrderTest, TheFirstLineInTheGridIsTheLastReceipt) {
  const bool by_date = GetParam();
  item("BOLT", "MAIN", {{"rcvdate", day(2026, 1, 1)}});
  // Record order and date order are opposites here: the line of 5 comes first by record, and the
  // line of 2 comes first by its earlier date.
  order("BOLT", "MAIN", "9", "0", "5", {{"rcvdate", day(2026, 11, 20)}});
  order("BOLT", "MAIN", "9", "0", "2", {{"rcvdate", day(2026, 11, 10)}});
  ui::FormDriver f = open();
  if (by_date) f.click("cmdsortdate");
  f.click("cmdcreate");
  // On hand is 5 + 2 = 7 in both orders, while rcvqty tells which line was posted first.
  EXPECT_EQ(table("raw", {"qtyhand", "rcvqty", "rcvdate"}),
            (Rows{{"7", by_date ? "2" : "5", "20261201"}}));
  // Receipts are appended in the order the grid shows, so the button pressed before the run also
  // decides the record order of the receipts.
  EXPECT_EQ(table("rrcp", {"rcvqty"}), by_date ? (Rows{{"2"}, {"5"}}) : (Rows{{"5"}, {"2"}}));
}

INSTANTIATE_TEST_SUITE_P(Orders, GridOrderTest, ::testing::Values(false, true),
                         [](const auto& tp) { return tp.param ? "ByOrderDate" : "RecordOrder"; });

// A "NO STOCK" line posts to a master record of its item and location like any other
// line, and writes nothing to the master without one; its receipt's shelf/bin is the
// order's vehicle either way.
TEST_F(MakercpTest, NoStockLinesCarryTheVehicleAndAddNoItem) {
  // The master is added with blank type and loc2, so the values found there afterwards can only
  // have come from the posting.
  item("TIRE", "MAIN", {{"qtyhand", num("1")}, {"qtyord", num("2")}});
  // The line has both a shelf and a vehicle. Expecting T-104 proves that the vehicle wins for this
  // type, in the receipt and in the master.
  order("TIRE", "MAIN", "2", "0", "2", {{"type", text("NO STOCK")}, {"vnum", text("T-104")},
                                       {"loc2", text("SHELF")}, {"cost", num("80")}});
  order("WIPER", "MAIN", "1", "0", "1", {{"type", text("NO STOCK")}, {"vnum", text("T-200")},
                                        {"loc2", text("SHELF")}});
  ui::FormDriver f = open();
  f.click("cmdcreate");
  EXPECT_EQ(table("rrcp", {"tagnum", "type", "loc2", "rcvqty"}),
            (Rows{{"TIRE", "NO STOCK", "T-104", "2"}, {"WIPER", "NO STOCK", "T-200", "1"}}));
  // TIRE goes from 1 to 3 on hand and from 2 to 0 on order. The result has one row, so the receipt
  // for WIPER was written without adding a master record.
  EXPECT_EQ(table("raw", {"tagnum", "qtyhand", "qtyord", "loc2", "type", "acost", "acode"}),
            (Rows{{"TIRE", "3", "0", "T-104", "NO STOCK", "80", "Y"}}))
      << "no master record for WIPER";
  EXPECT_EQ(table("rord", {"totrcvd", "newqty"}), (Rows{{"2", "0"}, {"1", "0"}}));
  EXPECT_EQ(last_message(), forms::kReceiptsCreated);
}

TEST_F(MakercpTest, AnItemNotInTheMasterIsAdded) {
  // Ordered 10, received 4, typed 3: the new master must start from the 3 received now and not
  // from the line's total of 7.
  order("CLAMP", "EAST", "10", "4", "3",
        {{"cost", num("2.345")}, {"supnum", num("456")}, {"supname", text("ACME SUPPLY")},
         {"phone", text("555-123-4567")}, {"desc", text("HOSE CLAMP")}, {"units", text("EA")},
         {"loc2", text("C3")}, {"catagory", text("HDW")}, {"type", text("PART")},
         {"code", text("01-200")}, {"rcvdate", day(2026, 10, 2)}});
  ui::FormDriver f = open();
  f.click("cmdcreate");
  // The new record copies the line's vendor, description and codes. Its cost 2.345 goes into both
  // acost and cost, while rtcost stays 0. The date is the form's 1 December and not the line's 2
  // October, and nothing is left on order.
  EXPECT_EQ(table("raw", {"tagnum", "loc", "qtyhand", "qtyord", "rcvqty", "rcvdate", "supnum",
                          "supname", "phone", "acost", "cost", "rtcost", "desc", "units", "loc2",
                          "catagory", "type", "code", "acode"}),
            (Rows{{"CLAMP", "EAST", "3", "0", "3", "20261201", "456", "ACME SUPPLY",
                   "555-123-4567", "2.345", "2.345", "0", "HOSE CLAMP", "EA", "C3", "HDW", "PART",
                   "01-200", "Y"}}));
  // The notice about the added item comes during the run and does not wait for an answer; the
  // closing message must still be the last one.
  const std::vector<std::string> texts = app_.host().message_texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], libs::kAddedToInventory);
  EXPECT_EQ(app_.host().messages()[0].kind, ui::HeadlessHost::Message::Kind::kNoWait);
  EXPECT_EQ(texts[1], forms::kReceiptsCreated);
}

TEST_F(MakercpTest, NothingOutstandingCreatesNothingAndSaysSo) {
  // A quantity of 5 is left on a line with 2 of 2 received. Such a line is filtered out of the
  // grid, so the run must not touch that quantity.
  order("DONE", "MAIN", "2", "2", "5");
  ui::FormDriver f = open();
  EXPECT_EQ(f.form()->find_as<ui::Grid>("grid1")->row_count(), 0);
  f.click("cmdcreate");
  EXPECT_TRUE(table("rrcp", {"tagnum"}).empty());
  EXPECT_EQ(table("rord", {"totrcvd", "newqty"}), (Rows{{"2", "5"}}));
  // An empty run counts as a complete one: it ends with the same message as a run that received
  // something, and the form closes.
  EXPECT_EQ(last_message(), forms::kReceiptsCreated);
  EXPECT_FALSE(is_open());
}

TEST_F(MakercpTest, CancelClearsThePositiveQuantitiesOnly) {
  // The master is there to show that cancelling posts nothing: its 1 on hand must survive.
  item("BOLT", "MAIN", {{"qtyhand", num("1")}});
  order("BOLT", "MAIN", "5", "0", "3");
  order("BOLT", "MAIN", "5", "0", "-1");
  order("BOLT", "MAIN", "5", "5", "4");  // not listed
  ui::FormDriver f = open();
  f.click("cmdcancel");
  // The 3 on the listed line is set to 0. The -1 is listed but not positive, and the 4 belongs to
  // a fully received line, so both stay.
  EXPECT_EQ(table("rord", {"totrcvd", "newqty"}), (Rows{{"0", "0"}, {"0", "-1"}, {"5", "4"}}));
  EXPECT_TRUE(table("rrcp", {"tagnum"}).empty());
  EXPECT_EQ(table("raw", {"qtyhand"}), (Rows{{"1"}}));
  EXPECT_EQ(last_message(), forms::kReceiptsNotCreated);
  EXPECT_FALSE(is_open());
}

// Only "Qty Received" takes the focus: entering the grid or clicking elsewhere lands
// in it, and moving sideways out of it goes on to the next or previous row's.
TEST_F(MakercpTest, TheActiveCellStaysInTheEntryColumn) {
  for (int i = 0; i < 3; ++i) order("BOLT", "MAIN", "5", "0", "0");
  ui::FormDriver f = open();
  ui::Grid& g = *f.form()->find_as<ui::Grid>("grid1");
  // Moving the column away from its default place shows that the focus follows the newqty column
  // wherever it stands, not a fixed position in the grid.
  f.move_column("grid1", "newqty", 4);
  // The focus is first taken out of the grid, so that the next line is a true entry into it.
  f.focus("datercvd");
  f.focus("grid1");
  EXPECT_EQ(g.active_column(), 4) << "entering the grid";
  // The click is on column 9 of row 2. The row is accepted, and the column is corrected to the
  // entry column.
  f.click_cell("grid1", 2, 9);
  EXPECT_EQ(g.active_row(), 2);
  EXPECT_EQ(g.active_column(), 4);
  // The 2 is typed without choosing the cell again, so it also proves that the correction above
  // left the entry cell ready for typing. TAB moves on to row 3 and not to the next column.
  f.type("2{TAB}");
  EXPECT_EQ(g.active_row(), 3);
  EXPECT_EQ(g.active_column(), 4);
  f.press("BACKTAB");
  EXPECT_EQ(g.active_row(), 2);
  EXPECT_EQ(g.active_column(), 4);
  // Only the second record holds the 2; passing through rows 1 and 3 wrote nothing.
  EXPECT_EQ(table("rord", {"newqty"}), (Rows{{"0"}, {"2"}, {"0"}}));
  f.click("cmdcancel");
}

// A quantity still in its cell when the button is clicked, when F10 is pressed on it
// or when another window is brought up and the form comes back, is the one received.
class StillTypedTest : public MakercpTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(StillTypedTest, IsReceived) {
  // A bare form is enough as the other window. It is registered for each case, but only
  // "AnotherWindow" opens it.
  app_.runtime().register_form("forms/other", [](ui::Runtime& rt) {
    return std::make_unique<ui::Form>(rt, "forms/other");
  });
  item("BOLT", "MAIN");
  order("BOLT", "MAIN", "5", "0", "0");
  ui::FormDriver f = open();
  f.click_cell("grid1", 1, 1);
  // No TAB follows, so the 4 is still an unfinished edit in the cell. Each variant leaves that
  // state in a different way before or at the click.
  f.type("4");
  if (GetParam() == "FTen") f.press("F10");
  if (GetParam() == "AnotherWindow") {
    // Opening the second form takes the focus away in the middle of the edit; bringing the first
    // one to the front returns to it before the button is clicked.
    ASSERT_TRUE(app_.host().open("forms/other").ok());
    app_.runtime().bring_to_front(form());
  }
  f.click("cmdcreate");
  // A lost edit would leave the order line at 0 and produce no receipt; the expected 4 in both
  // tables shows that it was written before the run read the line.
  EXPECT_EQ(table("rrcp", {"tagnum", "rcvqty"}), (Rows{{"BOLT", "4"}}));
  EXPECT_EQ(table("rord", {"totrcvd", "newqty"}), (Rows{{"4", "0"}}));
}

// The parameter is both the switch the test compares and the printed case name, so renaming a
// value here also needs the comparison in the test changed.
INSTANTIATE_TEST_SUITE_P(Ways, StillTypedTest,
                         ::testing::Values("ButtonOnly", "FTen", "AnotherWindow"),
                         [](const auto& tp) { return tp.param; });

TEST_F(MakercpTest, SortButtonsOrderTheGrid) {
  // The dates, vendors and request numbers are chosen so that sorting by any key changes the
  // record order NUT, BOLT, CAP.
  order("NUT", "MAIN", "1", "0", "0",
        {{"rcvdate", day(2026, 3, 1)}, {"supname", text("B")}, {"req", text("R2")}});
  order("BOLT", "MAIN", "1", "0", "0",
        {{"rcvdate", day(2026, 2, 1)}, {"supname", text("C")}, {"req", text("R3")}});
  order("CAP", "MAIN", "1", "0", "0",
        {{"rcvdate", day(2026, 4, 1)}, {"supname", text("A")}, {"req", text("R1")}});
  ui::FormDriver f = open();
  ui::Grid& g = *f.form()->find_as<ui::Grid>("grid1");
  // Reads the item column row by row, found by its name so that its position does not matter, and
  // joins the trimmed texts with a space after each one.
  const auto items = [&] {
    std::string out;
    for (int r = 1; r <= g.row_count(); ++r) {
      out += std::string(core::trim_right(g.cell_text(r, *g.column("tagnum")))) + " ";
    }
    return out;
  };
  EXPECT_EQ(items(), "NUT BOLT CAP ");
  // By date, February, March and April give BOLT, NUT, CAP. Vendors A, B, C and requests R1, R2,
  // R3 both give CAP, NUT, BOLT. The buttons are clicked in turn on one open form, so each sort
  // starts from the order the previous one left.
  const struct {
    const char* button;
    const char* items;
  } cases[] = {{"cmdsortitem", "BOLT CAP NUT "},
               {"cmdsortdate", "BOLT NUT CAP "},
               {"cmdsortvend", "CAP NUT BOLT "},
               {"cmdsortreq", "CAP NUT BOLT "}};
  for (const auto& c : cases) {
    f.click(c.button);
    EXPECT_EQ(items(), c.items) << c.button;
  }
  f.click("cmdcancel");
}

// F10 hands the focused control's binding to the dispatcher, which has no rule for
// either field; on a button it does nothing.
TEST_F(MakercpTest, FTenAsksTheDispatcherForTheFocusedBinding) {
  order("BOLT", "MAIN", "5", "0", "0");
  ui::FormDriver f = open();
  // Returns "?" when the variable cannot be read, which keeps that case apart from a variable that
  // exists and is empty.
  const auto popfield = [&] {
    const core::Result<core::Value> v = app_.program().vars().get("popfield1");
    return v.ok() ? std::string(core::trim_right(v->as_text())) : std::string("?");
  };
  // The entry column is moved to position 3, and the click below uses the same number.
  f.move_column("grid1", "newqty", 3);
  for (const char* control : {"grid1", "datercvd"}) {
    if (std::string(control) == "grid1") {
      // The grid needs a cell click to make the entry cell active; the date control only needs the
      // focus.
      f.click_cell("grid1", 1, 3);
    } else {
      f.focus(control);
    }
    f.press("F10");
    // The grid's entry cell is bound to a table field and passes its name. The date control has no
    // binding, so the dispatcher is called with an empty name and answers with the same message.
    EXPECT_EQ(popfield(), std::string(control) == "grid1" ? "rord.newqty" : "") << control;
    EXPECT_EQ(last_message(), "Popup selection is not available for this field") << control;
  }
  // A marker is stored first: if F10 on the button reached the dispatcher, popfield1 would be
  // overwritten, so finding "before" again shows that no call was made.
  ASSERT_TRUE(app_.program().vars().set_existing("popfield1", text("before")).ok());
  f.focus("cmdsortitem");
  f.press("F10");
  EXPECT_EQ(popfield(), "before");
  f.click("cmdcancel");
}

// Another workstation holds the master record of the second line past the lock's
// retries: the first line stays received, the second and third keep their quantities
// and nothing of the second is left behind.
TEST_F(MakercpTest, AFailedLineStopsTheRunAndTheMessageSaysSo) {
  item("BOLT", "MAIN", {{"qtyhand", num("1")}});
  // The record number is kept so that the other process can lock exactly this master record.
  const uint32_t held = item("NUT", "MAIN", {{"qtyhand", num("1")}});
  order("BOLT", "MAIN", "5", "0", "2");
  order("NUT", "MAIN", "5", "0", "3");
  order("CLAMP", "MAIN", "5", "0", "4");
  // The three lines are worked in record order: BOLT succeeds, NUT meets the lock, and CLAMP shows
  // whether the run goes on after a failure.
  ui::FormDriver f = open();
  // The lock is taken by a separate process, as another workstation would hold it. The table is
  // opened shared there, so BOLT's record in the same table can still be updated.
  testing_support::PeerProcess peer;
  const std::string path = app_.table_path("raw");
  ASSERT_EQ(peer.send("table.open " + path + " shared"), "ok");
  ASSERT_EQ(peer.send("table.lock_record " + path + " " + std::to_string(held)), "ok");
  // The failure box is expected and gets its answer in advance; the text must match the two
  // messages joined together.
  app_.host().answer_box(ui::Answer::kOk, std::string(data::kFailedToUpdate) +
                                              std::string(data::kRecordInUse));
  f.click("cmdcreate");
  // The peer is ended before the tables are read, which releases the lock on the master.
  EXPECT_EQ(peer.exit(), 0);
  // NUT has no receipt, its master still shows 1 and its order line keeps the 3, so its posting
  // was undone as a whole. BOLT, finished earlier, stays at 1 + 2 = 3 on hand.
  EXPECT_EQ(table("rrcp", {"tagnum", "rcvqty"}), (Rows{{"BOLT", "2"}}));
  EXPECT_EQ(table("raw", {"tagnum", "qtyhand"}), (Rows{{"BOLT", "3"}, {"NUT", "1"}}));
  EXPECT_EQ(table("rord", {"totrcvd", "newqty"}), (Rows{{"2", "0"}, {"0", "3"}, {"0", "4"}}));
  // The run ends with its own message instead of the one for a complete run, and the form closes
  // after a failure too.
  EXPECT_EQ(last_message(), forms::kNotAllReceived);
  EXPECT_FALSE(is_open());
}

}  // namespace
