// A run of the module in the Qt host for review pictures: an in-memory working folder
// /run with its control.mem (data folder "data\", default location MAIN, then `extra`
// added or replacing), the host,
// the runtime and a Program whose configuration is restored; tables installed from
// their structures, filled and indexed; and the picture of a modal form taken while
// its loop runs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/libs/program.h"
#include "app/libs/schema.h"
#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "platform/data/session.h"
#include "platform/table/table_ops.h"
#include "platform/ui/form.h"
#include "platform/ui/runtime.h"

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "platform/qtui/desktop.h"
#include "platform/qtui/form_window.h"
#include "platform/qtui/qt_host.h"
#include "tests/support/review_picture.h"

namespace testing_support {

class ReviewRun {
 public:
  using Row = std::vector<std::pair<std::string, core::Value>>;
  using Vars = std::vector<std::pair<std::string, std::string>>;

  explicit ReviewRun(const Vars& extra = {}) {
    EXPECT_TRUE(env.create_dir("/run").ok());
    EXPECT_TRUE(env.create_dir("/run/data").ok());
    data::MemFile mem = data::MemFile::empty();
    Vars vars = {{"cfsysdrv", ""},
                 {"cfi", "data\\"},
                 {"cfcompany", "Demo County Road Department"},
                 {"cfinvloc", "MAIN      "}};
    vars.insert(vars.end(), extra.begin(), extra.end());
    for (const auto& [n, v] : vars) EXPECT_TRUE(mem.set(n, core::Value::text(v)).ok()) << n;
    EXPECT_TRUE(mem.write(env, "/run/control.mem").ok());
    EXPECT_TRUE(program.restore_configuration());
  }

  // Installs table `name` from its structure with `rows` and builds its tags.
  void table(const std::string& name, const std::vector<Row>& rows = {}) {
    const app::schema::TableDef* def = app::schema::find_table(name);
    ASSERT_NE(def, nullptr) << name;
    const std::string path = "/run/data/" + name + ".dbf";
    ASSERT_TRUE(app::schema::write_template(program.catalog(), *def, path).ok());
    {
      data::Session writer(program.catalog());
      auto t = writer.use(path);
      ASSERT_TRUE(t.ok());
      for (const Row& row : rows) {
        std::vector<data::Assignment> values;
        for (const auto& [field, value] : row) values.push_back({field, value});
        ASSERT_TRUE((*t)->append(values).ok());
      }
    }
    table::OpenOptions exclusive;
    exclusive.mode = table::ShareMode::kExclusive;
    auto t = program.catalog().open(path, exclusive);
    ASSERT_TRUE(t.ok());
    std::vector<table::TagDefinition> tags;
    for (const auto& tag : def->tags) {
      tags.emplace_back(tag.name, tag.key, tag.for_clause, table::TagKind::kRegular,
                        tag.descending);
    }
    ASSERT_TRUE(table::create_tags(**t, *program.catalog().key_compiler(), tags).ok());
  }

  // Runs `open`, which opens the modal form `form`; while its loop runs, saves its
  // window as `file` of the review folder and closes it. True when the picture was saved.
  bool picture_of_modal(const std::string& form, const QString& file,
                        const std::function<void()>& open) {
    const QString path = review_dir() + "/" + file;
    bool saved = false;
    QTimer::singleShot(200, [&] {
      ui::Form* f = runtime.find_form(form);
      if (f == nullptr) return;
      if (QWidget* window = host.window_of(*f)) saved = window->grab().save(path);
      host.input([&] { f->release(); });
    });
    host.input(open);
    return saved && !QImage(path).isNull();
  }

  core::MemoryEnv env;
  qtui::QtHost host{qtui::HostOptions{}};
  ui::Runtime runtime{host};
  libs::Program program{runtime, [this] {
                          libs::StartOptions start;
                          start.env = &env;
                          start.folder = "/run";
                          start.workstation = "REVIEWUSER";
                          start.temp_folder = "/tmp/";
                          return start;
                        }()};
};

}  // namespace testing_support
