// Key encodings: the worked values of the format description, the order they give,
// and decoding back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/table/index_key.h"

namespace {

using table::key_hex;

// `what` only labels a failure; `key` holds the raw key bytes and `hex` the lower-case digits that
// key_hex must give for them.
struct Worked {
  const char* what;
  std::string key;
  std::string hex;
};

// Both helpers unwrap with value() and no check, so pass them only constants that parse or exist
// in the calendar.
core::Date ymd(int y, int m, int d) { return core::Date::from_ymd(y, m, d).value(); }
core::Decimal dec(const char* text) { return core::Decimal::parse(text).value(); }

// Doubles are keyed high byte first, with the sign bit flipped for positive values and all bits
// inverted for negative ones. So 1, 3ff0000000000000 as an IEEE double, becomes bff0000000000000,
// and -1, bff0000000000000, becomes 400fffffffffffff. A date is its Julian day number as a double,
// 2451545 for 2000-01-01, and noon adds 0.5. Integers only flip the sign bit: -1 goes from
// ffffffff to 7fffffff.
TEST(IndexKeyTest, WorkedValues) {
  // Negative zero has to become plain zero first: inverting its bits would give 7fffffffffffffff,
  // a second key for an equal value.
  const std::vector<Worked> cases = {
      {"0", table::numeric_key(dec("0")), "8000000000000000"},
      {"-0 as +0", table::double_key(-0.0), "8000000000000000"},
      {"1", table::numeric_key(dec("1")), "bff0000000000000"},
      {"-1", table::numeric_key(dec("-1")), "400fffffffffffff"},
      {"2.5", table::numeric_key(dec("2.50")), "c004000000000000"},
      {"100", table::numeric_key(dec("100")), "c059000000000000"},
      {"-100", table::numeric_key(dec("-100")), "3fa6ffffffffffff"},
      {"2000-01-01", table::date_key(ymd(2000, 1, 1)), "c142b42c80000000"},
      {"empty date", table::date_key(core::Date()), "8000000000000000"},
      {"integer 1", table::integer_key(1), "80000001"},
      {"integer -1", table::integer_key(-1), "7fffffff"},
      {"integer min", table::integer_key(INT32_MIN), "00000000"},
      {"logical", table::logical_key(true) + table::logical_key(false), "5446"},
      {"character padded", table::character_key("AB", 4), "41422020"},
      {"character cut", table::character_key("ABCDE", 3), "414243"},
      {"datetime noon", table::datetime_key(core::DateTime(ymd(2000, 1, 1), 43'200'000)),
       table::key_hex(table::double_key(2451545.5))},
  };
  for (const Worked& c : cases) {
    EXPECT_EQ(key_hex(c.key), c.hex) << c.what;
  }
}

// Byte order of the keys is the order of the values, for every type.
TEST(IndexKeyTest, ByteOrderFollowsValueOrder) {
  const std::vector<const char*> numbers = {"-10000000000", "-100", "-2.5",       "-1",
                                            "-0.001",       "0",    "0.001",      "1",
                                            "2.5",          "100",  "10000000000"};
  // Neighbours are enough because < is transitive. std::string compares bytes as unsigned, so 80
  // and above sort after 7f.
  for (size_t i = 1; i < numbers.size(); ++i) {
    EXPECT_LT(table::numeric_key(dec(numbers[i - 1])), table::numeric_key(dec(numbers[i])))
        << numbers[i - 1] << " vs " << numbers[i];
  }
  // 255 and 256 differ in two bytes: stored low byte first, 256 would start with 00 and sort
  // before 255.
  const std::vector<int32_t> ints = {INT32_MIN, -70000, -1, 0, 1, 255, 256, 70000, INT32_MAX};
  for (size_t i = 1; i < ints.size(); ++i) {
    EXPECT_LT(table::integer_key(ints[i - 1]), table::integer_key(ints[i])) << ints[i];
  }
  // The empty date sorts before every date; datetimes within a day by time.
  EXPECT_LT(table::date_key(core::Date()), table::date_key(ymd(1, 1, 1)));
  EXPECT_LT(table::date_key(ymd(1999, 12, 31)), table::date_key(ymd(2000, 1, 1)));
  EXPECT_LT(table::datetime_key(core::DateTime(ymd(2000, 1, 1), 1)),
            table::datetime_key(core::DateTime(ymd(2000, 1, 1), 2)));
  // The last millisecond's day fraction is just under 1 and must not round up into the next
  // midnight.
  EXPECT_LT(table::datetime_key(core::DateTime(ymd(2000, 1, 1), 86'399'999)),
            table::datetime_key(core::DateTime(ymd(2000, 1, 2), 0)));
}

TEST(IndexKeyTest, DecodesBack) {
  EXPECT_EQ(table::decode_double_key(table::numeric_key(dec("-2.5"))).value(), -2.5);
  EXPECT_EQ(table::decode_date_key(table::date_key(ymd(1994, 11, 21))).value(), ymd(1994, 11, 21));
  EXPECT_TRUE(table::decode_date_key(table::date_key(core::Date())).value().empty());
  // The time is 13:35:39.123, whose day fraction has no exact double. Doubles near this day number
  // lie about 0.04 ms apart, so rounding to the nearest millisecond still recovers it.
  const core::DateTime t(ymd(1994, 11, 21), 48'939'123);
  const core::DateTime back = table::decode_datetime_key(table::datetime_key(t)).value();
  EXPECT_EQ(back.date(), t.date());
  EXPECT_EQ(back.millis(), t.millis());
  EXPECT_EQ(table::decode_integer_key(table::integer_key(-123456)).value(), -123456);
  EXPECT_TRUE(table::decode_logical_key("T").value());

  EXPECT_EQ(table::key_display(table::numeric_key(dec("2.5")), table::KeyType::kNumeric), "2.5");
  EXPECT_EQ(table::key_display(table::date_key(ymd(2000, 1, 1)), table::KeyType::kDate),
            "20000101");
  EXPECT_EQ(table::key_display("AB  ", table::KeyType::kCharacter), "AB");
  EXPECT_EQ(table::key_display(table::integer_key(7), table::KeyType::kInteger), "7");
}

TEST(IndexKeyTest, DecodingRejectsWrongShapes) {
  // One byte short of the eight that a double key has; the integer key below is one byte over its
  // four.
  EXPECT_EQ(table::decode_double_key("1234567").status().code(),
            core::StatusCode::kInvalidArgument);
  EXPECT_EQ(table::decode_integer_key("12345").status().code(), core::StatusCode::kInvalidArgument);
  // The length is right here, so the byte itself has to be checked.
  EXPECT_EQ(table::decode_logical_key("X").status().code(), core::StatusCode::kInvalidArgument);
  // 1.5 days is no date.
  EXPECT_EQ(table::decode_date_key(table::double_key(1.5)).status().code(),
            core::StatusCode::kInvalidArgument);
  // Undecodable keys are shown in hex.
  EXPECT_EQ(table::key_display("X", table::KeyType::kLogical), "58");
}

}  // namespace
