// Review picture of System Variables in the Qt host over a fixture working folder
// (<build>/review/app_sysvarj.png, or into INV_REVIEW_DIR).
#include <gtest/gtest.h>

#include <memory>
#include <string>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/forms/sysvarj.h"
#include "app/libs/schema.h"
#include "app/libs/program.h"
#include "app/temp/hvljv9_app.h"
#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "platform/ui/runtime.h"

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

TEST(AppReview, SystemVariables) {
  std::unique_ptr<QApplication> app = testing_support::review_application();

  core::MemoryEnv env;
  ASSERT_TRUE(env.create_dir("/run").ok());
  ASSERT_TRUE(env.create_dir("/run/data").ok());
  data::MemFile mem = data::MemFile::empty();
  const std::pair<const char*, const char*> vars[] = {
      {"cfsysdrv", ""},
      {"cfi", "data\\"},
      {"cfcompany", "Demo County Road Department"},
      {"cfaddr1", "1400 County Garage Road                 "},
      {"cfaddr2", "Brookfield, OH 44403                    "},
      {"cfphone", "(330) 555-0100"},
      {"cffax", "(330) 555-0101"},
      {"cfinvmsg", "Thank you for your prompt service        "},
      {"cfinvloc", "MAIN"},
  };
  for (const auto& [n, v] : vars) ASSERT_TRUE(mem.set(n, core::Value::text(v)).ok()) << n;
  ASSERT_TRUE(mem.write(env, "/run/control.mem").ok());
  ASSERT_TRUE(core::write_file_atomic(env, "/run/whoops.wav", "").ok());
  ASSERT_TRUE(core::write_file_atomic(env, "/run/silence.wav", "").ok());
  ASSERT_TRUE(core::write_file_atomic(env, "/run/data/qtyedit", "").ok());

  qtui::HostOptions options;
  qtui::QtHost host(options);
  ui::Runtime runtime(host);
  libs::StartOptions start;
  start.env = &env;
  start.folder = "/run";
  start.workstation = "REVIEWUSER";
  start.temp_folder = "/tmp/";
  libs::Program program(runtime, start);
  ASSERT_TRUE(program.restore_configuration());
  const app::schema::TableDef* counter = app::schema::find_table("hvljpono");
  ASSERT_NE(counter, nullptr);
  ASSERT_TRUE(
      app::schema::write_template(program.catalog(), *counter, "/run/data/hvljpono.dbf").ok());

  host.input([&] { ASSERT_TRUE(runtime.open_form("forms/sysvarj").ok()); });
  ui::Form* form = runtime.find_form("forms/sysvarj");
  ASSERT_NE(form, nullptr);
  QWidget* window = host.window_of(*form);
  ASSERT_NE(window, nullptr);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QCoreApplication::processEvents();
  const QString path = review_dir() + QStringLiteral("/app_sysvarj.png");
  ASSERT_TRUE(window->grab().save(path));
  EXPECT_FALSE(QImage(path).isNull());
  host.input([&] { form->release(); });
}

}  // namespace
