// Review pictures of the inventory master forms in the Qt host over the fixtures of
// tests/app/master (<build>/review/app_raww_page1.png ... page3.png, app_rawroad.png,
// app_raw.png), and the two bar-code labels of forms/raww drawn as the printer gets
// them (app_raww_jlabel.png, app_raww_dorvlab.png), each read back with zbarimg when it
// is installed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/forms/raw.h"
#include "app/forms/rawroad.h"
#include "app/forms/raww.h"
#include "app/libs/program.h"
#include "platform/core/memory_env.h"
#include "platform/report/page_model.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/runtime.h"
#include "tests/app/master/rawroad_fixture.h"
#include "tests/app/master/raww_fixture.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_util.h"
#include "tests/support/review_run.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include "platform/qtui/desktop.h"
#include "platform/qtui/form_window.h"
#include "platform/qtui/qt_host.h"
#include "platform/qtui/report_render.h"
#include "tests/support/review_picture.h"

namespace {

using testing_support::review_dir;

// Opens the form `name` in the run's Qt host and shows its window; nullptr (a failure
// recorded) when it does not open.
template <class T>
T* show_form(testing_support::ReviewRun& run, const char* name) {
  run.host.input([&] { EXPECT_TRUE(run.runtime.open_form(name).ok()) << name; });
  auto* form = static_cast<T*>(run.runtime.find_form(name));
  QWidget* window = form != nullptr ? run.host.window_of(*form) : nullptr;
  if (window == nullptr) {
    ADD_FAILURE() << name << " has no window";
    return nullptr;
  }
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
  return form;
}

// The form's window as it stands now, saved as `file` in the review folder.
void shoot(testing_support::ReviewRun& run, ui::Form& form, const QString& file) {
  QCoreApplication::processEvents();
  const QString path = review_dir() + "/" + file;
  ASSERT_TRUE(run.host.window_of(form)->grab().save(path));
  EXPECT_FALSE(QImage(path).isNull());
}

TEST(AppReview, InventoryMasterPages) {
  std::unique_ptr<QApplication> app = testing_support::review_application();
  testing_support::ReviewRun run;
  testing_support::stock_master_tables(run.program.catalog(), "/run");
  auto* form = show_form<forms::raww>(run, "forms/raww");
  ASSERT_NE(form, nullptr);
  run.host.input([&] { form->Navigate("NEXT"); });  // FILTER-OIL at MAIN, with two parts
  for (int page = 1; page <= 3; ++page) {
    run.host.input([&] { form->qmframe1->activate_page(page); });
    shoot(run, *form, QStringLiteral("app_raww_page%1.png").arg(page));
  }
  run.host.input([&] { form->release(); });
}

// A sign item being edited, its attributes just filled from its MUTCD legend.
TEST(AppReview, RoadInventoryForm) {
  std::unique_ptr<QApplication> app = testing_support::review_application();
  testing_support::ReviewRun run;
  testing_support::stock_road_tables(run.program.catalog(), "/run");
  auto* form = show_form<forms::rawroad>(run, "forms/rawroad");
  ASSERT_NE(form, nullptr);
  run.host.input([&] {
    form->edit_click();
    ASSERT_TRUE(form->set_focus(*form->find("txtlegend")));
    ASSERT_TRUE(form->set_focus(*form->find("txtback_color")));
  });
  shoot(run, *form, "app_rawroad.png");
  run.host.input([&] {
    form->edit_click();  // Revert
    form->release();
  });
}

TEST(AppReview, SinglePageInventoryMasterForm) {
  std::unique_ptr<QApplication> app = testing_support::review_application();
  testing_support::ReviewRun run;
  testing_support::stock_master_tables(run.program.catalog(), "/run");
  auto* form = show_form<forms::raw>(run, "forms/raw");
  ASSERT_NE(form, nullptr);
  run.host.input([&] { form->Navigate("NEXT"); });
  shoot(run, *form, "app_raw.png");
  run.host.input([&] { form->release(); });
}

TEST(AppReview, InventoryMasterLabelsCarryTheItemAsCode128) {
  std::unique_ptr<QApplication> app = testing_support::review_application();
  core::MemoryEnv env;
  testing_support::AppFixture fx(env, "/run");
  testing_support::stock_master_tables(fx.catalog(), fx.folder());
  std::vector<report::Document> printed;
  fx.host().inspect_prints([&](const ui::Printable& p) {
    if (const auto* doc = dynamic_cast<const report::Document*>(&p)) printed.push_back(*doc);
  });
  ASSERT_TRUE(fx.host().open("forms/raww").ok());
  ui::FormDriver f = fx.host().form("forms/raww");
  f.click("cmdnext");
  for (std::string_view entry : {forms::kBarcodeLabel, forms::kShelfLabel}) {
    fx.host().answer_menu(std::string(entry));
    fx.host().answer_print({});
    f.right_click_form("page1");
  }
  EXPECT_TRUE(fx.failures().empty()) << fx.failures().front();
  ASSERT_EQ(printed.size(), 2u);

  const bool zbar = testing_support::have_tool("zbarimg");
  testing_support::TempDir dir;
  for (const report::Document& doc : printed) {
    auto pages = qtui::render_png(doc, 300);
    ASSERT_TRUE(pages.ok()) << pages.status().to_string();
    ASSERT_EQ(pages->size(), 1u) << doc.name;
    const std::string name = "app_raww_" + core::lower(doc.name) + ".png";
    testing_support::write_bytes(review_dir().toStdString() + "/" + name, pages->front());
    if (!zbar) continue;
    testing_support::write_bytes(dir.file(name), pages->front());
    const testing_support::CommandOutput out =
        testing_support::run_command("zbarimg --quiet " + dir.file(name) + " 2>/dev/null");
    EXPECT_EQ(out.output, "CODE-128:FILTER-OIL\n") << doc.name;
  }
  if (!zbar) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed: the labels were not read back";
}

}  // namespace
