/*
 * Checks exact decimal numbers, each held as whole units and a scale, the value being units
 * divided by 10^scale. Two limits run through all the tests: at most 38 digits of units and at
 * most 18 decimals. Where a result has too many decimals it is rounded half away from zero; where
 * its whole part doesn't fit, the checked calls return kOverflow. Most tests walk a table of text
 * cases, parse them with D() and compare both the text and the scale, since equal values may
 * differ in scale.
 */
#include "platform/core/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace core {
namespace {

// Turns a literal into a value for the tests. A literal that doesn't parse fails the test but
// gives zero, so the remaining cases still run.
Decimal D(std::string_view text) {
  auto d = Decimal::parse(text);
  EXPECT_TRUE(d.ok()) << "parse " << text << ": " << d.status().to_string();
  return d.ok() ? *d : Decimal();
}

// 10^n as a Decimal at scale 0.
Decimal pow10(int n) { return D("1" + std::string(static_cast<size_t>(n), '0')); }

// nines(38) is the largest magnitude that fits, which makes it the starting point for the overflow
// cases.
std::string nines(int n) { return std::string(static_cast<size_t>(n), '9'); }

struct ParseCase {
  std::string text;
  std::string shortest;  // expected to_string, or "" for an error
  int scale = 0;
  StatusCode error = StatusCode::kOk;
};

TEST(DecimalParse, AcceptsFieldAndTypedForms) {
  // The scale counts the decimals as typed, so "-12.340" has scale 3 although its shortest text
  // drops the last zero. Zero loses its sign, and leading zeros don't count toward the 38 digits.
  const std::vector<ParseCase> cases = {
      {"  -12.340", "-12.34", 3},
      {".5", "0.5", 1},
      {"7.", "7", 0},
      {"+3", "3", 0},
      {"-0", "0", 0},
      {"-0.00", "0", 2},
      {"00012", "12", 0},
      {"        0.00", "0", 2},
      {std::string("  12.50\0\0", 9), "12.5", 2},             // NUL-padded numeric field
      {"1.2345678901234567891", "1.234567890123456789", 18},  // 19 decimals: rounded
      {"0.0000000000000000005", "0.000000000000000001", 18},  // half away at the 19th
      {"-0.0000000000000000005", "-0.000000000000000001", 18},
      {nines(38), nines(38), 0},
      {"0000000000" + nines(38), nines(38), 0},
      // 37 integer digits leave room for one decimal only.
      {nines(37) + ".25", nines(37) + ".3", 1},
  };
  for (const auto& c : cases) {
    auto d = Decimal::parse(c.text);
    ASSERT_TRUE(d.ok()) << c.text << ": " << d.status().to_string();
    EXPECT_EQ(d->to_string(), c.shortest) << c.text;
    // Checked apart from the text, because to_string() drops trailing zeros and would hide a wrong
    // scale.
    EXPECT_EQ(d->scale(), c.scale) << c.text;
  }
}

TEST(DecimalParse, RejectsBlankGarbageAndTooManyDigits) {
  // Blank text is an error here and not zero, so a caller has to handle an empty field itself.
  // Spaces may stand before the sign but not after it or between digits, and a tab isn't accepted
  // as a space.
  const std::vector<ParseCase> cases = {
      {"", "", 0, StatusCode::kSyntax},
      {"    ", "", 0, StatusCode::kSyntax},
      {std::string(4, '\0'), "", 0, StatusCode::kSyntax},
      {"-", "", 0, StatusCode::kSyntax},
      {".", "", 0, StatusCode::kSyntax},
      {"-.", "", 0, StatusCode::kSyntax},
      {"+-1", "", 0, StatusCode::kSyntax},
      {"- 5", "", 0, StatusCode::kSyntax},
      {"1.2.3", "", 0, StatusCode::kSyntax},
      {"1,000", "", 0, StatusCode::kSyntax},
      {"1e5", "", 0, StatusCode::kSyntax},
      {"12 3", "", 0, StatusCode::kSyntax},
      {"abc", "", 0, StatusCode::kSyntax},
      {"0x10", "", 0, StatusCode::kSyntax},
      {"5-", "", 0, StatusCode::kSyntax},
      {"\t5", "", 0, StatusCode::kSyntax},
      {"1" + nines(38), "", 0, StatusCode::kOverflow},
      // 38 nines and a half round up to 10^38.
      {nines(38) + ".5", "", 0, StatusCode::kOverflow},
  };
  for (const auto& c : cases) {
    auto d = Decimal::parse(c.text);
    // On failure the message shows what the text was wrongly taken for.
    ASSERT_FALSE(d.ok()) << c.text << " parsed as " << d->to_string();
    EXPECT_EQ(d.status().code(), c.error) << c.text;
  }
}

struct RoundCase {
  std::string value;
  int decimals;
  std::string rounded;    // format(decimals) of rounded(decimals)
  std::string truncated;  // format(decimals) of truncated(decimals)
};

TEST(DecimalRounding, HalfAwayFromZeroAndTruncation) {
  // Rounding depends on the digits that are cut, not on the sign: 2.5 gives 3 and -2.5 gives -3.
  // Truncation moves toward zero, so -1.99 becomes -1. A carry may lengthen the number, as when
  // 9.995 becomes 10.00.
  const std::vector<RoundCase> cases = {
      {"2.5", 0, "3", "2"},
      {"-2.5", 0, "-3", "-2"},
      {"1.2345", 3, "1.235", "1.234"},
      {"-1.2345", 3, "-1.235", "-1.234"},
      {"0.5", 0, "1", "0"},
      {"0.49", 0, "0", "0"},
      {"-0.005", 2, "-0.01", "0.00"},
      {"0.004", 2, "0.00", "0.00"},
      {"-0.004", 2, "0.00", "0.00"},  // no "-0.00"
      {"9.995", 2, "10.00", "9.99"},
      {"-1.99", 0, "-2", "-1"},
      {"1.5", 4, "1.5000", "1.5000"},  // a larger scale only rescales
      {"123.456789", 18, "123.456789000000000000", "123.456789000000000000"},
  };
  for (const auto& c : cases) {
    const Decimal d = D(c.value);
    const Decimal r = d.rounded(c.decimals);
    EXPECT_EQ(r.scale(), c.decimals) << c.value;
    EXPECT_EQ(r.format(c.decimals), c.rounded) << c.value << " rounded to " << c.decimals;
    // format() rounds by itself, so formatting the unrounded value must give the same text as
    // rounding it first.
    EXPECT_EQ(d.format(c.decimals), c.rounded) << c.value << " formatted at " << c.decimals;
    EXPECT_EQ(d.truncated(c.decimals).format(c.decimals), c.truncated)
        << c.value << " truncated to " << c.decimals;
  }
}

TEST(DecimalRounding, RescaleThatWouldPass38DigitsKeepsTheValue) {
  // At scale 2 these 37 digits would need 39 digits of units. rounded() then keeps value and scale
  // as they are, so a caller can't count on getting the scale it asked for.
  const Decimal big = D(nines(37));
  const Decimal r = big.rounded(2);
  EXPECT_EQ(r, big);
  EXPECT_EQ(r.scale(), 0);
}

struct FieldCase {
  std::string value;
  int width;
  int decimals;
  std::string field;  // "" when an error is expected
  StatusCode error = StatusCode::kOk;
};

// A numeric field has a fixed width that includes the sign and the point. Text that is too long is
// refused and not cut, because a cut number would be a different number.
TEST(DecimalFormatField, RightAlignedExactDecimalsOrOverflow) {
  // The width is judged after rounding: 99.995 at two decimals becomes "100.00", which fits 6
  // columns but not 5. A zero before the point may be given up to gain a column, so 0.5 fits in 3
  // as ".50", but not in 2. A width of 0, a negative number of decimals or more than 18 is an
  // invalid argument, not an overflow.
  const std::vector<FieldCase> cases = {
      {"12.5", 8, 2, "   12.50"},
      {"-3", 7, 2, "  -3.00"},
      {"1.005", 6, 2, "  1.01"},
      {"-1.005", 6, 2, " -1.01"},
      {"2.5", 1, 0, "3"},
      {"0", 1, 0, "0"},
      {"0", 10, 0, "         0"},
      {"12345.5", 8, 2, "12345.50"},
      {"0.5", 3, 2, ".50"},  // leading zero dropped to fit
      {"-0.5", 4, 2, "-.50"},
      {"-0.5", 5, 2, "-0.50"},  // kept when it fits
      {"99.995", 6, 2, "100.00"},
      {"12345.5", 7, 2, "", StatusCode::kOverflow},
      {"99.995", 5, 2, "", StatusCode::kOverflow},  // rounding adds a digit
      {"-1", 1, 0, "", StatusCode::kOverflow},      // the sign needs a column
      {"1.5", 2, 1, "", StatusCode::kOverflow},     // "1.5" cannot lose a digit
      {"0.5", 2, 2, "", StatusCode::kOverflow},
      {"1", 0, 0, "", StatusCode::kInvalidArgument},
      {"1", 20, 19, "", StatusCode::kInvalidArgument},
      {"1", 20, -1, "", StatusCode::kInvalidArgument},
  };
  for (const auto& c : cases) {
    auto f = D(c.value).format_field(c.width, c.decimals);
    if (c.error == StatusCode::kOk) {
      ASSERT_TRUE(f.ok()) << c.value << " N(" << c.width << "," << c.decimals
                          << "): " << f.status().to_string();
      EXPECT_EQ(*f, c.field) << c.value;
    } else {
      // The message shows the text that would have been stored where an error was expected.
      ASSERT_FALSE(f.ok()) << c.value << " stored as [" << *f << "]";
      EXPECT_EQ(f.status().code(), c.error) << c.value;
    }
  }
}

TEST(DecimalFromDouble, GoesThroughTheShortestText) {
  struct Case {
    double v;
    int scale;
    std::string expected;
  };
  // The double is turned into its shortest decimal text first and rounded from there. 2.675
  // therefore gives 2.68, where rounding the binary value would give 2.67. A negative zero loses
  // its sign.
  const std::vector<Case> cases = {
      {0.1, 2, "0.10"},
      {0.1, 18, "0.100000000000000000"},
      {2.675, 2, "2.68"},  // the binary value is below 2.675; its text is not
      {1.005, 2, "1.01"},
      {-2.5, 0, "-3"},
      {1e-7, 6, "0.000000"},
      {5e-7, 6, "0.000001"},
      {-5e-7, 6, "-0.000001"},
      {123456789.125, 2, "123456789.13"},
      {1e20, 0, "100000000000000000000"},
      {-0.0, 2, "0.00"},
  };
  for (const auto& c : cases) {
    auto d = Decimal::from_double(c.v, c.scale);
    ASSERT_TRUE(d.ok()) << c.v;
    EXPECT_EQ(d->scale(), c.scale) << c.v;
    EXPECT_EQ(d->format(c.scale), c.expected) << c.v;
  }
  // One tenth at scale 1 is exactly one unit, with no trace of the binary fraction.
  EXPECT_EQ(Decimal::from_double(0.1, 1)->units(), 1);
}

TEST(DecimalFromDouble, NonFiniteAndHugeOverflow) {
  // NaN and the infinities share the overflow code with numbers that are too large. -1e38 is the
  // nearest miss, as it has 39 digits.
  for (double v :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1e40, -1e38}) {
    auto d = Decimal::from_double(v, 0);
    ASSERT_FALSE(d.ok()) << v;
    EXPECT_EQ(d.status().code(), StatusCode::kOverflow) << v;
    // Choosing the scale freely doesn't help here, since it is the whole part that is too long.
    EXPECT_FALSE(Decimal::from_double_shortest(v).ok()) << v;
  }
  // 10^25 fits at scale 0 but not with 18 decimals (43 digits).
  EXPECT_TRUE(Decimal::from_double(1e25, 0).ok());
  // Asking for 18 decimals is an error when the units don't fit; the scale isn't lowered quietly.
  EXPECT_EQ(Decimal::from_double(1e25, 18).status().code(), StatusCode::kOverflow);
}

TEST(DecimalFromDouble, ShortestKeepsTheScaleTheTextNeeds) {
  struct Case {
    double v;
    std::string text;
    int scale;
  };
  // The scale is the number of decimals in the shortest text: 1.5e-7 is 0.00000015 and gets 8.
  // Below the 18th decimal nothing is left, so 1e-30 becomes 0 at scale 18 and is no error.
  const std::vector<Case> cases = {
      {0.1, "0.1", 1},
      {2.0, "2", 0},
      {1e20, "100000000000000000000", 0},
      {1.5e-7, "0.00000015", 8},
      {-12.25, "-12.25", 2},
      {1e-30, "0", 18},
      {0.30000000000000004, "0.30000000000000004", 17},
  };
  for (const auto& c : cases) {
    auto d = Decimal::from_double_shortest(c.v);
    ASSERT_TRUE(d.ok()) << c.v;
    EXPECT_EQ(d->to_string(), c.text) << c.v;
    EXPECT_EQ(d->scale(), c.scale) << c.v;
  }
}

TEST(DecimalArithmetic, SumsKeepTheLargerScaleAndAreExact) {
  // The operand with fewer decimals is brought to the larger scale: 1.50 and 1 are added as 150 +
  // 100 = 250 units at scale 2.
  const Decimal sum = D("1.50") + D("1");
  EXPECT_EQ(sum.scale(), 2);
  EXPECT_EQ(sum.format(2), "2.50");
  // This would fail with doubles, where 0.1 + 0.2 isn't 0.3.
  EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
  EXPECT_EQ((D("1.25") - D("3.5")).to_string(), "-2.25");
  EXPECT_EQ((-D("4.2")).to_string(), "-4.2");
  EXPECT_EQ(D("-4.2").abs().to_string(), "4.2");
}

TEST(DecimalArithmetic, CheckedAddDetects38Digits) {
  const Decimal max = D(nines(38));
  // The limit holds on both sides of zero, and for subtraction as well as addition.
  EXPECT_EQ(Decimal::checked_add(max, D("1")).status().code(), StatusCode::kOverflow);
  EXPECT_EQ(Decimal::checked_add(-max, D("-1")).status().code(), StatusCode::kOverflow);
  EXPECT_EQ(Decimal::checked_sub(-max, D("1")).status().code(), StatusCode::kOverflow);
  // Adding the largest value and its opposite is fine: only the result has to fit, and here it is
  // zero.
  auto zero = Decimal::checked_add(max, -max);
  ASSERT_TRUE(zero.ok());
  EXPECT_TRUE(zero->is_zero());
  // An exact sum that fits even though the common scale would not.
  auto same = Decimal::checked_add(pow10(37), D("0.0"));
  // 10^37 already has 38 digits and has no room for the decimal of 0.0, but the sum needs none.
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(*same, pow10(37));
  // With 0.5 the decimal is needed, and the call fails instead of rounding it away.
  EXPECT_EQ(Decimal::checked_add(pow10(37), D("0.5")).status().code(), StatusCode::kOverflow);
}

TEST(DecimalArithmetic, ProductsAddScalesAndCapAt18WithRounding) {
  // The units multiply and the scales add: 125 × 125 = 15625 at scale 2 + 2 = 4, which is 1.5625.
  const Decimal p = D("1.25") * D("1.25");
  EXPECT_EQ(p.scale(), 4);
  EXPECT_EQ(p.to_string(), "1.5625");
  EXPECT_EQ((D("-2.5") * D("4")).to_string(), "-10");
  // 10^-9 × 1.5·10^-9 = 1.5·10^-18 needs 19 decimals: rounded half away at 18.
  const Decimal tiny = D("0.000000001") * D("0.0000000015");
  EXPECT_EQ(tiny.scale(), 18);
  // The exact product ends in a half at the 19th decimal, so 1.5 units become 2; the negative case
  // below becomes -2.
  EXPECT_EQ(tiny.to_string(), "0.000000000000000002");
  EXPECT_EQ((D("-0.000000001") * D("0.0000000015")).to_string(), "-0.000000000000000002");
  // Units products past 128 bits, rounded back to 18 decimals.
  const Decimal third = D("3333333333333333333.333333333333333333");
  const Decimal one_and_half = D("1.500000000000000000");
  // The exact product is 4999999999999999999.9999999999999999995. Its last half rounds up and
  // carries through every nine, so a lost bit in the wide product would show at once.
  EXPECT_EQ((third * one_and_half).to_string(), "5000000000000000000");
  EXPECT_EQ((-third * one_and_half).to_string(), "-5000000000000000000");
  EXPECT_EQ((D("10000000000000000000.000000000000000000") * D("1.000000000000000000")), pow10(19));
}

TEST(DecimalArithmetic, CheckedMulDetects38Digits) {
  // Each factor fits, but the product 10^38 has 39 digits.
  EXPECT_EQ(Decimal::checked_mul(pow10(19), pow10(19)).status().code(), StatusCode::kOverflow);
  EXPECT_EQ(Decimal::checked_mul(pow10(37), D("-10")).status().code(), StatusCode::kOverflow);
  // 10^18 times 19 nines has 37 digits, so this one still fits and must come out exact.
  auto fits = Decimal::checked_mul(pow10(18), D(nines(19)));
  ASSERT_TRUE(fits.ok());
  EXPECT_EQ(fits->to_string(), nines(19) + std::string(18, '0'));
  // The product is only about 1.02 × 10^20, but at 18 decimals that takes 39 digits. The call
  // reports overflow and doesn't give up decimals to make it fit.
  EXPECT_EQ(
      Decimal::checked_mul(D("3333333333333333333.333333333333333333"), D("30.5")).status().code(),
      StatusCode::kOverflow);
}

TEST(DecimalArithmetic, DivideRoundsHalfAwayAtTheScale) {
  struct Case {
    std::string a, b;
    int scale;
    std::string expected;
  };
  // The scale belongs to the result and is independent of the operands: 1.5 / 0.25 at scale 1 is
  // 6.0. 1 / 8 = 0.125 is a tie and becomes 0.13. The last row has 20 whole digits and 18
  // decimals, which fills all 38.
  const std::vector<Case> cases = {
      {"1", "3", 2, "0.33"},
      {"2", "3", 2, "0.67"},
      {"-2", "3", 2, "-0.67"},
      {"2", "-3", 2, "-0.67"},
      {"1", "8", 2, "0.13"},
      {"-1", "8", 2, "-0.13"},
      {"10", "4", 0, "3"},
      {"1", "3", 18, "0.333333333333333333"},
      {"1.5", "0.25", 1, "6.0"},
      {"0.000000000000000001", "1000", 18, "0.000000000000000000"},
      {"10000000000000000000000", "700.000", 18, "14285714285714285714.285714285714285714"},
  };
  for (const auto& c : cases) {
    auto q = Decimal::divide(D(c.a), D(c.b), c.scale);
    ASSERT_TRUE(q.ok()) << c.a << "/" << c.b;
    EXPECT_EQ(q->scale(), c.scale);
    EXPECT_EQ(q->format(c.scale), c.expected) << c.a << "/" << c.b;
  }
  // A zero divisor is an invalid argument whatever its scale, and so is a result scale above 18.
  EXPECT_EQ(Decimal::divide(D("1"), D("0.00"), 2).status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(Decimal::divide(D("1"), D("3"), 19).status().code(), StatusCode::kInvalidArgument);
  // The quotient would be 10^55, although both operands are valid.
  EXPECT_EQ(Decimal::divide(pow10(37), D("0.000000000000000001"), 0).status().code(),
            StatusCode::kOverflow);
}

TEST(DecimalCompare, ByValueAcrossScales) {
  struct Case {
    std::string a, b;
    int expected;  // sign of a <=> b
  };
  // Values are compared, not units: 1.5 and 1.50 are equal with 15 and 150 units. Two rows differ
  // by a single unit in the 18th decimal, which a comparison through double would miss.
  const std::vector<Case> cases = {
      {"1.5", "1.50", 0},
      {"-0.5", "0.25", -1},
      {"-1.5", "-1.25", -1},
      {"2", "1.999999999999999999", 1},
      {"-2", "-1.999999999999999999", -1},
      {"0", "-0.000000000000000001", 1},
      {nines(37), "10000000000000000000.5", 1},
      {"10000000000000000000.000000000000000001", "10000000000000000000", 1},
  };
  for (const auto& c : cases) {
    const auto o = D(c.a) <=> D(c.b);
    // The ordering result isn't a number, so it is turned into -1, 0 or 1 to match the table.
    const int sign = o < 0 ? -1 : (o > 0 ? 1 : 0);
    EXPECT_EQ(sign, c.expected) << c.a << " vs " << c.b;
    // Equality must agree with the ordering, or sorting and lookup would treat the same pair
    // differently.
    EXPECT_EQ(D(c.a) == D(c.b), c.expected == 0) << c.a << " vs " << c.b;
  }
}

TEST(DecimalConvert, TextDoubleAndInteger) {
  EXPECT_EQ(D("12.500").to_string(), "12.5");
  EXPECT_EQ(D("-3.000").to_string(), "-3");
  EXPECT_EQ(Decimal().to_string(), "0");
  EXPECT_EQ(D("-0.05").to_string(), "-0.05");
  // Compared exactly and not with a tolerance: the result must be the same double that the literal
  // gives.
  EXPECT_EQ(D("0.1").to_double(), 0.1);
  EXPECT_EQ(D("-1234.5678").to_double(), -1234.5678);
  // Whole-number conversion cuts toward zero and doesn't round: 12.9 gives 12 and -12.9 gives -12.
  EXPECT_EQ(*D("12.9").to_int64(), 12);
  EXPECT_EQ(*D("-12.9").to_int64(), -12);
  // The negative range reaches one further than the positive one, so -2^63 converts while 2^63
  // overflows.
  EXPECT_EQ(*D("-9223372036854775808").to_int64(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(D("9223372036854775808").to_int64().status().code(), StatusCode::kOverflow);
}

}  // namespace
}  // namespace core
