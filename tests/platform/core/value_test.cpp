/*
 * Pins down the rules for text, number parsing and the Value type that holds one datum of any
 * kind. Most tests are tables of rows run through one loop, with the row's text or name in the
 * failure message. The text rules come first: blank padding, ASCII-only case and byte order. Then
 * come the reading of a number from the front of a text, and Value's kinds, display and decimal
 * conversion. The last tests contrast comparison, which works across related kinds, with identity,
 * which does not.
 */
#include "platform/core/value.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace core {
namespace {

// For literals known to parse; value() takes the result without a check, which keeps the tables
// short.
Decimal D(std::string_view text) { return Decimal::parse(text).value(); }

Date ymd(int y, int m, int d) { return Date::from_ymd(y, m, d).value(); }

TEST(TextRules, EqualityIgnoresTrailingBlanksAndCompareIsBlankPadded) {
  struct Case {
    std::string a, b;
    bool equal;
    int order;  // sign of text_compare(a, b)
  };
  // The shorter text is compared as if filled with blanks. For AB against ABC, a blank (0x20)
  // meets C (0x43), so AB comes first; for a tab after AB, 0x09 meets the blank and the longer
  // text comes first.
  const std::vector<Case> cases = {
      {"AB ", "AB", true, 0},    {"AB", "AB   ", true, 0},
      {"", "   ", true, 0},      {"AB", "ABC", false, -1},     // whole text, not a prefix match
      {"ABC", "AB", false, 1},   {"AB", " AB", false, 1},      // leading blanks count
      {"A", "a", false, -1},     {"\xE9", "z", false, 1},      // unsigned bytes: 0xE9 after 'z'
      {"z", "\x81", false, -1},  {"AB\x01", "AB", false, -1},  // the pad blank (0x20) is above 0x01
      {"AB\t", "AB", false, -1},                               // only spaces are blanks
      {"AB!", "AB", false, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_equal(c.a, c.b), c.equal) << "[" << c.a << "] [" << c.b << "]";
    const int order = text_compare(c.a, c.b);
    // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((order > 0) - (order < 0), c.order) << "[" << c.a << "] [" << c.b << "]";
    // Swapping the arguments must flip the sign, or a sort using this comparison would be
    // inconsistent.
    const int reverse = text_compare(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order) << "[" << c.b << "] [" << c.a << "]";
  }
}

TEST(TextRules, PrefixMatchingIgnoresThePrefixsTrailingBlanks) {
  struct Case {
    std::string text, prefix;
    bool match;
  };
  // Blanks are dropped from the end of the prefix only. A prefix of nothing but blanks therefore
  // becomes empty and matches any text, even an empty one.
  const std::vector<Case> cases = {
      {"ABCD", "AB", true}, {"ABCD", "AB  ", true}, {"AB", "ABC", false}, {"AB", "AB", true},
      {"XAB", "AB", false}, {"anything", "", true}, {"", "  ", true},     {"A B", "A B", true},
      {"AB", "AB ", true},  {"A", "AB", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_starts_with(c.text, c.prefix), c.match)
        << "[" << c.text << "] [" << c.prefix << "]";
  }
}

TEST(TextRules, PaddingTrimmingAndAsciiCase) {
  EXPECT_EQ(pad_right("AB", 5), "AB   ");
  // Padding also cuts: the result has exactly the width asked for. Both directions keep the left
  // end, so pad_left of ABCDEF to 3 gives ABC, not DEF.
  EXPECT_EQ(pad_right("ABCDEF", 3), "ABC");
  EXPECT_EQ(pad_right("", 2), "  ");
  EXPECT_EQ(pad_left("AB", 5), "   AB");
  EXPECT_EQ(pad_left("ABCDEF", 3), "ABC");
  EXPECT_EQ(pad_left("ABC", 0), "");
  EXPECT_EQ(trim_right("  A B  "), "  A B");
  EXPECT_EQ(trim_left("  A B  "), "A B  ");
  EXPECT_EQ(trim("  A B  "), "A B");
  EXPECT_EQ(trim("    "), "");
  EXPECT_EQ(trim_right("A\t"), "A\t");
  // Bytes above 0x7F pass through unchanged, because which letter they stand for depends on the
  // code page.
  EXPECT_EQ(upper("abc xyz 09 \xE9\xFC\xE0"), "ABC XYZ 09 \xE9\xFC\xE0");
  EXPECT_EQ(lower("ABC XYZ @[ \xC9\xDC\xC0"), "abc xyz @[ \xC9\xDC\xC0");
  EXPECT_EQ(upper("`{"), "`{");  // the neighbours of the letter ranges
}

TEST(TextRules, NamesCompareIgnoringAsciiCaseOnly) {
  EXPECT_TRUE(equals_ignore_case("TagNum", "TAGNUM"));
  EXPECT_TRUE(equals_ignore_case("", ""));
  EXPECT_FALSE(equals_ignore_case("TAGNUM", "TAGNUM "));  // length counts, no trimming
  // These two differ only in bit 0x20, just as A and a do, so a comparison that merely masks that
  // bit would wrongly call them equal.
  EXPECT_FALSE(equals_ignore_case("@", "`"));             // neighbours of the letter ranges
  EXPECT_FALSE(equals_ignore_case("\xE9", "\xC9"));       // code-page letters keep their case
  EXPECT_EQ(ascii_upper('z'), 'Z');
  EXPECT_EQ(ascii_upper('{'), '{');
  EXPECT_EQ(ascii_upper('\xE9'), '\xE9');
}

TEST(TextRules, IdentifierRule) {
  struct Case {
    std::string text;
    size_t max_length;
    bool ok;
  };
  // A name starts with a letter or underscore and goes on with letters, digits or underscores,
  // ASCII only. The limit is inclusive: with 10, ten letters pass and eleven fail.
  const std::vector<Case> cases = {
      {"QTY", 10, true},    {"_tmp1", 10, true},        {"a", 1, true},
      {"", 10, false},      {"1QTY", 10, false},        {"QTY HAND", 10, false},
      {"QTY-1", 10, false}, {"ABCDEFGHIJK", 10, false}, {"ABCDEFGHIJ", 10, true},
      {"N\xC9", 10, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_identifier(c.text, c.max_length), c.ok) << c.text << " / " << c.max_length;
  }
}

TEST(TextRules, QuotedExcerptCutsAtFortyBytes) {
  EXPECT_EQ(quoted_excerpt("12/31/1999"), "\"12/31/1999\"");
  EXPECT_EQ(quoted_excerpt(std::string(40, 'x')), "\"" + std::string(40, 'x') + "\"");
  // The dots come on top of the 40 bytes kept, inside the closing quote, and appear only when
  // something was cut.
  EXPECT_EQ(quoted_excerpt(std::string(41, 'x')), "\"" + std::string(40, 'x') + "...\"");
}

TEST(LeadingNumber, ReadsLikeVal) {
  struct Case {
    std::string text;
    std::string value;
    int scale;
  };
  // Reading skips leading white space, takes an optional sign, digits and one point, and stops at
  // the first character that does not fit; with no digits the result is zero, not an error. The
  // scale keeps the decimals as typed, so 12.50 prints as 12.5 but has scale 2. Decimals beyond 18
  // places are dropped, as the last row shows with its 20 places.
  const std::vector<Case> cases = {
      {"  12.5abc", "12.5", 1},
      {"abc", "0", 0},
      {"-3", "-3", 0},
      {"+4.25", "4.25", 2},
      {".5", "0.5", 1},
      {"-.5x", "-0.5", 1},
      {"1.2.3", "1.2", 1},
      {"1e5", "1", 0},
      {"- 3", "0", 0},
      {"\t 7", "7", 0},
      {"", "0", 0},
      {".", "0", 0},
      {"12.50", "12.5", 2},
      {"007", "7", 0},
      {"3,000", "3", 0},
      {"5.", "5", 0},
      {"  -0.25-", "-0.25", 2},
      {"--5", "0", 0},
      {"1.00000000000000000001", "1", 18},
  };
  for (const auto& c : cases) {
    const Decimal d = leading_number(c.text);
    EXPECT_EQ(d.to_string(), c.value) << "[" << c.text << "]";
    EXPECT_EQ(d.scale(), c.scale) << "[" << c.text << "]";
  }
  // Too many digits neither fail nor wrap around: 45 nines read as 38 nines, with the sign kept.
  const std::string huge(45, '9');
  EXPECT_EQ(leading_number(huge).to_string(), std::string(38, '9'));
  EXPECT_EQ(leading_number("-" + huge).to_string(), "-" + std::string(38, '9'));
}

TEST(ValueKinds, FactoriesAccessorsAndDisplay) {
  struct Case {
    Value v;
    ValueKind kind;
    bool numeric;
    std::string display;
  };
  // Currency is rounded to four decimals, so 1.23456 shows as 1.2346. An empty date keeps its
  // slashes and width, and 13 * 3600 * 1000 milliseconds after midnight shows as 1 PM. Text is
  // shown with its trailing blanks.
  const std::vector<Case> cases = {
      {Value(), ValueKind::kNull, false, ".NULL."},
      {Value::text("AB "), ValueKind::kText, false, "AB "},
      {Value::number(D("12.50")), ValueKind::kNumber, true, "12.5"},
      {Value::integer(-7), ValueKind::kInteger, true, "-7"},
      {Value::real(0.1), ValueKind::kDouble, true, "0.1"},
      {Value::currency(D("1.23456")), ValueKind::kCurrency, true, "1.2346"},
      {Value::date(ymd(2024, 3, 5)), ValueKind::kDate, false, "03/05/2024"},
      {Value::date(Date()), ValueKind::kDate, false, "  /  /    "},
      {Value::datetime(DateTime(ymd(2024, 3, 5), 13 * 3600 * 1000)), ValueKind::kDateTime, false,
       "03/05/2024 01:00:00 PM"},
      {Value::logical(true), ValueKind::kLogical, false, ".T."},
      {Value::logical(false), ValueKind::kLogical, false, ".F."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.kind(), c.kind) << c.display;
    EXPECT_EQ(c.v.is_numeric(), c.numeric) << c.display;
    EXPECT_EQ(c.v.display(), c.display);
  }
  EXPECT_EQ(Value::currency(D("1.23456")).as_currency().scale(), 4);
}

TEST(ValueKinds, ToDecimal) {
  EXPECT_EQ(*Value::integer(5).to_decimal(), D("5"));
  EXPECT_EQ(*Value::number(D("2.50")).to_decimal(), D("2.5"));
  EXPECT_EQ(*Value::currency(D("3.1")).to_decimal(), D("3.1"));
  // A double converts through its short decimal form: 0.1 becomes 1 unit at scale 1, not the long
  // expansion of the nearest binary fraction.
  auto tenth = Value::real(0.1).to_decimal();
  ASSERT_TRUE(tenth.ok());
  EXPECT_EQ(tenth->units(), 1);
  EXPECT_EQ(tenth->scale(), 1);
  // Text is not parsed here, even when it looks like a number.
  EXPECT_EQ(Value::text("5").to_decimal().status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(Value().to_decimal().status().code(), StatusCode::kInvalidArgument);
  // NaN is of a numeric kind but has no decimal value, so its status differs from that of a wrong
  // kind.
  EXPECT_EQ(Value::real(std::numeric_limits<double>::quiet_NaN()).to_decimal().status().code(),
            StatusCode::kOverflow);
}

struct CompareCase {
  const char* name;
  Value a, b;
  int order;  // expected sign of values_compare(a, b); ignored when `mismatch`
  bool mismatch = false;
};

TEST(ValueCompare, EnvironmentOrderAndEquality) {
  const Date d = ymd(2024, 3, 5);
  const double inf = std::numeric_limits<double>::infinity();
  // Null equals null and sorts before the empty text and the empty date. Numeric kinds mix freely,
  // including doubles such as 1e300 and minus infinity, and a date stands for its midnight when
  // set against a datetime. Text, numbers, dates and logicals do not mix, and NaN has no order, so
  // those rows expect an error.
  const std::vector<CompareCase> cases = {
      {"null = null", Value(), Value(), 0},
      {"null before empty text", Value(), Value::text(""), -1},
      {"text after null", Value::text("A"), Value(), 1},
      {"null before empty date", Value(), Value::date(Date()), -1},
      {"trailing blanks", Value::text("AB  "), Value::text("AB"), 0},
      {"AB before ABC", Value::text("AB"), Value::text("ABC"), -1},
      {"number vs integer", Value::number(D("1.5")), Value::integer(1), 1},
      {"integer vs number", Value::integer(2), Value::number(D("2.00")), 0},
      {"double 0.1 = number 0.1", Value::real(0.1), Value::number(D("0.1")), 0},
      {"number vs double", Value::number(D("0.1")), Value::real(0.2), -1},
      {"currency = number", Value::currency(D("1.2345")), Value::number(D("1.2345")), 0},
      {"currency vs integer", Value::currency(D("-0.5")), Value::integer(0), -1},
      {"huge double", Value::real(1e300), Value::number(D("99999999999999999999")), 1},
      {"minus infinity", Value::real(-inf), Value::integer(std::numeric_limits<int64_t>::min()),
       -1},
      {"integer vs huge double", Value::integer(5), Value::real(1e300), -1},
      {"doubles", Value::real(0.25), Value::real(0.125), 1},
      {"date = its midnight", Value::date(d), Value::datetime(DateTime(d, 0)), 0},
      {"date before 1 ms later", Value::date(d), Value::datetime(DateTime(d, 1)), -1},
      {"datetime after date", Value::datetime(DateTime(d, 1)), Value::date(d), 1},
      {"empty date first", Value::date(Date()), Value::date(ymd(1, 1, 1)), -1},
      {"empty date = empty datetime", Value::date(Date()), Value::datetime(DateTime()), 0},
      {"dates", Value::date(d), Value::date(d.plus_days(-1)), 1},
      {".F. before .T.", Value::logical(false), Value::logical(true), -1},
      {".T. = .T.", Value::logical(true), Value::logical(true), 0},
      {"text vs number", Value::text("1"), Value::integer(1), 0, true},
      {"date vs text", Value::date(d), Value::text("03/05/2024"), 0, true},
      {"logical vs integer", Value::logical(true), Value::integer(1), 0, true},
      {"number vs date", Value::number(D("1")), Value::date(d), 0, true},
      {"NaN", Value::real(std::numeric_limits<double>::quiet_NaN()), Value::integer(1), 0, true},
  };
  for (const auto& c : cases) {
    auto order = values_compare(c.a, c.b);
    auto equal = values_equal(c.a, c.b);
    // Both functions must refuse the same pairs, so a caller cannot get "not equal" for values
    // that have no comparison.
    if (c.mismatch) {
      ASSERT_FALSE(order.ok()) << c.name;
      EXPECT_EQ(order.status().code(), StatusCode::kInvalidArgument) << c.name;
      ASSERT_FALSE(equal.ok()) << c.name;
      EXPECT_EQ(equal.status().code(), StatusCode::kInvalidArgument) << c.name;
      // A refused row holds no order or equality to read, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(order.ok()) << c.name << ": " << order.status().to_string();
    EXPECT_EQ((*order > 0) - (*order < 0), c.order) << c.name;
    ASSERT_TRUE(equal.ok()) << c.name;
    // Equality has to agree with the order: true exactly when the comparison gives 0.
    EXPECT_EQ(*equal, c.order == 0) << c.name;
  }
}

// Identity wants the same kind and, for text, the same bytes including trailing blanks. Integer 1
// and number 1 are thus equal but not identical, as are a date and its midnight. Scale still does
// not count: 1.5 and 1.50 are identical.
TEST(ValueCompare, IdentityIsStricterThanEquality) {
  EXPECT_FALSE(values_identical(Value::text("AB "), Value::text("AB")));
  EXPECT_TRUE(values_identical(Value::text("AB"), Value::text("AB")));
  EXPECT_TRUE(values_identical(Value::number(D("1.5")), Value::number(D("1.50"))));
  EXPECT_FALSE(values_identical(Value::integer(1), Value::number(D("1"))));
  EXPECT_FALSE(values_identical(Value::date(ymd(2024, 3, 5)),
                                Value::datetime(DateTime(ymd(2024, 3, 5), 0))));
  EXPECT_TRUE(values_identical(Value(), Value()));
  EXPECT_FALSE(values_identical(Value(), Value::text("")));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Unlike comparison, which refuses NaN, identity holds for it, so an unchanged NaN does not look
  // like a change.
  EXPECT_TRUE(values_identical(Value::real(nan), Value::real(nan)));
  EXPECT_FALSE(values_identical(Value::logical(true), Value::logical(false)));
}

}  // namespace
}  // namespace core
