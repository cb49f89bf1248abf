// Review pictures of the manufacturer parts form on its second record
// (<build>/review/app_rawparts.png) and of the vendor browse selection screen over the
// vendor master form (app_brsname.png), in the Qt host.
#include <gtest/gtest.h>

#include <memory>
#include <string>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/forms/rawparts.h"
#include "app/libs/program.h"
#include "platform/core/decimal.h"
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

// num dereferences the parse result unchecked, so it must be given a valid decimal literal.
core::Value text(const char* s) { return core::Value::text(s); }
core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }

// Opens the parts form over two rawparts rows, steps to the second and grabs its window. That row
// shares its item number with the one raw row and its vendor number with it too, so the related
// data agrees.
TEST(AppReview, ManufacturerPartsForm) {
  std::unique_ptr<QApplication> app = testing_support::review_application();
  testing_support::ReviewRun run;
  testing_support::stock_vendors(run.program.catalog(), "/run");
  run.table("raw", {{{"tagnum", text("FILTER-OIL")}, {"loc", text("MAIN")},
                     {"desc", text("Oil filter, spin-on, loaders and graders")},
                     {"acost", num("8.425")}, {"supnum", num("12")}}});
  // Row order matters: NEXT moves from BOLT-1/2, which has just its two numbers, to FILTER-OIL,
  // which has every field used here filled. Its cost of 8.43 is the raw row's 8.425 rounded to two
  // decimals.
  run.table("rawparts", {{{"tagnum", text("BOLT-1/2")}, {"tagnum2", text("HB-12-2")}},
                         {{"tagnum", text("FILTER-OIL")}, {"tagnum2", text("PF-100")},
                          {"cost", num("8.43")}, {"supnum", num("12")},
                          {"supname", text("Acme Parts Supply")},
                          {"comments", text("fits the loaders")}}});
  run.host.input([&] { ASSERT_TRUE(run.runtime.open_form("forms/rawparts").ok()); });
  // The cast is not checked at run time, so the form registered under this name must be a
  // forms::rawparts. A null pointer stays null and is caught by the next line.
  auto* form = static_cast<forms::rawparts*>(run.runtime.find_form("forms/rawparts"));
  ASSERT_NE(form, nullptr);
  run.host.input([&] { form->Navigate("NEXT"); });
  QWidget* window = run.host.window_of(*form);
  ASSERT_NE(window, nullptr);
  window->show();
  // The window has to be on screen and its pending events handled before the grab, or the picture
  // could miss the move to the second record.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QCoreApplication::processEvents();
  const QString path = review_dir() + QStringLiteral("/app_rawparts.png");
  ASSERT_TRUE(window->grab().save(path));
  // Reads the saved file back, so a picture that cannot be decoded fails the test.
  EXPECT_FALSE(QImage(path).isNull());
  run.host.input([&] { form->release(); });
}

// Opens the vendor master first and keeps it open, since the browse screen is pictured over it.
// The master is released last, once the modal screen is done with.
TEST(AppReview, VendorBrowseScreen) {
  std::unique_ptr<QApplication> app = testing_support::review_application();
  testing_support::ReviewRun run;
  testing_support::stock_vendors(run.program.catalog(), "/run");
  run.host.input([&] { ASSERT_TRUE(run.runtime.open_form("forms/name").ok()); });
  ui::Form* master = run.runtime.find_form("forms/name");
  ASSERT_NE(master, nullptr);
  // The result of open_form is dropped on purpose: the test judges the outcome by what
  // picture_of_modal returns.
  EXPECT_TRUE(run.picture_of_modal("forms/brsname", "app_brsname.png",
                                   [&] { (void)run.runtime.open_form("forms/brsname"); }));
  run.host.input([&] { master->release(); });
}

}  // namespace
