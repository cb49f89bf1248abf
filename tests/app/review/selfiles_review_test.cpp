// Review pictures of the table list's first pages through the Qt renderer:
// <build>/review/app_filestat.png ("All") and app_filest1.png ("QMR"), or into
// INV_REVIEW_DIR; and the form's "Create File" through the renderer the program runs
// with.
#include <gtest/gtest.h>

#include <memory>
#include <string>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/forms/selfiles.h"
#include "app/libs/reports.h"
#include "app/temp/hvljidx.h"
#include "platform/bind/session_source.h"
#include "platform/core/memory_env.h"
#include "platform/core/path.h"
#include "platform/report/engine.h"
#include "platform/report/layout.h"
#include "tests/support/app_fixture.h"

#include <QApplication>
#include <QImage>

#include "platform/qtui/report_render.h"
#include "tests/support/review_picture.h"

namespace {

TEST(AppReview, TableListPages) {
  std::unique_ptr<QApplication> app = testing_support::review_application();
  core::MemoryEnv env;
  testing_support::AppFixture fixture(env, "/work");
  fixture.install("filestat");
  ASSERT_TRUE(
      temp::run_index_program(fixture.program(), *temp::find_index_program("temp/filestat")).ok());
  data::Session session(fixture.catalog(), &fixture.program().vars());
  data::UseOptions use;
  use.order = "tablename";
  ASSERT_TRUE(session.use(fixture.table_path("filestat"), use).ok());
  for (const char* entry : {"All", "QMR"}) {
    ASSERT_TRUE(fixture.program().vars().set_or_create("selmod", core::Value::text(entry)).ok());
    ASSERT_TRUE(session.selected()->set_filter(forms::module_filter(entry).value()).ok());
    const std::string name(forms::module_layout(entry));
    auto layout = libs::module_layout(fixture.program(), name);
    ASSERT_TRUE(layout.ok()) << layout.status().to_string();
    bind::SessionSource source(session, "filestat");
    auto doc = report::run_report(*layout, source);
    ASSERT_TRUE(doc.ok()) << doc.status().to_string();
    auto pages = qtui::render_png(*doc, 100);
    ASSERT_TRUE(pages.ok()) << pages.status().to_string();
    ASSERT_FALSE(pages->empty());
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(pages->front().data()),
                                   static_cast<int>(pages->front().size()), "PNG"));
    EXPECT_EQ(image.width(), 850);
    const QString path = testing_support::review_dir() + "/app_" + QString::fromStdString(name) + ".png";
    ASSERT_TRUE(image.save(path));
  }
}

// The report dialog is handed nothing: the embedded layout and the Qt renderer come
// from the run context, as in the program, and "Create File" writes a real PDF.
TEST(AppReview, CreateFileWritesThePdfThroughTheQtRenderer) {
  std::unique_ptr<QApplication> app = testing_support::review_application();
  core::MemoryEnv env;
  qtui::ReportRenderer renderer(env);
  testing_support::AppFixture fixture(env, "/work", {}, &renderer);
  fixture.install("filestat");
  ASSERT_TRUE(
      temp::run_index_program(fixture.program(), *temp::find_index_program("temp/filestat")).ok());
  ASSERT_TRUE(env.create_dir("/work/pdffiles").ok());

  ASSERT_TRUE(fixture.runtime().run_routine("temp/selfiles").ok());
  ui::FormDriver f = fixture.host().form("forms/selfiles");
  f.choose("cboselmod", "QMR");
  f.click("cmdpdf");
  f.click("cmdexit");
  EXPECT_TRUE(fixture.failures().empty()) << fixture.failures()[0];
  ASSERT_EQ(fixture.host().viewer_files(), std::vector<std::string>{"/work/pdffiles/SELFILES.pdf"});
  const std::string pdf = core::read_file(env, "/work/pdffiles/SELFILES.pdf").value();
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
  EXPECT_TRUE(fixture.renderer().paths.empty());  // not the recording one
}

}  // namespace
