// Review picture of the program's main window: the start-up run over a fixture folder
// in the Qt host, then the main window with the program's menu bar saved as
// <build>/review/app_main_window.png (or into INV_REVIEW_DIR).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <memory>

#include "app/temp/hvljv9_app.h"
#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "platform/qtui/application.h"
#include "platform/qtui/desktop.h"
#include "platform/qtui/main_window.h"
#include "platform/qtui/qt_host.h"
#include "platform/ui/runtime.h"

namespace {

QString review_dir() {
  const QByteArray env = qgetenv("INV_REVIEW_DIR");
  QString dir = env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../review")
                              : QString::fromUtf8(env);
  QDir().mkpath(dir);
  return QDir(dir).absolutePath();
}

TEST(AppReview, MainWindowWithTheProgramsMenu) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "test_app_review";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QApplication> app = qtui::make_application(argc, argv);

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
  temp::Program program(runtime, temp::StartOptions{&env, "/run", "REVIEWUSER", "/tmp/", nullptr});
  temp::Program::Outcome outcome = temp::Program::Outcome::kEnded;
  host.input([&] { outcome = program.hvljv9_app(); });
  ASSERT_EQ(outcome, temp::Program::Outcome::kRunning);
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
