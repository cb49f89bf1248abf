/*
 * Converts between calendar days and day numbers, and reads and prints dates and times. Typed
 * text, key text and clock readings all pass through from_ymd, which checks the day against the
 * calendar before jdn_from_ymd makes the number that a Date holds. The accessors and printers go
 * back through ymd_from_jdn, but only after in_range has accepted the number. An empty date holds
 * no number at all, so code tests for emptiness before reading it. DateTime adds the milliseconds
 * since local midnight to a Date.
 */
#include "platform/core/date.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/core/value.h"

namespace core {
namespace {

struct Ymd {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Proleptic Gregorian calendar (Fliegel & Van Flandern); exact for every JDN >= 0.
int64_t jdn_from_ymd(int year, int month, int day) {
  // The year is counted from March, so a leap day falls at its end; a is 1 for January and
  // February, which belong to the year before. For 2000-01-01, a = 1, y = 6799 and m = 10, and the
  // sum is 2451545.
  const int64_t a = (14 - month) / 12;
  const int64_t y = year + 4800 - a;
  const int64_t m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

Ymd ymd_from_jdn(int64_t jdn) {
  const int64_t a = jdn + 32044;
  // Peels off centuries (146097 days in 400 years), then years (1461 days in 4), then months
  // counted from March = 0. For 2451545 this gives b = 67, d = 99, e = 306 and m = 10.
  const int64_t b = (4 * a + 3) / 146097;
  const int64_t c = a - 146097 * b / 4;
  const int64_t d = (4 * c + 3) / 1461;
  const int64_t e = c - 1461 * d / 4;
  const int64_t m = (5 * e + 2) / 153;
  Ymd out;
  out.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  // m / 10 is 1 only for m = 10 and 11, January and February, which wrap to months 1 and 2 and
  // move the year on by one.
  out.month = static_cast<int>(m + 3 - 12 * (m / 10));
  out.year = static_cast<int>(100 * b + d - 4800 + m / 10);
  return out;
}

bool is_blank(char c) { return c == ' '; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_separator(char c) { return c == '/' || c == '-' || c == '.'; }

std::string_view strip_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && is_blank(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

// -1 unless `s` is 1..4 ASCII digits.
int small_number(std::string_view s) {
  // Four digits at most keep v within 9999, so the sum cannot overflow; signs and inner blanks
  // fail the digit test.
  if (s.empty() || s.size() > 4) {
    return -1;
  }
  int v = 0;
  for (char c : s) {
    if (!is_digit(c)) {
      return -1;
    }
    v = v * 10 + (c - '0');
  }
  return v;
}

std::tm local_time(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return tm;
}

std::string two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

bool Date::is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int Date::days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) {
    return 0;
  }
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

Result<Date> Date::from_ymd(int year, int month, int day) {
  // The month is checked before days_in_month is asked about it. The year limits put each date
  // made here inside kMinJdn..kMaxJdn.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, month)) {
    return Status::InvalidArgument("no such day: year " + std::to_string(year) + ", month " +
                                   std::to_string(month) + ", day " + std::to_string(day));
  }
  return Date(jdn_from_ymd(year, month, day));
}

Result<Date> Date::from_dtos(std::string_view text) {
  if (text.size() != 8) {
    return Status::Syntax("date text " + quoted_excerpt(text) + " is not 8 characters YYYYMMDD");
  }
  bool blank = true;
  bool digits = true;
  for (char c : text) {
    blank = blank && (c == ' ' || c == '\0');
    digits = digits && is_digit(c);
  }
  // Both cases must leave before the checks below: blanks would fail as non-digits, and eight
  // zeros would fail in from_ymd as year 0.
  if (blank || text == "00000000") {
    return Date();
  }
  if (!digits) {
    return Status::Syntax("date text " + quoted_excerpt(text) + " is not YYYYMMDD");
  }
  const int year = small_number(text.substr(0, 4));
  const int month = small_number(text.substr(4, 2));
  const int day = small_number(text.substr(6, 2));
  auto d = from_ymd(year, month, day);
  if (!d.ok()) {
    return Status::Syntax("date text " + quoted_excerpt(text) + " is not a day of the calendar");
  }
  return d;
}

Result<Date> Date::parse_mdy(std::string_view text, int century_rollover) {
  const std::string_view original = text;
  text = strip_blanks(text);
  const Status bad = Status::Syntax("not a date (month/day/year): " + quoted_excerpt(original));
  bool only_mask = true;
  char separator = '\0';
  for (char c : text) {
    if (is_separator(c)) {
      if (separator == '\0') {
        separator = c;
      } else if (c != separator) {
        return bad;
      }
    } else if (!is_blank(c)) {
      only_mask = false;
    }
  }
  // Text that is empty after stripping also ends here, since the loop never ran. Further down, its
  // missing parts would be refused.
  if (only_mask) {
    return Date();
  }
  int month = -1;
  int day = -1;
  int year = -1;
  size_t year_digits = 0;
  if (separator != '\0') {
    std::string_view parts[3];
    std::string_view rest = text;
    for (int i = 0; i < 3; ++i) {
      const size_t at = rest.find(separator);
      // The first two parts must be followed by a separator and the third must not: "3/5" fails at
      // i = 1, "1/2/3/4" at i = 2.
      if ((i < 2) == (at == std::string_view::npos)) {
        return bad;
      }
      parts[i] = strip_blanks(rest.substr(0, at));
      rest = i < 2 ? rest.substr(at + 1) : std::string_view();
    }
    if (parts[0].size() > 2 || parts[1].size() > 2 || parts[2].size() == 3) {
      return bad;
    }
    month = small_number(parts[0]);
    day = small_number(parts[1]);
    year = small_number(parts[2]);
    year_digits = parts[2].size();
  } else {
    if (text.size() != 6 && text.size() != 8) {
      return bad;
    }
    month = small_number(text.substr(0, 2));
    day = small_number(text.substr(2, 2));
    year = small_number(text.substr(4));
    year_digits = text.size() - 4;
  }
  if (month < 0 || day < 0 || year < 0) {
    return bad;
  }
  // The number of digits typed decides, not the value: "24" becomes 2024, while "0024" stays year
  // 24. With a rollover of 50, 50 gives 2050 and 51 gives 1951.
  if (year_digits <= 2) {
    year += year > century_rollover ? 1900 : 2000;
  }
  auto d = from_ymd(year, month, day);
  if (!d.ok()) {
    return Status::Syntax("no such day: " + quoted_excerpt(original));
  }
  return d;
}

Date Date::today() {
  const std::tm tm = local_time(std::time(nullptr));
  auto d = from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return d.ok() ? *d : Date();
}

// The range check also keeps extreme numbers from from_jdn out of ymd_from_jdn, where 4 * a could
// overflow.
int Date::year() const { return in_range() ? ymd_from_jdn(*jdn_).year : 0; }
int Date::month() const { return in_range() ? ymd_from_jdn(*jdn_).month : 0; }
int Date::day() const { return in_range() ? ymd_from_jdn(*jdn_).day : 0; }

int Date::day_of_week() const {
  if (empty()) {
    return 0;
  }
  // JDN 0 was a Monday, so JDN + 1 counts from a Sunday (written so that no sum
  // can overflow).
  return static_cast<int>((*jdn_ % 7 + 8) % 7) + 1;
}

int64_t Date::minus(const Date& other) const {
  // A result of 0 can mean the same day or an empty operand; callers who care must test empty()
  // first.
  if (empty() || other.empty()) {
    return 0;
  }
  return *jdn_ - *other.jdn_;
}

std::string Date::dtos() const {
  if (empty()) {
    return std::string(8, ' ');
  }
  if (!in_range()) {
    return std::string(8, '*');
  }
  const Ymd d = ymd_from_jdn(*jdn_);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
  return buf;
}

std::string Date::mdy() const {
  if (empty()) {
    return "  /  /    ";
  }
  if (!in_range()) {
    return "**/**/****";
  }
  const Ymd d = ymd_from_jdn(*jdn_);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month, d.day, d.year);
  return buf;
}

std::strong_ordering operator<=>(const Date& a, const Date& b) {
  if (a.empty() || b.empty()) {
    // false orders before true, so an empty date comes first and two empty ones are equal.
    return !a.empty() <=> !b.empty();
  }
  return *a.jdn_ <=> *b.jdn_;
}

DateTime DateTime::now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const std::tm tm = local_time(t);
  auto d = Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  if (!d.ok()) {
    return DateTime();
  }
  // to_time_t may round up instead of truncating, which makes this difference negative; the
  // fraction is then taken as 0.
  const auto since_second = std::chrono::duration_cast<std::chrono::milliseconds>(
                                now - std::chrono::system_clock::from_time_t(t))
                                .count();
  const int64_t seconds = int64_t{tm.tm_hour} * 3600 + int64_t{tm.tm_min} * 60 + tm.tm_sec;
  const int64_t millis =
      seconds * 1000 + (since_second >= 0 && since_second < 1000 ? since_second : 0);
  // A leap second at 23:59:60 would give 86'400'000 or more, so it is held at the last millisecond
  // of the day to keep the constructor's precondition.
  return DateTime(*d, millis < kMillisPerDay ? millis : kMillisPerDay - 1);
}

std::string DateTime::text() const {
  if (empty()) {
    return "  /  /       :  :     ";
  }
  // Milliseconds are cut, not rounded. 45'000'000 gives 45000 seconds, hour 12 and minute 30,
  // shown as 12:30:00 PM.
  const int64_t seconds = millis_ / 1000;
  const int hour = static_cast<int>(seconds / 3600);
  const int minute = static_cast<int>(seconds / 60 % 60);
  const int second = static_cast<int>(seconds % 60);
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  return date_.mdy() + " " + two(hour12) + ":" + two(minute) + ":" + two(second) +
         (hour < 12 ? " AM" : " PM");
}

std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) {
  if (a.empty() || b.empty()) {
    return !a.empty() <=> !b.empty();
  }
  if (const auto c = a.date_ <=> b.date_; c != 0) {
    return c;
  }
  return a.millis_ <=> b.millis_;
}

}  // namespace core
