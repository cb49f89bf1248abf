// The dialog base's outputs over a fixture table, driven through the headless host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/libs/quillmere_rpt.h"
#include "platform/core/env.h"
#include "platform/data/session.h"
#include "platform/data/variables.h"
#include "platform/report/page_model.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/runtime.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_util.h"

namespace {

// Records what it was asked to write and writes a stand-in file.
class RecordingRenderer : public report::Renderer {
 public:
  explicit RecordingRenderer(core::Env& env) : env_(env) {}
  core::Status write_pdf(const report::Document& doc, const std::string& path,
                         const report::PdfSettings& settings) override {
    paths.push_back(path);
    // Only the latest settings and page count are kept, while the path list grows with each call
    // and so also shows how often a PDF was written.
    last = settings;
    pages = doc.page_count();
    // A file must really appear at the path, since the test checks for it after makepdf.
    return core::write_file_atomic(env_, path, "%PDF-1.4\n");
  }
  core::Result<std::vector<std::string>> png_pages(const report::Document&, int) override {
    return std::vector<std::string>{};
  }
  std::vector<std::string> paths;
  report::PdfSettings last;
  int pages = 0;

 private:
  core::Env& env_;
};

// Two text elements make up each detail row. The PDF test prints them, and the workbook test
// expects them as columns A and B.
constexpr const char* kLayout = R"({
  "page": {"size": "letter", "margins": 36},
  "detail": {"height": 14, "elements": [
    {"type": "text", "x": 0, "y": 0, "width": 100, "height": 12, "expr": "tagnum"},
    {"type": "text", "x": 120, "y": 0, "width": 60, "height": 12, "expr": "qty"}]}
})";

class ReportDialog : public libs::rptform {
 public:
  ReportDialog(libs::Program& program, std::string items)
      : rptform(program, "forms/testrpt"), items_(std::move(items)) {
    Label1->set_caption("Inventory Report Selection");
    // This box has no binding, so tests set the file name on the control itself. The two below
    // take their text from the table's current record and from a variable.
    add<ui::TextBox>("pdffilename", ui::Rect{8, 40, 300, 24});
    add<ui::TextBox>("txttagnum", ui::Rect{8, 70, 120, 24}).set_binding("items.tagnum");
    add<ui::TextBox>("txtcompany", ui::Rect{8, 100, 300, 24}).set_binding("cfcompany");
  }

 protected:
  // The dialog's own table opens with it, before its controls read their bindings.
  bool load() override { return session().use(items_).ok() && rptform::load(); }

 private:
  std::string items_;
};

class RptformTest : public testing_support::DiskAppTest {
 protected:

  void SetUp() override {
    const std::string items = folder_.file("items.dbf");
    ASSERT_TRUE(table::create_table(catalog_, items,
                                    {{"TAGNUM", table::FieldType::kCharacter, 10},
                                     {"QTY", table::FieldType::kNumeric, 9, 2}})
                    .ok());
    {
      // The inner scope ends this handle's life before the form opens the same file.
      auto t = catalog_.open(items);
      ASSERT_TRUE(t.ok());
      for (const char* tag : {"A100", "A200"}) {
        ASSERT_TRUE((*t)->append(std::vector<table::FieldValue>{
                                     {0, core::Value::text(tag), false},
                                     {1, core::Value::number(core::Decimal::from_int(3)), false}})
                        .ok());
      }
    }
    ASSERT_TRUE(core::write_file_atomic(env(), folder_.file("itemlist.json"), kLayout).ok());
    // The variable has to exist before the form is shown, because txtcompany is bound to it. It
    // also supplies the creator name of the PDF.
    ASSERT_TRUE(vars_.set_or_create("cfcompany", core::Value::text("Demo County")).ok());
    form_ = std::make_unique<ReportDialog>(program_, items);
    form_->set_output(&env(), dir(), dir(), &renderer_);
    // Upper case and a trailing blank are deliberate differences from itemlist.json: the lookup
    // must still find that layout.
    form_->ReportFileName = "ITEMLIST ";
    rt_.handle_input([&] { rt_.show(*form_); });
    ASSERT_TRUE(form_->is_open());
  }

  core::Env& env() { return *core::posix_env(); }
  std::string dir() const { return folder_.path().string(); }
  void set_name(const std::string& name) {
    rt_.handle_input(
        [&] { ASSERT_TRUE(form_->find("pdffilename")->set_value(core::Value::text(name)).ok()); });
  }
  core::Status run_pdf() {
    core::Status st;
    // The status is carried out through a captured local, as the call runs inside the input
    // handler.
    rt_.handle_input([&] { st = form_->makepdf(); });
    return st;
  }

  data::Variables& vars_ = program_.vars();
  // Declared before form_, which holds a pointer to it, so the form is destroyed first.
  RecordingRenderer renderer_{*core::posix_env()};
  std::unique_ptr<ReportDialog> form_;
};

TEST_F(RptformTest, APdfNameThatIsEmptyOrInAMissingFolderIsRefusedAndNothingIsCreated) {
  // One name is blank after trimming; the other is well formed but its folder does not exist. Both
  // must get the same refusal.
  for (const std::string& name : {std::string("   "), dir() + "/nosuch/out.pdf"}) {
    SCOPED_TRACE(name);
    set_name(name);
    host_.answer_box(ui::Answer::kOk, "Please Enter a Valid Name of the PDF to Create");
    // A refusal counts as handled once the user has been told, so the status is still ok and only
    // the message shows that nothing was made.
    EXPECT_TRUE(run_pdf().ok());
    ASSERT_FALSE(host_.messages().empty());
    EXPECT_EQ(host_.messages().back().icon, ui::Icon::kInformation);
    EXPECT_EQ(host_.messages().back().title, " ");
    // The focus goes to the name box so that the user can correct it at once.
    EXPECT_EQ(form_->focused(), form_->find("pdffilename"));
  }
  // Checked after both rounds, so neither name reached the renderer or the viewer.
  EXPECT_TRUE(renderer_.paths.empty());
  EXPECT_TRUE(host_.viewer_files().empty());
}

TEST_F(RptformTest, MakepdfWritesTheLayoutWithTheCompanyAsCreatorAndOpensIt) {
  const std::string out = dir() + "/items.pdf";
  // The two trailing blanks must be gone from the path that the renderer and the viewer receive.
  set_name(out + "  ");
  ASSERT_TRUE(run_pdf().ok());
  ASSERT_EQ(renderer_.paths, std::vector<std::string>{out});
  EXPECT_EQ(renderer_.last.creator, "Demo County");
  EXPECT_EQ(renderer_.last.subject, "Pdf Output");
  EXPECT_GE(renderer_.pages, 1);
  EXPECT_TRUE(env().exists(out));
  EXPECT_EQ(host_.viewer_files(), std::vector<std::string>{out});
}

TEST_F(RptformTest, XlsoutSavesANamedWorkbookAndSaysSo) {
  const std::string out = dir() + "/items.xlsx";
  // The alias matches the open items table although its case differs, and the layout is named
  // without its extension.
  form_->xlsout1.alias = "Items";
  form_->xlsout1.layout = "itemlist";
  form_->xlsout1.workbook_name = out;
  core::Status st;
  rt_.handle_input([&] { st = form_->xlsout1.export_workbook(); });
  ASSERT_TRUE(st.ok()) << st.to_string();
  EXPECT_TRUE(env().exists(out));
  ASSERT_FALSE(host_.messages().empty());
  EXPECT_EQ(host_.messages().back().text, "Saved as " + out);

  // Python's zipfile as an independent reader of the workbook: the layout's two
  // columns hold the rows' values.
  if (!core::posix_env()->exists("/usr/bin/python3")) {
    // The skip comes after the checks on status, file and message, so those have run even where
    // Python is absent.
    GTEST_SKIP() << "/usr/bin/python3 is missing: workbook contents not read back";
  }
  // The script prints two things: first the distinct column letters of the cells in the first
  // sheet, sorted, then the shared strings, or a blank line if the workbook has none.
  const testing_support::CommandOutput dump = testing_support::run_command(
      "/usr/bin/python3 -c \"import re,sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
      "n=[x for x in z.namelist() if x.startswith('xl/')]; "
      "print(' '.join(sorted(set(re.findall(r'<c r=.([A-Z]+)[0-9]', "
      "z.read('xl/worksheets/sheet1.xml').decode()))))); "
      "print(z.read('xl/sharedStrings.xml').decode() if 'xl/sharedStrings.xml' in n else '')\" " +
      out);
  ASSERT_EQ(dump.exit_code, 0) << dump.output;
  // The text up to the first line break is the column list; "A B" means that exactly two columns
  // were filled.
  EXPECT_EQ(dump.output.substr(0, dump.output.find('\n')), "A B");
  // Of the cell contents only the shared strings are printed, so the tags are found only if the
  // export stores its text there.
  EXPECT_NE(dump.output.find("A100"), std::string::npos) << dump.output;
  EXPECT_NE(dump.output.find("A200"), std::string::npos) << dump.output;
}

// The dialog's controls read its session: a field of its table and a run-wide variable.
TEST_F(RptformTest, BoundControlsShowTheDialogsRecordAndVariables) {
  auto driver = host_.form("forms/testrpt");
  EXPECT_EQ(driver.text("txttagnum"), "A100      ");
  EXPECT_EQ(driver.text("txtcompany").substr(0, 11), "Demo County");
  rt_.handle_input([&] {
    // Moving the cursor directly does not go through the form, so refresh is called to make the
    // bound boxes read the new record.
    ASSERT_TRUE(form_->session().find("items")->skip(1).ok());
    form_->refresh();
  });
  EXPECT_EQ(driver.text("txttagnum"), "A200      ");
}

TEST_F(RptformTest, F10OnADialogWithoutPopUpsDoesNothing) {
  auto driver = host_.form("forms/testrpt");
  ASSERT_TRUE(driver.focus("pdffilename"));
  // Typed text gives the keys something to disturb: if F10 or F11 changed the box or its contents,
  // the last check would show it.
  driver.type("abc");
  driver.press("F10");
  driver.press("F11");
  EXPECT_TRUE(form_->is_open());
  EXPECT_TRUE(host_.messages().empty());
  EXPECT_EQ(driver.text("pdffilename").substr(0, 3), "abc");
}

}  // namespace

TEST_F(RptformTest, EachActivationReturnsToTheDesignedSize) {
  const ui::Rect designed = form_->rect();
  // A second form takes over the front, so bringing the dialog forward below is a real activation
  // and not a call on the form already active.
  ui::Form other(rt_, "forms/other");
  rt_.handle_input([&] { rt_.show(other); });
  form_->set_window_state(ui::WindowState::kMaximized);
  // The dialog is both maximized and 200 wider and 100 taller, so the activation has to undo the
  // state as well as the size. Its position is not compared.
  form_->set_rect(ui::Rect{0, 0, designed.width + 200, designed.height + 100});
  rt_.handle_input([&] { rt_.bring_to_front(*form_); });
  EXPECT_EQ(form_->window_state(), ui::WindowState::kNormal);
  EXPECT_EQ(form_->rect().width, designed.width);
  EXPECT_EQ(form_->rect().height, designed.height);
  // Released while still in scope, since it is a local of this test.
  rt_.handle_input([&] { other.release(); });
}
