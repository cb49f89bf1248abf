// Review picture of the location picker in the Qt host, opened by F10 on System
// Variables' default location (<build>/review/app_getinvl.png, or into INV_REVIEW_DIR).
#include <gtest/gtest.h>

#include <memory>
#include <string>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/libs/program.h"
#include "app/libs/schema.h"
#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "platform/data/session.h"
#include "platform/table/table_ops.h"
#include "platform/ui/form.h"
#include "platform/ui/runtime.h"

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
  core::MemoryEnv env;
  ASSERT_TRUE(env.create_dir("/run").ok());
  ASSERT_TRUE(env.create_dir("/run/data").ok());
  data::MemFile mem = data::MemFile::empty();
  for (const auto& [n, v] : {std::pair{"cfsysdrv", ""}, std::pair{"cfi", "data\\"},
                             std::pair{"cfcompany", "Demo County Road Department"},
                             std::pair{"cfinvloc", "MAIN      "}}) {
    ASSERT_TRUE(mem.set(n, core::Value::text(v)).ok());
  }
  ASSERT_TRUE(mem.write(env, "/run/control.mem").ok());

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
  for (const char* name : {"hvljpono", "rinvloc"}) {
    ASSERT_TRUE(app::schema::write_template(program.catalog(), *app::schema::find_table(name),
                                            std::string("/run/data/") + name + ".dbf")
                    .ok());
  }
  {
    data::Session writer(program.catalog());
    auto locs = writer.use("/run/data/rinvloc.dbf");
    ASSERT_TRUE(locs.ok());
    for (const auto& [loc, name] :
         {std::pair{"MAIN", "Main garage stock room"}, std::pair{"NORTH", "North district shed"},
          std::pair{"SALT", "Salt dome"}, std::pair{"YARD", "Equipment yard"}}) {
      ASSERT_TRUE((*locs)->append({{{"loc", core::Value::text(loc)},
                                    {"cname", core::Value::text(name)}}})
                      .ok());
    }
  }
  {
    table::OpenOptions exclusive;
    exclusive.mode = table::ShareMode::kExclusive;
    auto t = program.catalog().open("/run/data/rinvloc.dbf", exclusive);
    ASSERT_TRUE(t.ok());
    std::vector<table::TagDefinition> tags;
    for (const auto& tag : app::schema::find_table("rinvloc")->tags) {
      tags.emplace_back(tag.name, tag.key, tag.for_clause, table::TagKind::kRegular, false);
    }
    ASSERT_TRUE(table::create_tags(**t, *program.catalog().key_compiler(), tags).ok());
  }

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
