// The work-table sweep: "_" and digit tables go with their memo and index files, each
// only when nobody has the table open; other tables and files stay; keyboard-macro
// files of the program folder go.
#include "app/temp/delwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/table/table_ops.h"
#include "tests/support/app_fixture.h"
#include "tests/support/peer_process.h"
#include "tests/support/status_testing.h"
#include "tests/support/test_util.h"

namespace {

std::vector<std::string> names_in(core::Env& env, const std::string& dir) {
  std::vector<std::string> out;
  auto entries = env.list(dir);
  EXPECT_TRUE(status_testing::is_ok(entries));
  if (entries.ok()) {
    for (const auto& e : *entries) {
      if (!e.is_dir) {
        out.push_back(e.name);
      }
    }
  }
  return out;
}

TEST(DelworkTest, SweepsWorkTablesNobodyHasOpen) {
  testing_support::TempDir dir;
  core::Env& env = *core::posix_env();
  testing_support::AppFixture app(env, dir.path().string());
  const std::string data = app.data_dir();
  const auto table_at = [&](const std::string& name) {
    ASSERT_TRUE(status_testing::is_ok(table::create_table(
        app.catalog(), data + name, {{"TAGNUM", table::FieldType::kCharacter, 10}})));
  };
  const auto file_at = [&](const std::string& path) {
    ASSERT_TRUE(core::write_file_atomic(env, path, "x").ok()) << path;
  };
  // Work tables: "_" and seven characters, eight digits, upper and lower case.
  table_at("_AB12CD3.DBF");
  file_at(data + "_AB12CD3.FPT");
  file_at(data + "_AB12CD3.CDX");
  table_at("20240101.dbf");
  file_at(data + "20240101.idx");
  file_at(data + "20240101.fpt");
  // Held open by another workstation's report, and by a view of this run.
  table_at("_HELD001.DBF");
  file_at(data + "_HELD001.FPT");
  table_at("_MINE001.DBF");
  // Permanent tables and files that are not tables.
  app.install("raw");
  file_at(data + "raw.cdx");
  file_at(data + "_notes.txt");
  file_at(data + "9lives.cdx");
  // The program folder (cfsysdrv is the current folder here).
  file_at(app.folder() + "/SAVED.KBM");
  file_at(app.folder() + "/keep.txt");

  testing_support::PeerProcess peer;
  ASSERT_EQ(peer.send("table.open " + data + "_HELD001.DBF shared"), "ok");
  auto mine = app.catalog().open(data + "_MINE001.DBF");
  ASSERT_TRUE(status_testing::is_ok(mine));

  const temp::DelworkResult result = temp::delwork(app.program());

  EXPECT_EQ(names_in(env, data),
            (std::vector<std::string>{"9lives.cdx", "_HELD001.DBF", "_HELD001.FPT", "_MINE001.DBF",
                                      "_notes.txt", "raw.cdx", "raw.dbf", "raw.fpt"}));
  std::vector<std::string> in_use = result.in_use;
  std::sort(in_use.begin(), in_use.end());
  EXPECT_EQ(in_use, (std::vector<std::string>{data + "_HELD001.DBF", data + "_MINE001.DBF"}));
  EXPECT_EQ(names_in(env, app.folder()), (std::vector<std::string>{"control.mem", "keep.txt"}));
  // In the order deleted: each table file before its companions.
  EXPECT_EQ(result.deleted, (std::vector<std::string>{data + "20240101.dbf", data + "20240101.fpt",
                                                      data + "20240101.idx", data + "_AB12CD3.DBF",
                                                      data + "_AB12CD3.FPT", data + "_AB12CD3.CDX",
                                                      app.folder() + "/SAVED.KBM"}));
  // The other workstation's table still works for it.
  EXPECT_EQ(peer.send("table.count " + data + "_HELD001.DBF"), "0");
  ASSERT_EQ(peer.exit(), 0);
  mine->reset();
  // Once nobody has them open, the next sweep takes them.
  temp::delwork(app.program());
  EXPECT_EQ(names_in(env, data), (std::vector<std::string>{"9lives.cdx", "_notes.txt", "raw.cdx",
                                                           "raw.dbf", "raw.fpt"}));
  EXPECT_TRUE(app.failures().empty());
}

}  // namespace
