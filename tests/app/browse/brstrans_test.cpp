// The browse selection screens of the transaction tables (usage, receipts, adjustments,
// orders, quotes, requisitions) on the browse frame: bounds as filter terms written
// through lz, base terms, the saved filter, read-only columns, fresh defaults, and F1
// in the requisition browse.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/libs/browse_frame.h"
#include "app/libs/form.h"
#include "platform/data/session.h"
#include "platform/expr/parser.h"
#include "tests/app/browse/browse_fixture.h"

namespace {

using browse_testing::day;
using browse_testing::num;
using browse_testing::text;
using Vars = std::vector<std::pair<std::string, core::Value>>;
using Names = std::vector<std::string>;

// One table to install, by its name, with the lines each test starts from. A line sets just the
// fields it gives, so a case can rest on a field left out, such as the missing rcvdate of NODATE.
struct Table {
  const char* name;
  std::vector<Vars> lines;
};
// Declared ahead of its definition because LineForm::load walks the same list that the fixture
// installs, so the two cannot drift apart.
const std::vector<Table>& tables();

// The entry forms' stand-in: its own session with every line table, optimistically
// buffered, in record order, each standing on its first line.
class LineForm : public libs::form {
 public:
  explicit LineForm(libs::Program& program) : libs::form(program, "forms/entry") {}

 protected:
  // Stops with false at the first table that does not open or cannot move to its top. The tables
  // must therefore be installed, filled and indexed before the form is shown.
  bool load() override {
    data::UseOptions buffered;
    // With table buffering an edit stays pending in the cursor, which is what lets a test ask
    // has_pending() after a browse has closed.
    buffered.buffering = data::Buffering::kOptimisticTable;
    for (const Table& t : tables()) {
      if (!use_table(t.name, buffered).ok() || !session().find(t.name)->top().ok()) return false;
    }
    return true;
  }
};

// The fixture data. The values sit on the edges the cases probe: AB is a prefix of ABC, vendor 10
// is above 5 as a number but below it as text, ZERO has no quantity, and ~TILDE sorts after the
// letters and is dated 2100. Changing or adding a line shifts the expected rows of several tests,
// so check the cases for that table first.
const std::vector<Table>& tables() {
  // Built at the first call and kept, so the reference returned stays valid and every fixture
  // reads the same lines.
  static const std::vector<Table> v = {
      {"rsal",
       {{{"tagnum", text("AA")}, {"rcvqty", num("1")}, {"rcvdate", day(2024, 1, 10)},
         {"supnum", num("4")}, {"desc", text("BRAKE PAD")}},
        {{"tagnum", text("AB")}, {"rcvqty", num("1")}, {"rcvdate", day(2024, 2, 10)},
         {"supnum", num("5")}},
        {{"tagnum", text("ABC")}, {"rcvqty", num("1")}, {"rcvdate", day(2024, 3, 10)},
         {"supnum", num("10")}, {"desc1", text("BRAKE PAD")}},
        {{"tagnum", text("ZERO")}, {"rcvqty", num("0")}, {"rcvdate", day(2024, 1, 10)},
         {"supnum", num("5")}},
        {{"tagnum", text("NODATE")}, {"rcvqty", num("2")}, {"supnum", num("5")}},
        {{"tagnum", text("O'RING")}, {"rcvqty", num("1")}, {"rcvdate", day(2024, 1, 11)}},
        {{"tagnum", text("12\" PIPE")}, {"rcvqty", num("-1")}, {"rcvdate", day(2024, 1, 12)}},
        {{"tagnum", text("~TILDE")}, {"rcvqty", num("1")}, {"rcvdate", day(2100, 1, 1)}}}},
      {"rrcp",
       {{{"tagnum", text("R1")}, {"rcvqty", num("2")}, {"cost", num("1.25")},
         {"pono", text("PO-1")}, {"trantype", text("STOCK")}},
        {{"tagnum", text("R2")}, {"rcvqty", num("1")}, {"pono", text("po-1")}},
        {{"tagnum", text("R3")}, {"rcvqty", num("1")}, {"pono", text("PO-2")}}}},
      {"radj",
       {{{"tagnum", text("J1")}, {"rcvqty", num("-1")}, {"desc", text("GASKET")},
         {"comments", text("COUNT")}},
        {{"tagnum", text("J2")}, {"rcvqty", num("-2")}, {"comments", text("DAMAGED")}},
        {{"tagnum", text("J0")}, {"rcvqty", num("0")}}}},
      {"rord",
       {{{"tagnum", text("O1")}, {"rcvqty", num("3")}, {"cost", num("2")}, {"type", text("tire")}},
        {{"tagnum", text("O0")}, {"rcvqty", num("0")}},
        {{"tagnum", text("ON")}, {"rcvqty", num("-1")}}}},
      {"rquo",
       {{{"tagnum", text("Q1")}, {"rcvqty", num("1")}},
        {{"tagnum", text("Q0")}, {"rcvqty", num("0")}},
        {{"tagnum", text("QN")}, {"rcvqty", num("-1")}}}},
      {"rhead",
       {{{"req", text("0000000001")}, {"stat", text("Y")}, {"notes", text(std::string(45, 'n'))}},
        {{"req", text("0000000002")}, {"stat", text(" ")}},
        {{"req", text("0000000003")}, {"stat", text("N")}},
        {{"req", text("0000000004")}, {"stat", text("Y")}, {"empno", num("-1")}}}},
  };
  return v;
}

class TransBrowseTest : public ::testing::Test {
 protected:
  // Each table is installed, then filled, then indexed. The entry form comes last, because showing
  // it opens these tables.
  TransBrowseTest() : app_(env_, "/run") {
    for (const Table& t : tables()) {
      app_.install(t.name);
      for (const Vars& line : t.lines) app_.add(t.name, line);
      app_.index(t.name);
    }
    // These three start without lines: dfilter takes the saved filters, while raw and name are
    // there for screens and pickers that need them. The saved-filter tests count on dfilter being
    // empty at the start.
    for (const char* t : {"dfilter", "raw", "name"}) {
      app_.install(t);
      app_.index(t);
    }
    entry_ = std::make_unique<LineForm>(app_.program());
    // Shown inside handle_input, as the screens are in open(), so that the form runs within an
    // input event of the runtime.
    app_.runtime().handle_input([&] { app_.runtime().show(*entry_); });
  }
  // Turns failures the host noted during scripted input into test failures, so a test with no
  // expectation of its own about a step can still fail on it.
  ~TransBrowseTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  // Selects `table` in the entry form, as its own entry form would have it.
  void enter(const std::string& table) {
    // Remembered for view(), which must not be called before a table has been entered. Selecting
    // the table here does not move its cursor, so a test may position it first and then call
    // open().
    table_ = table;
    ASSERT_TRUE(entry_->session().select(table).ok());
  }
  // Opens `screen` over `table` from its entry form, acting in it with `script`.
  void open(const std::string& screen, const std::string& table, ui::Script script) {
    // The script is registered before the form opens, because it has to be waiting when the host
    // sees the screen. By the time open() returns the script has run, so scripts may capture the
    // caller's locals by reference.
    enter(table);
    app_.host().when_opens(screen, std::move(script));
    app_.runtime().handle_input([&] { ASSERT_TRUE(app_.runtime().open_form(screen).ok()); });
  }
  // Opens `screen`, sets `vars`, clicks `button` and returns the rows of the browse
  // window by `key` (the browse is left with Esc).
  Names browse(const std::string& screen, const std::string& table, const Vars& vars,
               const std::string& button = "cmdcont", const std::string& key = "tagnum") {
    // Two scripts are nested here: the button clicked in the screen's script opens the browse,
    // whose own script was registered beforehand, reads the rows and leaves with Esc. Rows have to
    // be read while the browse is open, hence the copy into shown.
    Names shown;
    app_.host().when_opens("browse", ui::Script()
                                         .then([&](ui::Form& f) { shown = rows(f, key); })
                                         .press("ESC"));
    open(screen, table, ui::Script()
                            .then([&](ui::Form&) {
                              // The values are set from inside the script because the screen's
                              // variables exist only while it is open, and set() accepts existing
                              // variables only.
                              for (const auto& [v, value] : vars) set(v, value);
                            })
                            .click(button));
    return shown;
  }
  // The entry form's own cursor, not a copy, so the filter, order and position that a screen
  // leaves behind can be checked on it afterwards.
  data::Cursor& view() { return *entry_->session().find(table_); }
  void set(const std::string& variable, core::Value value) {
    // set_existing makes a misspelt variable name fail the test instead of quietly creating a new
    // variable. The assertion leaves only this helper, so the calling script goes on after a
    // failure.
    ASSERT_TRUE(app_.program().vars().set_existing(variable, std::move(value)).ok()) << variable;
  }
  // Reads one column from top to bottom. The form passed must be a browse window, since the cast
  // is unchecked, and the key must name a column of its grid.
  static Names rows(ui::Form& browse, const std::string& key) {
    ui::Grid& grid = static_cast<ui::BrowseWindow&>(browse).grid();
    Names out;
    // Grid rows count from 1, and trailing blanks are cut so that padded fields compare equal to
    // short literals.
    for (int r = 1; r <= grid.row_count(); ++r) {
      out.emplace_back(core::trim_right(grid.cell_text(r, *grid.column(key))));
    }
    return out;
  }

  // The order of these members matters: app_ is built on env_ and entry_ on the program of app_,
  // so destruction in reverse order takes the form down before what it uses.
  core::MemoryEnv env_;
  testing_support::AppFixture app_;
  std::unique_ptr<LineForm> entry_;
  std::string table_;
};

// One run of a selection screen: the variables to set over its defaults, and the rows the browse
// must then show. An empty set tests the defaults alone.
struct BoundCase {
  const char* name;
  const char* screen;
  const char* table;
  Vars set;
  Names shown;  // in the screen's starting order
  // Column that identifies a row. The rhead cases override it with req because their lines have no
  // tagnum.
  const char* key = "tagnum";
};
// Lets a failing case be printed by its name rather than as raw bytes.
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class TransBoundTest : public TransBrowseTest, public ::testing::WithParamInterface<BoundCase> {};

// Compares the whole list, so a missing line, an extra line and a wrong order each fail.
TEST_P(TransBoundTest, NewFilterShowsTheLinesOfItsBounds) {
  const BoundCase& c = GetParam();
  EXPECT_EQ(browse(c.screen, c.table, c.set, "cmdcont", c.key), c.shown);
}

// The rsal items in text order: digits before letters, and the tilde after them. ZERO is absent
// because its quantity is 0, while 12" PIPE with quantity -1 stays, since the base term is "not
// zero" rather than "above zero".
const Names kUsageAtDefaults = {"12\" PIPE", "AA", "AB", "ABC", "NODATE", "O'RING", "~TILDE"};

// Some cases worked through: an end item of AB drops ABC, which sorts after it, while a begin item
// of AB keeps it. Vendor from 5 admits ABC with vendor 10, which a text comparison would drop. The
// bound beginning A' is compared as one text: 12" PIPE sorts below it, but AA above it, because
// the apostrophe precedes the letter A. An empty date counts as earlier than any other, so NODATE
// passes an end date but not a begin date. Requisition 0000000004 is held back by its employee
// number of -1, even when its status matches.
INSTANTIATE_TEST_SUITE_P(
    Bounds, TransBoundTest,
    ::testing::Values(
        BoundCase{"UsageDefaultsHideOnlyZeroQuantity", "forms/brsrsal", "rsal", {},
                  kUsageAtDefaults},
        BoundCase{"EndItemIsAWholeText", "forms/brsrsal", "rsal", {{"etagnum2", text("AB")}},
                  {"12\" PIPE", "AA", "AB"}},
        BoundCase{"BeginItemAdmitsLongerItems", "forms/brsrsal", "rsal",
                  {{"btagnum2", text("AB")}}, {"AB", "ABC", "NODATE", "O'RING", "~TILDE"}},
        BoundCase{"LowerCaseBoundsCompareAsCapitals", "forms/brsrsal", "rsal",
                  {{"btagnum2", text("ab")}, {"etagnum2", text("ab")}}, {"AB"}},
        BoundCase{"ApostropheIsComparedAsItself", "forms/brsrsal", "rsal",
                  {{"btagnum2", text("O'RING")}, {"etagnum2", text("O'RING")}}, {"O'RING"}},
        BoundCase{"QuotationMarkIsComparedAsItself", "forms/brsrsal", "rsal",
                  {{"btagnum2", text("12\" PIPE")}, {"etagnum2", text("12\" PIPE")}},
                  {"12\" PIPE"}},
        BoundCase{"QuoteCannotWidenTheFilter", "forms/brsrsal", "rsal",
                  {{"etagnum2", text("A' .OR. .T. .OR. '")}}, {"12\" PIPE"}},
        BoundCase{"VendorFromFiveIsANumber", "forms/brsrsal", "rsal",
                  {{"bsupnum2", num("5")}}, {"AB", "ABC", "NODATE"}},
        BoundCase{"VendorToFive", "forms/brsrsal", "rsal", {{"esupnum2", num("5")}},
                  {"12\" PIPE", "AA", "AB", "NODATE", "O'RING", "~TILDE"}},
        BoundCase{"EndDateAloneKeepsLinesWithoutADate", "forms/brsrsal", "rsal",
                  {{"edate2", day(2024, 1, 31)}}, {"12\" PIPE", "AA", "NODATE", "O'RING"}},
        BoundCase{"BeginDateHidesLinesWithoutADate", "forms/brsrsal", "rsal",
                  {{"bdate2", day(2024, 2, 1)}}, {"AB", "ABC", "~TILDE"}},
        BoundCase{"BeginAboveEndShowsNothing", "forms/brsrsal", "rsal",
                  {{"bdate2", day(2024, 3, 1)}, {"edate2", day(2024, 2, 1)}}, {}},
        BoundCase{"UsageDescriptionIsDesc1", "forms/brsrsal", "rsal",
                  {{"bdesc2", text("BRAKE")}, {"edesc2", text("BRAKE PAD")}}, {"ABC"}},
        BoundCase{"AdjustmentDescriptionIsDesc", "forms/brsradj", "radj",
                  {{"bdesc6", text("GASKET")}, {"edesc6", text("GASKET")}}, {"J1"}},
        BoundCase{"ReceiptPurchaseOrderInLowerCase", "forms/brsrrcp", "rrcp",
                  {{"bpono3", text("po-1")}, {"epono3", text("po-1")}}, {"R1", "R2"}},
        BoundCase{"OrderTypeInLowerCase", "forms/brsrord", "rord",
                  {{"btype4", text("TIRE")}, {"etype4", text("tire")}}, {"O1"}},
        BoundCase{"OrdersListZeroButNotNegative", "forms/brsrord", "rord", {}, {"O0", "O1"}},
        BoundCase{"QuotesListZeroButNotNegative", "forms/brsrquo", "rquo", {}, {"Q0", "Q1"}},
        BoundCase{"RequisitionsAtDefaults", "forms/brsrhead", "rhead", {},
                  {"0000000001", "0000000002", "0000000003"}, "req"},
        BoundCase{"CompletedInBothBounds", "forms/brsrhead", "rhead",
                  {{"bstath", text("Y")}, {"estath", text("Y")}}, {"0000000001"}, "req"},
        BoundCase{"BlankEndCompletion", "forms/brsrhead", "rhead", {{"estath", text(" ")}},
                  {"0000000002"}, "req"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The one extra row is ZERO, the only rsal line that the base term hides. The empty filter text
// shows that the base term itself is gone, not just the bounds.
TEST_F(TransBrowseTest, ClearFilterShowsWhatTheBaseTermHides) {
  EXPECT_EQ(browse("forms/brsrsal", "rsal", {}, "Command2").size(), kUsageAtDefaults.size() + 1);
  EXPECT_EQ(view().filter_text(), "");
}

TEST_F(TransBrowseTest, NegativeOrderLinesOnlyAfterClearFilter) {
  // The bound starts exactly at ON, so nothing but the base term can be hiding that line.
  EXPECT_EQ(browse("forms/brsrord", "rord", {{"btagnum4", text("ON")}}), Names{});
  // The lines were added as O1, O0, ON, so getting O0 first proves that clearing the filter keeps
  // the order set by the previous browse.
  EXPECT_EQ(browse("forms/brsrord", "rord", {}, "Command2"), (Names{"O0", "O1", "ON"}))
      << "in the order the new filter set";
}

// B to A admits no line. The filter stays on the entry form's cursor after the browse closes, so
// that form has to cope with standing on no record.
TEST_F(TransBrowseTest, NoLineLeavesTheEntryTableWithoutACurrentLine) {
  browse("forms/brsrsal", "rsal", {{"btagnum2", text("B")}, {"etagnum2", text("A")}});
  EXPECT_FALSE(view().on_record());
}

// Takes the text the screen builds before the button is clicked and compares it with the filter
// found on the cursor afterwards. The item holds both an apostrophe and a quotation mark, so
// neither kind of quote alone could simply enclose it.
TEST_F(TransBrowseTest, BoundsReachTheFilterTextThroughLzAndTheParsedTextIsTheFilter) {
  std::string built;
  app_.host().when_opens("browse", ui::Script().press("ESC"));
  open("forms/brsrsal", "rsal",
       ui::Script()
           .then([&](ui::Form& f) {
             set("btagnum2", text("A'B\"C"));
             set("bsupnum2", num("5"));
             set("edate2", day(2024, 3, 7));
             set("bbridge2", num("42"));
             // This cast holds because the selection screens are browse_frame forms. The text must
             // be read here, while the screen and its variables still exist.
             auto& screen = static_cast<libs::browse_frame&>(f);
             built = *screen.new_filter_text();
           })
           .click("cmdcont"));
  EXPECT_EQ(built, view().filter_text());
  // Numbers are written with leading zeros to seven digits, so 5 becomes 0000005, and dates as
  // strict year-month-day literals that do not depend on a display format.
  EXPECT_NE(built.find("supnum >= 0000005"), std::string::npos) << built;
  EXPECT_NE(built.find("rcvdate <= {^2024-03-07}"), std::string::npos) << built;
  EXPECT_NE(built.find("bridge >= 0000042"), std::string::npos) << built;
  // A reverse search limited to position 0 is a "starts with" test: the base term has to come
  // first, joined to the bounds by .AND.
  EXPECT_EQ(built.rfind("rcvqty <> 0 .AND. ", 0), 0u) << built;
  EXPECT_EQ(view().order(), "RMNUM4");
}

// Every dfilter record: table1, filter1, order1.
std::vector<std::tuple<std::string, std::string, std::string>> saved(
    testing_support::AppFixture& app) {
  // Reads through a session of its own, so what it returns comes from the table as written and not
  // from a cursor the screens have been using.
  data::Session s(app.catalog());
  auto c = s.use(app.table_path("dfilter"));
  std::vector<std::tuple<std::string, std::string, std::string>> out;
  // A table that cannot be opened gives an empty list, which then fails the callers' comparison
  // because they expect one record.
  if (!c.ok()) return out;
  EXPECT_TRUE((*c)->scan(data::RecordPredicate{}, [&](data::Cursor& r) {
    out.emplace_back(std::string(core::trim_right(r.get("table1")->as_text())),
                     std::string(core::trim_right(r.get("filter1")->as_text())),
                     std::string(core::trim_right(r.get("order1")->as_text())));
    return core::Status::Ok();
  }).ok());
  return out;
}
using Saved = std::vector<std::tuple<std::string, std::string, std::string>>;

// Three steps on one record. Exit before any filter writes it with blank filter and order; a
// browse sorted by Date then replaces these with its filter and SALDAT; a last Exit after typing a
// new bound leaves both as they were. The list has one entry each time, so the record is updated
// and not added again.
TEST_F(TransBrowseTest, ExitStillWritesTheRowWithThePresentFilterAndOrder) {
  open("forms/brsrsal", "rsal", ui::Script().click("cmdexit"));
  EXPECT_EQ(saved(app_), (Saved{{"Rsal", "", ""}}));
  browse("forms/brsrsal", "rsal", {{"rpt_srt21", text("Date")}, {"etagnum2", text("AB")}});
  const std::string filter = view().filter_text();
  EXPECT_EQ(saved(app_), (Saved{{"Rsal", filter, "SALDAT"}}));
  open("forms/brsrsal", "rsal",
       ui::Script().then([&](ui::Form&) { set("btagnum2", text("ZZZ")); }).click("cmdexit"));
  EXPECT_EQ(saved(app_), (Saved{{"Rsal", filter, "SALDAT"}})) << "Exit changes nothing";
}

// Makes the filter as long as the screen allows, to show that the saved copy is not cut off.
TEST_F(TransBrowseTest, AFilterOverEveryUsageBoundIsSavedWhole) {
  app_.host().when_opens("browse", ui::Script().press("ESC"));
  open("forms/brsrsal", "rsal",
       ui::Script()
           .then([&](ui::Form& f) {
             // The bounds come from the screen's own declaration, so one added later is covered
             // without touching this test.
             for (const libs::BoundDecl& b : static_cast<libs::browse_frame&>(f).decl().bounds) {
               switch (b.kind) {
                 // Text is filled to the declared length of the bound, from all A to all Y, to
                 // give the longest possible term.
                 case libs::BoundKind::kText:
                   set(b.from, text(std::string(static_cast<size_t>(b.length), 'A')));
                   set(b.to, text(std::string(static_cast<size_t>(b.length), 'Y')));
                   break;
                 case libs::BoundKind::kNumber:
                   set(b.from, num("1234567"));
                   set(b.to, num("7654321"));
                   break;
                 case libs::BoundKind::kDate:
                   set(b.from, day(2020, 1, 2));
                   set(b.to, day(2029, 11, 30));
                   break;
               }
             }
           })
           .click("cmdcont"));
  const std::string filter = view().filter_text();
  // Guards the test itself: if the filter became short, the comparison below would no longer prove
  // anything about long ones.
  EXPECT_GT(filter.size(), 1000u);
  // A text cut in the middle of a term or a quoted value would normally not parse, so this checks
  // the filter on the cursor before it is compared with the saved one.
  ASSERT_TRUE(expr::parse(filter).ok());
  EXPECT_EQ(saved(app_), (Saved{{"Rsal", filter, "RMNUM4"}}));
}

// One screen with the variable that turns editing on, and samples of columns that must or must not
// accept input. The lists are samples, not the full set of columns.
struct ColumnCase {
  const char* name;
  const char* screen;
  const char* table;
  const char* edit_variable;
  Names editable;
  Names read_only;
};
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

class TransColumnTest : public TransBrowseTest,
                        public ::testing::WithParamInterface<ColumnCase> {};

// Sets the edit variable to Yes and opens the browse through the clear-filter button. Editing
// unlocks the grid as a whole, so protection of the posted columns has to come from each column,
// and lines can be neither added nor deleted.
TEST_P(TransColumnTest, EditingLeavesThePostedColumnsReadOnly) {
  const ColumnCase& c = GetParam();
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form& f) {
                                         ui::Grid& g = static_cast<ui::BrowseWindow&>(f).grid();
                                         EXPECT_FALSE(g.read_only());
                                         EXPECT_FALSE(g.allow_append());
                                         EXPECT_FALSE(g.allow_delete());
                                         for (const std::string& col : c.editable) {
                                           // The null check leaves the script step at once,
                                           // because the next line would dereference the missing
                                           // column.
                                           ASSERT_NE(g.column(col), nullptr) << col;
                                           EXPECT_FALSE(g.column(col)->read_only()) << col;
                                         }
                                         for (const std::string& col : c.read_only) {
                                           ASSERT_NE(g.column(col), nullptr) << col;
                                           // A computed column such as Total has no field to write
                                           // to, so it counts as read-only even if it is not
                                           // marked so.
                                           EXPECT_TRUE(g.column(col)->read_only() ||
                                                       g.column(col)->computed())
                                               << col;
                                         }
                                       })
                                       .press("ESC"));
  open(c.screen, c.table,
       ui::Script().then([&](ui::Form&) { set(c.edit_variable, text("Yes")); }).click("Command2"));
}

// What may be edited differs by table: desc is open in quotes and comments in adjustments, while
// tagnum, loc and rcvqty stay locked wherever they are listed.
INSTANTIATE_TEST_SUITE_P(
    Columns, TransColumnTest,
    ::testing::Values(
        ColumnCase{"Usage", "forms/brsrsal", "rsal", "brsed1f", {"rcvdate", "chg_dir", "cost"},
                   {"tagnum", "loc", "rcvqty"}},
        ColumnCase{"Receipts", "forms/brsrrcp", "rrcp", "brsed1e", {"cost", "onjob"},
                   {"tagnum", "loc", "rcvqty", "trantype", "Total"}},
        ColumnCase{"Adjustments", "forms/brsradj", "radj", "brsed1b", {"comments"},
                   {"tagnum", "loc", "rcvqty"}},
        ColumnCase{"Orders", "forms/brsrord", "rord", "brsed1c", {"totrcvd", "cost"},
                   {"tagnum", "loc", "rcvqty", "Total"}},
        ColumnCase{"Quotes", "forms/brsrquo", "rquo", "brsed1d", {"cost", "desc"},
                   {"tagnum", "loc", "rcvqty", "Total"}},
        ColumnCase{"Requisitions", "forms/brsrhead", "rhead", "brsed1h", {"req", "stat"},
                   {"Memo Displayed"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Row 1 of rrcp is R1, with quantity 2 at cost 1.25, so its Total reads 2.50. Row 1 of rhead holds
// a note of 45 letters, of which the column shows the first 40.
TEST_F(TransBrowseTest, ComputedColumnsShowTheirValues) {
  std::string total;
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form& f) {
                                         ui::Grid& g = static_cast<ui::BrowseWindow&>(f).grid();
                                         total = g.cell_text(1, *g.column("Total"));
                                       })
                                       .press("ESC"));
  open("forms/brsrrcp", "rrcp", ui::Script().click("Command2"));
  EXPECT_EQ(core::trim(total), "2.50");

  std::string memo;
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form& f) {
                                         ui::Grid& g = static_cast<ui::BrowseWindow&>(f).grid();
                                         memo = g.cell_text(1, *g.column("Memo Displayed"));
                                       })
                                       .press("ESC"));
  open("forms/brsrhead", "rhead", ui::Script().click("Command2"));
  EXPECT_EQ(core::trim_right(memo), std::string(40, 'n'));
}

TEST_F(TransBrowseTest, ChargedDirectlyMustBeYOrNAndLookOnlyChangesNothing) {
  // The cell is addressed by column number, so moving columns in the usage browse means changing
  // the 24 here. The refused X must leave nothing pending once Esc closes the browse.
  app_.host().when_opens("browse", ui::Script()
                                       .click_cell("grid", 1, 24)
                                       .type("X")
                                       .then([&](ui::Form&) {
                                         ASSERT_EQ(app_.host().messages().size(), 1u);
                                         EXPECT_EQ(app_.host().messages()[0].text, "Must be Y or N");
                                       })
                                       .press("ESC"));
  open("forms/brsrsal", "rsal",
       ui::Script().then([&](ui::Form&) { set("brsed1f", text("Yes")); }).click("Command2"));
  EXPECT_FALSE(view().has_pending());

  // The second opening does not set the edit variable, so it falls back to No and the whole grid
  // is read-only. Typing a value and closing with CTRL+W, the key that accepts, must still change
  // nothing.
  app_.host().when_opens("browse", ui::Script()
                                       .then([](ui::Form& f) {
                                         EXPECT_TRUE(static_cast<ui::BrowseWindow&>(f).grid().read_only());
                                       })
                                       .click_cell("grid", 1, 3)
                                       .type("77{ENTER}")
                                       .press("CTRL+W"));
  open("forms/brsrsal", "rsal", ui::Script().click("Command2"));
  EXPECT_FALSE(view().has_pending());
}

// The first opening changes three variables and exits; the second must show the defaults again,
// which means values are not carried over between openings.
TEST_F(TransBrowseTest, EveryOpeningStartsFromFreshDefaults) {
  open("forms/brsrhead", "rhead",
       ui::Script()
           .then([&](ui::Form&) {
             set("rpt_srth1", text("Date"));
             set("brsed1h", text("Yes"));
             set("bsupnameh", text("ACME"));
           })
           .click("cmdexit"));
  open("forms/brsrhead", "rhead", ui::Script()
                                      .then([&](ui::Form&) {
                                        auto& vars = app_.program().vars();
                                        EXPECT_EQ(vars.get("rpt_srth1")->as_text(),
                                                  "Garage Req. Number");
                                        EXPECT_EQ(vars.get("brsed1h")->as_text(), "No");
                                        EXPECT_EQ(vars.get("bsupnameh")->as_text(),
                                                  std::string(40, ' '));
                                        EXPECT_EQ(vars.get("esupnumh")->as_number().to_string(),
                                                  "9999999");
                                        // Both sides go through display(), so the check does not
                                        // depend on the date format in force.
                                        EXPECT_EQ(vars.get("edateh")->display(),
                                                  day(2099, 12, 31).display());
                                      })
                                      .click("cmdexit"));
  // The variables must be gone after the screen closes, including estath, which this test never
  // set.
  for (const char* v : {"rpt_srth1", "brsed1h", "bsupnameh", "estath"}) {
    EXPECT_FALSE(app_.program().vars().exists(v)) << v;
  }
}

TEST_F(TransBrowseTest, SignBoundsAreAlwaysRightJustifiedVehiclesUnderTheirMarker) {
  // Types into both fields and tabs out of them before reading, since the padding is applied when
  // the field is left. The sign is padded to 20 characters, the vehicle to 10.
  const auto check = [&](const std::string& vehicle) {
    open("forms/brsrsal", "rsal",
         ui::Script()
             .focus("bsignnum2").type("123{TAB}")
             .focus("bvnum2").type("12{TAB}")
             .then([&](ui::Form&) {
               auto& vars = app_.program().vars();
               EXPECT_EQ(vars.get("bsignnum2")->as_text(), std::string(17, ' ') + "123");
               EXPECT_EQ(vars.get("bvnum2")->as_text(), vehicle);
             })
             .click("cmdexit"));
  };
  check("12" + std::string(8, ' '));
  // An empty file is enough: its presence in the data directory is what switches vehicles to right
  // justification. It is written between the two checks with the program still running, so the
  // marker must be looked up anew, and the check without it has to come first.
  ASSERT_TRUE(core::write_file_atomic(app_.env(), app_.data_dir() + "rightk", "").ok());
  check(std::string(8, ' ') + "12");
}

TEST_F(TransBrowseTest, F1InTheRequisitionBrowseRunsTheViewOnEachHighlightedRow) {
  Names viewed;
  // Replaces the view with a recorder that reads req from the entry form's own cursor, which
  // proves that the highlighted row and that cursor move together.
  app_.runtime().register_routine("temp/viewreqo", [&] {
    data::Cursor* rhead = entry_->session().find("rhead");
    viewed.emplace_back(core::trim_right(rhead->get("req")->as_text()));
  });
  enter("rhead");
  // Moves from the first requisition to the second before the screen opens, so that row 2 being
  // active cannot be mistaken for a browse starting at the top.
  ASSERT_TRUE(view().skip(1).ok());
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form& f) {
                                         EXPECT_EQ(f.caption(),
                                                   "CTRL+W=SELECT RECORD,F1=Review Orders,ESC=EXIT");
                                         EXPECT_EQ(static_cast<ui::BrowseWindow&>(f).grid().active_row(), 2)
                                             << "Previous Filter opens on the form's line";
                                       })
                                       .press("F1")
                                       .click_cell("grid", 3)
                                       .press("F1")
                                       .press("ESC"));
  open("forms/brsrhead", "rhead", ui::Script().click("Command1"));
  EXPECT_EQ(viewed, (Names{"0000000002", "0000000003"}));
  // The F1 binding belongs to the browse and must be released on closing, or the key would go on
  // running the view in other forms.
  EXPECT_FALSE(app_.runtime().key_bindings().bound(ui::Key::function(1)));
}

// One lookup key pressed in one field. A case expects either a picker to open or a message, and
// fills in only that one of the last two members.
struct PopupCase {
  const char* name;
  const char* screen;
  const char* table;
  const char* field;
  const char* key;     // F10 or F11
  const char* opened;  // the picker the dispatcher opens; "" for a message
  const char* message = "";
};
void PrintTo(const PopupCase& c, std::ostream* os) { *os << c.name; }

class TransPopupTest : public TransBrowseTest, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(TransPopupTest, EachScreenCallsItsOwnDispatcher) {
  const PopupCase& c = GetParam();
  std::string target;
  // Tests for a non-empty name. A picker script is registered only when a picker is expected.
  if (*c.opened != 0) {
    // The target is read while the picker is open and must be the field that had the focus, so
    // that a choice would go back to the right variable.
    app_.host().when_opens(c.opened, ui::Script()
                                         .then([&](ui::Form&) { target = app_.program().popup()->target; })
                                         .close());
  }
  open(c.screen, c.table, ui::Script().focus(c.field).press(c.key).click("cmdexit"));
  if (*c.opened != 0) {
    EXPECT_EQ(target, c.field);
  } else {
    ASSERT_FALSE(app_.host().messages().empty());
    // Takes the latest message, after making sure that there is one.
    EXPECT_EQ(app_.host().messages().back().text, c.message);
  }
}

// The same key leads to different pickers depending on the field, and date and description fields
// have none. F11 is tried on bproject2, where the expected answer is a message about the log file.
INSTANTIATE_TEST_SUITE_P(
    Popups, TransPopupTest,
    ::testing::Values(
        PopupCase{"UsageItem", "forms/brsrsal", "rsal", "btagnum2", "F10", "forms/getraw"},
        PopupCase{"UsageDescription", "forms/brsrsal", "rsal", "bdesc2", "F10", "",
                  "Popup selection is not available for this field"},
        PopupCase{"UsageProjectSecond", "forms/brsrsal", "rsal", "bproject2", "F11", "",
                  "Response Log File not found"},
        PopupCase{"ReceiptPurchaseOrder", "forms/brsrrcp", "rrcp", "epono3", "F10",
                  "forms/getjpono"},
        PopupCase{"AdjustmentItem", "forms/brsradj", "radj", "etagnum6", "F10", "forms/getraw"},
        PopupCase{"OrderVendor", "forms/brsrord", "rord", "bsupnum4", "F10", "forms/getvend"},
        PopupCase{"RequisitionVendorName", "forms/brsrhead", "rhead", "esupnameh", "F10",
                  "forms/getname"},
        PopupCase{"RequisitionDate", "forms/brsrhead", "rhead", "bdateh", "F10", "",
                  "Popup selection is not available for this field"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Runs the real view, unlike the recorder above. Each opening must list only the approved lines of
// the highlighted requisition, so PENDING2 never appears.
TEST_F(TransBrowseTest, F1OpensTheApprovedLinesViewAndWorksAgainAfterIt) {
  const auto order_line = [&](const char* item, const char* req, bool approved) {
    app_.add("rord", {{"tagnum", text(item)}, {"req", text(req)}, {"rcvqty", num("1")},
                      {"approved", core::Value::logical(approved)}});
  };
  order_line("APPROVED2", "0000000002", true);
  order_line("PENDING2", "0000000002", false);
  order_line("APPROVED3", "0000000003", true);
  std::vector<Names> seen;
  // Returns a new script at each call, since the view opens twice and each opening needs its own.
  // F1 is pressed inside the view as well: a nested opening would add a third entry to seen.
  const auto view_script = [&] {
    return ui::Script()
        .then([&](ui::Form& f) {
          seen.push_back(rows(f, "tagnum"));
          EXPECT_FALSE(app_.runtime().key_bindings().bound(ui::Key::function(1)))
              << "F1 opens no second view";
        })
        .press("F1")
        .press("ESC");
  };
  app_.host().when_opens("temp/viewreqo", view_script());
  app_.host().when_opens("temp/viewreqo", view_script());
  app_.host().when_opens("browse", ui::Script()
                                       .click_cell("grid", 2)
                                       .press("F1")
                                       .then([&](ui::Form& f) {
                                         // The highlight must still be on row 2 when the view
                                         // closes, so the user continues from the same
                                         // requisition.
                                         EXPECT_EQ(static_cast<ui::BrowseWindow&>(f).grid().active_row(), 2);
                                       })
                                       .click_cell("grid", 3)
                                       .press("F1")
                                       .press("ESC"));
  open("forms/brsrhead", "rhead", ui::Script().click("cmdcont"));
  EXPECT_EQ(seen, (std::vector<Names>{{"APPROVED2"}, {"APPROVED3"}}));
  // The view lists order lines, so it has to give the selection back to the requisition table when
  // it ends.
  EXPECT_EQ(entry_->session().selected_alias(), "RHEAD");
}

// Checks both that F1 is unbound in these browses and that pressing it does not reach the
// registered routine, which would raise the counter.
TEST_F(TransBrowseTest, F1DoesNothingInTheOrderAndQuoteBrowses) {
  int views = 0;
  app_.runtime().register_routine("temp/viewreqo", [&] { ++views; });
  for (const auto& [screen, table] : {std::pair{"forms/brsrord", "rord"},
                                      std::pair{"forms/brsrquo", "rquo"}}) {
    app_.host().when_opens("browse", ui::Script()
                                         .then([&](ui::Form&) {
                                           EXPECT_FALSE(app_.runtime().key_bindings().bound(
                                               ui::Key::function(1)));
                                         })
                                         .press("F1")
                                         .press("ESC"));
    open(screen, table, ui::Script().click("cmdcont"));
  }
  EXPECT_EQ(views, 0);
}

}  // namespace
