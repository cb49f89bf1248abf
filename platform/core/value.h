// Value: one typed value of a field, a variable or an expression.
//
// Text is a byte string in the table's code page (never converted here; codepage.h
// converts at the screen edge). Numbers are exact Decimals; Integer, Double and
// Currency exist because native tables have such fields; arithmetic between kinds is
// the expression layer's business. Comparisons follow the run's environment:
//   - text equality compares whole texts, ignoring trailing blanks ("AB " = "AB",
//     "AB" <> "ABC");
//   - text order is byte order with the shorter text padded with blanks;
//   - the empty date sorts before every date;
//   - null compares equal only to null and sorts first.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/date.h"
#include "platform/core/decimal.h"

namespace core {

enum class ValueKind {
  kNull,
  kText,
  kNumber,    // Decimal (N and F fields)
  kInteger,   // int64 (I fields)
  kDouble,    // double (B fields)
  kCurrency,  // Decimal at scale 4 (Y fields)
  kDate,
  kDateTime,
  kLogical,
};

struct Null {
  friend bool operator==(const Null&, const Null&) { return true; }
};

// A currency amount: exactly four decimals.
struct Currency {
  Decimal amount;
  friend bool operator==(const Currency& a, const Currency& b) { return a.amount == b.amount; }
};

class Value {
 public:
  Value() = default;  // null
  static Value null() { return {}; }
  static Value text(std::string bytes) { return Value(std::move(bytes)); }
  static Value number(Decimal d) { return Value(d); }
  static Value integer(int64_t i) { return Value(i); }
  static Value real(double d) { return Value(d); }
  static Value currency(Decimal d) { return Value(Currency{d.rounded(4)}); }
  static Value date(Date d) { return Value(d); }
  static Value datetime(DateTime d) { return Value(d); }
  static Value logical(bool b) { return Value(b); }

  ValueKind kind() const;
  bool is_null() const { return kind() == ValueKind::kNull; }
  bool is_numeric() const;  // number, integer, double or currency

  // Accessors; calling the wrong one is a programmer error (asserted).
  const std::string& as_text() const { return std::get<std::string>(v_); }
  const Decimal& as_number() const { return std::get<Decimal>(v_); }
  int64_t as_integer() const { return std::get<int64_t>(v_); }
  double as_double() const { return std::get<double>(v_); }
  const Decimal& as_currency() const { return std::get<Currency>(v_).amount; }
  const Date& as_date() const { return std::get<Date>(v_); }
  const DateTime& as_datetime() const { return std::get<DateTime>(v_); }
  bool as_logical() const { return std::get<bool>(v_); }

  // Any numeric kind as an exact Decimal (a double through its shortest text, see
  // Decimal::from_double_shortest). kInvalidArgument for non-numeric kinds; kOverflow
  // for a double that is NaN, infinite or 10^38 and beyond.
  Result<Decimal> to_decimal() const;

  // A short display form for messages and tests: text as is, numbers shortest,
  // dates MM/DD/YYYY, datetimes as DateTime::text(), logicals .T./.F., null ".NULL.".
  std::string display() const;

  // Raw variant access for visitors.
  using Storage =
      std::variant<Null, std::string, Decimal, int64_t, double, Currency, Date, DateTime, bool>;
  const Storage& storage() const { return v_; }

 private:
  template <typename T>
  explicit Value(T v) : v_(std::move(v)) {}
  Storage v_;
};

// Blanks here are spaces (0x20) only.
// Whole-text equality ignoring trailing blanks.
bool text_equal(std::string_view a, std::string_view b);
// Byte order (unsigned bytes) with the shorter text padded with blanks: <0, 0, >0.
// text_compare(a, b) == 0 exactly when text_equal(a, b).
int text_compare(std::string_view a, std::string_view b);
// True when `text` begins with `prefix` after the prefix's trailing blanks are removed
// (the per-seek prefix matching option).
bool text_starts_with(std::string_view text, std::string_view prefix);

// Environment equality and order between two values. Numeric kinds compare by value
// with each other (a double through its shortest text); Date and DateTime compare by
// instant (a Date is its midnight; the empty Date equals the empty DateTime); .F.
// sorts before .T.. Null equals only null and sorts before everything, whatever the
// other kind. Comparing other mixed kinds is kInvalidArgument ("operator/operand type
// mismatch"); so is a NaN double.
Result<bool> values_equal(const Value& a, const Value& b);
Result<int> values_compare(const Value& a, const Value& b);
// Exact identity: same kind and same bytes/value ("AB " and "AB" differ; numbers by
// value, so 1.5 and 1.50 are identical; two NaN doubles are identical).
bool values_identical(const Value& a, const Value& b);

// The leading number of a text, as the family's VAL() reads it: leading blanks
// skipped, an optional sign, digits with at most one point; reading stops at the first
// other character; no digits gives 0. ("  12.5abc" -> 12.5, "abc" -> 0, "-3" -> -3).
// Leading blanks are spaces and tabs; the sign must touch the digits ("- 3" -> 0);
// "1e5" reads 1. The scale is the number of decimals read (at most 18, rounded half
// away), so "12.50" -> 12.50 at scale 2. Beyond 38 integer digits the result
// saturates at ±(10^38 - 1).
Decimal leading_number(std::string_view text);

// Fixed-width text rules for character fields: cut to `width` bytes (the leftmost bytes
// are kept, for pad_left too), or padded with blanks on the right (pad_right) or on
// the left (pad_left). The trims remove blanks (spaces) only.
std::string pad_right(std::string_view text, size_t width);
std::string pad_left(std::string_view text, size_t width);
std::string_view trim_right(std::string_view text);
std::string_view trim_left(std::string_view text);
std::string_view trim(std::string_view text);
// ASCII upper/lower case of the bytes (code-page letters above 0x7F are kept as they
// are, as the machine collation does).
std::string upper(std::string_view text);
std::string lower(std::string_view text);
// One byte of upper(): 'a'..'z' become 'A'..'Z', every other byte is returned unchanged.
char ascii_upper(char c);
// True when `a` and `b` have the same length and are equal byte by byte after
// ascii_upper (names of fields, tags, variables and keywords compare this way).
bool equals_ignore_case(std::string_view a, std::string_view b);
// True when `text` is 1..max_length bytes, starts with an ASCII letter or '_', and
// holds only ASCII letters, digits and '_' (the name rule of fields, tags, aliases,
// cursors and variables; the bound differs by the kind of name).
bool is_identifier(std::string_view text, size_t max_length);
// `text` in double quotes for an error message, cut to its first 40 bytes with "..."
// after the cut ("\"12/31/1999\"").
std::string quoted_excerpt(std::string_view text);

}  // namespace core
