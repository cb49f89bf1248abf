// Printing a garage requisition: the print options dialog, the lines selected for a
// print (approved, number in any case) and those printed (number exactly the
// header's), each output, and the PDF file's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/forms/rhead.h"
#include "app/libs/quillmere_rpt.h"
#include "platform/report/page_model.h"
#include "platform/ui/headless_host.h"
#include "tests/app/requisition/requisition_fixture.h"

namespace {

using requisition_testing::RequisitionFormTest;

// Printing leaves its selection open as the cursor mycursor, so a test can compare the lines
// selected with the text that reached the page. These two sets can differ.
class PrintTest : public RequisitionFormTest {
 protected:
  // The call runs inside handle_input, as it would from a key or button. The output word is passed
  // directly, so the options dialog plays no part in these tests.
  void print(const std::string& where) {
    app_.runtime().handle_input([&] {
      const core::Status st = forms::print_requisition(app_.program(), session(), where,
                                                       forms::requisition_pdf_name(app_.program()));
      EXPECT_TRUE(st.ok()) << st.to_string();
    });
  }
  // No cursor and a cursor without rows both give an empty list. Item numbers are trimmed because
  // the field is padded.
  std::vector<std::string> selected() {
    std::vector<std::string> out;
    data::Cursor* c = session().find("mycursor");
    if (c == nullptr) return out;
    EXPECT_TRUE(c->scan(data::RecordPredicate(), [&](data::Cursor& row) {
      out.emplace_back(core::trim(row.get("tagnum")->as_text()));
      return core::Status::Ok();
    }).ok());
    return out;
  }
  // Looks for a part of any text piece, so a check does not depend on how the report joins labels
  // and values.
  static bool has(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
  }
  const std::string pdf_ = "/run/pdffiles/Qmform1.pdf";
};

// E500 belongs to r-200. The selection ignores letter case and takes it, but the report compares
// the number exactly and leaves it out, so the total is 20.00 + 7.25 = 27.25, the same amount the
// approval pass stores.
TEST_F(PrintTest, APdfHoldsOnlyTheLinesWhoseNumberIsTheHeadersExactly) {
  ASSERT_TRUE(env_.create_dir("/run/pdffiles").ok());
  print("PDF");
  // r-200 is selected with the others but not printed.
  EXPECT_EQ(selected(), (std::vector<std::string>{"A100", "C300", "E500"}));
  ASSERT_EQ(app_.renderer().paths, std::vector<std::string>{pdf_});
  EXPECT_EQ(app_.renderer().last.creator, "Test County Road Department");
  EXPECT_EQ(app_.renderer().last.subject, "Pdf Output");
  const std::vector<std::string>& texts = app_.renderer().texts;
  EXPECT_TRUE(has(texts, "A100") && has(texts, "C300")) << "approved lines";
  EXPECT_FALSE(has(texts, "E500")) << "another letter case";
  EXPECT_FALSE(has(texts, "B200")) << "not approved";
  EXPECT_TRUE(has(texts, "27.25")) << "the approved lines' total";
  EXPECT_TRUE(has(texts, "ACME SUPPLY")) << "the header's vendor";
  EXPECT_EQ(app_.host().viewer_files(), std::vector<std::string>{pdf_});
  EXPECT_EQ(session().selected_alias(), "RHEAD");
}

// The folder is not created here. The answer to the message box is queued beforehand, and
// afterwards neither the renderer nor the file system has seen a file.
TEST_F(PrintTest, WithoutThePdfFolderNothingIsPrinted) {
  app_.host().answer_box(ui::Answer::kOk, "Please Enter a Valid Name of the PDF to Create");
  print("PDF");
  EXPECT_TRUE(app_.renderer().paths.empty());
  EXPECT_FALSE(env_.exists(pdf_));
}

// Record 2 is the header with a blank number, and its one line, F600, is not approved. The empty
// selection still yields a document, with a note in place of the lines.
TEST_F(PrintTest, ARequisitionWithoutApprovedLinesPrintsItsHeaderAlone) {
  ASSERT_TRUE(env_.create_dir("/run/pdffiles").ok());
  ASSERT_TRUE(session().find("rhead")->go_to(2).ok());
  print("PDF");
  EXPECT_TRUE(selected().empty());
  ASSERT_EQ(app_.renderer().paths.size(), 1u);
  EXPECT_TRUE(has(app_.renderer().texts, "no approved order lines"));
  EXPECT_FALSE(has(app_.renderer().texts, "F600"));
}

// The three counts tell how often each output was used. A row expects at most one of them to be 1,
// so a print going to two places fails.
struct WhereCase {
  const char* where;
  int printed;
  int previews;
  size_t pdfs;
};
void PrintTo(const WhereCase& c, std::ostream* os) { *os << c.where; }

class PrintWhereTest : public PrintTest, public ::testing::WithParamInterface<WhereCase> {};

// The same three lines must be selected whatever the output word, even for Exit, which prints
// nothing.
TEST_P(PrintWhereTest, EachOutputPrintsFromTheSameSelection) {
  const WhereCase& c = GetParam();
  ASSERT_TRUE(env_.create_dir("/run/pdffiles").ok());
  std::vector<std::string> texts;
  // The pages are collected as the host prints them. The cast relies on the printed object being a
  // report::Document, and texts is captured by reference, so it must live until print() returns.
  app_.host().inspect_prints([&](const ui::Printable& p) {
    for (const report::Page& page : static_cast<const report::Document&>(p).pages) {
      for (const std::string& t : report::page_texts(page)) texts.push_back(t);
    }
  });
  // The printer dialog gets an answer only in the case that opens it.
  if (c.printed > 0) app_.host().answer_print({});
  print(c.where);
  EXPECT_EQ(selected(), (std::vector<std::string>{"A100", "C300", "E500"}));
  EXPECT_EQ(static_cast<int>(app_.host().printed().size()), c.printed);
  EXPECT_EQ(static_cast<int>(app_.host().previews().size()), c.previews);
  EXPECT_EQ(app_.renderer().paths.size(), c.pdfs);
  if (c.printed > 0) {
    EXPECT_TRUE(has(texts, "C300"));
    EXPECT_FALSE(has(texts, "E500"));
  }
}

// Exit is the case with no output at all. XLS goes through the same renderer as the PDF and counts
// as one file there.
INSTANTIATE_TEST_SUITE_P(Outputs, PrintWhereTest,
                         ::testing::Values(WhereCase{"Exit", 0, 0, 0}, WhereCase{"Printer", 1, 0, 0},
                                           WhereCase{"Screen", 0, 1, 0}, WhereCase{"XLS", 0, 0, 1}),
                         [](const auto& tp) { return std::string(tp.param.where); });

// Exit builds a selection without output, so two runs can be compared cheaply. The first selects
// A100, C300 and E500, the second nothing; finding any of them afterwards would mean the old
// cursor was reused.
TEST_F(PrintTest, APrintReplacesTheLastSelection) {
  print("Exit");
  ASSERT_TRUE(session().find("rhead")->go_to(2).ok());
  print("Exit");
  EXPECT_TRUE(selected().empty());
}

struct OptionCase {
  const char* name;
  const char* button;  // nullptr: the close box
  const char* prtwhere;
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class PrtoptTest : public RequisitionFormTest, public ::testing::WithParamInterface<OptionCase> {};

// The variable starts as "PDF". Each button stores its own word, while the close box stores
// nothing, so the starting value is still there afterwards.
TEST_P(PrtoptTest, EachButtonSetsItsWordAndTheCloseBoxNone) {
  const OptionCase& c = GetParam();
  app_.program().put_var("prtwhere", "PDF");
  ui::Script script;
  script.then([](ui::Form& f) {
    EXPECT_EQ(f.caption(), "Print Options");
    EXPECT_EQ(static_cast<libs::rptform&>(f).Label1->caption(), "Print Where?");
  });
  // ESC and F10 are pressed before the real choice. The form must still be open after both, or the
  // click that follows would have nothing to act on.
  script.press("ESC").press("F10").then([](ui::Form& f) { EXPECT_TRUE(f.is_open()) << "Esc is no choice"; });
  if (c.button != nullptr) {
    script.click(c.button);
  } else {
    script.close();
  }
  // The script is built step by step because its last step depends on the case, and it is moved to
  // the host before the form opens.
  app_.host().when_opens("forms/prtopt", std::move(script));
  app_.runtime().handle_input([&] { ASSERT_TRUE(app_.runtime().open_form("forms/prtopt").ok()); });
  EXPECT_EQ(app_.program().text_var("prtwhere"), c.prtwhere);
  EXPECT_EQ(app_.runtime().find_form("forms/prtopt"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Buttons, PrtoptTest,
                         ::testing::Values(OptionCase{"Printer", "cmdprint", "Printer"},
                                           OptionCase{"Screen", "cmdscreen", "Screen"},
                                           OptionCase{"Exit", "cmdexit", "Exit"},
                                           OptionCase{"Pdf", "cmdpdf", "PDF"},
                                           OptionCase{"CloseBox", nullptr, "PDF"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
