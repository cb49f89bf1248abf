// Review pictures of the vendor master form in the Qt host over the vendors of
// tests/app/vendor (<build>/review/app_name_page1.png ... page4.png), on the first
// vendor, who has every page filled in part; and of the vendor editor
// (app_namea.png).
#include <gtest/gtest.h>

#include <memory>
#include <string>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/forms/name.h"
#include "app/forms/namea.h"
#include "app/libs/program.h"
#include "platform/core/value.h"
#include "platform/ui/form.h"
#include "platform/ui/runtime.h"
#include "tests/app/vendor/vendor_fixture.h"
#include "tests/support/review_run.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include "platform/qtui/form_window.h"
#include "platform/qtui/qt_host.h"
#include "tests/support/review_picture.h"

namespace {

using testing_support::review_dir;

TEST(AppReview, VendorMasterPages) {
  std::unique_ptr<QApplication> app = testing_support::review_application();
  testing_support::ReviewRun run;
  ui::Runtime& runtime = run.runtime;
  qtui::QtHost& host = run.host;
  testing_support::stock_vendors(run.program.catalog(), "/run");

  host.input([&] { ASSERT_TRUE(runtime.open_form("forms/name").ok()); });
  auto* form = static_cast<forms::name*>(runtime.find_form("forms/name"));
  ASSERT_NE(form, nullptr);
  host.input([&] {
    // Remittance and previous address of the first vendor, for the pictures.
    for (const auto& [field, value] :
         {std::pair{"remad1", "PO Box 77"}, std::pair{"remcity", "Ridgeway"},
          std::pair{"remstate", "OH"}, std::pair{"remzip", "43345"},
          std::pair{"oldad1", "12 Depot Rd"}, std::pair{"oldcity", "Alger"},
          std::pair{"oldstate", "OH"}, std::pair{"custom1", "FUEL"}}) {
      ASSERT_TRUE(form->session().replace(std::string("name.") + field,
                                          core::Value::text(value)).ok());
    }
    form->refresh();
  });
  QWidget* window = host.window_of(*form);
  ASSERT_NE(window, nullptr);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  for (int page = 1; page <= 4; ++page) {
    host.input([&] { form->qmframe1->activate_page(page); });
    QCoreApplication::processEvents();
    const QString path = review_dir() + QStringLiteral("/app_name_page%1.png").arg(page);
    ASSERT_TRUE(window->grab().save(path));
    EXPECT_FALSE(QImage(path).isNull());
  }
  host.input([&] {
    form->session().revert_all();
    form->release();
  });
}

TEST(AppReview, VendorEditor) {
  std::unique_ptr<QApplication> app = testing_support::review_application();
  testing_support::ReviewRun run;
  testing_support::stock_vendors(run.program.catalog(), "/run");
  run.host.input([&] { ASSERT_TRUE(run.runtime.open_form("forms/name").ok()); });
  ui::Form* master = run.runtime.find_form("forms/name");
  ASSERT_NE(master, nullptr);
  EXPECT_TRUE(run.picture_of_modal("forms/namea", "app_namea.png",
                                   [&] { (void)run.runtime.open_form("forms/namea"); }));
  run.host.input([&] { master->release(); });
}

}  // namespace
