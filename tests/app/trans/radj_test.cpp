// The adjustment form on the transaction entry frame, over the tables of
// trans_fixture.h (item A at L1: 20 on hand, 10 used).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/forms/radj.h"
#include "platform/ui/headless_host.h"
#include "tests/app/trans/trans_fixture.h"

namespace {

using testing_support::Master;
using testing_support::text;

// Runs the adjustment form over the shared transaction tables. The two popup routines are replaced
// by recorders, so a test can see which one a key calls without anything opening.
class RadjTest : public testing_support::TransFormTest {
 protected:
  RadjTest() : TransFormTest("forms/radj", "radj") {
    for (const char* routine : {"temp/hvljpop", "temp/hvljpop2"}) {
      // The name is captured by value because the loop variable has moved on by the time a key
      // calls the routine.
      app_.runtime().register_routine(routine, [this, routine] { calls_.push_back(routine); });
    }
  }
  std::vector<std::string> lines() { return lines_of("radj"); }
  // "qtyhand/adjqty/adjdate/sellqty" of a master record.
  std::string figures(uint32_t recno) {
    const Master m = master(recno);
    // The date brings slashes of its own: "17/-3/12/01/2026/10" reads as 17 on hand, -3 adjusted,
    // 12/01/2026 and 10 used.
    return m.qtyhand + "/" + m.adjqty + "/" + m.adjdate + "/" + m.sellqty;
  }
  std::vector<std::string> calls_;
};

// The steps run one after another on the same open form, and the figures are compared once, after
// the last step. The lines are listed as item/location/quantity.
struct AdjCase {
  const char* name;
  std::vector<std::string> steps;
  std::string a;  // figures of A at L1 and of B at L1 afterwards
  std::string b;
  std::vector<std::string> lines;
};
// Lets a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const AdjCase& c, std::ostream* os) { *os << c.name; }

class AdjustmentPostingTest : public RadjTest, public ::testing::WithParamInterface<AdjCase> {};

TEST_P(AdjustmentPostingTest, MovesTheQuantityOnHandWithTheLinesSign) {
  ui::FormDriver f = open();
  for (const std::string& step : GetParam().steps) run(f, step);
  EXPECT_EQ(figures(1), GetParam().a);
  EXPECT_EQ(figures(2), GetParam().b);
  EXPECT_EQ(lines(), GetParam().lines);
}

// B as the tables start it: 30 on hand, nothing adjusted, a blank date and nothing used.
const char* const kUntouchedB = "30/0/  /  /    /0";

// The cases trace like this: -3 takes A from 20 to 17, and a change to -5 takes it to 17 + 3 - 5 =
// 15. Moving the line to B returns A to 20 and takes B from 30 to 25. adjqty and adjdate on A keep
// the figures of the first posting through changes, moves and deletes. Nothing stops the quantity
// at zero, so -25 leaves -5.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustmentPostingTest,
    ::testing::Values(
        AdjCase{"NewLine", {"add a -3"}, "17/-3/12/01/2026/10", kUntouchedB, {"A/L1/-3"}},
        AdjCase{"ChangedQuantity", {"add a -3", "qty -5"}, "15/-3/12/01/2026/10", kUntouchedB,
                {"A/L1/-5"}},
        AdjCase{"MovedToAnotherItem", {"add a -3", "qty -5", "item B"}, "20/-3/12/01/2026/10",
                "25/-5/12/01/2026/0", {"B/L1/-5"}},
        AdjCase{"DeleteTakesItBack", {"add a -5", "delete"}, "20/-5/12/01/2026/10", kUntouchedB,
                {}},
        AdjCase{"MoreThanOnHand", {"add a -25"}, "-5/-25/12/01/2026/10", kUntouchedB,
                {"A/L1/-25"}},
        AdjCase{"ZeroIsAccepted", {"add a 0"}, "20/0/12/01/2026/10", kUntouchedB, {"A/L1/0"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(RadjTest, APositiveQuantityIsRefusedAndKeepsTheFocus) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("tagnum1");
  f.type("a{TAB}");
  f.focus("rcvqty1");
  f.type("2{TAB}");
  EXPECT_EQ(messages(Kind::kWait), std::vector<std::string>{std::string(forms::kPositiveAdjustment)});
  EXPECT_EQ(frame().focused()->name(), "rcvqty1");
  // Replaces the refused 2 with -2. Now the focus may move on, and Save takes 20 - 2 = 18.
  f.type("{BACKSPACE}-2{TAB}");
  EXPECT_NE(frame().focused()->name(), "rcvqty1");
  f.click("cmdadd");
  EXPECT_EQ(master(1).qtyhand, "18");
}

TEST_F(RadjTest, OnlyTheFirstPopupKeyActs) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("tagnum1");
  // The second key is tried first, while the list of calls is still empty; its routine is
  // registered too, so a call would be recorded.
  f.press("F11");
  EXPECT_TRUE(calls_.empty());
  f.press("F10");
  EXPECT_EQ(calls_, std::vector<std::string>{"temp/hvljpop"});
}

TEST_F(RadjTest, TheLookupFillsCostAndUnitsAndWaitsForTheItemField) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("tagnum1");
  // Leaving the item field runs the look-up, which fills the line and shows the 20 on hand at L1.
  f.type("a{TAB}");
  EXPECT_EQ(line_field("cost"), "4.5");
  EXPECT_EQ(line_field("units"), "EA   ");
  EXPECT_EQ(line_field("supnum"), "0") << "the vendor is the picker's to fill";
  EXPECT_EQ(core::trim(f.text("qtyhand1")), "20.000");
  f.focus("loc1");
  // The two backspaces remove the L1 already in the field.
  f.type("{BACKSPACE}{BACKSPACE}L2{TAB}");
  EXPECT_EQ(core::trim(line_field("loc")), "L2");
  EXPECT_EQ(core::trim(f.text("qtyhand1")), "20.000") << "leaving the location looks nothing up";
  f.focus("tagnum1");
  // Leaving the item field again is enough to look up A at L2, even with nothing typed.
  f.type("{TAB}");
  EXPECT_EQ(core::trim(f.text("qtyhand1")), "5.000");
}

}  // namespace
