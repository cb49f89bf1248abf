// Two workstations run automated receiving at once over the same typed lines (the
// second is tests/app/autorcp/peer): every typed quantity is received exactly once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/forms/makercp.h"
#include "tests/app/autorcp/autorcp_fixture.h"
#include "tests/support/peer_process.h"

namespace {

using autorcp_testing::AutoReceiptTest;
using autorcp_testing::num;
using autorcp_testing::Rows;
using autorcp_testing::text;

// Both processes work through the same forty order lines, so their runs meet on the same records.
// Four rounds repeat this on tables that already hold the receipts of earlier rounds.
constexpr int kLines = 40;
constexpr int kRounds = 4;

class TwoWorkstationsTest : public AutoReceiptTest {
 protected:
  // The peer is given this test's own folder, so both processes read and write the same table
  // files.
  void SetUp() override { ASSERT_EQ(peer_.send("open " + app_.folder()), "ok"); }
  void TearDown() override { EXPECT_EQ(peer_.send("exit"), "ok"); }

  static std::string item_of(int i) { return "ITEM" + std::to_string(i); }
  // The result lies between 1 and 3 and is never zero: round 0 types 1, 2, 3, 1 on items 0 to 3
  // and round 1 types 2, 3, 1, 2. So each line gains one receipt per round, and four rounds stay
  // far below the 1000 ordered.
  static int typed(int round, int i) { return 1 + (round + i) % 3; }

  // Types the round's quantity on every order line, straight into the table.
  void type_all(int round) {
    auto t = app_.catalog().open(app_.table_path("rord"));
    ASSERT_TRUE(t.ok());
    const size_t newqty = *(*t)->field_index("newqty");
    // Record i + 1 is the line of item i because the test adds the orders in that sequence.
    for (int i = 0; i < kLines; ++i) {
      const core::Value v = core::Value::number(core::Decimal::from_int(typed(round, i)));
      ASSERT_TRUE((*t)->replace(static_cast<uint32_t>(i + 1), newqty, v).ok());
    }
  }

  testing_support::PeerProcess peer_{INV_AUTORCP_PEER};
};

TEST_F(TwoWorkstationsTest, RunsAtOnceNeverReceiveALineTwice) {
  for (int i = 0; i < kLines; ++i) {
    item(item_of(i).c_str(), "MAIN", {{"qtyord", num("1000")}});
    order(item_of(i).c_str(), "MAIN", "1000", "0", "0");
  }
  std::vector<int> received(kLines, 0);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    type_all(round);
    // Indexing opens the tables exclusively: done before the other workstation starts.
    if (round == 0) {
      for (const char* t : {"raw", "rrcp", "rord"}) app_.index(t);
    }
    // The command is sent here and its reply is collected only after this process has clicked its
    // own button, which lets the two runs overlap.
    ASSERT_EQ(peer_.start("receive"), "");
    ui::FormDriver f = open(false);
    f.click("cmdcreate");
    EXPECT_EQ(peer_.reply(), "ok");
    EXPECT_EQ(last_message(), forms::kReceiptsCreated);

    Rows orders;
    Rows masters;
    for (int i = 0; i < kLines; ++i) {
      received[i] += typed(round, i);
      orders.push_back({item_of(i), std::to_string(received[i]), "0"});
      masters.push_back({item_of(i), std::to_string(received[i])});
    }
    // The expected totals add up over the rounds, so a line received twice would show as too much
    // credited, too much on hand and a receipt too many.
    EXPECT_EQ(table("rord", {"tagnum", "totrcvd", "newqty"}), orders);
    EXPECT_EQ(table("raw", {"tagnum", "qtyhand"}), masters);
    EXPECT_EQ(table("rrcp", {"tagnum"}).size(), static_cast<size_t>(kLines * (round + 1)));
  }
}

}  // namespace
