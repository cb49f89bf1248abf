/*
 * Checks calendar dates held as Julian day numbers, together with their text forms and the
 * date-time built on them. Fixed points tie the numbering to known days, and a walk over the whole
 * range then shows that no day is skipped or repeated between them. An empty date is a value of
 * its own throughout: it sorts first, prints as blanks and survives arithmetic. Two parsers are
 * kept apart, a strict one for the eight stored digits and a lenient one for typed text.
 */
#include "platform/core/date.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace core {
namespace {

// Builds the expected dates. An impossible day marks the test as failed but still returns the
// empty date, so the other checks run on.
Date ymd(int y, int m, int d) {
  auto r = Date::from_ymd(y, m, d);
  EXPECT_TRUE(r.ok()) << y << "-" << m << "-" << d;
  return r.ok() ? *r : Date();
}

TEST(DateCalendar, KnownJulianDayNumbers) {
  struct Case {
    int y, m, d;
    int64_t jdn;
    int weekday;  // 1 = Sunday
  };
  // The weekday follows from the day number as (jdn + 1) % 7 + 1: for 2451545 the remainder is 6,
  // which gives 7, a Saturday. The first and last rows of the range also pin kMinJdn and kMaxJdn
  // to year 1 and year 9999.
  const std::vector<Case> cases = {
      {2000, 1, 1, 2451545, 7},         {1970, 1, 1, 2440588, 5},   {1, 1, 1, Date::kMinJdn, 2},
      {9999, 12, 31, Date::kMaxJdn, 6}, {1582, 10, 15, 2299161, 6}, {1899, 12, 30, 2415019, 7},
      {2024, 3, 5, 2460375, 3},         {2024, 2, 29, 2460370, 5},
  };
  for (const auto& c : cases) {
    const Date d = ymd(c.y, c.m, c.d);
    EXPECT_EQ(d.jdn(), c.jdn) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(d.day_of_week(), c.weekday) << c.y << "-" << c.m << "-" << c.d;
    const Date back = Date::from_jdn(c.jdn);
    EXPECT_EQ(back.year(), c.y);
    EXPECT_EQ(back.month(), c.m);
    EXPECT_EQ(back.day(), c.d);
  }
}

// Covers about 3.65 million days. ASSERT is used in the loop so that one fault stops it instead of
// printing a message for every later day.
TEST(DateCalendar, EveryDayRoundTripsAndFollowsTheDayBefore) {
  Date prev = Date::from_jdn(Date::kMinJdn);
  for (int64_t jdn = Date::kMinJdn + 1; jdn <= Date::kMaxJdn; ++jdn) {
    const Date d = Date::from_jdn(jdn);
    const int y = d.year(), m = d.month(), day = d.day();
    auto again = Date::from_ymd(y, m, day);
    ASSERT_TRUE(again.ok()) << jdn;
    ASSERT_EQ(again->jdn(), jdn);
    // A day follows the one before it either inside the same month or as day 1 after the month's
    // last day, with December leading into January of the next year.
    const bool next_in_month = y == prev.year() && m == prev.month() && day == prev.day() + 1;
    const bool next_month = day == 1 &&
                            prev.day() == Date::days_in_month(prev.year(), prev.month()) &&
                            ((m == prev.month() + 1 && y == prev.year()) ||
                             (m == 1 && prev.month() == 12 && y == prev.year() + 1));
    ASSERT_TRUE(next_in_month || next_month) << jdn;
    prev = d;
  }
}

TEST(DateCalendar, LeapYearsAndImpossibleDays) {
  // Centuries decide the rule: 1600, 2000 and 2400 divide by 400 and are leap years, while 1700,
  // 1900 and 2100 below are not.
  for (int y : {4, 1600, 2000, 2024, 2400}) {
    EXPECT_TRUE(Date::is_leap_year(y)) << y;
    EXPECT_TRUE(Date::from_ymd(y, 2, 29).ok()) << y;
  }
  for (int y : {1, 1700, 1900, 2023, 2100}) {
    EXPECT_FALSE(Date::is_leap_year(y)) << y;
    EXPECT_EQ(Date::from_ymd(y, 2, 29).status().code(), StatusCode::kInvalidArgument) << y;
  }
  struct Ymd {
    int y, m, d;
  };
  // Each entry breaks one limit: the length of the month, the month from 1 to 12, the day from 1,
  // or the year from 1 to 9999.
  for (const Ymd& c : std::vector<Ymd>{{2024, 2, 30},
                                       {2024, 4, 31},
                                       {2024, 13, 1},
                                       {2024, 0, 1},
                                       {2024, 1, 0},
                                       {2024, 1, 32},
                                       {0, 1, 1},
                                       {10000, 1, 1},
                                       {-5, 1, 1}}) {
    EXPECT_EQ(Date::from_ymd(c.y, c.m, c.d).status().code(), StatusCode::kInvalidArgument)
        << c.y << "-" << c.m << "-" << c.d;
  }
  EXPECT_EQ(Date::days_in_month(2024, 2), 29);
  EXPECT_EQ(Date::days_in_month(2023, 2), 28);
  EXPECT_EQ(Date::days_in_month(2023, 12), 31);
  // A month that doesn't exist has 0 days and is no error, so no day number can be valid in it.
  EXPECT_EQ(Date::days_in_month(2023, 13), 0);
}

// The empty date needs a fixed place for sorting: before year 1, with both empty ones side by side
// at the front.
TEST(DateOrder, EmptyDateSortsFirstAndEqualsOnlyEmpty) {
  std::vector<Date> dates = {ymd(2024, 3, 5), Date(), ymd(1, 1, 1), ymd(1999, 12, 31), Date()};
  std::sort(dates.begin(), dates.end());
  EXPECT_TRUE(dates[0].empty());
  EXPECT_TRUE(dates[1].empty());
  EXPECT_EQ(dates[2], ymd(1, 1, 1));
  EXPECT_EQ(dates[4], ymd(2024, 3, 5));
  EXPECT_EQ(Date(), Date());
  // Day number 0 is not the empty date, although it lies before the valid range; empty sorts below
  // even that.
  EXPECT_NE(Date(), Date::from_jdn(0));
  EXPECT_LT(Date(), Date::from_jdn(0));
}

TEST(DateArithmetic, PlusAndMinusDays) {
  // February 2024 has a 29th, so the distance is 2 days; a year earlier it is 1.
  EXPECT_EQ(ymd(2024, 3, 1).minus(ymd(2024, 2, 28)), 2);
  EXPECT_EQ(ymd(2023, 3, 1).minus(ymd(2023, 2, 28)), 1);
  // The sign follows the order of the operands, and 2024 has 366 days, so its first day is 365
  // before its last.
  EXPECT_EQ(ymd(2024, 1, 1).minus(ymd(2024, 12, 31)), -365);
  EXPECT_EQ(ymd(2024, 12, 31).plus_days(1), ymd(2025, 1, 1));
  // An empty date on either side makes the difference 0, and adding days to it leaves it empty.
  EXPECT_EQ(Date().minus(ymd(2024, 1, 1)), 0);
  EXPECT_EQ(ymd(2024, 1, 1).minus(Date()), 0);
  EXPECT_TRUE(Date().plus_days(10).empty());
}

TEST(DateText, DtosAndMdy) {
  EXPECT_EQ(ymd(2024, 3, 5).dtos(), "20240305");
  EXPECT_EQ(ymd(1, 1, 1).dtos(), "00010101");
  // Blank text has the same width as a real date, 8 and 10 characters, so columns stay aligned.
  EXPECT_EQ(Date().dtos(), "        ");
  EXPECT_EQ(ymd(2024, 3, 5).mdy(), "03/05/2024");
  EXPECT_EQ(Date().mdy(), "  /  /    ");
  // Out-of-range day numbers keep the fixed widths.
  const Date odd = Date::from_jdn(Date::kMaxJdn + 1);
  // from_jdn accepts a number past the last day without an error, so in_range() is the test to
  // make before using the parts of such a date.
  EXPECT_FALSE(odd.in_range());
  EXPECT_EQ(odd.dtos(), "********");
  EXPECT_EQ(odd.mdy(), "**/**/****");
  EXPECT_EQ(odd.year(), 0);
}

TEST(DateText, FromDtos) {
  auto d = Date::from_dtos("20240305");
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(*d, ymd(2024, 3, 5));
  // Unset fields may hold blanks, zeros, NULs or a mix of blanks and NULs, and all of them read as
  // empty. The explicit length 8 keeps the string from ending at its first NUL.
  for (const std::string& blank : {std::string(8, ' '), std::string("00000000"),
                                   std::string(8, '\0'), std::string("\0 \0 \0 \0 ", 8)}) {
    auto e = Date::from_dtos(blank);
    ASSERT_TRUE(e.ok());
    EXPECT_TRUE(e->empty());
  }
  // Exactly eight digits are needed, and they must form a real day. "00000001" fails too: only
  // zeros throughout count as blank.
  for (const char* bad : {"2024030", "202403051", "20241305", "20240230", "2024-3-5", "2024030a",
                          " 2024030", "00000001", ""}) {
    auto e = Date::from_dtos(bad);
    ASSERT_FALSE(e.ok()) << bad;
    EXPECT_EQ(e.status().code(), StatusCode::kSyntax) << bad;
  }
}

struct TypedCase {
  std::string text;
  int y, m, d;  // 0 0 0 for the empty date
  // A two-digit year up to this value falls in the 2000s and a higher one in the 1900s: with 50,
  // "50" is 2050 and "51" is 1951.
  int rollover = 50;
};

TEST(DateParseMdy, LenientTyping) {
  // Without separators, six digits are read as month, day and short year, and eight with a full
  // year. Four typed year digits are taken as they stand, so "0024" is the year 24 and the
  // rollover isn't applied. Separators with nothing between them count as empty.
  const std::vector<TypedCase> cases = {
      {"3/5/2024", 2024, 3, 5},
      {"03/05/24", 2024, 3, 5},
      {"030524", 2024, 3, 5},
      {"03052024", 2024, 3, 5},
      {"3-5-2024", 2024, 3, 5},
      {"03.05.2024", 2024, 3, 5},
      {" 3/ 5/2024 ", 2024, 3, 5},
      {"03/05/24  ", 2024, 3, 5},
      {"12/31/51", 1951, 12, 31},
      {"12/31/50", 2050, 12, 31},
      {"1/1/00", 2000, 1, 1},
      {"1/1/5", 2005, 1, 1},
      {"1/1/0024", 24, 1, 1},
      {"02/29/2024", 2024, 2, 29},
      {"2/29/2000", 2000, 2, 29},
      {"1/1/30", 1930, 1, 1, 20},
      {"1/1/20", 2020, 1, 1, 20},
      {"123199", 1999, 12, 31},
      {"", 0, 0, 0},
      {"    ", 0, 0, 0},
      {"  /  /    ", 0, 0, 0},
      {"  -  -    ", 0, 0, 0},
      {"//", 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto d = Date::parse_mdy(c.text, c.rollover);
    ASSERT_TRUE(d.ok()) << "[" << c.text << "]: " << d.status().to_string();
    // Year 0 marks the rows that expect the empty date, which ymd() couldn't build.
    if (c.y == 0) {
      EXPECT_TRUE(d->empty()) << c.text;
    } else {
      EXPECT_EQ(*d, ymd(c.y, c.m, c.d)) << "[" << c.text << "] gave " << d->mdy();
    }
  }
}

TEST(DateParseMdy, ImpossibleOrMalformedIsSyntax) {
  // Leniency ends here: one kind of separator per date, one or two digits for month and day, and a
  // year of one, two or four digits. An undivided run must have 6 or 8 digits, so "0305202" with 7
  // fails, and "133124" fails for its month 13.
  for (const char* bad :
       {"02/30/2024", "13/01/2024", "00/10/2024", "2/29/2023", "2/29/1900",  "1/32/2024", "1/1/202",
        "1/1/20245",  "123/1/2024", "1/123/2024", "3/5",       "3/5/2024/1", "3/5-2024",  "0305202",
        "03052",      "0305202456", "3.5.2024x",  "abc",       "3 5 2024",   "1/1/0000",  "3//2024",
        "/5/2024",    "3/5/",       "+3/5/2024",  "133124"}) {
    auto d = Date::parse_mdy(bad);
    ASSERT_FALSE(d.ok()) << "[" << bad << "] parsed as " << d->mdy();
    EXPECT_EQ(d.status().code(), StatusCode::kSyntax) << bad;
  }
}

// What a user sees must be accepted when typed again. mdy() writes four year digits, so year 1
// appears as 0001 and is not moved to 2001.
TEST(DateParseMdy, ShownTextTypesBackToTheSameDay) {
  for (const Date d : {ymd(2024, 3, 5), ymd(1, 1, 1), ymd(9999, 12, 31), ymd(1951, 7, 4)}) {
    auto back = Date::parse_mdy(d.mdy());
    ASSERT_TRUE(back.ok()) << d.mdy();
    EXPECT_EQ(*back, d);
    auto stored = Date::from_dtos(d.dtos());
    ASSERT_TRUE(stored.ok()) << d.dtos();
    EXPECT_EQ(*stored, d);
  }
}

TEST(DateTimeText, TwelveHourClock) {
  const Date d = ymd(2024, 3, 5);
  struct Case {
    int64_t millis;
    std::string text;
  };
  // Hour 0 and hour 12 both show as 12, with AM and PM telling them apart. Milliseconds are
  // dropped, not rounded: 11:59:59.999 stays at 11:59:59 and doesn't turn into noon.
  const std::vector<Case> cases = {
      {0, "03/05/2024 12:00:00 AM"},
      {(30 * 60 + 5) * 1000, "03/05/2024 12:30:05 AM"},
      {(11 * 3600 + 59 * 60 + 59) * 1000 + 999, "03/05/2024 11:59:59 AM"},
      {12 * 3600 * 1000, "03/05/2024 12:00:00 PM"},
      {(13 * 3600) * 1000, "03/05/2024 01:00:00 PM"},
      {DateTime::kMillisPerDay - 1, "03/05/2024 11:59:59 PM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTime(d, c.millis).text(), c.text) << c.millis;
  }
  EXPECT_EQ(DateTime().text(), "  /  /       :  :     ");
  // An empty value fills the same 22 columns as a real one.
  EXPECT_EQ(DateTime().text().size(), cases[0].text.size());
}

TEST(DateTimeOrder, EmptyFirstThenDayThenTime) {
  const Date d = ymd(2024, 3, 5);
  EXPECT_LT(DateTime(), DateTime(ymd(1, 1, 1), 0));
  // Without a date the time doesn't count, so 500 milliseconds on an empty date still equal the
  // empty value.
  EXPECT_EQ(DateTime(), DateTime(Date(), 500));
  EXPECT_LT(DateTime(d, 999), DateTime(d, 1000));
  // The day decides before the time: the last millisecond of one day is below midnight of the
  // next.
  EXPECT_LT(DateTime(d, DateTime::kMillisPerDay - 1), DateTime(d.plus_days(1), 0));
  EXPECT_EQ(DateTime(d, 42), DateTime(d, 42));
}

TEST(DateClock, TodayAndNowAreRealDays) {
  const Date today = Date::today();
  EXPECT_TRUE(today.in_range());
  const DateTime now = DateTime::now();
  EXPECT_FALSE(now.empty());
  // The clock can't be compared with a fixed value, so just the bounds are checked: from 0 up to,
  // but not including, a full day.
  EXPECT_GE(now.millis(), 0);
  EXPECT_LT(now.millis(), DateTime::kMillisPerDay);
}

}  // namespace
}  // namespace core
