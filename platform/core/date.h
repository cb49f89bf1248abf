// Date and DateTime. A Date is a Julian day number (2000-01-01 = 2451545) or the empty
// date, which sorts before every date. Dates are shown and typed month/day/four-digit
// year; inside index keys and DBF D fields a date is "YYYYMMDD" (8 blanks when empty).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/status.h"

namespace core {

class Date {
 public:
  // The days we show and store: 0001-01-01 .. 9999-12-31.
  static constexpr int64_t kMinJdn = 1721426;
  static constexpr int64_t kMaxJdn = 5373484;

  Date() = default;  // the empty date
  static Date from_jdn(int64_t jdn) { return Date(jdn); }
  // kInvalidArgument for an impossible day (Feb 30) or a year outside 1..9999.
  static Result<Date> from_ymd(int year, int month, int day);
  // "YYYYMMDD"; blank, all zeros or NUL bytes give the empty date; else kSyntax.
  static Result<Date> from_dtos(std::string_view text);
  // Lenient typing, month/day/year: "3/5/2024", "03/05/24", "030524", "3-5-2024",
  // "03.05.2024"; a two-digit year is 19xx when above 50, else 20xx (the rollover can
  // be set by the caller). Blank or "  /  /    " is the empty date. kSyntax otherwise.
  // In detail: blanks around the text and around each part are ignored; with
  // separators there are three parts of 1-2, 1-2 and 1, 2 or 4 digits, all separated
  // by the same one of '/', '-', '.'; without separators 6 (MMDDYY) or 8 (MMDDYYYY)
  // digits; text of only blanks and separators is the empty date; an impossible day
  // (02/30/2024, month 13, day 0) is kSyntax.
  static Result<Date> parse_mdy(std::string_view text, int century_rollover = 50);
  static Date today();

  static bool is_leap_year(int year);
  // 28..31; 0 for a month outside 1..12.
  static int days_in_month(int year, int month);

  bool empty() const { return !jdn_.has_value(); }
  int64_t jdn() const { return jdn_.value_or(0); }  // 0 for the empty date
  // Not empty and within kMinJdn..kMaxJdn. A date outside (only reachable through
  // from_jdn or plus_days) has year/month/day 0 and prints as asterisks in dtos/mdy.
  bool in_range() const { return jdn_.has_value() && *jdn_ >= kMinJdn && *jdn_ <= kMaxJdn; }
  int year() const;  // 0 for the empty date
  int month() const;
  int day() const;
  int day_of_week() const;  // 1 = Sunday .. 7 = Saturday (empty: 0)

  Date plus_days(int64_t days) const { return empty() ? *this : Date(*jdn_ + days); }
  // Days between two dates (this - other); 0 when either is empty.
  int64_t minus(const Date& other) const;

  std::string dtos() const;  // "YYYYMMDD", or 8 blanks
  std::string mdy() const;   // "MM/DD/YYYY", or "  /  /    "

  friend std::strong_ordering operator<=>(const Date& a, const Date& b);
  friend bool operator==(const Date& a, const Date& b) { return (a <=> b) == 0; }

 private:
  explicit Date(int64_t jdn) : jdn_(jdn) {}
  std::optional<int64_t> jdn_;
};

// A date and a time of day in milliseconds; empty when its date is empty.
class DateTime {
 public:
  DateTime() = default;
  // Precondition: 0 <= millis < kMillisPerDay.
  DateTime(Date date, int64_t millis) : date_(date), millis_(millis) {}
  static DateTime now();

  bool empty() const { return date_.empty(); }
  const Date& date() const { return date_; }
  int64_t millis() const { return millis_; }  // 0 .. 86'399'999
  static constexpr int64_t kMillisPerDay = 86'400'000;
  // "MM/DD/YYYY HH:MM:SS AM" (12-hour clock: 00:30 is "12:30:00 AM", 12:30 is
  // "12:30:00 PM"); the empty mask "  /  /       :  :     " (same width) when empty.
  std::string text() const;

  // Empty first (all empty values are equal, whatever their millis), then by date and
  // time of day.
  friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b);
  friend bool operator==(const DateTime& a, const DateTime& b) { return (a <=> b) == 0; }

 private:
  Date date_;
  int64_t millis_ = 0;
};

}  // namespace core
