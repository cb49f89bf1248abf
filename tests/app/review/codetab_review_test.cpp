// Review pictures of the type table's entry form (<build>/review/app_rawtype.png) and
// of the manufacturer-number picker over a receipt line (app_getmfgr1.png), in the Qt
// host, or into INV_REVIEW_DIR.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/review_run.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

namespace {

// Takes two pictures in the Qt host: an entry form that opens and returns at once, and a picker
// that is modal. The first is shown, waited for and grabbed directly in the test. The second goes
// through picture_of_modal, which is handed a callback to open the picker over a receipt line held
// in a separate session.
core::Value text(const char* s) { return core::Value::text(s); }
core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }

TEST(AppReview, TypeTableFormAndManufacturerNumberPicker) {
  // Made before the run so that Qt's application exists before the host, and outlives it.
  std::unique_ptr<QApplication> app = testing_support::review_application();
  testing_support::ReviewRun run;
  run.table("rawtype", {{{"type", text("SIGN")}, {"desc", text("Traffic signs and posts")}},
                        {{"type", text("Culvert")}, {"desc", text("Culvert pipe and bands")}}});
  run.table("raw", {{{"tagnum", text("CP-12X20")},
                     {"loc", text("MAIN")},
                     {"desc", text("Culvert pipe 12 in x 20 ft galvanized")}},
                    {{"tagnum", text("CP-12X20")},
                     {"loc", text("NORTH")},
                     {"desc", text("Culvert pipe 12 in x 20 ft galvanized")}},
                    {{"tagnum", text("SG-R1-1")},
                     {"loc", text("MAIN")},
                     {"desc", text("Stop sign 30 in high intensity")}}});
  // CP-12X20 has two manufacturer numbers, from suppliers 118 and 42, with another item's row
  // between them, so the picker has more than one choice for the same item.
  run.table("rawparts", {{{"tagnum", text("CP-12X20")},
                          {"tagnum2", text("CMP1220G")},
                          {"supnum", num("118")},
                          {"supname", text("Lakeshore Pipe Supply")},
                          {"cost", num("212.40")}},
                         {{"tagnum", text("SG-R1-1")},
                          {"tagnum2", text("R1-1-30HI")},
                          {"supnum", num("42")},
                          {"supname", text("County Sign Works")},
                          {"cost", num("38.75")}},
                         {{"tagnum", text("CP-12X20")},
                          {"tagnum2", text("0761234500123")},
                          {"supnum", num("42")},
                          {"supname", text("County Sign Works")},
                          {"cost", num("219.00")}}});
  // The receipt line has a blank tagnum, the field the picker is opened for below.
  run.table("rrcp", {{{"tagnum", text("")}, {"loc", text("MAIN")}}});

  ASSERT_TRUE(run.runtime.open_form("forms/rawtype").ok());
  ui::Form* form = run.runtime.find_form("forms/rawtype");
  ASSERT_NE(form, nullptr);
  QWidget* window = run.host.window_of(*form);
  ASSERT_NE(window, nullptr);
  window->show();
  // A window grabbed before it is exposed may not be laid out yet. The processEvents() call after
  // the wait lets pending paint and layout events finish.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QCoreApplication::processEvents();
  const QString path = testing_support::review_dir() + "/app_rawtype.png";
  ASSERT_TRUE(window->grab().save(path));
  // Closes the entry form so that it is not open behind the picker.
  run.host.input([&] { form->release(); });

  // Plays the part of the calling form's session. The popup scope below keeps its address, so it
  // must outlive the callback.
  data::Session caller(run.program.catalog(), &run.program.vars());
  ASSERT_TRUE(caller.use("/run/data/rrcp.dbf").ok());
  EXPECT_TRUE(run.picture_of_modal("forms/getmfgr1", "app_getmfgr1.png", [&] {
    // Names the field and the session the picker was called from. The scope has to be alive while
    // the form opens, and ends with the callback.
    libs::Program::PopupScope scope(run.program, {"rrcp.tagnum", &caller});
    // A failed ASSERT here leaves only the lambda, not the test.
    ASSERT_TRUE(run.runtime.open_form("forms/getmfgr1").ok());
  }));
}

}  // namespace
