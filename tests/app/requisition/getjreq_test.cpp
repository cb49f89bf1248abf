// The garage requisition pickers: which headers each lists and in what order, the key
// rule and the line fills for each kind of target, the hand-over between the sort
// twins, and the views they hold while open.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/libs/picker.h"
#include "platform/ui/grid.h"
#include "platform/ui/headless_host.h"
#include "tests/app/requisition/requisition_fixture.h"

namespace {

using requisition_testing::RequisitionTest;

// Each test opens a picker on a named target, drives it with a script, and then reads the target
// and its line back through the session. The static helpers read the open list as text, so they
// can only be called from inside a script step.
class GetjreqTest : public RequisitionTest {
 protected:
  // The script is queued before the form opens, since open_form returns only once the picker has
  // closed. The PopupScope gives the picker its target and session and must outlive that call, so
  // both sit in the same lambda. An ASSERT failing in there leaves the lambda, not the calling
  // test.
  void pick(const std::string& picker, const std::string& target, ui::Script script) {
    app_.host().when_opens(picker, std::move(script));
    app_.runtime().handle_input([&] {
      libs::Program::PopupScope scope(app_.program(), {target, &session()});
      ASSERT_TRUE(app_.runtime().open_form(picker).ok());
    });
  }
  // The `req` column of the list, row by row.
  static std::vector<std::string> numbers(ui::Form& f) {
    // A missing list gives an empty result rather than a crash, so the comparison in the caller
    // fails with a readable message.
    auto* list = f.find_as<ui::Grid>("list");
    std::vector<std::string> out;
    // Columns count from 1 and the first null marks the end. The column is found by its heading
    // because its position differs between pickers: first in getjreq, last in getjreqd.
    for (int i = 1; list != nullptr && list->column_at(i) != nullptr; ++i) {
      const ui::Column& c = *list->column_at(i);
      if (c.header() != "Garage Requisition") continue;
      for (int r = 1; r <= list->row_count(); ++r) {
        std::string t = list->cell_text(r, c);
        // Cell text is padded to the field width. For "R-200   " the last non-blank is at index 4,
        // so the text is cut from 5 on; an all-blank cell gives npos + 1, which is 0, and becomes
        // empty.
        out.push_back(t.erase(t.find_last_not_of(' ') + 1));
      }
    }
    return out;
  }
  // Headings come back in display order, so comparing them also checks where each column stands.
  static std::vector<std::string> headings(ui::Form& f) {
    auto* list = f.find_as<ui::Grid>("list");
    std::vector<std::string> out;
    for (int i = 1; list != nullptr && list->column_at(i) != nullptr; ++i) {
      out.push_back(list->column_at(i)->header());
    }
    return out;
  }
};

struct ListCase {
  const char* picker;
  const char* title;
  std::vector<std::string> headings;
  std::vector<std::string> rows;  // req of each row, in the list's order
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.picker; }

class GetjreqListTest : public GetjreqTest, public ::testing::WithParamInterface<ListCase> {};

// One script step checks caption, title, headings and rows while the picker is open, and ESC then
// closes it. The order line must still hold its starting values, with nothing pending.
TEST_P(GetjreqListTest, ListsItsHeadersInItsOrderUnderItsHeadings) {
  const ListCase& c = GetParam();
  pick(c.picker, "rord.req", ui::Script()
                                 .then([&](ui::Form& f) {
                                   EXPECT_EQ(f.caption(), "Select Garage Requisition");
                                   EXPECT_EQ(static_cast<libs::picker&>(f).Label1->caption(),
                                             c.title);
                                   EXPECT_EQ(headings(f), c.headings);
                                   EXPECT_EQ(numbers(f), c.rows);
                                 })
                                 .press("ESC"));
  EXPECT_EQ(field("rord.req"), "") << "Esc writes nothing";
  EXPECT_EQ(field("rord.pono"), "OPO");
  EXPECT_FALSE(session().has_pending());
}

const std::vector<std::string> kOpenHeadings = {"Garage Requisition", "Ordered By", "Vendor",
                                                "Invoice", "Date"};

// The rows follow from the header data. By vendor, ACME SUPPLY (R-200) comes before ZETA PARTS
// (R-300). By purchase order, the blank one of R-300 sorts first, then PO-10 (R-100) and PO-20
// (R-200). The test name drops the six characters of "forms/", because a slash is not allowed in
// it.
INSTANTIATE_TEST_SUITE_P(
    Pickers, GetjreqListTest,
    ::testing::Values(
        // The completed R-100 is left out of the open-requisition pickers only.
        ListCase{"forms/getjreq", "Select Garage Requisition by Garage Requisition #",
                 kOpenHeadings, {"R-200", "R-300"}},
        ListCase{"forms/getjreqd", "Select Garage Requisition by Date",
                 {"Date", "Ordered By", "Vendor", "Invoice", "Garage Requisition"},
                 {"R-300", "R-200"}},
        ListCase{"forms/getjreqe", "Select Garage Requisition by Ordered By",
                 {"Ordered By", "Garage Requisition", "Vendor", "Invoice", "Date"},
                 {"R-300", "R-200"}},
        ListCase{"forms/getjreqv", "Select Garage Requisition by Vendor",
                 {"Vendor", "Ordered By", "Garage Requisition", "Invoice", "Date"},
                 {"R-200", "R-300"}},
        ListCase{"forms/getjpono", "Select Garage Requisition by Purchase Order #",
                 {"Purchase Order #", "Requisition", "Garage Requisition"},
                 {"R-300", "R-100", "R-200"}},
        ListCase{"forms/getjareq", "Select Garage Requisition by Accounting Requisition #",
                 {"Requisition", "Purchase Order #", "Garage Requisition"},
                 {"R-100", "R-200", "R-300"}}),
    [](const auto& tp) { return std::string(tp.param.picker).substr(6); });

// What a choice writes. `row` is the list row double-clicked; the fields are those of
// the target's line afterwards ("" blank), `variable` the target's variable.
struct ChoiceCase {
  // The row number counts in the picker's own order, so the same number means different headers in
  // different pickers: row 1 is R-200 in getjreq and R-300 in getjreqd.
  const char* name;
  const char* picker;
  std::string target;
  int row;
  const char* req;
  const char* pono;
  const char* accntreq;
  const char* variable;  // nullptr: the target is a field
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class GetjreqChoiceTest : public GetjreqTest, public ::testing::WithParamInterface<ChoiceCase> {};

// A double click chooses the row and closes the picker. The test then checks both what was written
// and what must stay: the vendor name is blank even after a full fill, since filling the vendor is
// not the picker's job.
TEST_P(GetjreqChoiceTest, WritesTheKeyAndFillsOnlyTheNamedLineFields) {
  const ChoiceCase& c = GetParam();
  // The line tables rord, rquo and rrcp all have four-letter names, so the first four characters
  // of a field target give the table. For a variable the order line is read instead, to show that
  // it was left alone.
  const std::string line = c.variable != nullptr ? "rord" : c.target.substr(0, 4);
  pick(c.picker, c.target, ui::Script().double_click_row("list", c.row));
  EXPECT_EQ(app_.runtime().find_form(c.picker), nullptr);
  if (c.variable != nullptr) {
    EXPECT_EQ(var(c.target), c.variable);
  } else {
    // A field target must not also leave behind a variable of the same name.
    EXPECT_FALSE(app_.program().vars().exists(c.target));
  }
  EXPECT_EQ(field(line + ".req"), c.req);
  EXPECT_EQ(field(line + ".pono"), c.pono);
  EXPECT_EQ(field(line + ".accntreq"), c.accntreq);
  EXPECT_EQ(field(line + ".supname"), "") << "nothing but the three numbers";
}

// In the variable cases the key's name sits at different places in the target: "req" starts at the
// third character of "dbreq", and "pono" at the fourth of "begpono". Both spellings, "acctreq" and
// "accntreq", take the accounting number. "OPO" and "OAR" are the order line's starting values, so
// seeing them again means no fill took place.
INSTANTIATE_TEST_SUITE_P(
    Targets, GetjreqChoiceTest,
    ::testing::Values(
        // R-300 has no purchase order: the order line's is blanked.
        ChoiceCase{"OrderLineReq", "forms/getjreq", "rord.req", 2, "R-300", "", "AR-30", nullptr},
        ChoiceCase{"QuoteLineReq", "forms/getjreq", "rquo.req", 1, "R-200", "PO-20", "AR-20", nullptr},
        // The receipt line's own requisition stays; its accntreq is overwritten.
        ChoiceCase{"ReceiptLinePono", "forms/getjpono", "rrcp.pono", 3, "R-900", "PO-20", "AR-20", nullptr},
        // A blank requisition takes the header's; a completed header is offered here.
        ChoiceCase{"OrderLinePono", "forms/getjpono", "rord.pono", 2, "R-100", "PO-10", "AR-10", nullptr},
        ChoiceCase{"QuoteLineAccntreq", "forms/getjareq", "rquo.accntreq", 2, "R-200", "PO-20",
                   "AR-20", nullptr},
        ChoiceCase{"ReceiptLineAccntreq", "forms/getjareq", "rrcp.accntreq", 3, "R-900", "", "AR-30", nullptr},
        // Variables take the key alone; the order line is untouched.
        ChoiceCase{"EndBound", "forms/getjreq", "ereq", 1, "", "OPO", "OAR", "R-200"},
        ChoiceCase{"BrowseBound", "forms/getjreqd", "breq3", 1, "", "OPO", "OAR", "R-300"},
        ChoiceCase{"ReqAtThree", "forms/getjreq", "dbreq", 2, "", "OPO", "OAR", "R-300"},
        ChoiceCase{"PonoBound", "forms/getjpono", "bpono", 2, "", "OPO", "OAR", "PO-10"},
        ChoiceCase{"PonoAtFour", "forms/getjpono", "begpono", 3, "", "OPO", "OAR", "PO-20"},
        ChoiceCase{"AcctreqBound", "forms/getjareq", "bacctreq3", 1, "", "OPO", "OAR", "AR-10"},
        ChoiceCase{"AccntreqBound", "forms/getjareq", "eaccntreq", 3, "", "OPO", "OAR", "AR-30"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Belonging to a line table is not enough to start the fill. The comments field receives the key
// R-200, while the line's req, pono and accntreq keep what they had.
TEST_F(GetjreqTest, AnotherFieldOfALineTakesTheKeyAndNoFill) {
  pick("forms/getjreq", "rord.comments", ui::Script().double_click_row("list", 1));
  EXPECT_EQ(field("rord.comments"), "R-200");
  EXPECT_EQ(field("rord.req"), "");
  EXPECT_EQ(field("rord.pono"), "OPO");
  EXPECT_EQ(field("rord.accntreq"), "OAR");
}

// The target rrcp.req is given once, to the first picker, and has to survive two hand-overs.
TEST_F(GetjreqTest, TwinsHandOverAndAChoiceInTheLastWritesWhatTheFirstWould) {
  // Scripts run in the order the pickers open: getjreq, getjreqd, getjreq again.
  app_.host().when_opens("forms/getjreq", ui::Script().click("cmddate"));
  app_.host().when_opens("forms/getjreqd", ui::Script()
                                               .then([&](ui::Form& f) {
                                                 EXPECT_EQ(numbers(f),
                                                           (std::vector<std::string>{"R-300", "R-200"}));
                                               })
                                               .click("cmdgarreq"));
  // pick() queues its script behind the one already waiting for getjreq, so this double click
  // plays at the second opening and not at the first.
  pick("forms/getjreq", "rrcp.req", ui::Script().double_click_row("list", 1));
  // The receipt line started with R-900. Choosing through its req field overwrites that, whereas a
  // choice through pono or accntreq leaves it.
  EXPECT_EQ(field("rrcp.req"), "R-200");
  EXPECT_EQ(field("rrcp.pono"), "PO-20");
  EXPECT_EQ(field("rrcp.accntreq"), "AR-20");
  for (const char* p : {"forms/getjreq", "forms/getjreqd"}) {
    EXPECT_EQ(app_.runtime().find_form(p), nullptr) << p;
  }
  // A leftover rhead2 would do harm later: the getgreq routines return at once while that alias is
  // open, so lines would no longer be filled.
  EXPECT_EQ(session().find("rhead2"), nullptr) << "the alias goes with the last picker";
}

// Clicking the button of the order already shown must not open another picker. The single script
// queued for getjreqv goes on in the same form, which still lists by vendor, and its ESC ends the
// whole chain.
TEST_F(GetjreqTest, EscInATwinReachedByHandOverWritesNothing) {
  app_.host().when_opens("forms/getjreqv", ui::Script()
                                               .click("cmdvendor")  // its own order, in place
                                               .then([&](ui::Form& f) {
                                                 EXPECT_EQ(numbers(f),
                                                           (std::vector<std::string>{"R-200", "R-300"}));
                                                 EXPECT_EQ(static_cast<libs::picker&>(f).view()->recno(), 1u);
                                               })
                                               .press("ESC"));
  pick("forms/getjreqe", "rord.req", ui::Script().click("cmdvendor"));
  EXPECT_EQ(field("rord.req"), "");
  EXPECT_EQ(field("rord.pono"), "OPO");
  EXPECT_FALSE(session().has_pending());
}

// The alias is checked from both sides, in the picker and in the session, because other code
// recognises an open picker by finding rhead2. After closing, the work area selected before the
// call must be selected again.
TEST_F(GetjreqTest, OpenRequisitionPickersHoldRhead2WhileOpen) {
  ASSERT_TRUE(session().select("rord").ok());
  pick("forms/getjreqv", "rord.req", ui::Script()
                                         .then([&](ui::Form& f) {
                                           EXPECT_EQ(static_cast<libs::picker&>(f).alias(), "RHEAD2");
                                           EXPECT_NE(session().find("rhead2"), nullptr);
                                         })
                                         .press("ESC"));
  EXPECT_EQ(session().find("rhead2"), nullptr);
  EXPECT_EQ(session().selected_alias(), "RORD");
}

// The caller's rhead is set to an order and record that the pickers would disturb if they used it
// directly. They have to open a view of their own under another alias and close it afterwards.
TEST_F(GetjreqTest, PonoAndAccntreqPickersLeaveTheCallersOwnRheadAsItWas) {
  data::UseOptions by_req;
  by_req.order = "req";
  by_req.select = false;
  ASSERT_TRUE(libs::use_table(app_.program(), session(), "rhead", by_req).ok());
  data::Cursor& own = *session().find("rhead");
  ASSERT_TRUE(own.bottom().ok());  // R-300
  ASSERT_TRUE(session().select("rrcp").ok());
  for (const char* picker : {"forms/getjpono", "forms/getjareq"}) {
    // Comparing with a std::string compares the text; two const char pointers would compare
    // addresses.
    pick(picker, picker == std::string("forms/getjpono") ? "rrcp.pono" : "rrcp.accntreq",
         ui::Script()
             .then([&](ui::Form& f) {
               EXPECT_NE(static_cast<libs::picker&>(f).alias(), "RHEAD") << "a second view";
             })
             .double_click_row("list", 1));
    EXPECT_EQ(own.order(), "REQ") << picker;
    EXPECT_EQ(own.get("req")->as_text().substr(0, 5), "R-300") << picker;
    // The four are the caller's rhead and the line tables rord, rquo and rrcp. A picker view left
    // open would make five.
    EXPECT_EQ(session().aliases().size(), 4u) << picker << ": the picker's view is closed";
  }
  EXPECT_EQ(session().selected_alias(), "RRCP");
  // The last picker decides. Row 1 of getjpono is R-300 and writes AR-30 first, then row 1 of
  // getjareq is R-100 and overwrites it with AR-10.
  EXPECT_EQ(field("rrcp.accntreq"), "AR-10");
}

}  // namespace
