// The garage requisition form: the duplicate-number check, the vendor name, the
// approver's login name and the completion it brings, and the right-click menu's
// approval and print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/forms/rhead.h"
#include "platform/core/env.h"
#include "platform/ui/browse.h"
#include "platform/ui/grid.h"
#include "platform/ui/headless_host.h"
#include "tests/app/requisition/requisition_fixture.h"

namespace {

using requisition_testing::num;
using requisition_testing::text;

// Drives the requisition form through the headless host over the tables of RequisitionFormTest and
// checks what each action leaves behind. A test opens the form, works its controls with the
// returned driver, then reads the outcome from the form's own session or, through a fresh session,
// from disk. Answers and scripts for boxes, menus and windows are queued on the host before the
// click that brings them up, because that click runs the whole exchange before it returns. The
// fixture's own form stays open beside this one with its own session, and the fixture's destructor
// turns host failures into test failures.
class RheadTest : public requisition_testing::RequisitionFormTest {
 protected:
  RheadTest() {
    app_.install("name");
    app_.add("name", {{"vendorno", num("12")}, {"supnam", text("ACME SUPPLY")}, {"acode", text("Y")}});
    app_.index("name");
  }
  ui::FormDriver open() {
    auto opened = app_.host().open("forms/rhead");
    // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(opened.ok()) << opened.status().to_string();
    return app_.host().form("forms/rhead");
  }
  // Looked up afresh on each call and dereferenced without a null check, so call it only after
  // open() and while the form is still open.
  forms::rhead& form() { return *static_cast<forms::rhead*>(app_.runtime().find_form("forms/rhead")); }
  // Reads the form's current record, unsaved changes included. A field that cannot be read gives
  // "<missing>", which then fails the caller's comparison.
  std::string header(const char* f) {
    auto v = form().session().get(std::string("rhead.") + f);
    return v.ok() ? std::string(core::trim(v->display())) : "<missing>";
  }
  // The header as stored on disk, record `recno`.
  std::string stored(uint32_t recno, const char* f) {
    // A separate session does not share the form's buffered edits, so a value seen here has been
    // committed.
    data::Session reader(app_.catalog());
    auto t = reader.use(app_.table_path("rhead"));
    EXPECT_TRUE(t.ok());
    EXPECT_TRUE((*t)->go_to(recno).ok());
    return std::string(core::trim((*t)->get(f)->display()));
  }
  std::string focused() {
    const ui::Control* c = form().focused();
    return c != nullptr ? c->name() : "";
  }
  // Counts exact matches among all the messages the host has gathered so far, so 0 means never
  // shown and 1 means shown once.
  int messages(const std::string& text) {
    int n = 0;
    for (const std::string& m : app_.host().message_texts()) n += m == text ? 1 : 0;
    return n;
  }
};

TEST_F(RheadTest, OpensOnTheFirstHeaderAndAddFocusesTheNumberAlone) {
  ui::FormDriver f = open();
  EXPECT_EQ(form().caption(), "RHEAD");
  EXPECT_EQ(form().Label1->caption(), "Garage Requisition File");
  EXPECT_EQ(header("req"), "R-200");
  f.click("cmdadd");
  EXPECT_EQ(focused(), "req1");
  EXPECT_EQ(header("req"), "");
  EXPECT_EQ(header("empname"), "") << "no defaults";
  EXPECT_EQ(header("stat"), "");
}

// After the delete, the form moves to header 2, whose number is blank.
TEST_F(RheadTest, SaveAndDeleteTouchTheHeaderAlone) {
  ui::FormDriver f = open();
  f.click("cmdedit");
  f.focus("comments1");
  f.type("INV 55{TAB}");
  f.click("cmdadd");  // Save
  EXPECT_FALSE(form().EditMode);
  EXPECT_EQ(stored(1, "comments"), "INV 55");
  // The answer must be waiting before the click, since the delete asks its question during it.
  app_.host().answer_box(ui::Answer::kYes, std::string(libs::kDeleteQuestion));
  f.click("cmddelete");
  data::Session reader(app_.catalog());
  for (const char* t : {"rhead", "rord", "raw"}) {
    auto c = reader.use(app_.table_path(t));
    ASSERT_TRUE(c.ok()) << t;
    // Deleted records have to be visible for the DELETED() filter to find them. Only rhead should
    // hold one; the five R-200 lines in rord stay.
    reader.set_hide_deleted(false);
    ASSERT_TRUE((*c)->set_filter("DELETED()").ok());
    EXPECT_EQ((*c)->row_count().value(), std::string(t) == "rhead" ? 1u : 0u) << t;
  }
  // Reads through the fixture's session, not the form under test: raw record 2 is B200 with 10 on
  // order, the quantity it was set up with.
  EXPECT_EQ(at("raw", 2, "qtyord"), "10") << "no posting";
  EXPECT_EQ(header("req"), "") << "the next header";
}

// One run of the number check: whether the form is in edit mode, what is typed, whether the
// duplicate message is expected, and the control that should hold the focus after Tab. The name
// becomes part of the test's name, so it may hold only letters, digits and underscores.
struct NumberCase {
  const char* name;
  bool editing;
  const char* typed;
  bool shown;
  const char* focus_after;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of NumberCase;
// without it a failing case is printed as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

// RheadTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RheadNumberTest : public RheadTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(RheadNumberTest, ANumberAnotherHeaderHoldsKeepsTheFocusOnlyWhileEditing) {
  const NumberCase& c = GetParam();
  ui::FormDriver f = open();
  ASSERT_TRUE(form().session().find("rhead")->go_to(2).ok());  // the header without a number
  // The record was moved directly in the session, so the controls are refreshed to show header 2
  // before anything is typed.
  form().refresh();
  if (c.editing) f.click("cmdedit");
  f.focus("req1");
  f.type(std::string(c.typed) + "{TAB}");
  // R-200 belongs to header 1, so typing it on header 2 gives one message in either mode, but the
  // focus stays on req1 only in edit mode. R-777 is free and Tab goes on to date1.
  EXPECT_EQ(messages(std::string(forms::kDuplicateRequisition)), c.shown ? 1 : 0);
  EXPECT_EQ(focused(), c.focus_after);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, RheadNumberTest,
    ::testing::Values(NumberCase{"HeldWhileEditing", true, "R-200", true, "req1"},
                      NumberCase{"HeldNotEditing", false, "R-200", true, "date1"},
                      NumberCase{"Free", true, "R-777", false, "date1"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Header 1 keeps R-200 unchanged here. The check must not count the record being edited as a
// duplicate of itself.
TEST_F(RheadTest, ItsOwnNumberHeldByNoOtherShowsNothing) {
  ui::FormDriver f = open();
  f.click("cmdedit");
  f.focus("req1");
  f.press("TAB");
  EXPECT_EQ(messages(std::string(forms::kDuplicateRequisition)), 0);
  EXPECT_EQ(focused(), "date1");
}

// Vendor 12 is the row the constructor adds to the name table. Leaving the field must also end
// with RHEAD as the selected alias.
TEST_F(RheadTest, AVendorNumberBringsItsName) {
  ui::FormDriver f = open();
  f.click("cmdedit");
  f.focus("supnum1");
  f.type("12{TAB}");
  EXPECT_EQ(header("supname"), "ACME SUPPLY");
  EXPECT_EQ(form().session().selected_alias(), "RHEAD");
}

// One run of the approver field: whether the REQCOMP file exists, the approver held on entry, and
// the approver and stat expected on leaving.
struct ApproverCase {
  const char* name;
  bool reqcomp;
  const char* approver;  // before the field is entered
  const char* after;
  const char* stat;
};
void PrintTo(const ApproverCase& c, std::ostream* os) { *os << c.name; }

class RheadApproverTest : public RheadTest, public ::testing::WithParamInterface<ApproverCase> {};

TEST_P(RheadApproverTest, TheLoginNameFillsABlankApproverWhoCompletesTheRequisition) {
  const ApproverCase& c = GetParam();
  if (c.reqcomp) {
    // The file is empty, so its presence alone makes the difference. It is written before the form
    // opens, to be in place whenever the form looks for it.
    ASSERT_TRUE(core::write_file_atomic(env_, app_.data_dir() + "REQCOMP", "").ok());
  }
  ui::FormDriver f = open();
  f.click("cmdedit");
  ASSERT_TRUE(form().session().replace("rhead.empname", text(c.approver)).ok());
  // Starting from "N" makes a later "Y" the work of the approver field. A blank or typed approver
  // ends in "Y"; with REQCOMP present the name is still filled in but stat stays "N".
  ASSERT_TRUE(form().session().replace("rhead.stat", text("N")).ok());
  f.focus("empname1");
  f.press("TAB");
  EXPECT_EQ(header("empname"), c.after);
  EXPECT_EQ(header("stat"), c.stat);
}

INSTANTIATE_TEST_SUITE_P(Approvers, RheadApproverTest,
                         ::testing::Values(ApproverCase{"Blank", false, "", "jsmith", "Y"},
                                           ApproverCase{"Typed", false, "ADAMS", "ADAMS", "Y"},
                                           ApproverCase{"Marker", true, "", "jsmith", "N"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(RheadTest, F1InTheBrowseWindowShowsTheApprovedLinesAndWorksAgainAfterIt) {
  ui::FormDriver f = open();
  std::vector<std::vector<std::string>> seen;
  // Copies the first column of every row while the view is open, since its grid is gone once Esc
  // closes it.
  const auto look = [&](ui::Form& view) {
    std::vector<std::string> items;
    ui::Grid& grid = static_cast<ui::BrowseWindow&>(view).grid();
    for (int r = 1; r <= grid.row_count(); ++r) {
      items.emplace_back(core::trim(grid.cell_text(r, *grid.columns().front())));
    }
    seen.push_back(items);
  };
  // One script for each expected opening, as F1 is pressed twice. Scripts are matched by form
  // name, so they need not be queued in the order the windows open.
  for (int i = 0; i < 2; ++i) app_.host().when_opens("temp/viewreqo", ui::Script().then(look).press("ESC"));
  // In number order the header without a number comes first; R-200 is the second row.
  app_.host().when_opens("browse", ui::Script().click_cell("grid", 2).press("F1").press("F1").press("ESC"));
  app_.host().when_opens("forms/brsrhead", ui::Script().click("cmdcont"));
  f.click("cmdbrowse");
  ASSERT_EQ(seen.size(), 2u) << "F1 a second time opens the view again";
  for (const auto& items : seen) EXPECT_EQ(items, (std::vector<std::string>{"A100", "C300"}));
  EXPECT_EQ(header("req"), "R-200") << "Esc: the header shown before";
}

TEST_F(RheadTest, DisplayOrderRecordsApprovesAndCommitsWithoutChangingTheMode) {
  ui::FormDriver f = open();
  app_.host().answer_menu(std::string(forms::kDisplayOrders));
  app_.host().when_opens("temp/viewreq2", ui::Script().press("CTRL+W"));
  f.right_click_form();
  // The approved lines give 2 x 10.00 + 1 x 7.25 = 27.25, which replaces the 99 the header started
  // with.
  EXPECT_EQ(stored(1, "amount"), "27.25");
  EXPECT_FALSE(form().session().has_pending());
  EXPECT_FALSE(form().EditMode);
  EXPECT_EQ(form().session().selected_alias(), "RHEAD");
}

TEST_F(RheadTest, PrintRequisitionWritesTheFormsPdf) {
  // The expected PDF path lies in this folder, so it is made before printing.
  ASSERT_TRUE(env_.create_dir("/run/pdffiles").ok());
  ui::FormDriver f = open();
  app_.host().answer_menu(std::string(forms::kPrintRequisition));
  app_.host().when_opens("forms/prtopt", ui::Script().click("cmdpdf"));
  f.right_click_form();
  EXPECT_EQ(app_.renderer().paths, std::vector<std::string>{"/run/pdffiles/Qmform1.pdf"});
  EXPECT_EQ(form().ReportFileName, "garreq");
  EXPECT_NE(form().session().find("mycursor"), nullptr) << "kept until the next print";
  EXPECT_EQ(form().session().selected_alias(), "RHEAD");
}

TEST_F(RheadTest, PrintOptionsClosedWithoutAButtonPrintThePdf) {
  ASSERT_TRUE(env_.create_dir("/run/pdffiles").ok());
  ui::FormDriver f = open();
  app_.host().answer_menu(std::string(forms::kPrintRequisition));
  // Closes the options window without choosing, where the test above clicks cmdpdf; one rendered
  // path shows that a PDF is still made.
  app_.host().when_opens("forms/prtopt", ui::Script().close());
  f.right_click_form();
  EXPECT_EQ(app_.renderer().paths.size(), 1u);
}

}  // namespace
