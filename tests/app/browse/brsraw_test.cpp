// The inventory browse screens on the browse selection frame: bounds and choices as
// filter terms, the saved filter, the edit modes, and what the entry form finds when
// the screen has closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/libs/browse_frame.h"
#include "app/libs/dfilter.h"
#include "platform/data/session.h"
#include "platform/expr/parser.h"
#include "platform/expr/printer.h"
#include "tests/app/browse/browse_fixture.h"

namespace {

using browse_testing::BrowseTest;
using browse_testing::day;
using browse_testing::num;
using browse_testing::text;

// A case sets some variables and states what must and must not be listed. `in` and `out` check
// only the named items and say nothing about other rows.
struct BoundCase {
  const char* name;
  std::vector<std::pair<std::string, core::Value>> set;
  std::vector<std::string> in;
  std::vector<std::string> out;
  // When given, this is the complete list in order, duplicates included. Left empty it is not
  // checked, so it cannot stand for "no rows".
  std::vector<std::string> exactly = {};
};
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class BoundTest : public BrowseTest, public ::testing::WithParamInterface<BoundCase> {};

// The browse window's script notes the rows it shows and leaves with ESC; the checks run after
// both windows have closed.
TEST_P(BoundTest, SelectsTheRowsOfItsBounds) {
  const BoundCase& c = GetParam();
  std::vector<std::string> shown;
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form& f) { shown = rows(f); })
                                       .press("ESC"));
  // The active choice is widened to "All" first and the case's own values follow, so a case about
  // active items can still replace it while the others see every flag.
  open("forms/brsraw", ui::Script()
                           .then([&](ui::Form&) {
                             set("incactm", text("All"));
                             for (const auto& [v, value] : c.set) set(v, value);
                           })
                           .click("cmdcont"));
  for (const std::string& item : c.in) {
    EXPECT_NE(std::find(shown.begin(), shown.end(), item), shown.end()) << item << " missing";
  }
  for (const std::string& item : c.out) {
    EXPECT_EQ(std::find(shown.begin(), shown.end(), item), shown.end()) << item << " shown";
  }
  if (!c.exactly.empty()) {
    EXPECT_EQ(shown, c.exactly);
  }
  // GASKET has altsup -1 and is kept out by the term that applies whatever bounds are set.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "GASKET"), 0) << "a negative alternate vendor";
}

// Bounds include their own value: from -5 keeps BOLT and drops BOLTS at -6. The text bound BOLT
// excludes the longer BOLTS. In "QuoteCannotWidenTheFilter" the quotation mark is part of the
// compared text: 12" PIPE sorts below the bound, but BOLT and NUT would appear only if the .OR.
// were evaluated. The lower-case y of NUT counts as active, and the blank flag of 12" PIPE is
// neither active nor inactive. The items have no date, so a from-date leaves them out.
INSTANTIATE_TEST_SUITE_P(
    Bounds, BoundTest,
    ::testing::Values(
        BoundCase{"QtyOnHandFromMinusFive", {{"bqtyhandB", num("-5")}}, {"BOLT"}, {"BOLTS"}},
        BoundCase{"QtyOnHandFromThreeDecimals", {{"bqtyhandB", num("2.125")}}, {"NUT"}, {"WASHER"}},
        BoundCase{"QtyOnHandToThreeDecimals", {{"eqtyhandB", num("2.124")}}, {"WASHER"}, {"NUT"}},
        BoundCase{"ItemToIsAWholeText", {{"etagnumB", text("BOLT")}}, {"BOLT"}, {"BOLTS"}},
        BoundCase{"ApostropheIsLiteral",
                  {{"btagnumB", text("O'RING")}, {"etagnumB", text("O'RING")}}, {}, {},
                  {"O'RING"}},
        BoundCase{"QuotationMarkIsLiteral",
                  {{"btagnumB", text("12\" PIPE")}, {"etagnumB", text("12\" PIPE")}}, {}, {},
                  {"12\" PIPE"}},
        BoundCase{"BothQuotesAreLiteral",
                  {{"btagnumB", text("A'B\"C")}, {"etagnumB", text("A'B\"C")}}, {}, {},
                  {"A'B\"C"}},
        BoundCase{"QuoteCannotWidenTheFilter",
                  {{"etagnumB", text("A' .OR. .T. .OR. '")}}, {"12\" PIPE"}, {"BOLT", "NUT"}},
        BoundCase{"DescriptionFromComparesTheWholeField", {{"bdescB", text("BOLT")}}, {}, {},
                  {"BOLT"}},
        BoundCase{"LowerCaseBoundSelectsAsCapitals",
                  {{"btagnumB", text("nut")}, {"etagnumB", text("nut")}}, {}, {}, {"NUT"}},
        BoundCase{"LocationBound", {{"beglocB", text("NORTH")}}, {}, {}, {"BOLT"}},
        BoundCase{"ActiveLeavesOutBlankAndInactiveFlags", {{"incactm", text("Active")}},
                  {"NUT", "BOLT"}, {"12\" PIPE", "CAP"}},
        BoundCase{"InactiveOnly", {{"incactm", text("Inactive")}}, {}, {}, {"CAP"}},
        BoundCase{"EmptiedToDateIsNoLimit", {{"edater", core::Value::date(core::Date())}},
                  {"BOLT", "NUT", "CAP", "12\" PIPE"}, {}},
        BoundCase{"FromDateLeavesOutEmptyDates", {{"bdater", day(2020, 1, 1)}}, {}, {"BOLT"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(BrowseTest, DefaultsAddOnlyTheBaseTermAndTheTextParsesBackToTheSameFilter) {
  std::string filter_at_defaults;
  expr::NodePtr tree;
  app_.host().when_opens("browse", ui::Script().press("ESC"));
  // "Active" is the default choice and would add a term of its own, so it is set to "All" and the
  // to-date is emptied before the filter is printed.
  open("forms/brsraw", ui::Script()
                           .then([&](ui::Form& f) {
                             auto& screen = static_cast<libs::browse_frame&>(f);
                             set("incactm", text("All"));
                             set("edater", core::Value::date(core::Date()));
                             filter_at_defaults = expr::print(**screen.new_filter());
                             set("btagnumB", text("A'B\"C"));
                             set("eqtyhandB", num("2.125"));
                             // The filter is built from the same values the screen will use when
                             // the button is clicked, so this tree is what the text on `raw` must
                             // stand for. The bounds contain both kinds of quotation mark and
                             // three decimals, the values most easily damaged on the way through
                             // text.
                             auto built = screen.new_filter();
                             ASSERT_TRUE(built.ok());
                             tree = std::move(*built);
                           })
                           .click("cmdcont"));
  EXPECT_EQ(filter_at_defaults, "altsup >= 0");
  // Trees are compared and not texts, so the way the filter is written may differ as long as its
  // meaning survives the round trip.
  auto reparsed = expr::parse(raw().filter_text());
  ASSERT_TRUE(reparsed.ok()) << raw().filter_text();
  EXPECT_TRUE(expr::same_tree(**reparsed, *tree)) << raw().filter_text();
  // The entry form opened `raw` in another order; continuing from the screen switches it to this
  // one.
  EXPECT_EQ(raw().order(), "TAGNUM");
}

TEST_F(BrowseTest, VariablesLiveFromLoadingToClosing) {
  // The values are read inside the script, while the screen is open. The defaults span the whole
  // range: 18 blanks sort lowest and 18 letters Z highest, so untouched bounds leave nothing out.
  open("forms/brsraw", ui::Script()
                           .then([&](ui::Form&) {
                             auto& vars = app_.program().vars();
                             EXPECT_EQ(vars.get("btagnumB")->as_text(), std::string(18, ' '));
                             EXPECT_EQ(vars.get("etagnumB")->as_text(), std::string(18, 'Z'));
                             EXPECT_EQ(vars.get("bqtyhandB")->as_number().to_string(), "-999999.999");
                             EXPECT_EQ(vars.get("eqtyordB")->as_number().to_string(), "9999999.999");
                             EXPECT_EQ(vars.get("esupnumB")->as_number().to_string(), "9999999");
                             EXPECT_EQ(vars.get("edatepi")->display(), day(2099, 12, 31).display());
                             EXPECT_EQ(vars.get("rpt_srt4")->as_text(), "Inventory Item");
                             EXPECT_EQ(vars.get("incactm")->as_text(), "Active");
                             EXPECT_EQ(vars.get("chgqoh")->as_text(), "No");
                           })
                           .click("cmdexit"));
  // The sample takes text bounds, the sort choice and the mode switches; after the screen has
  // closed, none of them may remain in the program's variables.
  for (const char* v : {"btagnumB", "elegend", "rpt_srt4", "brsed1", "chgqoh", "incactm"}) {
    EXPECT_FALSE(app_.program().vars().exists(v)) << v;
  }
}

TEST_F(BrowseTest, TypedBoundsReachTheFilterAsValues) {
  std::vector<std::string> shown;
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form& f) { shown = rows(f); })
                                       .press("ESC"));
  // These bounds are typed into the controls instead of being set as variables, so the path from
  // keystroke to filter is covered too.
  open("forms/brsraw", ui::Script()
                           .focus("btagnumB").type("bol{TAB}")
                           .focus("etagnumB").type("bolt{TAB}")
                           .focus("bqtyhandB").type("-5{TAB}")
                           .click("cmdcont"));
  // The typed text counts as BOL to BOLT with at least -5 on hand. BOLT of MAIN has exactly -5 and
  // BOLT of NORTH has 9, while BOLTS lies beyond the upper bound.
  EXPECT_EQ(shown, (std::vector<std::string>{"BOLT", "BOLT"}));
}

// The saved filter records of dfilter: table1, filter1, order1.
std::vector<std::tuple<std::string, std::string, std::string>> saved(testing_support::AppFixture& app) {
  // A session of its own reads the table, independent of the entry form. If the table cannot be
  // opened the list comes back empty, which makes the caller's comparison fail.
  data::Session s(app.catalog());
  auto c = s.use(app.table_path("dfilter"));
  std::vector<std::tuple<std::string, std::string, std::string>> out;
  if (!c.ok()) return out;
  // The empty predicate sets no condition, so deleted expectations and surplus records show up
  // alike: the callers compare the whole list.
  EXPECT_TRUE((*c)->scan(data::RecordPredicate{}, [&](data::Cursor& r) {
    out.emplace_back(std::string(core::trim_right(r.get("table1")->as_text())),
                     std::string(core::trim_right(r.get("filter1")->as_text())),
                     std::string(core::trim_right(r.get("order1")->as_text())));
    return core::Status::Ok();
  }).ok());
  return out;
}

TEST_F(BrowseTest, EveryClosingRewritesTheRawRecordOfDfilterExitIncluded) {
  open("forms/brsraw", ui::Script().click("cmdexit"));
  using Saved = std::vector<std::tuple<std::string, std::string, std::string>>;
  // Exit without a browse still writes the record: no filter yet, and the order in which the entry
  // form opened `raw`.
  EXPECT_EQ(saved(app_), (Saved{{"Raw", "", "RTAG"}}));

  app_.host().when_opens("browse", ui::Script().press("CTRL+W"));
  open("forms/brsraw", ui::Script()
                           .then([&](ui::Form&) { set("etagnumB", text("BOLT")); })
                           .click("cmdcont"));
  const std::string filter = raw().filter_text();
  EXPECT_NE(filter.find("BOLT"), std::string::npos);
  // The list still has one entry, so the existing record was rewritten and no second one was
  // added.
  EXPECT_EQ(saved(app_), (Saved{{"Raw", filter, "TAGNUM"}}));

  // The screen is opened again and left at once. Its fresh default bounds must not replace the
  // filter of the browse before.
  open("forms/brsraw", ui::Script().click("cmdexit"));
  EXPECT_EQ(saved(app_), (Saved{{"Raw", filter, "TAGNUM"}})) << "Exit keeps the filter on raw";

  app_.host().when_opens("browse", ui::Script().press("ESC"));
  open("forms/brsrawrd", ui::Script().click("Command2"));
  EXPECT_EQ(saved(app_), (Saved{{"Raw", raw().filter_text(), "TAGNUM"}}))
      << "the twin writes the same record";
  // The road screen's look-only button puts its own condition on `raw`, replacing the BOLT filter.
  EXPECT_EQ(raw().filter_text(), "anotheri = 'Y'");
}

TEST_F(BrowseTest, LookOnlyModeChangesNothing) {
  // The script tries to type into a cell, add a row and delete one; each attempt must have no
  // effect in a read-only grid.
  app_.host().when_opens("browse", ui::Script()
                                       .then([](ui::Form& f) {
                                         EXPECT_TRUE(static_cast<ui::BrowseWindow&>(f).grid().read_only());
                                       })
                                       .click_cell("grid", 1, 3)
                                       .type("77{ENTER}")
                                       .press("CTRL+N")
                                       .press("CTRL+T")
                                       .press("CTRL+W"));
  open("forms/brsraw", ui::Script()
                           .then([&](ui::Form&) { set("chgqoh", text("Yes")); })
                           .click("Command2"));
  EXPECT_FALSE(raw().has_pending());
  EXPECT_EQ(raw().record_count(), browse_testing::items().size());
  // The first row is 12" PIPE with 1 on hand; the typed 77 did not reach it.
  EXPECT_EQ(raw().get("qtyhand")->display(), "1") << "the first row in item order";
}

struct ModeCase {
  const char* name;
  const char* screen;
  // The texts for brsed1 and chgqoh. An empty qoh leaves chgqoh as the screen set it up.
  const char* edit;
  const char* qoh;
  bool qtyhand_editable;
  // The name under which the grid's layout is kept; the mode with an editable quantity on the
  // inventory screen uses a different one.
  const char* layout;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ModeTest : public BrowseTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTest, EditingModesAndTheirSavedLayouts) {
  const ModeCase& c = GetParam();
  // The checks run before any key is pressed. The X is then typed into column 19, which accepts
  // only Y or N, and must bring up its message at once, as the first and only one.
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form& f) {
                                         auto& w = static_cast<ui::BrowseWindow&>(f);
                                         EXPECT_FALSE(w.grid().read_only());
                                         EXPECT_TRUE(w.grid().allow_append());
                                         EXPECT_TRUE(w.grid().allow_delete());
                                         EXPECT_EQ(!w.grid().column("qtyhand")->read_only(),
                                                   c.qtyhand_editable);
                                         EXPECT_EQ(w.options().layout_name, c.layout);
                                       })
                                       .click_cell("grid", 1, 19)
                                       .type("X")
                                       .then([&](ui::Form&) {
                                         ASSERT_EQ(app_.host().messages().size(), 1u);
                                         EXPECT_EQ(app_.host().messages()[0].text, "Must be Y or N");
                                       })
                                       .press("ESC"));
  open(c.screen, ui::Script()
                     .then([&](ui::Form&) {
                       set("brsed1", text(c.edit));
                       // The variable is touched only when the case gives a text, because the set
                       // helper fails on a variable that does not exist.
                       if (*c.qoh != 0) set("chgqoh", text(c.qoh));
                     })
                     .click("Command1"));
  // The refused X must not survive as a buffered change once ESC has closed the window.
  EXPECT_FALSE(raw().has_pending());
}

// On the inventory screen chgqoh decides both whether qtyhand can be edited and which layout is
// used. The road screen allows the edit without that switch and keeps the layout "raw".
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTest,
    ::testing::Values(ModeCase{"InventoryEditing", "forms/brsraw", "Yes", "No", false, "raw"},
                      ModeCase{"InventoryEditingQuantity", "forms/brsraw", "Yes", "Yes", true, "rawVW"},
                      ModeCase{"RoadEditing", "forms/brsrawrd", "Yes", "", true, "raw"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(BrowseTest, EscLeavesTheHighlightedRecordCurrentAndIsTheLastKey) {
  app_.host().when_opens("browse", ui::Script().click_cell("grid", 4).press("ESC"));
  // With all flags the order is 12" PIPE, A'B"C, BOLT of MAIN, BOLT of NORTH, so row 4 is the
  // NORTH record. Under the default "Active" 12" PIPE would be missing and row 4 would be BOLTS.
  open("forms/brsraw", ui::Script()
                           .then([&](ui::Form&) { set("incactm", text("All")); })
                           .click("cmdcont"));
  // The closing key remains readable as the last key after both windows have gone, so a caller can
  // tell ESC from CTRL+W.
  EXPECT_EQ(app_.runtime().last_key(), ui::Key(ui::KeyCode::kEsc));
  EXPECT_EQ(raw().get("tagnum")->as_text().substr(0, 4), "BOLT");
  EXPECT_EQ(raw().get("loc")->as_text().substr(0, 5), "NORTH") << "row 4 in item order";
}

TEST_F(BrowseTest, CtrlWLeavesTheHighlightedRecordCurrent) {
  app_.host().when_opens("browse", ui::Script().click_cell("grid", 2).press("CTRL+W"));
  // This button browses without any filter although "Active" is the default choice. The
  // blank-flagged 12" PIPE is therefore row 1, and row 2 is A'B"C.
  open("forms/brsraw", ui::Script().click("Command2"));
  EXPECT_EQ(app_.runtime().last_key(), ui::Key::ctrl('W'));
  EXPECT_EQ(raw().get("tagnum")->as_text().substr(0, 6), "A'B\"C ");
  EXPECT_EQ(raw().filter_text(), "");
}

TEST_F(BrowseTest, ExitLeavesThePositionAndPreviousFilterBrowsesFromIt) {
  // Four steps from the first record lead to the fifth in item order, BOLTS.
  ASSERT_TRUE(raw().skip(4).ok());
  const uint32_t at = raw().recno();
  open("forms/brsraw", ui::Script().click("cmdexit"));
  EXPECT_EQ(raw().recno(), at);
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form& f) {
                                         // No filter is on `raw`, so the grid lists every item and
                                         // the current record appears at its own place, 1 + 4 = 5.
                                         EXPECT_EQ(static_cast<ui::BrowseWindow&>(f).grid().active_row(), 5);
                                       })
                                       .press("ESC"));
  // With brsed1 left at its default, this button browses with the filter already on `raw`; the
  // edit modes use the same button after setting brsed1 to "Yes".
  open("forms/brsraw", ui::Script().click("Command1"));
  EXPECT_EQ(raw().recno(), at);
}

TEST_F(BrowseTest, NoRecordPassingLeavesRawPastItsEnd) {
  app_.host().when_opens("browse", ui::Script()
                                       .then([](ui::Form& f) { EXPECT_TRUE(rows(f).empty()); })
                                       .press("ESC"));
  // The lower bound lies above the upper one, so no item can satisfy both and the window opens
  // empty. With no row to stand on, the cursor must end past the last record.
  open("forms/brsraw", ui::Script()
                           .then([&](ui::Form&) {
                             set("btagnumB", text("ZZZ"));
                             set("etagnumB", text("AAA"));
                           })
                           .click("cmdcont"));
  EXPECT_TRUE(raw().eof());
}

TEST_F(BrowseTest, RoadScreenPassesOnlyRoadInventory) {
  std::vector<std::string> shown;
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form& f) { shown = rows(f); })
                                       .press("ESC"));
  // No bound is set, so the list comes from the screen's own condition on anotheri, which SIGN
  // alone meets.
  open("forms/brsrawrd", ui::Script().click("cmdcont"));
  EXPECT_EQ(shown, (std::vector<std::string>{"SIGN"}));
}

TEST_F(BrowseTest, ItemBoundsAreRightJustifiedUnderTheMarker) {
  // The marker is written to the data folder before the screen is opened.
  ASSERT_TRUE(core::write_file_atomic(app_.env(), app_.data_dir() + "rightj", "").ok());
  open("forms/brsraw", ui::Script()
                           .focus("btagnumB").type("abc{TAB}")
                           .focus("bdescB").type("abc{TAB}")
                           .then([&](ui::Form&) {
                             auto& vars = app_.program().vars();
                             // Three letters in a field of 18 leave 15 blanks, and they go in
                             // front. The upper bound already fills its width with Z and stays as
                             // it is; the description bound is capitalised but not moved to the
                             // right.
                             EXPECT_EQ(vars.get("btagnumB")->as_text(), std::string(15, ' ') + "ABC");
                             EXPECT_EQ(vars.get("etagnumB")->as_text(), std::string(18, 'Z'));
                             EXPECT_EQ(vars.get("bdescB")->as_text().substr(0, 3), "ABC");
                           })
                           .click("cmdexit"));
}

TEST_F(BrowseTest, F10OnAnItemBoundOpensTheItemPickerThroughTheDispatcher) {
  // This test uses the routine that is really registered, so it is checked first; the next test
  // puts its own in its place.
  ASSERT_TRUE(app_.runtime().has_routine("temp/popqmrr"));
  std::string opened;
  std::string seen;
  app_.host().when_opens("forms/getraw", ui::Script()
                                             .then([&](ui::Form& f) {
                                               opened = f.name();
                                               // The target is noted while the picker is open, as
                                               // this is when the picker needs to know which
                                               // variable its choice belongs to.
                                               seen = app_.program().popup()->target;
                                             })
                                             .close());
  open("forms/brsraw", ui::Script().focus("btagnumB").press("F10").press("F11").click("cmdexit"));
  EXPECT_EQ(opened, "forms/getraw");
  EXPECT_EQ(seen, "btagnumB");
}

TEST_F(BrowseTest, F10CallsTheDispatcherWithTheBoundsVariable) {
  std::string target;
  // A substitute routine notes what it is called for and fills the variable as a picker would.
  // That isolates the screen's part: passing the name on and showing the result.
  app_.runtime().register_routine("temp/popqmrr", [&] {
    target = app_.program().popup()->target;
    (void)app_.program().vars().set_existing("esupnameB", text("ACME SUPPLY"));
  });
  open("forms/brsraw", ui::Script()
                           .focus("esupnameB")
                           .press("F10")
                           .then([&](ui::Form& f) {
                             // The name arrives twice, as the popup's target and in popfield1. The
                             // control must also show the new text without further input, so it is
                             // refreshed from its variable once the routine returns.
                             EXPECT_EQ(target, "esupnameB");
                             EXPECT_EQ(app_.program().vars().get("popfield1")->as_text(), "esupnameB");
                             EXPECT_EQ(f.find("esupnameB")->value_text().substr(0, 11), "ACME SUPPLY");
                           })
                           .click("cmdexit"));
}

}  // namespace
