// Postings of running figures applied under record locks, over raw of trans_fixture.h
// (A at L1: 20 on hand, 10 used; B at L1: 30 on hand).
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "app/libs/postings.h"
#include "platform/core/memory_env.h"
#include "platform/data/session.h"
#include "tests/app/trans/trans_fixture.h"

namespace {

using testing_support::dec;
using testing_support::text;

// Postings are queued on batch_ and reach the table at apply(); take_back() then undoes what was
// applied. Other sessions write the same records in between, which shows what is worked out at
// apply time and what was fixed when queued.
class PostingBatchTest : public ::testing::Test {
 protected:
  PostingBatchTest() : app_(env_, "/run") {
    testing_support::stock_trans_tables(app_.catalog(), app_.folder());
    data::UseOptions options;
    options.order = "rtag";
    EXPECT_TRUE(session_.use(app_.table_path("raw"), options).ok());
  }
  testing_support::Master master(uint32_t recno) {
    return testing_support::read_master(app_.catalog(), app_.table_path("raw"), recno);
  }
  // Another workstation writes `field` of record `recno`.
  void set(uint32_t recno, const char* field, const char* value) {
    data::Session other(app_.catalog());
    // A failed ASSERT leaves this helper but not the test that called it, which carries on with
    // the record unchanged.
    ASSERT_TRUE(other.use(app_.table_path("raw")).ok());
    const data::Assignment a{field, dec(value)};
    ASSERT_TRUE(other.write_now("raw", recno, std::span(&a, 1)).ok());
  }
  // Gives null when raw has no record for the key, so a result may be chained on without a check
  // only for items known to be in the table.
  libs::MasterPosting* item(const char* tag, const char* loc) {
    return batch_.to("raw", "rtag", libs::rtag_key(tag, loc));
  }

  // The order of these four members matters: each one is built from the one before it, and
  // destruction runs the other way, so the batch goes before its session.
  core::MemoryEnv env_;
  testing_support::AppFixture app_;
  data::Session session_{app_.catalog()};
  libs::PostingBatch batch_{session_};
};

TEST_F(PostingBatchTest, AFloorHoldsAndAFillTakesOnlyAnEmptyField) {
  // A has 10 used, so adding -15 would give -5 and the floor holds it at 0. Its units and vendor
  // are already filled and refuse the new values, while B's are empty and take them.
  item("A", "L1")->add_floored("sellqty", *core::Decimal::parse("-15"), core::Decimal())
      .fill("units", text("BOX"))
      .fill("supnum", dec("99"));
  item("B", "L1")->fill("units", text("BOX")).fill("supnum", dec("99"));
  EXPECT_EQ(item("Z", "L1"), nullptr) << "no record, nothing queued";
  ASSERT_TRUE(batch_.apply().ok());
  EXPECT_EQ(master(1).sellqty, "0");
  EXPECT_EQ(master(1).units, "EA   ");
  EXPECT_EQ(master(1).supnum, "12");
  EXPECT_EQ(master(2).units, "BOX  ");
  EXPECT_EQ(master(2).supnum, "99");
}

// A's posting succeeds first (20 - 5 = 15, last quantity 5). B's then cannot fit: N(11,3) leaves
// seven digits before the point and 99999999 already has eight. A must be back at 20 and 0 as if
// nothing had been applied.
TEST_F(PostingBatchTest, AFailedPostingTakesBackThoseAppliedBeforeIt) {
  item("A", "L1")->add("qtyhand", *core::Decimal::parse("-5")).set("lastqty", dec("5"));
  item("B", "L1")->add("qtyhand", *core::Decimal::parse("99999999"));  // past N(11,3)
  const core::Status st = batch_.apply();
  EXPECT_TRUE(st.is(core::StatusCode::kOverflow)) << st.to_string();
  EXPECT_EQ(master(1).qtyhand, "20");
  EXPECT_EQ(master(1).lastqty, "0");
  EXPECT_EQ(master(2).qtyhand, "30");
  // The queue is emptied on failure too, so a later apply() does not repeat these postings.
  EXPECT_TRUE(batch_.empty());
}

TEST_F(PostingBatchTest, TakingBackKeepsWhatOthersPostedSince) {
  item("A", "L1")->add("qtyhand", *core::Decimal::parse("-5")).set("lastqty", dec("5"));
  ASSERT_TRUE(batch_.apply().ok());
  // Another workstation posts 3 and sets the last quantity afterwards.
  data::Session other(app_.catalog());
  ASSERT_TRUE(other.use(app_.table_path("raw")).ok());
  ASSERT_TRUE(other.increment("raw", 1, "qtyhand", *core::Decimal::parse("-3")).ok());
  const data::Assignment last{"lastqty", dec("3")};
  ASSERT_TRUE(other.write_now("raw", 1, std::span(&last, 1)).ok());
  // The quantity is undone by adding the 5 back to the present figure, 20 - 5 - 3 + 5 = 17, and
  // not by restoring the old 20. The last quantity stays at 3 because it no longer holds the 5
  // this batch wrote.
  ASSERT_TRUE(batch_.take_back().ok());
  EXPECT_EQ(master(1).qtyhand, "17");
  EXPECT_EQ(master(1).lastqty, "3");
}

// A quantity spread over records: raw's qtyhand stands for a received quantity and
// rqtyord for the quantity it may reach (A at L1: 20 of 24; B: 30 of 31; A at L2: 5 of 5).
TEST_F(PostingBatchTest, ACreditTakesWhatEachRecordHasRoomForAsReReadUnderItsLock) {
  set(1, "rqtyord", "24");
  set(2, "rqtyord", "31");
  set(3, "rqtyord", "5");
  // One quantity shared by three postings: each draws from what the ones before it left, and after
  // apply() the test reads the remainder from the same object.
  auto pool = std::make_shared<core::Decimal>(*core::Decimal::parse("7"));
  // The queue order decides who draws first. Record 3 has no room, record 1 then has 24 - 22 = 2
  // and record 2 has 31 - 30 = 1, which leaves 7 - 3 = 4.
  for (uint32_t recno : {3u, 1u, 2u})
    batch_.to_record("raw", recno)->credit("qtyhand", "rqtyord", pool);
  // Another workstation takes 2 of A's room after the postings were queued.
  set(1, "qtyhand", "22");
  ASSERT_TRUE(batch_.apply().ok());
  EXPECT_EQ(master(3).qtyhand, "5") << "no room";
  EXPECT_EQ(master(1).qtyhand, "24") << "the 2 left, not the 4 seen when queued";
  EXPECT_EQ(master(2).qtyhand, "31");
  EXPECT_EQ(pool->to_string(), "4") << "the rest of the quantity is left over";
  // Each record gives up just what it was credited: 24 - 2 = 22 keeps the other workstation's
  // figure, and 31 - 1 = 30.
  ASSERT_TRUE(batch_.take_back().ok());
  EXPECT_EQ(master(1).qtyhand, "22");
  EXPECT_EQ(master(2).qtyhand, "30");
}

TEST_F(PostingBatchTest, ADebitTakesAtMostWhatEachRecordHolds) {
  set(1, "qtyhand", "3");
  auto pool = std::make_shared<core::Decimal>(*core::Decimal::parse("5"));
  // A debit needs no limit field, as the record's own quantity is the limit. From a pool of 5 the
  // first record gives its 3, the second the remaining 2 (30 to 28), and the third is not touched.
  for (uint32_t recno : {1u, 2u, 3u}) batch_.to_record("raw", recno)->debit("qtyhand", pool);
  ASSERT_TRUE(batch_.apply().ok());
  EXPECT_EQ(master(1).qtyhand, "0");
  EXPECT_EQ(master(2).qtyhand, "28");
  EXPECT_EQ(master(3).qtyhand, "5") << "nothing left to take";
  EXPECT_TRUE(pool->is_zero());
}

}  // namespace
