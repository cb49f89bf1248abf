// The number-text routine: fixed-width digit texts with an implied decimal point,
// their reading back, and the values it refuses.
#include "app/temp/lz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/decimal.h"
#include "tests/support/status_testing.h"

namespace {

using status_testing::has_code;
using status_testing::is_ok;

core::Decimal dec(const char* text) { return core::Decimal::parse(text).value(); }

core::Int128 pow10(int n) {
  core::Int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

struct LzCase {
  const char* in;
  int num;
  int decimal;
  const char* text;
};

void PrintTo(const LzCase& c, std::ostream* os) {
  *os << "lz(" << c.in << ", " << c.num << ", " << c.decimal << ")";
}

class LzExampleTest : public ::testing::TestWithParam<LzCase> {};

TEST_P(LzExampleTest, WritesTheDigitsAndReadsBackAsTheRoundedValue) {
  const LzCase& c = GetParam();
  const core::Result<std::string> text = temp::lz(dec(c.in), c.num, c.decimal);
  ASSERT_TRUE(is_ok(text));
  EXPECT_EQ(*text, c.text);
  const core::Result<core::Decimal> back = temp::lz_value(*text, c.decimal);
  ASSERT_TRUE(is_ok(back));
  EXPECT_EQ(*back, dec(c.in).rounded(c.decimal));
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, LzExampleTest,
    ::testing::Values(
        LzCase{"42", 7, 0, "0000042"}, LzCase{"0", 7, 0, "0000000"},
        LzCase{"9999999", 7, 0, "9999999"}, LzCase{"7", 2, 0, "07"}, LzCase{"2.5", 2, 0, "03"},
        LzCase{"12.345", 10, 3, "0000012345"}, LzCase{"3.5", 10, 3, "0000003500"},
        LzCase{"0.999", 10, 3, "0000000999"}, LzCase{"9.9996", 10, 3, "0000010000"},
        LzCase{"1234.5", 12, 2, "000000123450"}, LzCase{"0.25", 12, 2, "000000000025"},
        // Zero with decimals is all zeros; a halved last place rounds up.
        LzCase{"0", 10, 3, "0000000000"}, LzCase{"0.0005", 10, 3, "0000000001"},
        LzCase{"0.0004", 10, 3, "0000000000"}, LzCase{"12.125", 12, 2, "000000001213"},
        // Month and day of a date bound, and the widest quantities.
        LzCase{"12", 2, 0, "12"}, LzCase{"31", 2, 0, "31"},
        LzCase{"9999999.999", 10, 3, "9999999999"}, LzCase{"9999999999.994", 12, 2, "999999999999"},
        // Every digit a fraction digit: a zero integer part takes none.
        LzCase{"0.25", 2, 2, "25"}, LzCase{"0.005", 2, 2, "01"}));

// Every value a caller's field can hold gives exactly `num` characters, digits only,
// that read back as the value rounded: all of them for the small widths, and at every
// power of ten (just below, at, and just above) for the wide ones.
TEST(LzTest, EveryValueInRangeHasExactlyTheWidth) {
  struct Width {
    int num;
    int decimal;
  };
  const auto check = [](const core::Decimal& v, const Width& w) {
    const core::Result<std::string> text = temp::lz(v, w.num, w.decimal);
    ASSERT_TRUE(is_ok(text)) << v.to_string();
    ASSERT_EQ(text->size(), static_cast<size_t>(w.num)) << v.to_string() << " -> " << *text;
    ASSERT_EQ(text->find_first_not_of("0123456789"), std::string::npos) << *text;
    const core::Result<core::Decimal> back = temp::lz_value(*text, w.decimal);
    ASSERT_TRUE(is_ok(back));
    ASSERT_EQ(*back, v.rounded(w.decimal)) << v.to_string() << " -> " << *text;
  };
  // Exhaustive: every unit of the last place, and the halves between them.
  for (const Width w : {Width{2, 0}, Width{4, 2}, Width{3, 3}}) {
    const core::Int128 limit = pow10(w.num);
    for (core::Int128 u = 0; u < limit; ++u) {
      check(core::Decimal::from_units(u, w.decimal), w);
      if (u + 1 < limit) check(core::Decimal::from_units(u * 10 + 5, w.decimal + 1), w);
    }
  }
  for (const Width w : {Width{7, 0}, Width{10, 3}, Width{12, 2}}) {
    for (int digits = 0; digits <= w.num; ++digits) {
      const core::Int128 p = pow10(digits);
      for (const core::Int128 u : {p - 1, p, p + 1}) {
        if (u < 0 || u >= pow10(w.num)) continue;
        check(core::Decimal::from_units(u, w.decimal), w);
      }
    }
  }
}

TEST(LzTest, NegativeValuesAreRefusedNamingTheValue) {
  for (const char* in : {"-42", "-0.001", "-1234.5", "-0.0004"}) {
    const core::Result<std::string> text = temp::lz(dec(in), 12, 3);
    ASSERT_TRUE(has_code(text, core::StatusCode::kInvalidArgument)) << in;
    EXPECT_NE(text.status().message().find(dec(in).to_string()), std::string::npos)
        << text.status().to_string();
  }
}

TEST(LzTest, IntegerPartsWiderThanTheRoomAreRefused) {
  // The last two carry past the room only through rounding.
  const std::vector<LzCase> cases = {{"10000000", 7, 0, ""},  {"100", 2, 0, ""},
                                     {"10000000", 10, 3, ""}, {"1", 2, 2, ""},
                                     {"9999999.5", 7, 0, ""}, {"9999999.9995", 10, 3, ""}};
  for (const LzCase& c : cases) {
    EXPECT_TRUE(has_code(temp::lz(dec(c.in), c.num, c.decimal), core::StatusCode::kOverflow))
        << c.in << " at " << c.num << "," << c.decimal;
  }
}

TEST(LzTest, WidthsAndDecimalsThatCannotHoldAnyValueAreRefused) {
  struct Bad {
    int num;
    int decimal;
  };
  for (const Bad b : {Bad{0, 0}, Bad{-1, 0}, Bad{7, -1}, Bad{2, 3}, Bad{30, 19}}) {
    EXPECT_TRUE(has_code(temp::lz(dec("1"), b.num, b.decimal), core::StatusCode::kInvalidArgument))
        << b.num << "," << b.decimal;
  }
}

TEST(LzTest, ReadingBackTakesDigitsOnly) {
  const core::Result<core::Decimal> v = temp::lz_value("0000012345", 3);
  ASSERT_TRUE(is_ok(v));
  EXPECT_EQ(*v, dec("12.345"));
  EXPECT_EQ(v->scale(), 3);
  const std::vector<std::string> bad_texts = {"",        " 12", "12-",
                                              "0000-42", "1.5", std::string(39, '1')};
  for (const std::string& bad : bad_texts) {
    EXPECT_TRUE(has_code(temp::lz_value(bad, 0), core::StatusCode::kInvalidArgument)) << bad;
  }
  EXPECT_TRUE(has_code(temp::lz_value("12", 19), core::StatusCode::kInvalidArgument));
}

}  // namespace
