// The cost prompt as the receipt form's Save opens it: which actual and retail cost
// the master keeps, over tests/app/trans/receipt_fixture.h (item A at L1).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/forms/wchcost.h"
#include "platform/ui/headless_host.h"
#include "tests/app/trans/receipt_fixture.h"

namespace {

using testing_support::dec;
using testing_support::text;

// Receives stock through the receipt form while a script answers the cost prompt that Save opens,
// then reads the quantity on hand, the actual cost and the retail cost back as one string. A
// script has to be set before the Save that opens the prompt; the test that sets none expects no
// prompt. The longer receive() seeds the master and passes on to the shorter one, which receives
// against whatever the master holds by then. The seeded retail cost of 9.99 differs from every
// cost received, so finding it afterwards shows it was left alone.
class WchcostTest : public testing_support::ReceiptTest {
 protected:
  // A at L1 with `on_hand` at actual cost `acost` (retail 9.99); a receipt of `qty` at
  // `cost`, saved.
  void receive(ui::FormDriver& f, const char* on_hand, const char* acost, const char* qty,
               const char* cost) {
    set_master(1, "qtyhand", dec(on_hand));
    set_master(1, "acost", dec(acost));
    set_master(1, "rtcost", dec("9.99"));
    receive(f, qty, cost);
  }
  // A receipt of `qty` at `cost`, saved.
  void receive(ui::FormDriver& f, const char* qty, const char* cost) {
    // The qualifier is needed: the two overloads here hide the base's receive(), which takes the
    // item and a list of line fields.
    ReceiptTest::receive(f, "a", qty, {{"cost", dec(cost)}});
  }
  std::string costs() { return master_of("A", "L1", {"qtyhand", "acost", "rtcost"}); }
};

struct CostCase {
  const char* name;
  const char* on_hand;
  const char* acost;
  const char* qty;
  const char* cost;
  const char* button;
  const char* decimals;
  std::string costs;  // "qtyhand|acost|rtcost" afterwards
  std::string told;
};
void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

class CostTableTest : public WchcostTest, public ::testing::WithParamInterface<CostCase> {};

TEST_P(CostTableTest, TheChoiceSetsTheMastersCosts) {
  const CostCase& c = GetParam();
  app_.host().when_opens("forms/wchcost",
                         ui::Script().choose("cbodecimals", c.decimals).click(c.button));
  ui::FormDriver f = open();
  receive(f, c.on_hand, c.acost, c.qty, c.cost);
  EXPECT_EQ(costs(), c.costs);
  EXPECT_EQ(messages(Kind::kNoWait), std::vector<std::string>{c.told});
  EXPECT_TRUE(messages(Kind::kBox).empty()) << "no overwrite question";
  // A cost still pending in the form's raw cursor would be unsaved, even if the quantity had
  // reached the file.
  EXPECT_TRUE(frame().raw()->pending_records().empty()) << "the choice is not left in raw";
}

const std::string kAverage(forms::kAverageReplaced);
const std::string kNew(forms::kNewReplaced);

// The average weighs both stocks: (10 x 2 + 10 x 3) / 20 = 2.5, and overdrawn (-2 x 5 + 4 x 3) / 2
// = 1. A new cost of 1.236 at three decimals gives 1.236 actual but 1.24 retail; 1.25 at one
// decimal gives 1.3 for both.
INSTANTIATE_TEST_SUITE_P(
    Cases, CostTableTest,
    ::testing::Values(CostCase{"AverageOfTenAndTen", "10", "2", "10", "3", "cmdaverage", "2",
                               "20|2.5|9.99", kAverage},
                      CostCase{"AverageWithNothingOnHandIsTheNewCost", "0", "1.5", "4", "1.236",
                               "cmdaverage", "3", "4|1.236|9.99", kAverage},
                      CostCase{"NewAtThreeDecimalsKeepsTwoInTheRetailCost", "5", "1", "1", "1.236",
                               "cmdnew", "3", "6|1.236|1.24", kNew},
                      CostCase{"NewAtOneDecimal", "5", "1", "1", "1.25", "cmdnew", "1", "6|1.3|1.3",
                               kNew},
                      CostCase{"AnOverdrawnStockIsWeighedWithItsSign", "-2", "5", "4", "3",
                               "cmdaverage", "3", "2|1|9.99", kAverage}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(WchcostTest, ClosingWithoutAChoiceKeepsTheCosts) {
  app_.host().when_opens("forms/wchcost", ui::Script().close());
  ui::FormDriver f = open();
  receive(f, "10", "2", "10", "3");
  EXPECT_EQ(costs(), "20|2|9.99");
}

TEST_F(WchcostTest, TheDecimalsStartAtTwoEachTime) {
  app_.host().when_opens("forms/wchcost", ui::Script().choose("cbodecimals", "3").click("cmdnew"));
  ui::FormDriver f = open();
  receive(f, "10", "2", "1", "3.333");
  EXPECT_EQ(costs(), "11|3.333|3.33");
  // This script leaves the decimals alone, so 4.444 becoming 4.44 shows that the 3 chosen before
  // was not carried over.
  app_.host().when_opens("forms/wchcost", ui::Script().click("cmdnew"));
  receive(f, "1", "4.444");
  EXPECT_EQ(costs(), "12|4.44|4.44");
}

// No prompt (an unexpected one fails the test): the same cost, a later save of the
// line, nothing on hand after the receipt.
TEST_F(WchcostTest, ThePromptBelongsToAFirstSaveOfAnotherCostWithStockOnHand) {
  ui::FormDriver f = open();
  receive(f, "10", "3", "1", "3");
  // The same line goes from 1 to 4, so the stock becomes 10 + 4 = 14, not 15.
  step(f, "qty 4");
  EXPECT_EQ(costs(), "14|3|9.99");
  // With -9 on hand, receiving 1 leaves -8. The costs 2 and 7 differ, so the lack of stock alone
  // holds the prompt back.
  set_master(1, "qtyhand", dec("-9"));
  set_master(1, "acost", dec("2"));
  receive(f, "1", "7");
  EXPECT_EQ(costs(), "-8|2|9.99");
}

}  // namespace
