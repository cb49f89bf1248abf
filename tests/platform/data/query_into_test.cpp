// Where results go: a new table file in a folder (read back by an independent reader,
// refused when any file of its name exists, gone again after any failed write) and an
// in-memory cursor that no folder ever sees.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "platform/data/query.h"
#include "tests/platform/data/query_testing.h"
#include "tests/support/test_util.h"

namespace {

using core::Value;
using data::JoinKind;
using data::Query;
using namespace query_testing;

// Returns plain names in the order the environment lists them. A listing that fails gives an empty
// vector, the same as an empty folder.
std::vector<std::string> list_names(core::Env& env, const std::string& dir) {
  std::vector<std::string> out;
  auto entries = env.list(dir);
  if (entries.ok()) {
    for (const core::DirEntry& e : *entries) {
      out.push_back(e.name);
    }
  }
  return out;
}

// The source table has one full record, one with an empty date and memo, and one with nothing but
// a name and a memo. The name has a byte above 0x7F and the memo a line break, so encoding and
// memo text are tested too.
class QueryIntoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parts_ = make_table(catalog_, dir_.file("parts.dbf"),
                        {c_field("TAGNUM", 18), n_field("QTY", 10, 3), d_field("DUE"),
                         l_field("ACTIVE"), m_field("NOTES")},
                        {{{text("BOLT"), num("12.5"), date(2024, 3, 5), logical(true), text("zinc")}},
                         {{text("NUT"), num("-3"), empty_date(), logical(false), Value()}},
                         {{text("WASHER \xE9"), Value(), Value(), Value(), text("flat\r\nwide")}}});
    ASSERT_NE(parts_, nullptr);
  }

  // The alias is left empty, so queries call the table "parts" after its file. Each test adds its
  // own select list, order or join.
  Query all_parts() {
    Query q;
    q.from = {parts_, ""};
    return q;
  }

  // Members are built from top to bottom and destroyed in reverse: catalog_ needs env_ above it,
  // and the table and catalog are gone before the folder object that holds their files.
  testing_support::TempDir dir_;
  core::Env& env_ = *core::posix_env();
  table::Catalog catalog_{env_};
  std::shared_ptr<table::Table> parts_;
};

TEST_F(QueryIntoTest, ATableFileReadsBackWithDbfread) {
  if (!table_testing::have_dbfread()) {
    GTEST_SKIP() << "python3 dbfread is not installed; independent read-back skipped";
  }
  Query q = all_parts();
  // Descending order turns the records round, so a result that merely kept the source order would
  // not match the expected output.
  q.select_all_of("parts").select("qty * 2", "double").order("tagnum", data::SortDirection::kDescending);
  const std::string path = dir_.file("out.dbf");
  auto r = data::select_into_table(q, catalog_, path);
  ASSERT_OK(r);
  EXPECT_TRUE(r->table->exclusive());
  EXPECT_EQ(r->table->version(), 0xF5);
  EXPECT_EQ(r->table->code_page_mark(), 0x03);
  // The result is named after its file, in upper case and without the extension.
  EXPECT_EQ(r->name, "OUT");
  r->table.reset();  // closed, as a reader elsewhere would find it

  // The script prints one line for the fields and one for each record. ascii() escapes the
  // accented letter and the line break, so a record stays on one line and the output does not
  // depend on the terminal's encoding.
  const char* script = R"PY(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1252')
print(','.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))
for rec in t:
    print('|'.join(ascii(v) for v in rec.values()))
)PY";
  const std::string script_path = dir_.file("read.py");
  testing_support::write_bytes(script_path, script);
  // Error output is merged into the captured text, so a Python traceback shows up in the failure
  // message.
  const auto out =
      table_testing::run_command("/usr/bin/python3 " + script_path + " " + path + " 2>&1");
  ASSERT_EQ(out.exit_code, 0) << out.output;
  // A blank stays blank when copied but counts as 0 in arithmetic: WASHER has None for QTY and 0.0
  // for qty * 2. BOLT gives 12.5 * 2 = 25.0.
  EXPECT_EQ(out.output,
            "TAGNUM:C:18:0,QTY:N:10:3,DUE:D:8:0,ACTIVE:L:1:0,NOTES:M:10:0,DOUBLE:N:20:3\n"
            "'WASHER \\xe9'|None|None|None|'flat\\r\\nwide'|0.0\n"
            "'NUT'|-3.0|None|False|None|-6.0\n"
            "'BOLT'|12.5|datetime.date(2024, 3, 5)|True|'zinc'|25.0\n");
}

TEST_F(QueryIntoTest, ATakenNameIsRefusedInAnyCaseOfAnyCompanion) {
  // The request is for out.dbf each time, but an index or memo file of that name, in whatever
  // case, must block it too, since the new table could otherwise be joined with a stranger's
  // companion file.
  for (const std::string existing : {"out.dbf", "OUT.CDX", "Out.fpt", "out.Idx"}) {
    // A folder for each case keeps the earlier file from causing the refusal.
    testing_support::TempDir dir;
    testing_support::write_bytes(dir.path() / existing, "keep");
    const std::string path = dir.file("out.dbf");
    EXPECT_CODE(data::select_into_table(all_parts(), catalog_, path), kExists) << existing;
    // The old file is still the sole entry, so the refusal left no part of a new table beside it.
    EXPECT_EQ(list_names(env_, dir.path().string()), std::vector<std::string>{existing});
    EXPECT_EQ(testing_support::read_bytes(dir.path() / existing), "keep");
  }
}

TEST_F(QueryIntoTest, TheResultOpensInTheModeAsked) {
  const std::string path = dir_.file("shared.dbf");
  // Without the last argument the result is opened exclusively, as the dbfread test expects.
  auto r = data::select_into_table(all_parts(), catalog_, path, {}, table::ShareMode::kShared);
  ASSERT_OK(r);
  EXPECT_FALSE(r->table->exclusive());
  // A separate catalog does not share the open table of the first, so this open succeeds only if
  // the file really is shared. The result r must stay open meanwhile.
  table::Catalog other(env_);  // another workstation
  EXPECT_OK(other.open(path));
  EXPECT_EQ(r->table->record_count(), 3u);
}

// Every write of the result failed in turn: the failure is reported and no file of the
// new table is left.
TEST_F(QueryIntoTest, AFailedWriteLeavesNoFileBehind) {
  // The source table is on the real disk and just the result goes through the faulty environment,
  // so the mutations counted are those of the new table.
  core::MemoryEnv base;
  ASSERT_OK(base.create_dir("/data"));
  core::FaultEnv faulty(&base);
  table::Catalog target(faulty);
  Query q = all_parts();
  // The memo field makes the result two files, OUT.DBF and OUT.FPT, and both have to be cleaned up
  // after a failure.
  q.select("tagnum").select("notes").select("qty", "amount");

  faulty.reset();
  {
    // The block closes the result before its files are removed below.
    auto r = data::select_into_table(q, target, "/data/OUT.DBF");
    ASSERT_OK(r);
  }
  const int mutations = faulty.mutation_count();
  ASSERT_GT(mutations, 3);
  // Left in place, these files would make the next run fail as a taken name before any fault was
  // reached. Removing them through base keeps the fault counter out of it.
  ASSERT_OK(base.remove("/data/OUT.DBF"));
  ASSERT_OK(base.remove("/data/OUT.FPT"));

  for (int i = 1; i <= mutations; ++i) {
    for (const bool torn : {false, true}) {
      faulty.fail_at(i, torn);
      auto r = data::select_into_table(q, target, "/data/OUT.DBF");
      EXPECT_TRUE(faulty.fired()) << i;
      EXPECT_FALSE(r.ok()) << "mutation " << i << " failed but the query succeeded";
      // Each pass also depends on this: a leftover file would make the following query fail for
      // the wrong reason.
      EXPECT_TRUE(list_names(base, "/data").empty()) << "after failing mutation " << i;
    }
  }
  // Mutations count from 1, so 0 matches none and the environment works normally again. The same
  // name can then be used, and the blank QTY of WASHER is shown as 0.
  faulty.fail_at(0);
  auto again = data::select_into_table(q, target, "/data/OUT.DBF");
  ASSERT_OK(again);
  EXPECT_EQ(rows_of(*again), (std::vector<std::string>{"BOLT|zinc|12.5", "NUT||-3",
                                                      "WASHER \xE9|flat\r\nwide|0"}));
}

TEST_F(QueryIntoTest, ADamagedSourceRecordFailsTheQueryAndLeavesNoFile) {
  // Record 2's QTY bytes become "12x", which no number reads as.
  const std::string source = dir_.file("parts.dbf");
  std::string bytes = testing_support::read_bytes(source);
  const size_t qty = *parts_->field_index("QTY");
  // Skipping the header and one whole record leads to record 2; the field's offset and width minus
  // 3 then give the last three bytes of its QTY.
  const size_t at = parts_->header_length() + parts_->record_length() +
                    parts_->fields()[qty].offset + parts_->fields()[qty].width - 3;
  bytes.replace(at, 3, "12x");
  // The file is changed underneath the open parts_ table, so the query has to meet the damage
  // while it reads.
  testing_support::write_bytes(source, bytes);

  Query q = all_parts();
  q.select("tagnum").select("qty * 2", "double");
  const std::string path = dir_.file("out.dbf");
  auto r = data::select_into_table(q, catalog_, path);
  ASSERT_CODE(r, kCorruption);
  // The message must name the source file and field, since the user asked for out.dbf and would
  // otherwise look for the damage there.
  EXPECT_NE(r.status().message().find("parts.dbf"), std::string::npos) << r.status().to_string();
  EXPECT_NE(r.status().message().find("QTY"), std::string::npos) << r.status().to_string();
  // The first record is good, so the failure comes in the middle of the query and must still leave
  // no result file.
  EXPECT_FALSE(env_.exists(path));
}

TEST_F(QueryIntoTest, ACursorLivesInMemoryAndOutlivesItsSources) {
  auto masters = make_table(catalog_, dir_.file("sign.dbf"),
                            {c_field("TAGNUM", 18), c_field("DESC", 20), c_field("LEGEND", 6)},
                            {{{text("BOLT"), text("STOP SIGN"), text("R1-1")}}});
  ASSERT_NE(masters, nullptr);
  // Taken after both source tables exist, so any difference later could come only from the cursor.
  const std::vector<std::string> before = list_names(env_, dir_.path().string());

  Query q = all_parts();
  q.join(JoinKind::kLeft, masters, "s", "parts.tagnum = s.tagnum")
      .select_all_of("parts")
      .select("s.desc", "sdesc")
      .select("s.legend");
  auto first = data::select_into_cursor(q, "mycursor");
  ASSERT_OK(first);
  EXPECT_EQ(first->name, "MYCURSOR");
  EXPECT_EQ(field_names(*first->table), "TAGNUM|QTY|DUE|ACTIVE|NOTES|SDESC|LEGEND");
  EXPECT_EQ(list_names(env_, dir_.path().string()), before);
  // The cursor's table has an environment of its own, apart from the one that holds the source
  // files.
  EXPECT_NE(&first->table->env(), &env_);
  EXPECT_TRUE(first->table->exclusive());

  // A second run is a new cursor; the first keeps its own rows.
  q.filter("parts.tagnum = 'NUT'");
  auto second = data::select_into_cursor(q, "mycursor");
  ASSERT_OK(second);
  EXPECT_EQ(second->rows, 1u);

  // The query holds shared pointers to its tables as well, so it is cleared along with both
  // members. The rows read below must then come from the cursors' own storage.
  masters.reset();
  parts_.reset();
  q = Query{};
  // BOLT is the one line with a master. The others show .NULL. for the joined fields, while their
  // own blanks appear as an empty text, 0 or F.
  EXPECT_EQ(rows_of(*first), (std::vector<std::string>{
                                 "BOLT|12.5|20240305|T|zinc|STOP SIGN|R1-1",
                                 "NUT|-3||F||.NULL.|.NULL.",
                                 "WASHER \xE9|0||F|flat\r\nwide|.NULL.|.NULL.",
                             }));
  EXPECT_EQ(rows_of(*second), (std::vector<std::string>{"NUT|-3||F||.NULL.|.NULL."}));
}

}  // namespace
