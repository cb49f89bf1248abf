// A working folder for the module's tests: its control.mem (the current folder holds
// it; every folder value is "data\", relative to it, and cfsysdrv is empty, so the
// program folder is the current folder), the data folder, a headless host and
// runtime, and a Program whose configuration is restored, without the rest of the
// start-up. Tables are installed from the embedded structures, empty or with records.
//
// Works over any Env: a MemoryEnv for most tests, the POSIX env over a TempDir when a
// peer process must see the files. The report forms' unsaved workbooks go to the
// working folder, and their PDF files to a recording renderer (renderer()) unless the
// test gives one.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/schema.h"
#include "app/libs/program.h"
#include "app/temp/hvljv9_app.h"
#include "platform/core/env.h"
#include "platform/core/value.h"
#include "platform/data/cursor.h"
#include "platform/data/mem_file.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/runtime.h"
#include "tests/support/recording_renderer.h"
#include "tests/support/test_util.h"

namespace testing_support {

using Vars = std::vector<std::pair<std::string, core::Value>>;

// The live place of table `name` in the working folder `folder`: its data folder
// data/, or the folder itself for the tables that live there (dfilter).
inline std::string live_table_path(const std::string& folder, const std::string& name) {
  const app::schema::TableDef* def = app::schema::find_table(name);
  const bool current = def != nullptr && def->in_current_folder;
  return folder + (current ? "/" : "/data/") + name + ".dbf";
}

// Installs table `name` from its structure (with the records its template ships) at
// its live place and returns the path.
inline std::string install_table(table::Catalog& catalog, const std::string& folder,
                                 const std::string& name) {
  const app::schema::TableDef* def = app::schema::find_table(name);
  EXPECT_NE(def, nullptr) << name;
  if (def == nullptr) return "";
  const std::string path = live_table_path(folder, name);
  EXPECT_TRUE(app::schema::write_template(catalog, *def, path).ok()) << name;
  return path;
}

// Builds the index tags of an installed table's structure.
inline void index_table(table::Catalog& catalog, const std::string& folder,
                        const std::string& name) {
  const app::schema::TableDef* def = app::schema::find_table(name);
  ASSERT_NE(def, nullptr) << name;
  std::vector<table::TagDefinition> tags;
  for (const auto& t : def->tags) {
    tags.emplace_back(t.name, t.key, t.for_clause, table::TagKind::kRegular, t.descending);
  }
  table::OpenOptions exclusive;
  exclusive.mode = table::ShareMode::kExclusive;
  auto t = catalog.open(live_table_path(folder, name), exclusive);
  ASSERT_TRUE(t.ok()) << t.status().to_string();
  ASSERT_TRUE(table::create_tags(**t, *catalog.key_compiler(), tags).ok()) << name;
}

// Appends one record to an installed table, fields by name.
inline uint32_t add_record(table::Catalog& catalog, const std::string& folder,
                           const std::string& name, const Vars& values) {
  table::OpenOptions options;
  auto t = catalog.open(live_table_path(folder, name), options);
  EXPECT_TRUE(t.ok()) << name << ": " << t.status().to_string();
  if (!t.ok()) return 0;
  std::vector<table::FieldValue> fields;
  for (const auto& [field, value] : values) {
    auto index = (*t)->field_index(field);
    EXPECT_TRUE(index.has_value()) << name << "." << field;
    if (index) fields.push_back({*index, value, false});
  }
  auto recno = (*t)->append(fields);
  EXPECT_TRUE(recno.ok()) << recno.status().to_string();
  return recno.ok() ? *recno : 0;
}

// The fields of the cursor's current record as displayed and trimmed, "|" between.
inline std::string joined_fields(data::Cursor& c, const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    out += (i > 0 ? "|" : "") + std::string(core::trim(c.get(fields[i])->display()));
  }
  return out;
}

class AppFixture {
 public:
  using Vars = testing_support::Vars;

  // `folder` is made when missing (absolute path). `extra` adds or overrides
  // control.mem variables. `pdf_renderer` replaces the recording renderer as the run's
  // (the Qt renderer in the review tests).
  AppFixture(core::Env& env, std::string folder, const Vars& extra = {},
             report::Renderer* pdf_renderer = nullptr)
      : env_(env),
        folder_(std::move(folder)),
        host_([this](const std::string& m) { failures_.push_back(m); }),
        runtime_(host_),
        renderer_(env_) {
    EXPECT_TRUE(env_.create_dir(folder_).ok());
    EXPECT_TRUE(env_.create_dir(data_dir()).ok());
    data::MemFile mem = data::MemFile::empty();
    Vars vars = {{"cfsysdrv", core::Value::text("")},
                 {"cfi", core::Value::text("data\\")},
                 {"cfb", core::Value::text("data\\")},
                 {"cfcompany", core::Value::text("Test County Road Department")},
                 {"cfinvloc", core::Value::text("MAIN      ")}};
    for (const auto& v : extra) vars.push_back(v);
    for (const auto& [name, value] : vars) EXPECT_TRUE(mem.set(name, value).ok()) << name;
    EXPECT_TRUE(mem.write(env_, folder_ + "/control.mem").ok());
    libs::StartOptions options;
    options.env = &env_;
    options.folder = folder_;
    options.workstation = "TESTSTATION";
    options.user = "jsmith";
    options.temp_folder = folder_ + "/";
    options.renderer = pdf_renderer != nullptr ? pdf_renderer : &renderer_;
    program_ = std::make_unique<libs::Program>(runtime_, options);
    EXPECT_TRUE(program_->restore_configuration());
  }

  // Host failures (unscripted dialogs, unused answers) seen so far; a test checks
  // them at its end with EXPECT_NO_HOST_FAILURES-style assertions of its own.
  const std::vector<std::string>& failures() const { return failures_; }

  core::Env& env() { return env_; }
  ui::HeadlessHost& host() { return host_; }
  ui::Runtime& runtime() { return runtime_; }
  RecordingRenderer& renderer() { return renderer_; }
  libs::Program& program() { return *program_; }
  table::Catalog& catalog() { return program_->catalog(); }
  const std::string& folder() const { return folder_; }
  std::string data_dir() const { return folder_ + "/data/"; }

  // The live place of table `name` (live_table_path).
  std::string table_path(const std::string& name) const { return live_table_path(folder_, name); }
  std::string install(const std::string& name) { return install_table(catalog(), folder_, name); }
  void index(const std::string& name) { index_table(catalog(), folder_, name); }
  uint32_t add(const std::string& name, const Vars& values) {
    return add_record(catalog(), folder_, name, values);
  }

 private:
  core::Env& env_;
  std::string folder_;
  std::vector<std::string> failures_;
  ui::HeadlessHost host_;
  ui::Runtime runtime_;
  RecordingRenderer renderer_;
  std::unique_ptr<libs::Program> program_;
};

// The base of tests of the form bases: a working folder on disk (tables the peer
// process can open), its run, and the run's parts under short names. A test fails at
// its end when the host recorded a failure.
class DiskAppTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(failures_.empty()) << failures_.front(); }

  TempDir folder_;
  AppFixture app_{*core::posix_env(), folder_.path().string() + "/run"};
  libs::Program& program_ = app_.program();
  table::Catalog& catalog_ = app_.catalog();
  ui::HeadlessHost& host_ = app_.host();
  ui::Runtime& rt_ = app_.runtime();
  const std::vector<std::string>& failures_ = app_.failures();
};

}  // namespace testing_support
