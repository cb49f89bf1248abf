// RemCdx: the structural-index flag (byte 28 bit 0, no other bit) is cleared and only
// then the index file deleted; -1 with nothing changed for a missing file, a table
// that cannot be had exclusively or a flag write that fails.
#include "app/temp/remcdx.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "platform/expr/record_keys.h"
#include "platform/table/structural_index.h"
#include "platform/table/table_ops.h"
#include "tests/support/peer_process.h"
#include "tests/support/status_testing.h"
#include "tests/support/test_util.h"

namespace {

using status_testing::is_ok;

// A table "parts" with one tag, over any Env; byte 28 also carries bit 2, which
// RemCdx must keep.
class Parts {
 public:
  // Leaves a closed table with one record, one tag and byte 28 at 0x05: create_tag sets bit 0 and
  // the last line adds bit 2. The cases below count on that value.
  Parts(core::Env& env, std::string dir) : dir_(std::move(dir)), catalog_(env) {
    catalog_.set_key_compiler(&compiler_);
    EXPECT_TRUE(env.create_dir(dir_).ok());
    EXPECT_TRUE(is_ok(
        table::create_table(catalog_, dbf(), {{"TAGNUM", table::FieldType::kCharacter, 10}})));
    auto t = catalog_.open(dbf(), {table::ShareMode::kExclusive});
    EXPECT_TRUE(is_ok(t));
    const std::vector<table::FieldValue> record = {{0, core::Value::text("A1"), false}};
    EXPECT_TRUE(is_ok((*t)->append(record)));
    EXPECT_TRUE(is_ok(table::create_tag(**t, compiler_, {"TAGNUM", "tagnum"})));
    // The exclusive handle is let go first, because the next line edits the file's header through
    // the Env, behind the back of any open Table.
    t->reset();
    set_flags(flags() | 0x04);
  }

  std::string dbf() const { return dir_ + "/PARTS.DBF"; }
  std::string cdx() const { return dir_ + "/PARTS.CDX"; }
  table::Catalog& catalog() { return catalog_; }
  core::Env& env() const { return catalog_.env(); }

  // Reads the byte straight from the file instead of through the catalog, so it shows what is on
  // disk and also works while a case still holds the table open.
  uint8_t flags() const {
    auto f = env().open(dbf(), core::OpenMode::kRead, core::CreateMode::kOpenExisting);
    EXPECT_TRUE(is_ok(f));
    char b = 0;
    EXPECT_TRUE(is_ok((*f)->read(28, &b, 1)));
    return static_cast<uint8_t>(b);
  }
  // Overwrites the whole byte in place. A caller that wants to keep the other bits must merge them
  // in first, as the constructor does with flags() | 0x04.
  void set_flags(uint8_t v) const {
    auto f = env().open(dbf(), core::OpenMode::kReadWrite, core::CreateMode::kOpenExisting);
    EXPECT_TRUE(is_ok(f));
    const char b = static_cast<char>(v);
    EXPECT_TRUE(is_ok((*f)->write(28, &b, 1)));
  }

 private:
  std::string dir_;
  // Declared before catalog_, which is given a pointer to it: members are destroyed in reverse
  // order, so the compiler outlives the catalog.
  expr::RecordKeyCompiler compiler_;
  table::Catalog catalog_;
};

struct Case {
  const char* name;
  // Prepares the state; may return a handle the call must see held.
  std::function<std::shared_ptr<table::Table>(Parts&, core::FaultEnv&)> setup;
  // What RemCdx must return: 0 when the flag is clear and the index gone, -1 when it refused or
  // failed.
  int result;
  int flags_after;  // byte 28 afterwards; -1: the table file is gone
  bool index_after;
  const char* path = nullptr;  // the path passed; nullptr: the table's own
  bool fault = false;          // the armed write failure must have been reached
};

class RemCdxTest : public ::testing::TestWithParam<Case> {};

// Runs one Case: setup alters the fresh 0x05 table, RemCdx is called once, then the return value,
// the flag byte and the index file are compared with the row.
TEST_P(RemCdxTest, ClearsTheFlagBeforeDeletingTheIndex) {
  const Case& c = GetParam();
  core::MemoryEnv memory;
  core::FaultEnv env(&memory);
  Parts parts(env, "/d");
  // Kept in a local so that a table opened by setup stays open during the call. It is declared
  // after parts and so is released before the catalog.
  const std::shared_ptr<table::Table> held = c.setup(parts, env);
  EXPECT_EQ(temp::RemCdx(parts.catalog(), c.path != nullptr ? c.path : parts.dbf()), c.result);
  // Checked before the fault is disarmed on the next line. It shows that an armed failure was
  // really hit, and that no failure fired in the other cases.
  EXPECT_EQ(env.fired(), c.fault);
  env.fail_at(0);
  if (c.flags_after >= 0) {
    EXPECT_EQ(parts.flags(), c.flags_after);
  }
  EXPECT_EQ(memory.exists(parts.cdx()), c.index_after);
  // With the table still open here, deleting the file is not enough: the open table's own view of
  // its index must also have let go of the file.
  if (held != nullptr && held->exclusive() && c.result == 0) {
    auto index = table::StructuralIndex::of(*held);
    EXPECT_TRUE(index == nullptr || !index->has_file());
  }
}

// In the rows, 0x04 is 0x05 with only bit 0 cleared, and 0x05 means the byte was not touched.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemCdxTest,
    ::testing::Values(Case{"Indexed",
                           [](Parts&, core::FaultEnv&) { return std::shared_ptr<table::Table>(); },
                           0, 0x04, false},
                      Case{"NameInOtherCase",
                           [](Parts&, core::FaultEnv&) { return std::shared_ptr<table::Table>(); },
                           0, 0x04, false, "/d/parts.dbf"},
                      Case{"StaleIndexWithFlagClear",
                           [](Parts& p, core::FaultEnv&) {
                             // The flag is already clear but the index file is still on disk. The
                             // call must delete it all the same and not take the clear flag as
                             // nothing to do.
                             p.set_flags(0x04);
                             return std::shared_ptr<table::Table>();
                           },
                           0, 0x04, false},
                      Case{"HeldExclusivelyHere",
                           [](Parts& p, core::FaultEnv&) {
                             // An exclusive handle from the same catalog does not block the call,
                             // unlike the shared one in the next case.
                             return *p.catalog().open(p.dbf(), {table::ShareMode::kExclusive});
                           },
                           0, 0x04, false},
                      Case{"OpenSharedHere",
                           [](Parts& p, core::FaultEnv&) { return *p.catalog().open(p.dbf()); }, -1,
                           0x05, true},
                      Case{"Missing",
                           [](Parts& p, core::FaultEnv& env) {
                             // Only the table is renamed, so PARTS.CDX stays behind. It must
                             // survive, since a missing table gives -1 before anything is deleted.
                             EXPECT_TRUE(env.rename(p.dbf(), "/d/OTHER.DBF").ok());
                             return std::shared_ptr<table::Table>();
                           },
                           -1, -1, true},
                      Case{"FlagWriteFails",
                           [](Parts&, core::FaultEnv& env) {
                             // Fails the first file change after this point, which is the flag
                             // write. The index must still be there, so a failed write has to end
                             // the call before the deletion.
                             env.fail_at(1);
                             return std::shared_ptr<table::Table>();
                           },
                           -1, 0x05, true, nullptr, true}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Covers a path with no file and a file that is not a table. The second has a matching .CDX beside
// it, which must not be deleted on the strength of its name alone.
TEST(RemCdxFileTest, NotATableOrNoFileGivesMinusOne) {
  core::MemoryEnv env;
  table::Catalog catalog(env);
  ASSERT_TRUE(env.create_dir("/d").ok());
  EXPECT_EQ(temp::RemCdx(catalog, "/d/NONE.DBF"), -1);
  ASSERT_TRUE(core::write_file_atomic(env, "/d/JUNK.DBF", "not a table").ok());
  ASSERT_TRUE(core::write_file_atomic(env, "/d/JUNK.CDX", "index").ok());
  EXPECT_EQ(temp::RemCdx(catalog, "/d/JUNK.DBF"), -1);
  EXPECT_TRUE(env.exists("/d/JUNK.CDX"));
  EXPECT_EQ(*core::read_file(env, "/d/JUNK.DBF"), "not a table");
}

// Uses the real file system because the other holder is a separate process, which could not see a
// MemoryEnv.
TEST(RemCdxPeerTest, ATableAnotherProcessHasOpenIsLeftAlone) {
  testing_support::TempDir dir;
  Parts parts(*core::posix_env(), dir.path().string());
  testing_support::PeerProcess peer;
  ASSERT_EQ(peer.send("table.open " + parts.dbf() + " shared"), "ok");
  EXPECT_EQ(temp::RemCdx(parts.catalog(), parts.dbf()), -1);
  EXPECT_EQ(parts.flags(), 0x05);
  EXPECT_TRUE(core::posix_env()->exists(parts.cdx()));
  // Once the peer has ended, the same call succeeds, so its open handle was the only thing in the
  // way.
  ASSERT_EQ(peer.exit(), 0);
  EXPECT_EQ(temp::RemCdx(parts.catalog(), parts.dbf()), 0);
  EXPECT_EQ(parts.flags(), 0x04);
  EXPECT_FALSE(core::posix_env()->exists(parts.cdx()));
}

}  // namespace
