// Review picture of System Variables in the Qt host over a fixture working folder
// (<build>/review/app_sysvarj.png, or into INV_REVIEW_DIR).
#include <gtest/gtest.h>

#include <memory>
#include <string>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/forms/sysvarj.h"
#include "app/libs/program.h"
#include "platform/core/env.h"
#include "platform/ui/runtime.h"
#include "tests/support/app_fixture.h"
#include "tests/support/review_run.h"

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

// Builds a run with its own configuration values, adds the files and the table, then opens the
// form and grabs its window. All the data is put in place before the form opens, so that it is
// there from the start.
TEST(AppReview, SystemVariables) {
  std::unique_ptr<QApplication> app = testing_support::review_application();

  // The addresses and the message carry trailing blanks while the phone numbers and the location
  // do not, so the picture shows how the form lays out both kinds.
  testing_support::ReviewRun run({{"cfaddr1", "1400 County Garage Road                 "},
                                   {"cfaddr2", "Brookfield, OH 44403                    "},
                                   {"cfphone", "(330) 555-0100"},
                                   {"cffax", "(330) 555-0101"},
                                   {"cfinvmsg", "Thank you for your prompt service        "},
                                   {"cfinvloc", "MAIN"}});
  ui::Runtime& runtime = run.runtime;
  qtui::QtHost& host = run.host;
  // The files are written empty, so their presence is all they provide.
  for (const char* file : {"/run/whoops.wav", "/run/silence.wav", "/run/data/qtyedit"}) {
    ASSERT_TRUE(core::write_file_atomic(run.env, file, "").ok());
  }
  testing_support::install_table(run.program.catalog(), "/run", "hvljpono");

  // An ASSERT inside the lambda leaves just the lambda, not the test. The null check on the form
  // below is what stops the test when opening fails.
  host.input([&] { ASSERT_TRUE(runtime.open_form("forms/sysvarj").ok()); });
  ui::Form* form = runtime.find_form("forms/sysvarj");
  ASSERT_NE(form, nullptr);
  QWidget* window = host.window_of(*form);
  ASSERT_NE(window, nullptr);
  window->show();
  // Waits until the window is really shown, then lets queued events run, so that the grab gets a
  // fully painted form.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QCoreApplication::processEvents();
  const QString path = review_dir() + QStringLiteral("/app_sysvarj.png");
  ASSERT_TRUE(window->grab().save(path));
  EXPECT_FALSE(QImage(path).isNull());
  // The form is released through the host's input, the same way it was opened, while the run still
  // exists.
  host.input([&] { form->release(); });
}

}  // namespace
