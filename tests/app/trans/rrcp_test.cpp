// The receipt form: its posting to the master, the allocation of what was received to
// the item's order lines and the give-back, over tests/app/trans/receipt_fixture.h.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/headless_host.h"
#include "tests/app/trans/receipt_fixture.h"
#include "tests/support/peer_process.h"

namespace {

using testing_support::dec;
using testing_support::text;

class RrcpTest : public testing_support::ReceiptTest {};

// --- allocation and give-back ---------------------------------------------------------

// Order lines of item A ("LOC DAY ORDERED RECEIVED", added in this order), the steps,
// what each line has received afterwards, and A at L1's "qtyhand|qtyord|rcvqty".
struct AllocCase {
  // Names the case in the test's name and in failure output.
  const char* name;
  std::vector<std::string> orders;
  std::vector<std::string> steps;
  std::string received;
  // A case that leaves this out checks only the order lines.
  std::string a = "";
};
void PrintTo(const AllocCase& c, std::ostream* os) { *os << c.name; }

class AllocationTest : public RrcpTest, public ::testing::WithParamInterface<AllocCase> {};

TEST_P(AllocationTest, CreditsOldestFirstAndGivesBackNewestFirst) {
  const AllocCase& c = GetParam();
  for (const std::string& o : c.orders) {
    const std::vector<std::string> w = split(o);
    // The location, day, ordered and received figures come from the case; the item is fixed, so
    // the lines of a case compete for the same receipts.
    order("A", w[0], std::stoi(w[1]), w[2].c_str(), w[3].c_str());
  }
  ui::FormDriver f = open();
  for (const std::string& s : c.steps) step(f, s);
  EXPECT_EQ(received(), c.received);
  if (!c.a.empty()) {
    EXPECT_EQ(master_of("A", "L1", {"qtyhand", "qtyord", "rcvqty"}), c.a);
  }
  // The last step must have finished its edit, whether it saved or deleted.
  EXPECT_FALSE(form().EditMode);
}

// Adding 4 fills the line of 3 and puts 1 on the newer. Adding 10 credits 3 + 5 and the other 2
// find no line, though on hand still rises by 10. Raising 4 to 6 allocates 2 more, while the
// master's rcvqty stays at the 4 first received. Lowering 6 to 4 takes 2 from the newer line and
// puts 2 back on order. The skipping case passes over the full line, puts 3 on the L2 line with
// room and the last 2 on the L1 line.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllocationTest,
    ::testing::Values(
        // The newer line is added first: rmnum3 orders by date, not by record.
        AllocCase{"FourFillsTheOlderAndOneOfTheNewer",
                  {"L1 20 5 0", "L1 3 3 0"},
                  {"add a 4"},
                  "1 3",
                  "24|0|4"},
        AllocCase{"TenReceivesBothAndTheRestGoesNowhere",
                  {"L1 3 3 0", "L1 20 5 0"},
                  {"add a 10"},
                  "3 5",
                  "30|0|10"},
        AllocCase{"EveryLocationAndFullLinesAreSkipped",
                  {"L2 1 2 2", "L2 2 4 1", "L1 3 6 0"},
                  {"add a 5"},
                  "2 4 2"},
        AllocCase{"NoOutstandingLineChangesNoLine", {"L1 3 3 3"}, {"add a 4"}, "3", "24|0|4"},
        AllocCase{"ARaiseAllocatesTheDifference",
                  {"L1 3 3 0", "L1 20 5 0"},
                  {"add a 4", "qty 6"},
                  "3 3",
                  "26|0|4"},
        AllocCase{"ALowerQuantityGivesBackNewestFirst",
                  {"L1 3 3 0", "L1 20 5 0"},
                  {"add a 6", "qty 4"},
                  "3 1",
                  "24|2|6"},
        // 4 on the older line, 2 on the newest: giving back 5 takes 2, then 3.
        AllocCase{"LoweringSixToOneGivesBackTwoThenThree",
                  {"L1 3 4 0", "L1 20 2 0"},
                  {"add a 6", "qty 1"},
                  "1 0",
                  "21|5|6"},
        AllocCase{"DeleteDropsWhatTheLinesCannotTake", {"L1 3 4 0"}, {"add a 2", "delete"}, "0"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(RrcpTest, DeletingFiveGivesBackTwoThenThree) {
  order("A", "L1", 3, "4", "4");
  order("A", "L1", 20, "2", "2");
  // Written straight to the table, so the master's 20 on hand and nothing on order do not reflect
  // this line. Deleting it therefore ends at 15 and 5.
  const uint32_t line =
      app_.add("rrcp", {{"tagnum", text("A")}, {"loc", text("L1")}, {"rcvqty", dec("5")}});
  (void)line;
  ui::FormDriver f = open();
  step(f, "delete");
  // The newest line gives its 2 first and the older one the other 3, from 4 down to 1.
  EXPECT_EQ(received(), "1 0");
  EXPECT_EQ(master_of("A", "L1", {"qtyhand", "qtyord"}), "15|5");
  EXPECT_EQ(count("rrcp"), 0u);
}

TEST_F(RrcpTest, ALocationChangeMovesTheReceiptAndAllocatesItAgain) {
  order("A", "L1", 3, "3", "0");
  order("A", "L2", 20, "5", "0");
  ui::FormDriver f = open();
  step(f, "add a 4");
  // Orders are credited whatever their location: received at L1, 3 fill the L1 order and the
  // fourth goes to the L2 one.
  EXPECT_EQ(received(), "3 1");
  // An old date is put on A at L2 so that the date expected below can only come from the posting
  // of the move.
  set_master(3, "rcvdate", core::Value::date(*core::Date::from_ymd(2026, 10, 1)));
  step(f, "loc L2");
  // Given back newest first (1 from the L2 order, 3 from the L1 order), then 4
  // allocated again oldest first.
  EXPECT_EQ(received(), "3 1");
  // L1 loses the 4 again, 24 - 4 = 20, and they go back on order there; L2 rises from 5 to 9.
  EXPECT_EQ(master_of("A", "L1", {"qtyhand", "qtyord"}), "20|4");
  EXPECT_EQ(master_of("A", "L2", {"qtyhand", "rcvqty", "rcvdate"}), "9|4|12/01/2026");
  EXPECT_EQ(lines_of("rrcp"), std::vector<std::string>{"A/L2/4"});
}

// --- the master -----------------------------------------------------------------------

TEST_F(RrcpTest, ANoStockLineOfAnItemTheMasterLacksWritesNothingThereButIsAllocated) {
  order("Z", "L1", 3, "2", "0");
  ui::FormDriver f = open();
  // Of the 5 received, 2 fill the order and 3 are credited nowhere. Answering No leaves the master
  // without a record for Z, yet the orders are still credited.
  step(f, "add z 5 no");
  EXPECT_EQ(line_field("type"), "NO STOCK  ");
  EXPECT_EQ(master_of("Z", "L1", {"qtyhand"}), "none");
  EXPECT_EQ(received(), "2");
  EXPECT_EQ(messages(Kind::kWait), std::vector<std::string>{std::string(libs::kNotAddedToMaster)});
}

TEST_F(RrcpTest, ANoStockLineOfAnItemInTheMasterPostsLikeAnyOther) {
  ui::FormDriver f = open();
  // The type alone does not keep a line out of the master. A is on file, so the 3 are added (20 +
  // 3 = 23) and the line's shelf replaces the master's.
  receive(f, "a", "3", {{"type", text("NO STOCK")}, {"loc2", text("T-12")}});
  EXPECT_EQ(master_of("A", "L1", {"qtyhand", "loc2"}), "23|T-12");
}

TEST_F(RrcpTest, DeletingANoStockLineGivesNothingBackToAMasterItGainedSince) {
  order("Z", "L1", 3, "5", "0");
  ui::FormDriver f = open();
  step(f, "add z 5 no");
  EXPECT_EQ(received(), "5");
  // Another workstation adds the item since.
  app_.add(
      "raw",
      {{"tagnum", text("Z")}, {"loc", text("L1")}, {"qtyhand", dec("7")}, {"qtyord", dec("1")}});
  // The line was saved while the master had no Z, so it added nothing there. Taking its 5 off the
  // record that has appeared since would leave 2 on hand instead of 7.
  step(f, "delete");
  EXPECT_EQ(master_of("Z", "L1", {"qtyhand", "qtyord"}), "7|1");
  EXPECT_EQ(received(), "0") << "the order line gets its quantity back";
}

TEST_F(RrcpTest, AnItemTheMasterLacksIsAddedFromTheLine) {
  ui::FormDriver f = open();
  // Queued before receive(), because the question comes up as the item field is left, before Save.
  app_.host().answer_box(ui::Answer::kYes, std::string(libs::kAddToMasterQuestion));
  receive(f, "n", "6",
          {{"cost", dec("2.5")},
           {"desc", text("New part")},
           {"supnum", dec("12")},
           {"legend", text("R1-1")}});
  // The new record takes its figures from the line: the cost of 2.5 fills all three cost fields,
  // and the 6 received are both the quantity on hand and the last receipt.
  EXPECT_EQ(master_of("N", "L1",
                      {"qtyhand", "qtyord", "rcvqty", "rcvdate", "acost", "rtcost", "cost", "desc",
                       "supnum", "acode", "legend", "anotheri"}),
            "6|0|6|12/01/2026|2.5|2.5|2.5|New part|12|Y|R1-1|Y");
  EXPECT_EQ(messages(Kind::kNoWait),
            std::vector<std::string>{std::string(libs::kAddedToInventory)});
}

// A line saved with the item left blank is kept in the receipt table, but must not create a blank
// master record: raw stays at its three.
TEST_F(RrcpTest, ALineWithoutAnItemAddsNoMasterRecord) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("rcvqty1");
  f.type("3{TAB}");
  f.click("cmdadd");
  EXPECT_EQ(count("raw"), 3u);
  EXPECT_EQ(lines_of("rrcp"), std::vector<std::string>{"/L1/3"});
}

// The line's vendor against A's vendor 12 (phone 555-000-1111).
struct VendorCase {
  const char* name;
  const char* number;
  const char* vendor;
  const char* phone;
  std::string master;  // "supnum|supname|phone" afterwards
};
void PrintTo(const VendorCase& c, std::ostream* os) { *os << c.name; }

class VendorTest : public RrcpTest, public ::testing::WithParamInterface<VendorCase> {};

TEST_P(VendorTest, ALineVendorReplacesTheMastersAndAnEmptyOneLeavesIt) {
  const VendorCase& c = GetParam();
  // Gives the master a phone first, so that the cases can tell a phone that was cleared from one
  // that was kept.
  set_master(1, "phone", text("555-000-1111"));
  ui::FormDriver f = open();
  receive(f, "a", "1",
          {{"supnum", dec(c.number)}, {"supname", text(c.vendor)}, {"phone", text(c.phone)}});
  EXPECT_EQ(master_of("A", "L1", {"supnum", "supname", "phone"}), c.master);
}

// Number, name and phone go over as one set. A new vendor without a phone blanks the old phone,
// and a name with number 0 sets the master's number to 0. The set stays as it was when the line
// has neither a number nor a name.
INSTANTIATE_TEST_SUITE_P(Cases, VendorTest,
                         ::testing::Values(VendorCase{"AnotherVendorReplacesAll", "40",
                                                      "Road Supply", "", "40|Road Supply|"},
                                           VendorCase{"ANameAloneReplacesToo", "0", "Cash Sale", "",
                                                      "0|Cash Sale|"},
                                           VendorCase{"AnEmptyVendorLeavesTheMasters", "0", "", "",
                                                      "12|Acme Parts Supply|555-000-1111"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(RrcpTest, TheMastersFieldsFillReplaceOrStay) {
  // Category and size are both filled beforehand, and the line brings a new value for each; the
  // first is expected to change and the second to stay.
  set_master(2, "catagory", text("OLD"));
  set_master(2, "size", text("24x24"));
  ui::FormDriver f = open();
  receive(f, "b", "2",
          {{"cost", dec("3")},
           {"units", text("BX")},
           {"catagory", text("NEW")},
           {"size", text("30x30")},
           {"mattype", text("Aluminum")}});
  // acost 0: acost and rtcost take the line's cost without a prompt; the first cost and
  // units were empty; category replaced, size kept, material filled; no legend.
  EXPECT_EQ(master_of("B", "L1",
                      {"qtyhand", "acost", "rtcost", "cost", "units", "catagory", "size", "mattype",
                       "acode", "anotheri"}),
            "32|3|3|3|BX|NEW|24x24|Aluminum|Y|");
}

TEST_F(RrcpTest, QuantityOnOrderNeverEndsBelowZero) {
  // With 2 on order, receiving 5 would give -3 and is held at 0. The delete puts the full 5 back,
  // so the figure ends at 5 and not at the 2 it started from.
  set_master(1, "qtyord", dec("2"));
  ui::FormDriver f = open();
  step(f, "add a 5");
  EXPECT_EQ(master_of("A", "L1", {"qtyhand", "qtyord"}), "25|0");
  step(f, "delete");
  EXPECT_EQ(master_of("A", "L1", {"qtyhand", "qtyord"}), "20|5");
}

// --- bar codes ------------------------------------------------------------------------

TEST_F(RrcpTest, ANewBarCodeGetsARowAndAKnownOneStaysOnAKnownItem) {
  ui::FormDriver f = open();
  // The first code is new, typed in small letters and stored in capitals. The second already
  // belongs to B, so receiving A under it must not change its item, cost or date.
  for (const char* code : {"xy-77", "PF-100"}) {
    receive(f, "a", "1", {{"tagnum2", text(code)}});
  }
  // Builds the test that row_of applies to each record, comparing the trimmed code.
  const auto code_is = [](const char* code) {
    return [code](data::Cursor& c) { return core::trim(c.get("tagnum2")->as_text()) == code; };
  };
  EXPECT_EQ(row_of("rawparts", code_is("XY-77"), {"tagnum", "supnum", "cost", "rcvdate"}),
            "A|12|4.5|12/01/2026");
  EXPECT_EQ(row_of("rawparts", code_is("PF-100"), {"tagnum", "cost", "rcvdate"}), "B|0|/  /");
  // One row was there before and one was added.
  EXPECT_EQ(count("rawparts"), 2u);
}

TEST_F(RrcpTest, AKnownBarCodeIsRefreshedWhenTheItemIsNew) {
  ui::FormDriver f = open();
  app_.host().answer_box(ui::Answer::kYes, std::string(libs::kAddToMasterQuestion));
  // N is added to the master by this receipt, and that makes the difference to the test before:
  // the known code takes the line's cost and date, yet it stays on item B and gets no second row.
  receive(f, "n", "1", {{"cost", dec("1.25")}, {"tagnum2", text("PF-100")}});
  EXPECT_EQ(
      row_of("rawparts",
             [](data::Cursor& c) { return core::trim(c.get("tagnum2")->as_text()) == "PF-100"; },
             {"tagnum", "cost", "rcvdate"}),
      "B|1.25|12/01/2026");
  EXPECT_EQ(count("rawparts"), 1u);
}

// --- the look-up ----------------------------------------------------------------------

TEST_F(RrcpTest, EveryLookupMarksTheShelfOfANoStockLine) {
  ui::FormDriver f = open();
  step(f, "add z 1 no");
  // The reference is kept through the steps below, so the later checks look at the same control as
  // its line changes.
  const ui::Control& shelf = *form().find("loc21");
  EXPECT_EQ(shelf.back_color(), libs::kNoStockShelf);
  EXPECT_EQ(shelf.status_text(), libs::kVehicleStatus);
  step(f, "add a 1");
  // Colour and status text must both be cleared when the next line is an ordinary one.
  EXPECT_EQ(shelf.back_color(), ui::Rgb{});
  EXPECT_EQ(shelf.status_text(), "");
  f.click("cmdtop");
  EXPECT_EQ(shelf.back_color(), libs::kNoStockShelf) << "a move onto the line marks it again";
}

// --- the page menu ----------------------------------------------------------------------

TEST_F(RrcpTest, TheFirstPageOffersTheItemEditorAfterSavingTheLineAndThePdfPageNothing) {
  // Starts as true so that the check below also fails if the editor never opens and its script
  // never runs.
  bool editing_seen = true;
  app_.host().when_opens(
      "forms/rawa", ui::Script().then([&](ui::Form&) { editing_seen = form().EditMode; }).close());
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("tagnum1");
  f.type("a");
  f.focus("rcvqty1");  // leaving the item: the look-up
  f.type("2{TAB}");
  // Queued before the right click that opens the menu. The choice saves the unfinished line, so
  // the editor finds 20 + 2 on hand.
  app_.host().answer_menu(std::string(libs::kEditMaster));
  f.right_click_form("Page1");
  EXPECT_FALSE(editing_seen);
  EXPECT_EQ(master_of("A", "L1", {"qtyhand"}), "22") << "posted before the editor opened";
  f.right_click_form("PDF");
  // Still the one menu from the first page: the click on the PDF page added none.
  ASSERT_EQ(app_.host().shortcut_menus().size(), 1u);
  EXPECT_EQ(app_.host().shortcut_menus()[0].entries[0].prompt, libs::kEditMaster);
}

// --- the hooks a form built on the receipt form fills -----------------------------------

class hooked_rrcp : public forms::rrcp {
 public:
  using rrcp::rrcp;
  std::vector<std::string> seen;

 protected:
  void barcode_left() override { seen.push_back("barcode"); }
  void legend_entered() override { seen.push_back("legend in"); }
  void legend_left() override { seen.push_back("legend out"); }
  void redrawn() override {
    // Redraws that follow one another directly are recorded once, so the test does not depend on
    // how many the form needs.
    if (seen.empty() || seen.back() != "redrawn") seen.push_back("redrawn");
  }
  void page_activated(int page) override { seen.push_back("page " + std::to_string(page)); }
};

TEST_F(RrcpTest, AFormBuiltOnTheReceiptFormHearsItsFieldsPagesAndRedraws) {
  // The name is registered again before open(), so the form that opens is the recording class; the
  // cast further down relies on it.
  app_.runtime().register_form("forms/rrcp", [this](ui::Runtime&) {
    return std::make_unique<hooked_rrcp>(app_.program(), "forms/rrcp");
  });
  ui::FormDriver f = open();
  auto& form = static_cast<hooked_rrcp&>(frame());
  // Drops what opening the form recorded, leaving the calls of the steps below.
  form.seen.clear();
  f.click("cmdadd");
  f.focus("legend1");
  f.focus("tagnum21");
  f.focus("rcvqty1");
  f.activate_page("pageframe1", 2);
  // Add redraws, entering the legend reports it, moving to the bar code field reports the legend
  // left, and moving on to the quantity reports the bar code left.
  EXPECT_EQ(form.seen,
            (std::vector<std::string>{"redrawn", "legend in", "legend out", "barcode", "page 2"}));
}

// --- two workstations ------------------------------------------------------------------

// The receipt form of a second process (tests/app/trans/peer) over the same folder, both
// receiving item A one unit a line at once against the same order lines.
class TwoReceivingTest : public RrcpTest {
 protected:
  // The second process must have the folder open before this test's own form starts receiving; a
  // failure here stops the test.
  void SetUp() override { ASSERT_EQ(peer_.send("open " + app_.folder()), "ok"); }
  void TearDown() override { EXPECT_EQ(peer_.send("exit"), "ok"); }

  // Each process saves `each` lines of 1; what the order lines received in all, and
  // whether any line passed what it ordered.
  void receive_together(ui::FormDriver& f, int each, int* credited, bool* over) {
    // start() sends the command without waiting for the answer, which is read after the loop. That
    // is what makes the two processes save at the same time.
    ASSERT_EQ(peer_.start("receipt a 1 " + std::to_string(each)), "");
    for (int i = 0; i < each; ++i) step(f, "add a 1");
    EXPECT_EQ(peer_.reply(), "ok");
    // A new session opened after both sides have finished, so the totals come from the table and
    // not from the form's cursor.
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("rord"));
    *credited = 0;
    *over = false;
    for (auto st = (*c)->top(); st.ok() && (*c)->on_record(); st = (*c)->skip(1)) {
      // stoi stops at the decimal point, so "3.000" counts as 3. The figures here are whole units.
      const int got = std::stoi((*c)->get("totrcvd")->display());
      *credited += got;
      *over = *over || got > std::stoi((*c)->get("rcvqty")->display());
    }
  }
  testing_support::PeerProcess peer_{INV_TRANS_PEER};
};

TEST_F(TwoReceivingTest, EveryUnitReceivedIsCreditedOnceAndNoLinePassesItsOrder) {
  // Three rounds against the same twelve lines of 3 (36 outstanding): 2 x 10 received
  // and all counted, then 2 x 10 more of which only 16 find a line.
  for (int day = 1; day <= 12; ++day) order("A", day % 2 == 0 ? "L1" : "L2", day, "3", "0");
  const int wanted[] = {20, 36, 36};
  ui::FormDriver f = open();
  for (const int expect : wanted) {
    // Set before the call because a failed start returns before the results are written.
    int credited = 0;
    bool over = false;
    receive_together(f, 10, &credited, &over);
    // The totals are cumulative, since the order lines are not reset between rounds.
    EXPECT_EQ(credited, expect);
    EXPECT_FALSE(over);
  }
  // On hand counts every receipt, credited or not: 20 + 3 rounds x 2 processes x 10 = 80. A lost
  // update between the processes would show as a smaller figure.
  EXPECT_EQ(master_of("A", "L1", {"qtyhand"}), "80");
  EXPECT_EQ(count("rrcp"), 60u);
  EXPECT_TRUE(messages(Kind::kBox).empty()) << "no overwrite question";
}

}  // namespace
