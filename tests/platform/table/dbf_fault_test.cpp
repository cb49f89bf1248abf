// Fault loop: every write operation is run once to count its file mutations, then
// again failing the 1st, 2nd, ... mutation (whole and torn). After each failure the
// operation must have reported it, and the reopened table must be consistent: the
// header count equals the records in the file, no half record, the end mark in
// place, every value and memo readable.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/platform/table/table_testing.h"

namespace {

using core::Value;
using table::Catalog;
using table::FieldValue;
using table::ShareMode;
using table::Table;

const char kDir[] = "/data";
const char kTable[] = "/data/items.dbf";

// The share mode is what run_once opens the table with, so pack and zap get the exclusive use they
// require. The callback receives the catalog as well as the table because copy_records creates its
// destination through it.
struct Operation {
  const char* label;
  ShareMode mode;
  std::function<core::Status(Catalog&, Table&)> run;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const Operation& op, std::ostream* os) { *os << op.label; }

Value text(const std::string& t) { return Value::text(t); }

const Operation kOperations[] = {
    {"append", ShareMode::kShared,
     [](Catalog&, Table& t) {
       const std::vector<FieldValue> v = {{0, text("NEW")}, {1, Value::integer(5)}};
       return t.append(v).status();
     }},
    {"append_with_memo", ShareMode::kShared,
     [](Catalog&, Table& t) {
       const std::vector<FieldValue> v = {{0, text("NEW")}, {2, text(std::string(150, 'm'))}};
       return t.append(v).status();
     }},
    {"replace_fields", ShareMode::kShared,
     [](Catalog&, Table& t) {
       const std::vector<FieldValue> v = {{0, text("CHANGED")}, {1, Value::integer(99)}};
       return t.replace(2, v);
     }},
    {"replace_memo_grows", ShareMode::kShared,
     [](Catalog&, Table& t) { return t.replace(1, 2, text(std::string(700, 'g'))); }},
    {"replace_memo_in_place", ShareMode::kShared,
     [](Catalog&, Table& t) { return t.replace(1, 2, text("tiny")); }},
    {"delete", ShareMode::kShared, [](Catalog&, Table& t) { return t.delete_record(3); }},
    {"pack", ShareMode::kExclusive, [](Catalog&, Table& t) { return t.pack(); }},
    {"zap", ShareMode::kExclusive, [](Catalog&, Table& t) { return t.zap(); }},
    {"copy_records", ShareMode::kShared,
     [](Catalog& c, Table& t) { return table::copy_records(c, t, "/data/copy.dbf").status(); }},
};

// base_ holds the real files and outlives every run. Operations write to it through a FaultEnv,
// while the checks read it directly, so an armed fault can't disturb them.
class FaultLoop : public ::testing::TestWithParam<Operation> {
 protected:
  void SetUp() override {
    ASSERT_OK(base_.create_dir(kDir));
    table_testing::make_item_table(base_, kTable, 6);
    {
      Catalog catalog(base_);
      auto t = catalog.open(kTable);
      ASSERT_OK(t);
      // A record already marked as deleted gives pack something to remove and copy_records
      // something to skip. The inner scope closes the table before the snapshot is taken.
      ASSERT_OK((*t)->delete_record(4));
    }
    snapshot_ = table_testing::folder_files(base_, kDir);
  }

  void restore() { table_testing::restore_folder(base_, kDir, snapshot_); }

  // Runs the operation through `faults`; returns its status.
  core::Status run_once(core::FaultEnv& faults, int fail_at, bool torn) {
    // The catalog is local, so the table is closed again on return, before expect_consistent opens
    // it afresh.
    Catalog catalog(faults);
    table::OpenOptions options;
    options.mode = GetParam().mode;
    auto t = catalog.open(kTable, options);
    if (!t.ok()) {
      return t.status();
    }
    // Arming comes after the open, so the open itself can't be the step that fails. A fail_at of 0
    // is the counting run, with no failure planned.
    if (fail_at > 0) {
      faults.fail_at(fail_at, torn);
    } else {
      faults.reset();
    }
    return GetParam().run(catalog, **t);
  }

  // The consistency every failure must leave.
  void expect_consistent(const std::string& label, const core::Status& reported) {
    // A new catalog reads what really reached the files, not the state of the table object that
    // saw the failure.
    Catalog catalog(base_);
    auto t = catalog.open(kTable);
    ASSERT_OK(t) << label;
    Table& tab = **t;
    EXPECT_TRUE(tab.warnings().empty()) << label << ": " << tab.warnings()[0].message;
    const std::string bytes = *core::read_file(base_, kTable);
    // Widened before the multiplication, so the product can't wrap at 32 bits.
    const uint64_t records = static_cast<uint64_t>(tab.header_record_count()) * tab.record_length();
    // This must stop the test when it fails: the subtraction below is unsigned and would wrap for
    // a file that is too short.
    ASSERT_GE(bytes.size(), tab.header_length() + records) << label;
    const uint64_t tail = bytes.size() - tab.header_length() - records;
    // The file may end right after the last record or carry one end mark. With a 130-byte header
    // and six 20-byte records, sizes 250 and 251 pass and 252 fails.
    EXPECT_LE(tail, 1u) << label << ": a half record or leftover bytes after the last record";
    if (tail == 1) {
      EXPECT_EQ(bytes.back(), 0x1A) << label;
    }
    for (uint32_t r = 1; r <= tab.record_count(); ++r) {
      auto rec = tab.read_record(r);
      ASSERT_OK(rec) << label;
      for (size_t f = 0; f < tab.fields().size(); ++f) {
        EXPECT_OK(tab.value(*rec, f, r)) << label << " record " << r << " field " << f;
      }
    }
    // A file other than the table's own must be named by the failure.
    const auto entries = base_.list(kDir);
    ASSERT_OK(entries);
    for (const auto& e : *entries) {
      if (snapshot_.count(e.name) == 0 && e.name != "copy.dbf" && e.name != "copy.fpt") {
        EXPECT_NE(reported.message().find(e.name), std::string::npos)
            << label << ": " << e.name << " left behind silently: " << reported.to_string();
      }
    }
    // A failed copy must not leave a destination that looks like a finished table.
    if (!reported.ok() && std::string(GetParam().label) == "copy_records") {
      EXPECT_FALSE(base_.exists("/data/copy.dbf")) << label;
    }
  }

  core::MemoryEnv base_;
  std::map<std::string, std::string> snapshot_;
};

TEST_P(FaultLoop, EveryFailedWriteIsReportedAndLeavesAConsistentTable) {
  core::FaultEnv faults(&base_);
  ASSERT_OK(run_once(faults, 0, false));
  const int mutations = faults.mutation_count();
  // With no mutations the loops below would not run, and the test would pass without failing a
  // single write.
  ASSERT_GT(mutations, 0);
  RecordProperty("mutations", mutations);
  expect_consistent("unfailed run", core::Status::Ok());
  for (const bool torn : {false, true}) {
    for (int i = 1; i <= mutations; ++i) {
      // Restoring first makes mutation i the same write as in the counting run, whatever the
      // previous failure left behind.
      restore();
      const std::string label = std::string(GetParam().label) + " failing mutation " +
                                std::to_string(i) + (torn ? " (torn)" : "");
      const core::Status s = run_once(faults, i, torn);
      // If the fault never fired, the run was an ordinary one and the checks after it would prove
      // nothing.
      ASSERT_TRUE(faults.fired()) << label;
      EXPECT_FALSE(s.ok()) << label << ": the failure was not reported";
      expect_consistent(label, s);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, FaultLoop, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& p) {
                           // The label becomes part of the test name, so it must be unique and use
                           // only letters, digits and underscores.
                           return std::string(p.param.label);
                         });

}  // namespace
