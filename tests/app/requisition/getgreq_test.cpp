// The fill-in of quote, order and receipt lines from the garage requisition they name:
// each field judged by itself, the header looked up by its whole number, nothing done
// for a blank number or while an open-requisition picker holds `rhead2`.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/app/requisition/requisition_fixture.h"

namespace {

using requisition_testing::num;
using requisition_testing::RequisitionTest;
using requisition_testing::text;

class GetgreqTest : public RequisitionTest {
 protected:
  // Sets the line's numbers and runs `routine` with the line table selected elsewhere.
  void run(const std::string& routine) {
    ASSERT_TRUE(session().select("rquo").ok());
    const core::Status st = app_.runtime().run_routine(routine);
    EXPECT_TRUE(st.ok()) << st.to_string();
  }
  void set_line(const std::string& line, const char* req, const char* supnum, const char* supname,
                const char* pono, const char* accntreq, const char* code) {
    for (const auto& [f, v] : {std::pair{"req", text(req)}, std::pair{"supnum", num(supnum)},
                               std::pair{"supname", text(supname)}, std::pair{"pono", text(pono)},
                               std::pair{"accntreq", text(accntreq)}, std::pair{"code", text(code)}}) {
      ASSERT_TRUE(session().replace(line + "." + f, v).ok()) << f;
    }
  }
  // supnum/supname/pono/accntreq/code of the line.
  std::string line_fields(const std::string& line) {
    std::string out;
    for (const char* f : {"supnum", "supname", "pono", "accntreq", "code"}) {
      out += (out.empty() ? "" : "/") + field(line + "." + f);
    }
    return out;
  }
};

struct FillCase {
  const char* name;
  const char* routine;
  const char* line;
  // The line before: req, supnum, supname, pono, accntreq, code.
  const char* req;
  const char* supnum;
  const char* supname;
  const char* pono;
  const char* accntreq;
  const char* code;
  const char* after;  // supnum/supname/pono/accntreq/code
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class GetgreqFillTest : public GetgreqTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(GetgreqFillTest, FillsEachEmptyFieldOfTheLineFromItsHeader) {
  const FillCase& c = GetParam();
  set_line(c.line, c.req, c.supnum, c.supname, c.pono, c.accntreq, c.code);
  run(c.routine);
  EXPECT_EQ(line_fields(c.line), c.after);
  EXPECT_EQ(session().selected_alias(), core::upper(c.line)) << "the line table is selected";
  EXPECT_EQ(session().find("rhead3"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GetgreqFillTest,
    ::testing::Values(
        FillCase{"EveryFieldEmpty", "temp/getgreqo", "rord", "R-200", "0", "", "", "", "",
                 "12/ACME SUPPLY/PO-20/AR-20/ROADS"},
        // A vendor number of its own: only the blank name is taken.
        FillCase{"OwnVendorNumber", "temp/getgreqq", "rquo", "R-200", "15", "", "", "", "",
                 "15/ACME SUPPLY/PO-20/AR-20/ROADS"},
        FillCase{"OwnVendorName", "temp/getgreqr", "rrcp", "R-200", "0", "LOCAL", "", "", "",
                 "12/LOCAL/PO-20/AR-20/ROADS"},
        FillCase{"TypedPurchaseOrder", "temp/getgreqr", "rrcp", "R-200", "0", "", "MYPO", "", "",
                 "12/ACME SUPPLY/MYPO/AR-20/ROADS"},
        FillCase{"NothingEmpty", "temp/getgreqo", "rord", "R-200", "3", "X", "P", "A", "C",
                 "3/X/P/A/C"},
        // Blank header fields leave the line's blanks blank.
        FillCase{"HeaderWithBlanks", "temp/getgreqq", "rquo", "R-300", "0", "", "", "", "",
                 "15/ZETA PARTS//AR-30/"},
        // The fill-in does not look at the status.
        FillCase{"CompletedRequisition", "temp/getgreqo", "rord", "R-100", "0", "", "", "", "",
                 "30/BOLT BARN/PO-10/AR-10/SHOP"},
        FillCase{"NoSuchHeader", "temp/getgreqr", "rrcp", "R-999", "0", "", "", "", "", "0////"},
        // Whole numbers only: "R-20" is no prefix match of "R-200".
        FillCase{"PartOfANumber", "temp/getgreqo", "rord", "R-20", "0", "", "", "", "", "0////"},
        FillCase{"OtherCase", "temp/getgreqo", "rord", "r-200", "0", "", "", "", "", "0////"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(GetgreqTest, ABlankRequisitionFillsNothingThoughAHeaderHasNoNumber) {
  app_.add("rhead", {{"req", text("")}, {"supnum", num("44")}, {"pono", text("NONUM")}});
  set_line("rord", "", "0", "", "", "", "");
  run("temp/getgreqo");
  EXPECT_EQ(line_fields("rord"), "0////");
  EXPECT_EQ(session().find("rhead3"), nullptr);
}

TEST_F(GetgreqTest, NothingIsFilledWhileAnOpenRequisitionPickerHoldsRhead2) {
  data::UseOptions picker_view;
  picker_view.alias = "rhead2";
  picker_view.select = false;
  ASSERT_TRUE(libs::use_table(app_.program(), session(), "rhead", picker_view).ok());
  set_line("rrcp", "R-200", "0", "", "", "", "");
  run("temp/getgreqr");
  EXPECT_EQ(line_fields("rrcp"), "0////");
  EXPECT_EQ(session().selected_alias(), "RQUO") << "returns at once";
}

TEST_F(GetgreqTest, TheCallersOwnHeaderViewKeepsItsOrderAndRecord) {
  data::UseOptions by_date;
  by_date.order = "date";
  by_date.select = false;
  ASSERT_TRUE(libs::use_table(app_.program(), session(), "rhead", by_date).ok());
  data::Cursor& own = *session().find("rhead");
  ASSERT_TRUE(own.bottom().ok());  // R-100, the latest date
  set_line("rquo", "R-300", "0", "", "", "", "");
  run("temp/getgreqq");
  EXPECT_EQ(line_fields("rquo"), "15/ZETA PARTS//AR-30/");
  EXPECT_EQ(own.order(), "DATE");
  EXPECT_EQ(own.get("req")->as_text().substr(0, 5), "R-100");
}

}  // namespace
