// Review picture of the program's main window: the start-up run over a fixture folder
// in the Qt host, then the main window with the program's menu bar saved as
// <build>/review/app_main_window.png (or into INV_REVIEW_DIR).
#include <gtest/gtest.h>

#include <memory>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/libs/program.h"
#include "app/temp/hvljv9_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "platform/qtui/application.h"
#include "platform/qtui/desktop.h"
#include "platform/qtui/main_window.h"
#include "platform/qtui/qt_host.h"
#include "platform/ui/runtime.h"
#include "tests/support/review_picture.h"

namespace {

using testing_support::review_dir;

TEST(AppReview, MainWindowWithTheProgramsMenu) {
  std::unique_ptr<QApplication> app = testing_support::review_application();

  core::MemoryEnv env;
  ASSERT_TRUE(env.create_dir("/run").ok());
  data::MemFile mem = data::MemFile::empty();
  ASSERT_TRUE(mem.set("cfi", core::Value::text("/run/data/")).ok());
  ASSERT_TRUE(mem.set("cfcompany", core::Value::text("Demo County Road Department")).ok());
  ASSERT_TRUE(mem.write(env, "/run/control.mem").ok());

  qtui::HostOptions options;
  options.caption = "Orvantis 9.0 by Quillmere, Inc.";
  qtui::QtHost host(options);
  ui::Runtime runtime(host);
  libs::Program program(runtime, libs::StartOptions{&env, "/run", "REVIEWUSER", "/tmp/", nullptr});
  temp::Outcome outcome = temp::Outcome::kEnded;
  host.input([&] { outcome = temp::hvljv9_app(program); });
  ASSERT_EQ(outcome, temp::Outcome::kRunning);
  ASSERT_NE(runtime.menu(), nullptr);

  qtui::MainWindow& main = host.main_window();
  main.resize(1180, 420);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  runtime.set_status_text(runtime.menu()->find_pad("File")->message());
  QCoreApplication::processEvents();
  const QString path = review_dir() + QStringLiteral("/app_main_window.png");
  ASSERT_TRUE(main.grab().save(path));
  EXPECT_FALSE(QImage(path).isNull());
  host.input([&] { program.endprg(); });
}

}  // namespace
