// Locks and open modes between two processes (the test peer) and between handles of
// one process. Every step waits for the peer's reply; nothing sleeps.
#include <gtest/gtest.h>

#include "platform/core/env.h"
#include "platform/table/dbf_format.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/platform/table/table_testing.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_util.h"

namespace {

using table::Catalog;
using table::FieldSpec;
using table::FieldType;
using table::OpenOptions;
using table::ShareMode;
using table::Table;
using testing_support::PeerProcess;

TEST(LockOffsets, FollowTheFamilyScheme) {
  EXPECT_EQ(table::dbf::record_lock_offset(1), 2147483645u);
  EXPECT_EQ(table::dbf::record_lock_offset(100), 2147483546u);
  EXPECT_EQ(table::dbf::kHeaderLockOffset, 2147483646u);
  EXPECT_EQ(table::dbf::kFileLockStart + table::dbf::kFileLockLength - 1,
            table::dbf::kHeaderLockOffset);
  EXPECT_GT(table::dbf::kModeRegionOffset,
            table::dbf::kFileLockStart + table::dbf::kFileLockLength - 1);
  EXPECT_EQ(table::dbf::record_lock_offset(table::dbf::kMaxLockableRecord),
            table::dbf::kFileLockStart);
}

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("parts.dbf");
    const std::vector<FieldSpec> fields = {{"PARTNO", FieldType::kCharacter, 10, 0}};
    ASSERT_OK(table::create_table(catalog_, path_, fields));
    auto t = catalog_.open(path_);
    ASSERT_OK(t);
    for (int i = 0; i < 10; ++i) {
      ASSERT_OK((*t)->append_blank());
    }
  }

  std::shared_ptr<Table> open(ShareMode mode = ShareMode::kShared) {
    OpenOptions options;
    options.mode = mode;
    auto t = catalog_.open(path_, options);
    EXPECT_OK(t);
    return t.ok() ? *t : nullptr;
  }

  std::string off(uint64_t offset) { return std::to_string(offset); }

  testing_support::TempDir dir_;
  std::string path_;
  Catalog catalog_{*core::posix_env()};
};

TEST_F(LockTest, RecordLockOfThePeerRefusedUntilItCloses) {
  PeerProcess peer;
  ASSERT_EQ(peer.send("table.open " + path_ + " shared"), "ok");
  ASSERT_EQ(peer.send("table.lock_record " + path_ + " 3"), "ok");
  auto t = open();
  ASSERT_NE(t, nullptr);
  EXPECT_CODE(t->lock_record(3), kLocked);
  EXPECT_CODE(t->replace(3, 0, core::Value::text("MINE")), kLocked);
  EXPECT_CODE(t->delete_record(3), kLocked);
  EXPECT_CODE(t->lock_file(), kLocked);
  EXPECT_OK(t->lock_record(4));  // several at once
  EXPECT_OK(t->lock_record(5));
  EXPECT_OK(t->replace(4, 0, core::Value::text("MINE")));
  EXPECT_EQ(peer.send("table.lock_record " + path_ + " 4"), "locked");
  EXPECT_EQ(peer.send("table.put " + path_ + " 5 PARTNO THEIRS"), "locked");
  // Without a lock of its own, our replace locks the record for its duration only.
  EXPECT_OK(t->replace(6, 0, core::Value::text("MINE")));
  EXPECT_EQ(peer.send("table.lock_record " + path_ + " 6"), "ok");

  ASSERT_EQ(peer.send("table.close " + path_), "ok");
  EXPECT_OK(t->lock_record(3));
  EXPECT_OK(t->replace(3, 0, core::Value::text("MINE")));
  EXPECT_EQ(t->locked_records(), (std::vector<uint32_t>{3, 4, 5}));
  ASSERT_OK(t->unlock_record(4));
  ASSERT_EQ(peer.send("table.open " + path_ + " shared"), "ok");
  EXPECT_EQ(peer.send("table.lock_record " + path_ + " 4"), "ok");
  EXPECT_EQ(peer.send("table.lock_record " + path_ + " 3"), "locked");
  EXPECT_EQ(peer.send("table.get " + path_ + " 3 PARTNO"), "MINE      ");
}

TEST_F(LockTest, LocksSitAtTheSchemesOffsets) {
  PeerProcess peer;
  ASSERT_EQ(peer.send("open " + path_), "ok");  // a raw file handle in the peer
  auto t = open();
  ASSERT_NE(t, nullptr);
  ASSERT_OK(t->lock_record(7));
  EXPECT_EQ(peer.send("lock " + path_ + " " + off(0x7FFFFFFE - 7) + " 1 shared"), "locked");
  EXPECT_EQ(peer.send("lock " + path_ + " " + off(0x7FFFFFFE - 8) + " 1 exclusive"), "ok");
  ASSERT_OK(t->lock_header());
  EXPECT_EQ(peer.send("lock " + path_ + " 2147483646 1 shared"), "locked");
  // The mode region is held shared by every open: shared locks pass, exclusive fail.
  EXPECT_EQ(peer.send("lock " + path_ + " 2147483647 1 shared"), "ok");
  EXPECT_EQ(peer.send("unlock " + path_ + " 2147483647 1"), "ok");
  EXPECT_EQ(peer.send("lock " + path_ + " 2147483647 1 exclusive"), "locked");
  ASSERT_OK(t->unlock_all());
  EXPECT_EQ(peer.send("unlock " + path_ + " " + off(0x7FFFFFFE - 8) + " 1"), "ok");

  ASSERT_OK(t->lock_file());
  EXPECT_EQ(peer.send("lock " + path_ + " " + off(0x77FFFFFF) + " 1 shared"), "locked");
  EXPECT_EQ(peer.send("lock " + path_ + " " + off(0x77FFFFFE) + " 1 exclusive"), "ok");
  EXPECT_EQ(peer.send("lock " + path_ + " 2147483646 1 shared"), "locked");
}

// Unlocking the file lock keeps record locks taken on their own, although the file
// lock's range covered their bytes.
TEST_F(LockTest, FileUnlockKeepsExplicitRecordLocks) {
  PeerProcess peer;
  ASSERT_EQ(peer.send("table.open " + path_ + " shared"), "ok");
  auto t = open();
  ASSERT_NE(t, nullptr);
  ASSERT_OK(t->lock_record(5));
  ASSERT_OK(t->lock_file());
  ASSERT_OK(t->lock_record(8));  // under the file lock
  ASSERT_OK(t->lock_header());
  EXPECT_EQ(peer.send("table.lock_record " + path_ + " 9"), "locked");
  EXPECT_EQ(peer.send("table.append " + path_), "locked");
  ASSERT_OK(t->unlock_file());
  EXPECT_EQ(peer.send("table.lock_record " + path_ + " 9"), "ok");
  EXPECT_EQ(peer.send("table.lock_record " + path_ + " 5"), "locked");
  EXPECT_EQ(peer.send("table.lock_record " + path_ + " 8"), "locked");
  EXPECT_EQ(peer.send("table.append " + path_), "locked");  // header still ours
  ASSERT_OK(t->unlock_header());
  EXPECT_EQ(peer.send("table.append " + path_), "11");
  EXPECT_EQ(t->record_count(), 10u);
  EXPECT_OK(t->refresh());
  EXPECT_EQ(t->record_count(), 11u);
}

TEST_F(LockTest, ExclusiveOpenFailsWhileThePeerHasTheTable) {
  PeerProcess peer;
  ASSERT_EQ(peer.send("table.open " + path_ + " shared"), "ok");
  EXPECT_CODE(catalog_.open(path_, OpenOptions{ShareMode::kExclusive, false, true}), kInUse);
  auto busy = catalog_.in_use(path_);
  ASSERT_OK(busy);
  EXPECT_TRUE(*busy);
  ASSERT_EQ(peer.send("table.close " + path_), "ok");
  busy = catalog_.in_use(path_);
  ASSERT_OK(busy);
  EXPECT_FALSE(*busy);

  auto mine = open(ShareMode::kExclusive);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(peer.send("table.open " + path_ + " shared"), "in_use");
  EXPECT_EQ(peer.send("table.in_use " + path_), "yes");
  mine.reset();  // the last handle: the table closes
  EXPECT_EQ(peer.send("table.in_use " + path_), "no");
  EXPECT_EQ(peer.send("table.open " + path_ + " exclusive"), "ok");
}

TEST_F(LockTest, AppendOfThePeerWaitsForOurHeaderLock) {
  PeerProcess peer;
  ASSERT_EQ(peer.send("table.open " + path_ + " shared"), "ok");
  auto t = open();
  ASSERT_NE(t, nullptr);
  ASSERT_OK(t->lock_header());
  EXPECT_EQ(peer.send("table.append " + path_), "locked");
  ASSERT_OK(t->append_blank());  // ours holds the header lock already
  ASSERT_OK(t->unlock_header());
  EXPECT_EQ(peer.send("table.append " + path_), "12");
  auto r = t->append_blank();
  ASSERT_OK(r);
  EXPECT_EQ(*r, 13u);  // the count was re-read under the header lock
}

TEST_F(LockTest, AProcessKilledReleasesItsLocks) {
  PeerProcess peer;
  ASSERT_EQ(peer.send("table.open " + path_ + " exclusive"), "ok");
  EXPECT_CODE(catalog_.open(path_), kInUse);
  peer.kill();
  EXPECT_NE(open(), nullptr);
}

// Inside one process every view shares one table object; an exclusive open or the
// in-use test sees the other handles.
TEST_F(LockTest, HandlesOfThisProcessShareOneTable) {
  auto a = open();
  ASSERT_NE(a, nullptr);
  auto b = catalog_.open(dir_.file("PARTS.DBF"));  // another spelling, the same table
  ASSERT_OK(b);
  EXPECT_EQ(a.get(), b->get());
  EXPECT_CODE(catalog_.open(path_, OpenOptions{ShareMode::kExclusive, false, true}), kInUse);
  auto busy = catalog_.in_use(path_);
  ASSERT_OK(busy);
  EXPECT_TRUE(*busy);
  a.reset();
  *b = nullptr;
  EXPECT_EQ(catalog_.find_open(path_), nullptr);
  busy = catalog_.in_use(path_);
  ASSERT_OK(busy);
  EXPECT_FALSE(*busy);

  auto exclusive = open(ShareMode::kExclusive);
  ASSERT_NE(exclusive, nullptr);
  auto view = catalog_.open(path_);  // a second view of this process shares it
  ASSERT_OK(view);
  EXPECT_TRUE((*view)->exclusive());
  // A second catalog is another user: its File conflicts like another process.
  Catalog other(*core::posix_env());
  EXPECT_CODE(other.open(path_), kInUse);
  EXPECT_CODE(catalog_.in_use(dir_.file("missing.dbf")), kNotFound);
}

}  // namespace
