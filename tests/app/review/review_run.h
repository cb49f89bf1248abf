// One run of the program in the Qt host for the module's review pictures: the working
// folder /run in memory with its data folder data\ and a control.mem (cfsysdrv "",
// cfi "data\", the owner and cfinvloc, then `extra` added or replacing), the host, its
// runtime, and a Program whose configuration is restored, without the rest of the
// start-up. The offscreen application must exist first (review_application()).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The data headers come before Qt's: Qt defines the word `emit` as a macro.
#include "app/libs/program.h"
#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "platform/ui/runtime.h"

#include "platform/qtui/qt_host.h"

namespace testing_support {

class ReviewRun {
 public:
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
    libs::StartOptions start;
    start.env = &env;
    start.folder = "/run";
    start.workstation = "REVIEWUSER";
    start.temp_folder = "/tmp/";
    program = std::make_unique<libs::Program>(runtime, start);
    EXPECT_TRUE(program->restore_configuration());
  }

  core::MemoryEnv env;
  qtui::QtHost host{qtui::HostOptions{}};
  ui::Runtime runtime{host};
  std::unique_ptr<libs::Program> program;
};

}  // namespace testing_support
