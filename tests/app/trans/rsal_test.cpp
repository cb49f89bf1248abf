// The usage form on the transaction entry frame, driven through the headless host over
// the tables of trans_fixture.h (item A at L1: 20 on hand, 10 used).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/forms/rsal.h"
#include "app/libs/form.h"
#include "platform/core/env.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/keys.h"
#include "tests/app/trans/trans_fixture.h"
#include "tests/support/peer_process.h"

namespace {

using testing_support::AppFixture;
using testing_support::Master;
using testing_support::text;

// Shared ground of the tests here: it names the form to open and its table to the base fixture,
// and adds short readers for the line table. The parameterised suites below derive from it, so a
// change here reaches them as well.
class RsalTest : public testing_support::TransFormTest {
 protected:
  RsalTest() : TransFormTest("forms/rsal", "rsal") {}
  // The cast is unchecked and holds because the constructor names forms/rsal as the form to open.
  // Use it while the form is open; after cmdexit the runtime no longer finds the form, which is
  // why the exit test asks the runtime instead.
  forms::rsal& form() { return static_cast<forms::rsal&>(frame()); }
  std::vector<std::string> lines() { return lines_of("rsal"); }
  // Gives the field's text with its padding, so expected values either carry the blanks, as in "L1
  // ", or are compared through core::trim.
  std::string line(const std::string& field) { return line_field(field); }
};

// Adding 5 takes the master from 20 on hand and 10 used to 15 and 15. Changing the line to 8 posts
// just the difference of 3, giving 12 and 18; posting the full 8 again would give 7 and 23.
TEST_F(RsalTest, ANewLineIsPostedAndAChangedQuantityPostsTheDifference) {
  ui::FormDriver f = open();
  add_line(f, "a", "5");
  EXPECT_EQ(lines(), std::vector<std::string>{"A/L1/5"});
  Master a = master(1);
  EXPECT_EQ(a.qtyhand, "15");
  EXPECT_EQ(a.sellqty, "15");
  EXPECT_EQ(a.lastqty, "5");
  EXPECT_EQ(a.selldate, "12/01/2026");
  // Saving ends the edit, so a following change has to open the line for editing again.
  EXPECT_FALSE(form().EditMode);

  change_qty(f, "8");
  a = master(1);
  EXPECT_EQ(a.qtyhand, "12");
  EXPECT_EQ(a.sellqty, "18");
  EXPECT_EQ(a.lastqty, "5") << "a changed quantity leaves the last use alone";
  EXPECT_EQ(lines(), std::vector<std::string>{"A/L1/8"});
}

// --- postings, step by step -----------------------------------------------------------

// Steps as TransFormTest::run() takes them.
struct PostCase {
  // Serves both as the test's name suffix and as the text PrintTo shows, so it must be unique in
  // its suite and hold only letters, digits or underscores.
  const char* name;
  std::vector<std::string> steps;
  // "qtyhand/sellqty/lastqty/selldate" of A at L1 and of B at L1 afterwards.
  std::string a;
  std::string b;
  // What the usage table holds at the end, written item/location/quantity; an empty list means no
  // line may remain.
  std::vector<std::string> lines;
};
// GoogleTest finds this overload by the argument's type and prints the case name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const PostCase& c, std::ostream* os) { *os << c.name; }

// Adds parameters to the existing fixture; WithParamInterface is enough because RsalTest already
// is a test class.
class UsagePostingTest : public RsalTest, public ::testing::WithParamInterface<PostCase> {
 protected:
  // Joins four master figures so one comparison covers them. The date brings its own slashes:
  // "20/10/8/12/01/2026" reads as 20 on hand, 10 used, last use 8, on 12/01/2026.
  std::string figures(uint32_t recno) {
    const Master m = master(recno);
    return m.qtyhand + "/" + m.sellqty + "/" + m.lastqty + "/" + m.selldate;
  }
};

TEST_P(UsagePostingTest, MovesTheMasterFigures) {
  ui::FormDriver f = open();
  for (const std::string& step : GetParam().steps) run(f, step);
  // Both masters are compared in every case, so a posting that lands on the wrong item shows up
  // even when the right one is correct.
  EXPECT_EQ(figures(1), GetParam().a);
  EXPECT_EQ(figures(2), GetParam().b);
  EXPECT_EQ(lines(), GetParam().lines);
  EXPECT_FALSE(form().EditMode);
}

// B as the fixture leaves it: 30 on hand, nothing used, and an empty date, which displays as
// blanks between its two slashes.
const char* const kUntouchedB = "30/0/0/  /  /    ";

// Moving a line of 8 from A to B gives A its 8 back (12 to 20, 18 to 10) and takes them from B (30
// to 22), but A keeps 8 as its last use. The used figure stops at zero while the on-hand figure
// follows in full: -15 gives 10 - 15, held at 0, and 20 + 15 = 35. On hand itself may go negative,
// as 20 - 25 = -5. A line first saved with 0 still sets the last use when it becomes 4, unlike a
// change from 5 to 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsagePostingTest,
    ::testing::Values(
        PostCase{"MovedToAnotherItem", {"add a 8", "item B"}, "20/10/8/12/01/2026",
                 "22/8/8/12/01/2026", {"B/L1/8"}},
        PostCase{"DeleteGivesBack", {"add a 5", "delete"}, "20/10/5/12/01/2026", kUntouchedB, {}},
        PostCase{"DeleteNeverLeavesUsageBelowZero", {"add a 5", "used 3", "delete"},
                 "20/0/5/12/01/2026", kUntouchedB, {}},
        PostCase{"NegativeUsage", {"add a -4"}, "24/6/-4/12/01/2026", kUntouchedB, {"A/L1/-4"}},
        PostCase{"NegativeUsageNeverBelowZero", {"add a -15"}, "35/0/-15/12/01/2026",
                 kUntouchedB, {"A/L1/-15"}},
        PostCase{"MoreThanOnHand", {"add a 25"}, "-5/35/25/12/01/2026", kUntouchedB,
                 {"A/L1/25"}},
        PostCase{"ZeroThenFourSetsTheLastUse", {"add a 0", "qty 4"}, "16/14/4/12/01/2026",
                 kUntouchedB, {"A/L1/4"}},
        PostCase{"UnchangedSavePostsNothing", {"add a 5", "qty 5"}, "15/15/5/12/01/2026",
                 kUntouchedB, {"A/L1/5"}},
        PostCase{"NoMasterRecordPostsNothing", {"add z 5", "delete"}, "20/10/0/  /  /    ",
                 kUntouchedB, {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Saving a line also completes its master, but only where the master is empty: B takes cost, units
// and vendor from the line, while A keeps its own cost and units although the line says otherwise.
TEST_F(RsalTest, EmptyMasterFieldsTakeTheLinesAndFilledOnesStay) {
  ui::FormDriver f = open();
  // The same button does two jobs: with no edit open it adds a line, and during an edit it saves
  // it. Tests therefore click it in pairs.
  f.click("cmdadd");
  f.focus("tagnum1");
  f.type("b{TAB}");
  // The fields are written straight into the session, inside handle_input, so no control's own
  // entry rules take part. This happens after the item field is left, so the look-up has already
  // run and cannot be what supplies these values.
  app_.runtime().handle_input([&] {
    data::Session& s = form().session();
    ASSERT_TRUE(s.replace("rsal.rcvqty", testing_support::dec("2")).ok());
    ASSERT_TRUE(s.replace("rsal.cost", testing_support::dec("2.5")).ok());
    ASSERT_TRUE(s.replace("rsal.units", text("BOX")).ok());
    ASSERT_TRUE(s.replace("rsal.supnum", testing_support::dec("12")).ok());
  });
  f.click("cmdadd");
  Master b = master(2);
  EXPECT_EQ(b.acost, "2.5");
  EXPECT_EQ(b.units, "BOX  ");
  EXPECT_EQ(b.supnum, "12");

  add_line(f, "a", "1");  // A's cost 4.5 and units EA reach the line by the look-up
  // The saved line must be opened for editing before its cost can be changed and saved again.
  f.click("cmdedit");
  app_.runtime().handle_input([&] {
    ASSERT_TRUE(form().session().replace("rsal.cost", testing_support::dec("9")).ok());
  });
  f.click("cmdadd");
  // The line's cost of 9 does not replace the master's 4.5, because that field was already filled.
  EXPECT_EQ(master(1).acost, "4.5");
  EXPECT_EQ(master(1).units, "EA   ");
}

// --- defaults and the look-up-and-fill ------------------------------------------------

TEST_F(RsalTest, ANewLineTakesTheDefaultDateAndLocationAndALeftDateBecomesTheDefault) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  EXPECT_EQ(line("rcvdate"), "12/01/2026");
  EXPECT_EQ(line("loc"), "L1        ");
  // A new line starts on the item field, the starting point the tab order test below counts from.
  EXPECT_EQ(form().focused()->name(), "tagnum1");
  f.focus("rcvdate1");
  // The date is typed as bare digits and read back as 12/15/2026. Leaving the field matters, since
  // that is what makes the date the default.
  f.type("12152026{TAB}");
  f.click("cmdadd");  // Save
  f.click("cmdadd");
  // The second new line shows 12/15/2026 rather than the 12/01/2026 the first one started with, so
  // the default outlives the save.
  EXPECT_EQ(line("rcvdate"), "12/15/2026");
}

// Tab walks down the left column (what was used, where, how much) before the right.
TEST_F(RsalTest, TabGoesDownTheLeftColumnFirst) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  std::vector<std::string> walked;
  // Focus is recorded after each Tab, so the starting field, tagnum1, is not in the list.
  for (int i = 0; i < 4; ++i) {
    f.type("{TAB}");
    walked.push_back(form().focused()->name());
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"loc1", "rcvqty1", "rcvdate1", "cost1"}));
}

struct LookupCase {
  const char* name;
  std::string item;
  std::string loc;
  // Equals loc except where loc is blank and the look-up supplies the location.
  std::string shown_loc;  // the line's location afterwards
  std::string qtyhand;    // what "Qty On Hand:" shows
  std::string cost;       // the line's cost afterwards
};
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class LookupTest : public RsalTest, public ::testing::WithParamInterface<LookupCase> {};

// The location is set before the item is typed, because leaving the item field runs the look-up
// and that uses the location the line has then. A new line would otherwise bring its default L1
// into every case.
TEST_P(LookupTest, FindsTheItemAtItsLocationAndFillsOnlyEmptyFields) {
  const LookupCase& c = GetParam();
  ui::FormDriver f = open();
  f.click("cmdadd");
  app_.runtime().handle_input([&] {
    ASSERT_TRUE(form().session().replace("rsal.loc", text(c.loc)).ok());
  });
  f.focus("tagnum1");
  f.type(c.item + "{TAB}");
  // The field is ten characters wide, so the expected location is padded to match.
  EXPECT_EQ(line("loc"), core::pad_right(c.shown_loc, 10));
  EXPECT_EQ(core::trim(f.text("qtyhand1")), c.qtyhand);
  EXPECT_EQ(line("cost"), c.cost);
}

// Item A has 20 at L1 and 5 at L2, so the quantity shown tells which record was found. With a
// blank location the one at L1 is taken and its location filled in. At L9, where A is not kept,
// the location stays as given and quantity and cost are zero; an empty item likewise finds nothing
// instead of falling on some record.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupTest,
    ::testing::Values(LookupCase{"AtItsLocation", "a", "L1", "L1", "20.000", "4.5"},
                      LookupCase{"AtAnotherLocation", "a", "L2", "L2", "5.000", "0"},
                      LookupCase{"BlankLocationTakesTheFirst", "a", "", "L1", "20.000", "4.5"},
                      LookupCase{"NotKeptThere", "a", "L9", "L9", "0.000", "0"},
                      LookupCase{"PartOfAnItem", "", "L1", "L1", "0.000", "0"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The lines are stored without cost or vendor before the form opens, so the values seen after
// cmdnext must come from the look-up. The form fills them without entering edit mode, and leaving
// it writes them to the table.
TEST_F(RsalTest, MovingOntoALineFillsItThoughNotEditingAndExitCommitsTheFills) {
  stored_line({{"tagnum", text("B")}, {"loc", text("L1")}, {"rcvqty", testing_support::dec("1")}});
  stored_line({{"tagnum", text("A")}, {"loc", text("L1")}, {"rcvqty", testing_support::dec("2")}});
  ui::FormDriver f = open();
  f.click("cmdnext");
  EXPECT_FALSE(form().EditMode);
  EXPECT_EQ(line("cost"), "4.5");
  // The vendor name fills a field of 40: 17 characters and 23 blanks.
  EXPECT_EQ(line("supname"), "Acme Parts Supply" + std::string(23, ' '));
  EXPECT_EQ(f.text("tagdesc").substr(0, 6), "Item A");
  f.click("cmdexit");
  // A separate session reads the table after the form has gone, so the cost of 4.5 is seen as
  // stored and not from the form's own buffers.
  data::Session reader(app_.catalog());
  ASSERT_TRUE(reader.use(app_.table_path("rsal")).ok());
  ASSERT_TRUE(reader.selected()->go_to(2).ok());
  EXPECT_EQ(reader.get("cost")->display(), "4.5");
  EXPECT_EQ(master(1).qtyhand, "20") << "showing a line posts nothing";
}

// Exit saves an open edit before closing: the line of 3 is stored and A goes from 20 to 17, with
// no click on Save.
TEST_F(RsalTest, ExitWhileEditingPostsTheChangedLineFirst) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("tagnum1");
  f.type("a{TAB}");
  f.focus("rcvqty1");
  f.type("3{TAB}");
  f.click("cmdexit");
  EXPECT_EQ(app_.runtime().find_form("forms/rsal"), nullptr);
  EXPECT_EQ(lines(), std::vector<std::string>{"A/L1/3"});
  EXPECT_EQ(master(1).qtyhand, "17");
}

// Both look-ups run on leaving their field. The vendor name is stored in the line, while make and
// model are checked as text on the form.
TEST_F(RsalTest, AVendorNumberGivesTheVendorNameAndAVehicleItsMakeAndModel) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("supnum1");
  f.type("12{TAB}");
  EXPECT_EQ(line("supname"), "Acme Parts Supply" + std::string(23, ' '));
  f.focus("vnum1");
  f.type("T-12{TAB}");
  EXPECT_EQ(core::trim(f.text("vehmake")), "Ford");
  EXPECT_EQ(core::trim(f.text("vehmodel")), "F-350");
}

// --- the fields' own rules ---------------------------------------------------------------

struct JustifyCase {
  const char* name;
  // Whether the rightj marker is set, which is what decides the item number's justification.
  bool rightj;
  std::string control;
  std::string typed;
  std::string field;
  std::string stored;
};
void PrintTo(const JustifyCase& c, std::ostream* os) { *os << c.name; }

class JustifyTest : public RsalTest, public ::testing::WithParamInterface<JustifyCase> {};

// The marker is set before the form is opened. The stored value is compared with its blanks, as
// they are the very thing under test.
TEST_P(JustifyTest, NumbersAreRightJustifiedInTheirWidth) {
  const JustifyCase& c = GetParam();
  if (c.rightj) marker("rightj");
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus(c.control);
  f.type(c.typed + "{TAB}");
  EXPECT_EQ(line(c.field), c.stored);
}

// The item field is 18 wide, so "12" gets 16 blanks before it with the marker and after it
// without. Sign and maintenance numbers are 20 wide and go right even with the marker off. An
// empty entry stays 18 blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, JustifyTest,
    ::testing::Values(
        JustifyCase{"ItemUnderTheMarker", true, "tagnum1", "12", "tagnum", std::string(16, ' ') + "12"},
        JustifyCase{"ItemWithoutIt", false, "tagnum1", "12", "tagnum", "12" + std::string(16, ' ')},
        JustifyCase{"SignIdAlways", false, "signnum1", "123", "signnum", std::string(17, ' ') + "123"},
        JustifyCase{"MaintIdAlways", false, "maint_id1", "9", "maint_id", std::string(19, ' ') + "9"},
        JustifyCase{"BlankStaysBlank", true, "tagnum1", "", "tagnum", std::string(18, ' ')}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A wrong letter brings a message but is not taken back: X is still in the line. After correcting
// it to Y the count stays at one, so the second pass raised no message.
TEST_F(RsalTest, ChargedDirectlyOtherThanYNOrBlankIsToldAndKept) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("chg_dir1");
  f.type("X{TAB}");
  EXPECT_EQ(messages(Kind::kWait), std::vector<std::string>{std::string(forms::kChargedYN)});
  EXPECT_EQ(line("chg_dir"), "X");
  f.focus("chg_dir1");
  f.type("{BACKSPACE}Y{TAB}");
  EXPECT_EQ(messages(Kind::kWait).size(), 1u);
}

struct BarcodeCase {
  const char* name;
  std::string code;
  std::string item;  // the line's item afterwards (it was C)
};
void PrintTo(const BarcodeCase& c, std::ostream* os) { *os << c.name; }

class BarcodeTest : public RsalTest, public ::testing::WithParamInterface<BarcodeCase> {};

// The line starts with item C, so a code that finds nothing can be told from one that clears the
// item: C must still be there.
TEST_P(BarcodeTest, FindsTheItemOfAScannedCode) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("tagnum1");
  f.type("c{TAB}");
  f.focus("tagnum21");
  f.type(GetParam().code + "{TAB}");
  EXPECT_EQ(core::trim(line("tagnum")), GetParam().item);
  // Holds for B too, although B has 30 on hand: the scan changes the item, but the quantity shown
  // is refreshed when the item field itself is left.
  EXPECT_EQ(core::trim(f.text("qtyhand1")), "0.000") << "the look-up waits for the item field";
}

// Codes are typed in lower case and still match. A code is tried as a manufacturer part and as an
// item number; one whose first ten characters are blank finds nothing even though an "a" follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarcodeTest,
    ::testing::Values(BarcodeCase{"ManufacturerPart", "pf-100", "B"},
                      BarcodeCase{"ItemNumberAtTheLocation", "a", "A"},
                      BarcodeCase{"FirstTenBlank", "          a", "C"},
                      BarcodeCase{"NotFound", "xyz", "C"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// --- pop-ups and the item editor ---------------------------------------------------------

TEST_F(RsalTest, F10OnTheItemAsksTheDispatcherForTheItemPicker) {
  standin_for("forms/getraw");
  std::vector<std::string> seen;
  for (const char* picker : {"forms/getraw", "forms/getmatsi"}) {
    // The script runs later, when the picker opens, so it holds its own copy of picker, which
    // changes with the loop, and a reference to seen, which outlives it.
    app_.host().when_opens(picker, ui::Script()
                                       .then([&, picker](ui::Form&) {
                                         seen.push_back(std::string(picker) + " " +
                                                        app_.program().popup()->target);
                                       })
                                       .close());
  }
  ui::FormDriver f = open();
  f.focus("tagnum1");
  // Outside an edit the key opens no picker, so seen stays empty; the same key works after cmdadd
  // below.
  f.press("F10");  // not editing: nothing
  EXPECT_TRUE(seen.empty());
  f.click("cmdadd");
  f.focus("tagnum1");
  f.press("F10");
  f.press("F11");
  // F10 leads to one picker and F11 to the other, both with the line's item field as the target to
  // fill.
  EXPECT_EQ(seen, (std::vector<std::string>{"forms/getraw rsal.tagnum",
                                            "forms/getmatsi rsal.tagnum"}));
  EXPECT_EQ(var("popfield1"), "rsal.tagnum");
}

TEST_F(RsalTest, TheItemPickerFillsTheLineFromTheChosenItem) {
  app_.host().when_opens("forms/getraw", ui::Script().double_click_row("list", 1));
  ui::FormDriver f = open();
  f.click("cmdadd");
  // The default location is cleared first, so the L1 found afterwards must have come with the
  // chosen item.
  app_.runtime().handle_input([&] {
    ASSERT_TRUE(frame().session().replace("rsal.loc", text("")).ok());
  });
  f.focus("tagnum1");
  f.press("F10");
  EXPECT_EQ(core::trim(line("tagnum")), "A");
  EXPECT_EQ(core::trim(line("loc")), "L1");
  EXPECT_EQ(line("cost"), "4.5");
  EXPECT_EQ(line("supnum"), "12");
  EXPECT_EQ(core::trim(line("units")), "EA");
  EXPECT_EQ(core::trim(line("code")), "01-4410");
}

// Opening the item editor during an edit must first save the line, as the editor works on the
// master record that the posting changes. The editor's script notes which master it stands on, and
// A@L1 shows it opened on the line's own item.
TEST_F(RsalTest, TheItemEditorWhileEditingPostsAndCommitsTheLineFirst) {
  std::string raw_seen;
  app_.host().when_opens("forms/rawa", ui::Script()
                                           .then([&](ui::Form&) {
                                             raw_seen = app_.program().text_var("popfield1");
                                             data::Session& s = frame().session();
                                             raw_seen = s.get("raw.tagnum")->as_text().substr(0, 1) +
                                                        "@" + s.get("raw.loc")->as_text().substr(0, 2);
                                             ASSERT_TRUE(s.replace("raw.desc", text("Changed")).ok());
                                           })
                                           .close());  // keepedit stays false: revert
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("tagnum1");
  f.type("a{TAB}");
  f.focus("rcvqty1");
  f.type("5{TAB}");
  // The menu choice is handed to the host beforehand, since the right click opens the menu and
  // acts on the answer within the same call.
  app_.host().answer_menu(std::string(libs::kEditMaster));
  f.right_click_form();
  EXPECT_EQ(raw_seen, "A@L1");
  EXPECT_FALSE(form().EditMode);
  EXPECT_EQ(lines(), std::vector<std::string>{"A/L1/5"});
  EXPECT_EQ(master(1).qtyhand, "15") << "posted and committed before the editor opened";
  EXPECT_EQ(var("keepedit"), ".F.");
  EXPECT_EQ(line_view().recno(), 1u);
}

// Item z can be saved in a line without having a master, and saving posts nothing for it. The
// editor then has no record to open and a message appears instead.
TEST_F(RsalTest, TheItemEditorOnAnItemNotInInventoryIsRefused) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("tagnum1");
  f.type("z{TAB}");
  f.click("cmdadd");
  app_.host().answer_menu(std::string(libs::kEditMaster));
  f.right_click_form();
  EXPECT_EQ(messages(Kind::kNoWait), std::vector<std::string>{std::string(libs::kNotInInventory)});
}

// --- the browse return -------------------------------------------------------------------

TEST_F(RsalTest, BrowseLeftWithEscBringsTheLineShownBackAndNothingIsPosted) {
  stored_line({{"tagnum", text("A")}, {"loc", text("L1")}, {"rcvqty", testing_support::dec("1")}});
  stored_line({{"tagnum", text("B")}, {"loc", text("L1")}, {"rcvqty", testing_support::dec("2")}});
  app_.host().when_opens("forms/brsrsal", ui::Script()
                                              .then([&](ui::Form&) {
                                                ASSERT_TRUE(line_view().go_to(2).ok());
                                              })
                                              .press("ESC"));
  ui::FormDriver f = open();
  f.click("cmdbrowse");
  EXPECT_EQ(line_view().recno(), 1u);
  EXPECT_FALSE(form().EditMode);
}

// Here the chosen line's comment is changed inside the browse and must reach the table. The save
// fills B's empty units and cost, yet B stays at 30 on hand: the line's quantity of 2 did not
// change, so there is no difference to post.
TEST_F(RsalTest, BrowseOnAChosenLineSavesItWithoutMovingTheFigures) {
  stored_line({{"tagnum", text("B")}, {"loc", text("L1")}, {"rcvqty", testing_support::dec("2")},
               {"cost", testing_support::dec("3")}, {"units", text("BOX")}});
  stored_line({{"tagnum", text("A")}, {"loc", text("L1")}, {"rcvqty", testing_support::dec("1")}});
  app_.host().when_opens("forms/brsrsal", ui::Script()
                                              .then([&](ui::Form&) {
                                                ASSERT_TRUE(line_view().go_to(1).ok());
                                                ASSERT_TRUE(frame().session().replace(
                                                    "rsal.comments", text("seen")).ok());
                                              })
                                              .press("ENTER"));
  ui::FormDriver f = open();
  f.click("cmdbrowse");
  EXPECT_FALSE(form().EditMode);
  EXPECT_EQ(line_view().recno(), 1u);
  const Master b = master(2);
  EXPECT_EQ(b.qtyhand, "30");
  EXPECT_EQ(b.units, "BOX  ") << "empty master fields are filled from the line";
  EXPECT_EQ(b.acost, "3");
  data::Session reader(app_.catalog());
  ASSERT_TRUE(reader.use(app_.table_path("rsal")).ok());
  EXPECT_EQ(core::trim(reader.get("comments")->as_text()), "seen");
}

// The script filters for an item no line has, leaving the browse with nothing to return to. The
// form then has to drop the filter and start a new line with the usual defaults.
TEST_F(RsalTest, BrowseThatLeavesNoLineRemovesTheFilterAndAddsOne) {
  stored_line({{"tagnum", text("A")}, {"loc", text("L1")}, {"rcvqty", testing_support::dec("1")}});
  app_.host().when_opens("forms/brsrsal", ui::Script()
                                              .then([&](ui::Form&) {
                                                ASSERT_TRUE(line_view().set_filter("tagnum = 'Q'").ok());
                                                ASSERT_TRUE(line_view().top().ok());
                                              })
                                              .press("ENTER"));
  ui::FormDriver f = open();
  f.click("cmdbrowse");
  EXPECT_TRUE(form().AddMode);
  EXPECT_EQ(line_view().filter_text(), "");
  EXPECT_EQ(line("loc"), "L1        ");
  EXPECT_EQ(line("rcvdate"), "12/01/2026");
}

// --- a commit half of which fails ------------------------------------------------------

// Another workstation holds a record past the retries of the postings and the commit.
struct HeldCase {
  const char* name;
  const char* held;  // "raw" or "rsal": record 1 held
  // Needed where the line itself is held, because record 1 of the usage table must exist before it
  // can be locked.
  bool saved_first;  // a line of 5 on A is saved before the record is taken
  const char* then;  // "add" (a line of 5 on A), "qty" (to 8), "delete"
  std::string qtyhand;
  std::vector<std::string> lines;
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldRecordTest : public RsalTest, public ::testing::WithParamInterface<HeldCase> {};

// A save or delete touches both the line and its master, and must take effect on both or on
// neither. A second process locks one of the two, and whichever it is, both must read as before
// the attempt.
TEST_P(HeldRecordTest, NeitherLineNorMasterMovesAlone) {
  const HeldCase& c = GetParam();
  ui::FormDriver f = open();
  if (c.saved_first) add_line(f, "a", "5");
  testing_support::PeerProcess peer;
  const std::string path = app_.table_path(c.held);
  ASSERT_EQ(peer.send("table.open " + path + " shared"), "ok");
  ASSERT_EQ(peer.send("table.lock_record " + path + " 1"), "ok");
  const std::string then = c.then;
  if (then == "delete") {
    // Both boxes are answered in advance, in the order they appear: the delete question first,
    // then the failure message.
    app_.host().answer_box(ui::Answer::kYes, std::string(libs::kDeleteQuestion));
  }
  app_.host().answer_box(ui::Answer::kOk, "Failed to update table: Record in use by another user");
  if (then == "add") add_line(f, "a", "5");
  if (then == "qty") change_qty(f, "8");
  if (then == "delete") f.click("cmddelete");
  EXPECT_EQ(master(1).qtyhand, c.qtyhand);
  EXPECT_EQ(lines(), c.lines);
  // A failed save or delete also ends the edit, so the form is not left holding changes that did
  // not reach the table.
  EXPECT_FALSE(form().EditMode);
  EXPECT_EQ(peer.exit(), 0);
}

// With the master held, the new line is not stored and A stays at 20. In the other cases a line of
// 5 has already brought A to 15; a change to 8 would make it 12 and a delete 20, so 15 together
// with A/L1/5 shows that neither half went through.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeldRecordTest,
    ::testing::Values(HeldCase{"SaveMasterHeld", "raw", false, "add", "20", {}},
                      HeldCase{"SaveLineHeld", "rsal", true, "qty", "15", {"A/L1/5"}},
                      HeldCase{"DeleteMasterHeld", "raw", true, "delete", "15", {"A/L1/5"}},
                      HeldCase{"DeleteLineHeld", "rsal", true, "delete", "15", {"A/L1/5"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// --- two workstations ------------------------------------------------------------------

// The usage form of a second process (tests/app/trans/peer) over the same folder.
class TwoWorkstationsTest : public RsalTest {
 protected:
  // The other process opens the same folder before the test body runs, so both sides work on the
  // same tables.
  void SetUp() override { ASSERT_EQ(peer_.send("open " + app_.folder()), "ok"); }
  void TearDown() override { EXPECT_EQ(peer_.send("exit"), "ok"); }
  testing_support::PeerProcess peer_{INV_TRANS_PEER};
};

// The form has shown 20 on hand when the other side posts 3. Saving our 5 must start from the
// master as it is by then: 20 - 3 - 5 = 12 on hand and 10 + 3 + 5 = 18 used. Working from the 20
// on the screen would give 15 and lose the other posting.
TEST_F(TwoWorkstationsTest, APostingBetweenLookupAndSaveCountsWithOurs) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("tagnum1");
  f.type("a{TAB}");
  EXPECT_EQ(core::trim(f.text("qtyhand1")), "20.000");
  ASSERT_EQ(peer_.send("usage a 3 1"), "ok");
  f.focus("rcvqty1");
  f.type("5{TAB}");
  f.click("cmdadd");
  const Master a = master(1);
  EXPECT_EQ(a.qtyhand, "12");
  EXPECT_EQ(a.sellqty, "18");
  EXPECT_EQ(lines(), (std::vector<std::string>{"A/L1/3", "A/L1/5"}));
  EXPECT_TRUE(messages(Kind::kBox).empty()) << "no overwrite question";
}

TEST_F(TwoWorkstationsTest, TwoHundredPostingsEachAllCount) {
  constexpr int kEach = 200;
  ui::FormDriver f = open();
  // start returns without waiting for the work, unlike send, so the two processes post at the same
  // time. The answer is collected by reply after our own loop, and the figures are read only after
  // that.
  ASSERT_EQ(peer_.start("usage a 1 " + std::to_string(kEach)), "");
  for (int i = 0; i < kEach; ++i) add_line(f, "a", "1");
  EXPECT_EQ(peer_.reply(), "ok");
  const Master a = master(1);
  // Two times 200 postings of 1 take the master from 20 to -380 on hand and from 10 to 410 used.
  // One lost update on either side would miss these totals.
  EXPECT_EQ(a.qtyhand, std::to_string(20 - 2 * kEach));
  EXPECT_EQ(a.sellqty, std::to_string(10 + 2 * kEach));
  const std::vector<std::string> stored = lines();
  // Counting the lines as well as the totals catches a posting whose line was lost or overwritten:
  // there must be 400, all of them A/L1/1.
  EXPECT_EQ(stored.size(), static_cast<size_t>(2 * kEach));
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "A/L1/1"), 2 * kEach);
}

}  // namespace
