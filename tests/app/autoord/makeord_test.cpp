// The automated-ordering selection: which master records become rows, their suggested
// quantities, the recalculation over a date range, the blank run, and the work table's
// life from the run to the confirmation form's closing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/forms/makeord.h"
#include "platform/core/path.h"
#include "tests/app/autoord/autoord_fixture.h"

namespace {

using autoord_testing::AutoOrderTest;
using autoord_testing::day;
using autoord_testing::num;
using autoord_testing::text;
using Rows = std::vector<std::vector<std::string>>;

// Drives the automated-ordering selection form through a headless host and checks the work table
// it builds for the confirmation form. Tests add master records and transaction lines, open the
// selection, set criteria variables, then click a button. The confirmation form's script must be
// registered before that click, because the click itself opens the form and the rows are captured
// inside it. Two parameterized suites cover quantity suggestions and date-range recalculation; the
// remaining tests cover selection order, packing, blank runs, variable lifetime and popups.
class MakeordTest : public AutoOrderTest {
 protected:
  // Clicks `button` on the selection form; the confirmation form's rows (item,
  // location and `fields`) as it opens; it is then closed.
  Rows run(const char* button, const std::vector<std::string>& fields) {
    // The script fills this local by reference while the click below is running, so it stays empty
    // if the confirmation form never opens.
    Rows seen;
    app_.host().when_opens("forms/makeord2", ui::Script()
                                                 .then([&](ui::Form&) {
                                                   seen = rows(selection().session(), fields);
                                                 })
                                                 .close());
    app_.host().form("forms/makeord").click(button);
    return seen;
  }
  // The work tables left in the data folder.
  std::vector<std::string> work_files() {
    // Work tables are recognized only by a leading underscore or digit in the file name, so a
    // table named any other way would escape the checks for leftovers.
    std::vector<std::string> out;
    auto entries = env_.list(app_.data_dir());
    EXPECT_TRUE(entries.ok());
    // A failed listing has already been reported by the EXPECT above; the empty vector keeps the
    // loop from dereferencing a result that holds no value.
    for (const core::DirEntry& e : entries.ok() ? *entries : std::vector<core::DirEntry>{}) {
      const std::string& n = e.name;
      if (!n.empty() && (n[0] == '_' || (n[0] >= '0' && n[0] <= '9'))) out.push_back(n);
    }
    return out;
  }
};

struct SuggestCase {
  const char* name;
  const char* reoqty;
  const char* rqtyord;
  const char* qtyhand;
  const char* qtyord;
  const char* acost;
  const char* minamount;
  int mlow;            // 1 No, 2 Yes
  const char* now;     // the row's NOW; nullptr: the row is gone
};
void PrintTo(const SuggestCase& c, std::ostream* os) { *os << c.name; }

class SuggestTest : public MakeordTest, public ::testing::WithParamInterface<SuggestCase> {};

// Stock is qtyhand plus qtyord, and an item is low when that does not exceed reoqty. A low item is
// raised to rqtyord, or to reoqty when rqtyord is zero: 2 on hand and 1 on order against a reorder
// level of 5 gives 2, and with a maximum of 10 gives 7.
TEST_P(SuggestTest, KeepsOrDropsTheItemAndSuggestsItsQuantity) {
  const SuggestCase& c = GetParam();
  item("BOLT", "MAIN", {{"reoqty", num(c.reoqty)}, {"rqtyord", num(c.rqtyord)},
                        {"qtyhand", num(c.qtyhand)}, {"qtyord", num(c.qtyord)},
                        {"acost", num(c.acost)}});
  open_selection();
  set("minamount", num(c.minamount));
  set("mlow", core::Value::number(core::Decimal::from_int(c.mlow)));
  const Rows seen = run("cmdcontinue", {"NOW"});
  // Dropping the only item does not leave the table empty: a selection without rows yields one
  // blank row whose NOW is 0.
  if (c.now == nullptr) {
    EXPECT_EQ(seen, (Rows{{"", "", "0"}})) << "only the blank row";
  } else {
    EXPECT_EQ(seen, (Rows{{"BOLT", "MAIN", c.now}}));
  }
}

// The last two cases pin the minimum amount as inclusive and based on stock value, not on the
// suggestion: 10 on hand at 10 equals 100 and stays, while 1 at 99.99 falls short and goes
// although 19 would have been suggested.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestTest,
    ::testing::Values(
        SuggestCase{"UpToReorder", "5", "0", "2", "1", "1", "-999999.99", 2, "2"},
        SuggestCase{"UpToMaximum", "5", "10", "2", "1", "1", "-999999.99", 2, "7"},
        SuggestCase{"MaximumBelowStockStaysNegative", "5", "3", "4", "0", "1", "-999999.99", 2,
                    "-1"},
        SuggestCase{"AtReorderStaysWithZero", "5", "0", "3", "2", "1", "-999999.99", 2, "0"},
        SuggestCase{"AllZeroStays", "0", "0", "0", "0", "0", "-999999.99", 2, "0"},
        SuggestCase{"AllZeroWithMaximum", "0", "4", "0", "0", "0", "-999999.99", 2, "4"},
        SuggestCase{"AboveReorderGoesWhenLowOnly", "5", "0", "6", "0", "1", "-999999.99", 2,
                    nullptr},
        SuggestCase{"AboveReorderStaysWithZeroOtherwise", "5", "0", "6", "0", "1", "-999999.99",
                    1, "0"},
        SuggestCase{"NegativeValueStaysAtTheDefaultAmount", "5", "0", "-2", "0", "3",
                    "-999999.99", 2, "7"},
        SuggestCase{"ValueEqualToTheAmountStays", "20", "0", "10", "0", "10", "100", 2, "10"},
        SuggestCase{"ValueBelowTheAmountGoes", "20", "0", "1", "0", "99.99", "100", 2, nullptr}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(MakeordTest, SuggestionTooLargeForNowIsNamedAndLeftAtZero) {
  item("BOLT", "MAIN", {{"reoqty", num("200000")}});
  // This is the largest quantity expected to fit in NOW, so it must come through unchanged and
  // must not be named in the message.
  item("NUT", "MAIN", {{"reoqty", num("99999.999")}});
  open_selection();
  // The answer has to be prepared before the click, since the message box appears during the run.
  app_.host().answer_box(ui::Answer::kOk,
                         "Order NOW cannot hold the suggested quantity of:\nBOLT MAIN");
  EXPECT_EQ(run("cmdcontinue", {"NOW"}),
            (Rows{{"BOLT", "MAIN", "0"}, {"NUT", "MAIN", "99999.999"}}));
}

TEST_F(MakeordTest, CriteriaSelectInItemAndLocationOrder) {
  item("NUT", "MAIN", {{"supnum", num("12")}, {"desc", text("hex nut")}});
  item("BOLT", "NORTH", {{"supnum", num("12")}});
  item("BOLT", "MAIN", {{"supnum", num("12")}, {"qtyord", num("2")}});
  item("BOLT", "EAST", {{"supnum", num("13")}});
  item("WASHER", "MAIN", {{"supnum", num("12")}, {"qtyord", num("-1")}});
  const uint32_t gone = item("CAP", "MAIN", {{"supnum", num("12")}});
  {
    // The inner scope releases this table handle before the selection form opens.
    auto raw = app_.catalog().open(app_.table_path("raw"));
    ASSERT_TRUE(raw.ok());
    ASSERT_TRUE((*raw)->delete_record(gone).ok());
  }
  open_selection();
  set("mlow", core::Value::number(core::Decimal::from_int(1)));
  set("bsupnum", num("12"));
  set("esupnum", num("12"));
  // Items were added out of order, so this result proves sorting by item and then location.
  EXPECT_EQ(run("cmdcontinue", {}), (Rows{{"BOLT", "MAIN"}, {"BOLT", "NORTH"}, {"NUT", "MAIN"}}))
      << "vendor 13, the deleted record and a negative quantity on order are left out";

  set("bdesc", text("HEX"));
  set("edesc", text("HEX NUT"));
  // Lower-case text sorts after upper-case in ASCII, so "hex nut" would lie beyond "HEX NUT" if it
  // were compared as stored. The match also shows that the upper bound is inclusive.
  EXPECT_EQ(run("cmdcontinue", {}), (Rows{{"NUT", "MAIN"}})) << "the field in upper case";
}

TEST_F(MakeordTest, RemovedRowsArePackedAwayAndTheOthersKeepTheirOrder) {
  item("CAP", "MAIN", {{"reoqty", num("5")}, {"qtyhand", num("1")}});
  item("BOLT", "MAIN", {{"reoqty", num("5")}, {"qtyhand", num("9")}});
  item("NUT", "MAIN", {{"reoqty", num("5")}, {"qtyhand", num("2")}});
  item("AXLE", "MAIN", {{"reoqty", num("1")}, {"qtyhand", num("3")}});
  open_selection();
  // The count is taken while the form is open, because the work table is gone after closing. Using
  // a vector also proves that the form opened exactly once.
  std::vector<uint32_t> counts;
  app_.host().when_opens("forms/makeord2",
                         ui::Script()
                             .then([&](ui::Form&) {
                               counts.push_back(
                                   selection().session().find("workfile")->record_count());
                             })
                             .close());
  app_.host().form("forms/makeord").click("cmdcontinue");
  // BOLT (9 against 5) and AXLE (3 against 1) are dropped. Records merely marked as deleted would
  // still be counted, giving 4 here.
  EXPECT_EQ(counts, (std::vector<uint32_t>{2}));
  EXPECT_EQ(run("cmdcontinue", {"NOW"}), (Rows{{"CAP", "MAIN", "4"}, {"NUT", "MAIN", "3"}}));
}

struct RecalcCase {
  const char* name;
  core::Value from;
  Rows expected;  // item, loc, rcvqty, sellqty, adjqty, qtyord, qtyhand, lastqty
};
void PrintTo(const RecalcCase& c, std::ostream* os) { *os << c.name; }

class RecalcTest : public MakeordTest, public ::testing::WithParamInterface<RecalcCase> {};

// Later movements are undone from the current figures. BOLT on hand is 10 less the 4 received plus
// the 3 sold afterwards, giving 9; on order is 5 plus those 4 less the 2 ordered afterwards,
// giving 7. The reorder level of 100 keeps both items low, so neither row is dropped.
TEST_P(RecalcTest, TakesTheQuantitiesBackToTheEndDate) {
  // The 77s are stale totals that recalculation must replace rather than add to.
  item("BOLT", "MAIN", {{"qtyhand", num("10")}, {"qtyord", num("5")}, {"reoqty", num("100")},
                        {"rcvqty", num("77")}, {"lastqty", num("77")}});
  // NUT has no lines at all, so its totals must become zero while its stock figures stay as they
  // are.
  item("NUT", "MAIN", {{"qtyhand", num("4")}, {"qtyord", num("1")}, {"reoqty", num("100")},
                       {"sellqty", num("77")}});
  line("rrcp", "BOLT", "MAIN", day(2024, 4, 10), "4");    // after
  line("rrcp", "BOLT", "NORTH", day(2024, 4, 10), "7");   // another location
  line("rrcp", "BOLT", "MAIN", day(2024, 2, 1), "1");     // in range
  line("rsal", "BOLT", "MAIN", day(2024, 3, 5), "6");
  line("rsal", "BOLT", "MAIN", day(2024, 4, 15), "3");    // after
  line("rsal", "BOLT", "MAIN", day(2024, 2, 1), "2");
  line("rsal", "BOLT", "MAIN", core::Value::date(core::Date()), "5");  // undated
  line("rsal", "BOLT", "MAIN", day(2023, 12, 1), "1");    // before the From date
  // Guards against matching by prefix, since BOLTS begins with BOLT.
  line("rsal", "BOLTS", "MAIN", day(2024, 2, 10), "50");  // another item
  // The end date belongs to the range, so this order is not taken back out of the quantity on
  // order.
  line("rord", "BOLT", "MAIN", day(2024, 3, 31), "8");    // on the end date
  line("rord", "BOLT", "MAIN", day(2024, 4, 1), "2");     // the day after
  line("radj", "BOLT", "MAIN", day(2024, 1, 15), "-1");
  open_selection();
  set("recalc", core::Value::number(core::Decimal::from_int(2)));
  set("btdate", GetParam().from);
  set("etdate", day(2024, 3, 31));
  EXPECT_EQ(run("cmdcontinue", {"rcvqty", "sellqty", "adjqty", "qtyord", "qtyhand", "lastqty"}),
            GetParam().expected);

  std::vector<std::string> progress;
  for (const auto& m : app_.host().messages()) {
    if (m.kind == ui::HeadlessHost::Message::Kind::kNoWait) progress.push_back(m.text);
  }
  // One progress message is expected per item, with the running number and the total each padded
  // to a fixed width.
  EXPECT_EQ(progress,
            (std::vector<std::string>{"Processing     1\\    2", "Processing     2\\    2"}));
  EXPECT_EQ(app_.host().messages().back().kind, ui::HeadlessHost::Message::Kind::kClear);
}

// From 1 January the sales are 6 plus 2, giving 8. An empty From date has no lower limit, so the
// undated 5 and the December 1 join them, giving 14; the other columns do not change.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RecalcTest,
    ::testing::Values(
        RecalcCase{"FromTheFirstOfJanuary",
                   day(2024, 1, 1),
                   {{"BOLT", "MAIN", "1", "8", "-1", "7", "9", "6"},
                    {"NUT", "MAIN", "0", "0", "0", "1", "4", "0"}}},
        RecalcCase{"EmptyFromDateCountsUndatedLines",
                   core::Value::date(core::Date()),
                   {{"BOLT", "MAIN", "1", "14", "-1", "7", "9", "6"},
                    {"NUT", "MAIN", "0", "0", "0", "1", "4", "0"}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(MakeordTest, BlankRunAndEmptySelectionGiveOneBlankRow) {
  item("BOLT", "MAIN", {{"reoqty", num("5")}});
  // Eighteen Z's equal the default upper item limit, so this item sorts at the very end of the
  // range.
  item("ZZZZZZZZZZZZZZZZZZ", "MAIN");
  open_selection();
  // The blank run ignores the master records, although BOLT would qualify for a normal run.
  EXPECT_EQ(run("cmdblank", {"NOW", "vnum"}), (Rows{{"", "", "0", ""}}));
  set("btagnum", text("C"));
  set("etagnum", text("CZ"));
  EXPECT_EQ(run("cmdcontinue", {"NOW", "vnum"}), (Rows{{"", "", "0", ""}}));
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(work_files().empty()) << work_files().front();
}

TEST_F(MakeordTest, WorkTableLivesOnlyWhileTheConfirmationIsOpen) {
  item("BOLT", "MAIN", {{"reoqty", num("5")}});
  open_selection();
  // Both values are captured before the script closes the form; afterwards the file and its alias
  // no longer exist.
  std::vector<std::string> during;
  std::string selected;
  app_.host().when_opens("forms/makeord2", ui::Script()
                                               .then([&](ui::Form&) {
                                                 during = work_files();
                                                 selected = selection().session().selected_alias();
                                               })
                                               .close());
  app_.host().form("forms/makeord").click("cmdcontinue");
  ASSERT_FALSE(during.empty());
  EXPECT_EQ(selected, "WORKFILE");
  EXPECT_TRUE(work_files().empty());
  EXPECT_EQ(selection().session().find("workfile"), nullptr);
  // Closing the confirmation must also reselect the master table, not just remove the work table.
  EXPECT_EQ(selection().session().selected_alias(), "RAW");
}

TEST_F(MakeordTest, CriteriaVariablesAndDates) {
  open_selection();
  data::Variables& vars = app_.program().vars();
  EXPECT_EQ(autoord_testing::trimmed(*vars.get("etagnum")), std::string(18, 'Z'));
  EXPECT_EQ(autoord_testing::trimmed(*vars.get("ejobnum")), std::string(10, 'Z'));
  EXPECT_EQ(autoord_testing::decimal(*vars.get("eqtyord")), "99999.999");
  EXPECT_EQ(autoord_testing::decimal(*vars.get("minamount")), "-999999.99");
  EXPECT_EQ(autoord_testing::decimal(*vars.get("mlow")), "2");

  ui::FormDriver form = app_.host().form("forms/makeord");
  EXPECT_FALSE(form.focus("btdate")) << "refused while Recalculate Totals? is No";
  form.choose("recalc", "Yes");
  EXPECT_TRUE(form.focus("btdate"));

  form.click("cmdexit");
  // Leaving the form releases these criteria, while the dates and the two choices below outlive
  // it.
  for (const char* gone : {"btagnum", "esupname", "bqtyord", "minamount"}) {
    EXPECT_FALSE(vars.get(gone).ok()) << gone;
  }
  for (const char* kept : {"btdate", "etdate", "mlow", "recalc"}) {
    EXPECT_TRUE(vars.get(kept).ok()) << kept;
  }
}

TEST_F(MakeordTest, PopupsOfTheFields) {
  open_selection();
  ui::FormDriver form = app_.host().form("forms/makeord");
  ASSERT_TRUE(form.focus("bcatgy"));
  form.press("F10");
  ASSERT_TRUE(form.focus("minamount"));
  form.press("F10");
  ASSERT_TRUE(form.focus("cmdcontinue"));
  form.press("F10");
  // Three presses produce only two messages, so one of them is silent; comparing the whole list
  // also catches an extra message.
  EXPECT_EQ(app_.host().message_texts(),
            (std::vector<std::string>{"Inventory Table File not found",
                                      "Popup selection is not available for this field"}));
}

}  // namespace
