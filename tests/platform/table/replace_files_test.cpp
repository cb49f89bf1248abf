// Replacing a table's files as one step: a pack killed after each of its file changes
// in turn (whole and torn), then the table opened again as the next run would; an
// intent file from an earlier run finished by the open; a damaged one refused; and a
// table whose file holds records past its count.
#include "platform/table/replace_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/platform/table/table_testing.h"

namespace {

using table::Catalog;
using table::ShareMode;
using table::Table;

// Every live record with its memo, as canonical lines (table_testing::canon without
// its count of deleted records).
std::string live_records(Table& t) {
  std::string lines = table_testing::canon(t, true);
  return lines.substr(0, lines.rfind("deleted "));
}

const char kDir[] = "/data";
const char kTable[] = "/data/parts.dbf";

table::OpenOptions exclusive() {
  table::OpenOptions o;
  o.mode = ShareMode::kExclusive;
  return o;
}

class ReplaceFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(base_.create_dir(kDir));
    table_testing::make_item_table(base_, kTable, 8);
    Catalog catalog(base_);
    auto t = catalog.open(kTable);
    ASSERT_OK(t);
    // Deleted records in front, so that every memo moves in the packed file.
    ASSERT_OK((*t)->delete_record(1));
    ASSERT_OK((*t)->delete_record(4));
    live_ = live_records(**t);
    t = core::Status::NotFound("closed");
    snapshot_ = files();
  }

  std::map<std::string, std::string> files() { return table_testing::folder_files(base_, kDir); }

  void restore() { table_testing::restore_folder(base_, kDir, snapshot_); }

  core::MemoryEnv base_;
  std::string live_;  // the live records and memos before, as canonical lines
  std::map<std::string, std::string> snapshot_;
};

// The process dies after its Nth file change (no later change reaches the files, the
// cleanup of a failed pack included); the next open sees every live record with its
// memo as before, as the old table (8 records) or the packed one (6), with nothing of
// the replacement pending.
TEST_F(ReplaceFilesTest, PackKilledAfterEveryStepOpensAsTheOldOrThePackedTable) {
  core::FaultEnv faults(&base_);
  {
    Catalog catalog(faults);
    auto t = catalog.open(kTable, exclusive());
    ASSERT_OK(t);
    faults.reset();
    ASSERT_OK((*t)->pack());
  }
  const int steps = faults.mutation_count();
  ASSERT_GT(steps, 4);
  int old_seen = 0;
  int packed_seen = 0;
  for (const bool torn : {false, true}) {
    for (int n = 0; n <= steps; ++n) {
      const std::string label = "killed after step " + std::to_string(n) + (torn ? " (torn)" : "");
      SCOPED_TRACE(label);
      restore();
      {
        Catalog catalog(faults);
        auto t = catalog.open(kTable, exclusive());
        ASSERT_OK(t);
        faults.stop_after(n, torn);
        const core::Status s = (*t)->pack();
        EXPECT_EQ(s.ok(), n == steps) << s.to_string();
      }
      Catalog catalog(base_);
      auto t = catalog.open(kTable);
      ASSERT_OK(t);
      EXPECT_TRUE((*t)->warnings().empty()) << (*t)->warnings()[0].message;
      EXPECT_EQ(live_records(**t), live_);
      const uint32_t count = (*t)->record_count();
      ASSERT_TRUE(count == 8 || count == 6) << count;
      (count == 8 ? old_seen : packed_seen) += 1;
      EXPECT_FALSE(base_.exists(table::replacement_intent_path(kTable)));
      const auto after = files();
      if (count == 8) {
        EXPECT_EQ(after.at("parts.dbf"), snapshot_.at("parts.dbf"));
        EXPECT_EQ(after.at("parts.fpt"), snapshot_.at("parts.fpt"));
      }
    }
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(packed_seen, 0);
}

// An intent left by a run that died before any rename: the open puts the new pair in
// place first; a table that did not exist yet appears at its name.
TEST_F(ReplaceFilesTest, OpenFinishesAnIntentLeftBehind) {
  for (const bool table_existed : {true, false}) {
    SCOPED_TRACE(table_existed ? "replacing" : "creating");
    restore();
    const std::string target = table_existed ? kTable : "/data/fresh.dbf";
    {
      Catalog catalog(base_);
      auto t = catalog.open(kTable);
      ASSERT_OK(t);
      ASSERT_OK(table::copy_records(catalog, **t, "/data/_new.dbf"));
    }
    // The replacement as a run leaves it when killed right after its commit point.
    const std::string intent = table::replacement_intent_path(target);
    ASSERT_OK(core::write_file_atomic(base_, intent,
                                      "table files replacement 1\nrename\t_new.fpt\t" +
                                          std::string(table_existed ? "parts.fpt" : "fresh.fpt") +
                                          "\nrename\t_new.dbf\t" +
                                          (table_existed ? "parts.dbf" : "fresh.dbf") + "\nend\n"));
    Catalog catalog(base_);
    auto t = catalog.open(target);
    ASSERT_OK(t);
    EXPECT_EQ((*t)->record_count(), 6u) << "the copy without its deleted records";
    EXPECT_EQ(live_records(**t), live_);
    EXPECT_FALSE(base_.exists(intent));
    EXPECT_FALSE(base_.exists("/data/_new.dbf"));
    EXPECT_FALSE(base_.exists("/data/_new.fpt"));
  }
}

TEST_F(ReplaceFilesTest, DamagedIntentKeepsTheTableClosed) {
  const std::string intent = table::replacement_intent_path(kTable);
  EXPECT_EQ(intent, "/data/parts.rpl");
  EXPECT_EQ(table::replacement_intent_path("/data/PARTS.DBF"), "/data/PARTS.RPL");
  for (const std::string& text :
       {std::string("table files replacement 1\nrename\ta.dbf\n"),
        std::string("something else\nend\n"),
        std::string("table files replacement 1\nmove\ta\tb\nend\n"),
        std::string("table files replacement 1\nrename\ta/b\tc\nend\n")}) {
    SCOPED_TRACE(text);
    ASSERT_OK(core::write_file_atomic(base_, intent, text));
    Catalog catalog(base_);
    auto t = catalog.open(kTable);
    EXPECT_TRUE(table_testing::has_code(t, core::StatusCode::kCorruption));
    EXPECT_NE(t.status().message().find("parts.rpl: line"), std::string::npos)
        << t.status().to_string();
  }
  ASSERT_OK(base_.remove(intent));
  EXPECT_EQ(files(), snapshot_) << "nothing was touched";
}

TEST_F(ReplaceFilesTest, RefusesFilesOutsideTheFolderAndAPendingIntent) {
  ASSERT_OK(base_.create_dir("/other"));
  EXPECT_TRUE(table_testing::has_code(
      table::replace_table_files(base_, kTable, {{kTable, "/other/new.dbf"}}),
      core::StatusCode::kInvalidArgument));
  EXPECT_TRUE(table_testing::has_code(table::replace_table_files(base_, kTable, {{kTable, ""}}),
                                      core::StatusCode::kInvalidArgument));
  ASSERT_OK(core::write_file_atomic(base_, table::replacement_intent_path(kTable),
                                    "table files replacement 1\nend\n"));
  ASSERT_OK(core::write_file_atomic(base_, "/data/new.dbf", snapshot_.at("parts.dbf")));
  EXPECT_TRUE(table_testing::has_code(
      table::replace_table_files(base_, kTable, {{kTable, "/data/new.dbf"}}),
      core::StatusCode::kExists));
  EXPECT_EQ(*core::read_file(base_, kTable), snapshot_.at("parts.dbf"));
}

}  // namespace
