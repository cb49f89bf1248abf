// Review pictures of the form bases in the Qt host: an entry form on qmform with its
// record button bar over a fixture table (<build>/review/app_qmform.png) and a report
// dialog on rptform (<build>/review/app_rptform.png), or into INV_REVIEW_DIR.
#include <gtest/gtest.h>

#include <memory>
#include <string>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/libs/quillmere.h"
#include "app/libs/program.h"
#include "app/libs/quillmere_rpt.h"
#include "platform/core/env.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "platform/ui/runtime.h"
#include "tests/support/test_util.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include "platform/qtui/application.h"
#include "platform/qtui/desktop.h"
#include "platform/qtui/form_window.h"
#include "platform/qtui/qt_host.h"
#include "tests/support/review_picture.h"

namespace {

using testing_support::review_dir;

// Builds one small form on each of the two form bases, shows both in the Qt host over a temporary
// folder and saves a picture of each window. The test creates the location table and adds its
// single row first, because the entry form opens that file when it is shown. Both forms are
// pictured by the same helper and stay open until the end, when they are released together.
class ItemForm : public libs::qmform {
 public:
  ItemForm(libs::Program& program, std::string path)
      : qmform(program, "forms/rinvloc"), path_(std::move(path)) {
    set_caption("RINVLOC");
    set_rect(ui::Rect{0, 0, 660, 480});
    Label1->set_caption("Inventory Location File");
    ui::RowBuilder rows(*this, {.left = 16, .top = 48});
    // The bindings use the alias rinvloc, which comes from the file name rinvloc.dbf, so renaming
    // the table file would break them.
    rows.field<ui::TextBox>("Location:", "loc", 120).set_binding("rinvloc.loc");
    rows.field<ui::TextBox>("Description:", "descr", 300).set_binding("rinvloc.descr");
  }

 protected:
  // Opens the file the test passed in and hands back the status, so a failed open reaches the base
  // class.
  core::Status open_tables() override { return session().use(path_).status(); }

 private:
  std::string path_;
};

// Has a caption, one field and a row of buttons, and opens no table of its own.
class PrintDialog : public libs::rptform {
 public:
  explicit PrintDialog(libs::Program& program) : rptform(program, "forms/rptloc") {
    set_caption("Location Report");
    set_rect(ui::Rect{0, 0, 420, 200});
    Label1->set_caption("Location Report Selection");
    ui::RowBuilder rows(*this, {.left = 16, .top = 48});
    rows.field<ui::TextBox>("PDF File:", "pdffilename", 240);
    // Each button is 72 wide with a gap of 6, so they start at 16, 94, 172, 250 and 328. The last
    // ends at 400, inside the dialog's width of 420; a sixth would not fit.
    int left = 16;
    for (const char* caption : {"Printer", "Screen", "PDF", "XLS", "Exit"}) {
      // The control names follow the captions, as in cmdPrinter and cmdExit, so changing a caption
      // also changes the name.
      add<ui::CommandButton>(std::string("cmd") + caption, ui::Rect{left, 140, 72, 28})
          .set_caption(caption);
      left += 78;
    }
  }
};

// Returns void because it uses ASSERT macros. A failed one leaves only this function, and the test
// goes on to the next form.
void save_window(qtui::QtHost& host, const ui::Form& form, const QString& file) {
  QWidget* window = host.window_of(form);
  ASSERT_NE(window, nullptr);
  window->show();
  // The window must be on screen and its pending events handled before the grab, or the picture
  // could miss parts of it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QCoreApplication::processEvents();
  const QString path = review_dir() + "/" + file;
  ASSERT_TRUE(window->grab().save(path));
  EXPECT_FALSE(QImage(path).isNull());
}

TEST(AppReview, FormBasesWithTheRecordBarAndAReportDialog) {
  std::unique_ptr<QApplication> app = testing_support::review_application();

  // Declared before the host and the program, so the folder is removed only after they are gone.
  testing_support::TempDir folder;
  qtui::HostOptions options;
  qtui::QtHost host(options);
  ui::Runtime runtime(host);
  libs::StartOptions start;
  start.env = core::posix_env();
  start.folder = folder.path().string();
  start.workstation = "REVIEWUSER";
  // Ends in a slash, unlike the folder above.
  start.temp_folder = folder.path().string() + "/";
  libs::Program program(runtime, start);
  table::Catalog& catalog = program.catalog();
  const std::string path = folder.file("rinvloc.dbf");
  ASSERT_TRUE(table::create_table(catalog, path,
                                  {{"LOC", table::FieldType::kCharacter, 10},
                                   {"DESCR", table::FieldType::kCharacter, 30}})
                  .ok());
  {
    // The inner block drops this table handle before the entry form opens the same file.
    auto t = catalog.open(path);
    ASSERT_TRUE(t.ok());
    // Values are given by column position, 0 for LOC and 1 for DESCR, and must fit widths 10 and
    // 30; these take 5 and 22 characters.
    ASSERT_TRUE((*t)->append(std::vector<table::FieldValue>{
                                 {0, core::Value::text("SHOP1"), false},
                                 {1, core::Value::text("Main garage stock room"), false}})
                    .ok());
  }

  ItemForm entry(program, path);
  host.input([&] { runtime.show(entry); });
  // show() gives no status here, so this is where a form that could not open its table is noticed.
  ASSERT_TRUE(entry.is_open());
  save_window(host, entry, QStringLiteral("app_qmform.png"));

  PrintDialog dialog(program);
  host.input([&] { runtime.show(dialog); });
  ASSERT_TRUE(dialog.is_open());
  save_window(host, dialog, QStringLiteral("app_rptform.png"));

  host.input([&] {
    // Released in the reverse of the order they were shown, while the host and runtime still
    // exist.
    dialog.release();
    entry.release();
  });
}

}  // namespace
