// Review picture of the location picker in the Qt host, opened by F10 on System
// Variables' default location (<build>/review/app_getinvl.png, or into INV_REVIEW_DIR).
#include <gtest/gtest.h>

#include <memory>
#include <string>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/libs/program.h"
#include "platform/ui/form.h"
#include "platform/ui/runtime.h"
#include "tests/support/app_fixture.h"
#include "tests/app/review/review_run.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include "platform/qtui/desktop.h"
#include "platform/qtui/form_window.h"
#include "platform/qtui/qt_host.h"
#include "tests/support/review_picture.h"

namespace {

TEST(AppReview, LocationPicker) {
  std::unique_ptr<QApplication> app = testing_support::review_application();
  testing_support::ReviewRun run;
  ui::Runtime& runtime = run.runtime;
  qtui::QtHost& host = run.host;
  table::Catalog& catalog = run.program->catalog();
  testing_support::install_table(catalog, "/run", "hvljpono");
  testing_support::install_table(catalog, "/run", "rinvloc");
  for (const auto& [loc, name] :
       {std::pair{"MAIN", "Main garage stock room"}, std::pair{"NORTH", "North district shed"},
        std::pair{"SALT", "Salt dome"}, std::pair{"YARD", "Equipment yard"}}) {
    testing_support::add_record(catalog, "/run", "rinvloc",
                                {{"loc", core::Value::text(loc)}, {"cname", core::Value::text(name)}});
  }
  testing_support::index_table(catalog, "/run", "rinvloc");

  host.input([&] { ASSERT_TRUE(runtime.open_form("forms/sysvarj").ok()); });
  ui::Form* sysvarj = runtime.find_form("forms/sysvarj");
  ASSERT_NE(sysvarj, nullptr);
  // While the picker's modal loop runs, a timer takes its picture and closes it.
  QString path = testing_support::review_dir() + QStringLiteral("/app_getinvl.png");
  bool saved = false;
  QTimer::singleShot(200, [&] {
    ui::Form* picker = runtime.find_form("forms/getinvl");
    if (picker != nullptr) {
      QWidget* window = host.window_of(*picker);
      if (window != nullptr) saved = window->grab().save(path);
      host.input([&] { picker->release(); });
    }
  });
  host.input([&] { ASSERT_TRUE(sysvarj->set_focus(*sysvarj->find("txtinvloc"))); });
  host.input([&] { runtime.dispatch_key(ui::Key(ui::KeyCode::kF10), nullptr); });
  EXPECT_TRUE(saved);
  EXPECT_FALSE(QImage(path).isNull());
  host.input([&] { sysvarj->release(); });
}

}  // namespace
