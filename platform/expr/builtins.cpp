/*
 * Computes the operators and built-in functions of the expression language on operands that are
 * already evaluated. The entry points binary() and call() settle nulls first and then dispatch to
 * the helpers, which can therefore mostly assume non-null values. Numbers are worked out as
 * Decimal, apart from powers that go through double, and failures travel back as statuses instead
 * of exceptions. No state is kept between calls; the current date, record number and deletion mark
 * come from the EvalContext. call() indexes its arguments without checking how many there are, so
 * the count must already satisfy arity_ok(), and it may move a value out of them.
 */
#include "platform/expr/builtins.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/value.h"

namespace expr::builtins {
namespace {

using core::Date;
using core::DateTime;
using core::Decimal;
using core::Result;
using core::Status;
using core::StatusCode;
using core::Value;
using core::ValueKind;

constexpr int64_t kMillisPerDay = DateTime::kMillisPerDay;
// Beyond this many days any move leaves 0001..9999.
constexpr int64_t kMaxDayShift = 4'000'000;
// STR() refuses a wider field as a bad argument instead of filling it with asterisks.
constexpr int64_t kMaxStrWidth = 255;

// Groups of kinds that can be ordered against each other. Dates and datetimes share one group, as
// do all numeric kinds.
enum class Family { kNull, kText, kNumeric, kTemporal, kLogical };

Family family(const Value& v) {
  switch (v.kind()) {
    case ValueKind::kNull:
      return Family::kNull;
    case ValueKind::kText:
      return Family::kText;
    case ValueKind::kDate:
    case ValueKind::kDateTime:
      return Family::kTemporal;
    case ValueKind::kLogical:
      return Family::kLogical;
    // Every kind not listed above counts as numeric, so a new non-numeric ValueKind needs its own
    // case here.
    default:
      return Family::kNumeric;
  }
}

Status bad_argument(Function f) {
  return Status::InvalidArgument("Function argument value, type, or count is invalid (" +
                                 std::string(function_info(f).name) + ")");
}
Status numeric_overflow() { return Status::Overflow("Numeric overflow"); }
Status division_by_zero() { return Status::InvalidArgument("Division by zero"); }
Status text_too_long() { return Status::Overflow("String is too long to fit"); }
Status invalid_date() {
  return Status::InvalidArgument("Date/Datetime evaluated to an invalid value");
}

// Overflow statuses of Decimal arithmetic become the language's message.
Result<Decimal> checked(Result<Decimal> r) {
  // Only overflow is reworded; other failures keep their own status and message.
  if (!r.ok() && r.status().is(StatusCode::kOverflow)) {
    return numeric_overflow();
  }
  return r;
}

// Operand conversion for operators: a wrong type is reported as an operator mismatch, whereas
// number_arg() names the function in its message.
Result<Decimal> number(const Value& v) {
  if (family(v) != Family::kNumeric) {
    return type_mismatch();
  }
  return checked(v.to_decimal());
}

Result<Decimal> number_arg(Function f, const Value& v) {
  if (family(v) != Family::kNumeric) {
    return bad_argument(f);
  }
  return checked(v.to_decimal());
}

// A count or position argument: the number's integer part.
Result<int64_t> int_arg(Function f, const Value& v) {
  INV_ASSIGN_OR_RETURN(const Decimal d, number_arg(f, v));
  // The fraction is dropped, not rounded, so 2.9 counts as 2. A number too large for 64 bits is a
  // bad argument.
  auto i = d.truncated(0).to_int64();
  if (!i.ok()) {
    return bad_argument(f);
  }
  return *i;
}

// The pointer refers to the text inside `v`, so it must not be used after that value is changed,
// moved from or destroyed.
Result<const std::string*> text_arg(Function f, const Value& v) {
  if (v.kind() != ValueKind::kText) {
    return bad_argument(f);
  }
  return &v.as_text();
}

// The date part of a date or datetime argument.
Result<Date> date_arg(Function f, const Value& v) {
  if (v.kind() == ValueKind::kDate) {
    return v.as_date();
  }
  if (v.kind() == ValueKind::kDateTime) {
    return v.as_datetime().date();
  }
  return bad_argument(f);
}

Value text_value(std::string s) { return Value::text(std::move(s)); }
Value number_value(int64_t i) { return Value::number(Decimal::from_int(i)); }

// Drops trailing zeros of `d` while its scale is above `floor`.
Decimal strip_zeros(const Decimal& d, int floor) {
  core::Int128 u = d.units();
  int s = d.scale();
  // For 2.5000 and floor 2, units 25000 at scale 4 become 250 at scale 2, which is 2.50. The scale
  // test also ends the loop for zero, whose units stay divisible by 10 forever.
  while (s > floor && u % 10 == 0) {
    u /= 10;
    --s;
  }
  return Decimal::from_units(u, s);
}

// The result fits 128 bits only up to k = 38. round_fn() stays below Decimal::kMaxDigits before it
// calls this.
core::Int128 pow10(int k) {
  core::Int128 p = 1;
  for (int i = 0; i < k; ++i) {
    p *= 10;
  }
  return p;
}

Result<Decimal> divide(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) {
    return division_by_zero();
  }
  // Trailing zeros are kept down to the longer scale of the two operands: 6.00 / 2 gives 3.00,
  // while 1 / 4 gives 0.25 because its digits are not zeros.
  const int floor = std::max(a.scale(), b.scale());
  // The quotient at the most decimals that still fit 38 digits.
  for (int scale = Decimal::kMaxScale; scale >= 0; --scale) {
    auto q = Decimal::divide(a, b, scale);
    if (q.ok()) {
      return strip_zeros(*q, std::min(floor, scale));
    }
    // Fewer decimals can cure only an overflow, so any other failure ends the search.
    if (!q.status().is(StatusCode::kOverflow)) {
      return q.status();
    }
  }
  return numeric_overflow();
}

// a - b × floor(a / b): the sign of the divisor.
Result<Decimal> modulo(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) {
    return division_by_zero();
  }
  // At a common scale the remainder of the units is the remainder of the numbers: 5.5 and 2 become
  // 55 and 20, the remainder is 15, and the result is 1.5.
  const int s = std::max(a.scale(), b.scale());
  const Decimal ra = a.rounded(s);
  const Decimal rb = b.rounded(s);
  // If either operand cannot be held at the common scale, the units are not comparable and the
  // remainder would be meaningless.
  if (ra.scale() != s || rb.scale() != s) {
    return numeric_overflow();
  }
  core::Int128 r = ra.units() % rb.units();
  // C++ gives the remainder the sign of the dividend, so it is moved by one divisor when the signs
  // differ. For -7 and 3 the remainder -1 becomes 2; for 7 and -3 the remainder 1 becomes -2.
  if (r != 0 && ((r < 0) != (rb.units() < 0))) {
    r += rb.units();
  }
  return Decimal::from_units(r, s);
}

Result<Decimal> power(const Decimal& base, const Decimal& exponent) {
  const Decimal whole = exponent.truncated(0);
  constexpr int64_t kMaxWholeExponent = int64_t{1} << 31;
  // Whole exponents up to 2^31 in size are computed in Decimal by repeated squaring, without
  // passing through double. The bound is checked before the exponent is converted to an integer.
  if (whole == exponent && whole.abs() <= Decimal::from_int(kMaxWholeExponent)) {
    int64_t k = whole.abs().to_int64().value();
    Decimal result = Decimal::from_int(1);
    Decimal x = base;
    // Each set bit of k multiplies in the current square. For 2 to the power 10 the squares run 2,
    // 4, 16, 256; bits 1 and 3 are set, so the result is 4 × 256 = 1024. Exponent 0 skips the loop
    // and gives 1, for base 0 as well.
    while (k > 0) {
      if (k & 1) {
        INV_ASSIGN_OR_RETURN(result, checked(Decimal::checked_mul(result, x)));
      }
      k >>= 1;
      // The square after the last bit is not needed, and computing it could report an overflow for
      // a result that fits.
      if (k > 0) {
        INV_ASSIGN_OR_RETURN(x, checked(Decimal::checked_mul(x, x)));
      }
    }
    // A negative exponent is the reciprocal of the positive power. With base 0 the divisor is 0,
    // and divide() reports a division by zero.
    if (whole.sign() < 0) {
      return divide(Decimal::from_int(1), result);
    }
    return result;
  }
  // Fractional exponents, and whole ones beyond the bound, are computed in double and so are only
  // as precise as a double.
  const double r = std::pow(base.to_double(), exponent.to_double());
  if (std::isnan(r)) {
    return Status::InvalidArgument("Invalid operation: fractional power of a negative number");
  }
  if (std::isinf(r)) {
    return numeric_overflow();
  }
  return checked(Decimal::from_double_shortest(r));
}

Result<Date> shift_date(const Date& d, const Decimal& days) {
  // Moving an empty date leaves it empty; it is not an error.
  if (d.empty()) {
    return d;
  }
  // Fractions of a day are dropped, so adding 1.9 moves the date by one day. The limit is tested
  // before the move, so plus_days() never receives a huge count.
  auto n = days.truncated(0).to_int64();
  if (!n.ok() || *n > kMaxDayShift || *n < -kMaxDayShift) {
    return invalid_date();
  }
  const Date r = d.plus_days(*n);
  if (!r.in_range()) {
    return invalid_date();
  }
  return r;
}

Result<DateTime> shift_datetime(const DateTime& dt, const Decimal& seconds) {
  if (dt.empty()) {
    return dt;
  }
  // Seconds become milliseconds before rounding, so three decimals of a second survive. A product
  // too large for Decimal would be far outside the calendar and is reported as an invalid date.
  auto scaled = Decimal::checked_mul(seconds, Decimal::from_int(1000));
  if (!scaled.ok()) {
    return invalid_date();
  }
  auto ms = scaled->rounded(0).to_int64();
  // The same day limit expressed in milliseconds, which also keeps the sum below well inside 64
  // bits.
  if (!ms.ok() || *ms > kMaxDayShift * kMillisPerDay || *ms < -kMaxDayShift * kMillisPerDay) {
    return invalid_date();
  }
  int64_t total = dt.millis() + *ms;
  int64_t days = total / kMillisPerDay;
  total %= kMillisPerDay;
  // Division truncates toward zero, so a negative time borrows a day. Taking 2 seconds from
  // 00:00:01 gives -1000 ms, which becomes 86,399,000 ms on the day before: 23:59:59.
  if (total < 0) {
    total += kMillisPerDay;
    --days;
  }
  const Date d = dt.date().plus_days(days);
  if (!d.in_range()) {
    return invalid_date();
  }
  return DateTime(d, total);
}

Result<Value> join_texts(std::string_view a, std::string_view b) {
  // A joined text that is too long is an error; it is never cut short.
  if (a.size() + b.size() > kMaxTextLength) {
    return text_too_long();
  }
  std::string s;
  s.reserve(a.size() + b.size());
  s.append(a);
  s.append(b);
  return text_value(std::move(s));
}

Result<Value> add(const Value& a, const Value& b) {
  const Family fa = family(a);
  const Family fb = family(b);
  if (fa == Family::kText && fb == Family::kText) {
    return join_texts(a.as_text(), b.as_text());
  }
  if (fa == Family::kNumeric && fb == Family::kNumeric) {
    INV_ASSIGN_OR_RETURN(const Decimal x, number(a));
    INV_ASSIGN_OR_RETURN(const Decimal y, number(b));
    INV_ASSIGN_OR_RETURN(const Decimal r, checked(Decimal::checked_add(x, y)));
    return Value::number(r);
  }
  // The number may stand on either side. It means days when the other operand is a date and
  // seconds when it is a datetime. Two temporal values cannot be added and fall through to the
  // mismatch.
  if ((fa == Family::kTemporal && fb == Family::kNumeric) ||
      (fa == Family::kNumeric && fb == Family::kTemporal)) {
    const Value& when = fa == Family::kTemporal ? a : b;
    INV_ASSIGN_OR_RETURN(const Decimal n, number(fa == Family::kTemporal ? b : a));
    if (when.kind() == ValueKind::kDate) {
      INV_ASSIGN_OR_RETURN(const Date d, shift_date(when.as_date(), n));
      return Value::date(d);
    }
    INV_ASSIGN_OR_RETURN(const DateTime dt, shift_datetime(when.as_datetime(), n));
    return Value::datetime(dt);
  }
  return type_mismatch();
}

Result<Value> subtract(const Value& a, const Value& b) {
  const Family fa = family(a);
  const Family fb = family(b);
  if (fa == Family::kText && fb == Family::kText) {
    // The blanks that end the left text move to the end of the result: "ab  " minus "cd" gives
    // "abcd  ".
    const std::string_view left = core::trim_right(a.as_text());
    const size_t blanks = a.as_text().size() - left.size();
    INV_ASSIGN_OR_RETURN(Value joined, join_texts(left, b.as_text()));
    std::string s = joined.as_text();
    s.append(blanks, ' ');
    return text_value(std::move(s));
  }
  if (fa == Family::kNumeric && fb == Family::kNumeric) {
    INV_ASSIGN_OR_RETURN(const Decimal x, number(a));
    INV_ASSIGN_OR_RETURN(const Decimal y, number(b));
    INV_ASSIGN_OR_RETURN(const Decimal r, checked(Decimal::checked_sub(x, y)));
    return Value::number(r);
  }
  // Only a temporal left operand is accepted, since a number minus a date has no meaning. The
  // shift helpers are reused with the number negated.
  if (fa == Family::kTemporal && fb == Family::kNumeric) {
    INV_ASSIGN_OR_RETURN(const Decimal n, number(b));
    if (a.kind() == ValueKind::kDate) {
      INV_ASSIGN_OR_RETURN(const Date d, shift_date(a.as_date(), -n));
      return Value::date(d);
    }
    INV_ASSIGN_OR_RETURN(const DateTime dt, shift_datetime(a.as_datetime(), -n));
    return Value::datetime(dt);
  }
  if (a.kind() == ValueKind::kDate && b.kind() == ValueKind::kDate) {
    return number_value(a.as_date().minus(b.as_date()));
  }
  // Both sides must be of the same kind: a date and a datetime can be compared with each other,
  // but subtracting one from the other is a mismatch.
  if (a.kind() == ValueKind::kDateTime && b.kind() == ValueKind::kDateTime) {
    const DateTime& x = a.as_datetime();
    const DateTime& y = b.as_datetime();
    // An empty datetime has no day to count from, so the difference is defined as 0.
    if (x.empty() || y.empty()) {
      return number_value(0);
    }
    const int64_t ms = x.date().minus(y.date()) * kMillisPerDay + (x.millis() - y.millis());
    // The milliseconds are read as units at scale 3, giving seconds: 1500 becomes 1.500 and then
    // 1.5, and 2000 becomes 2.
    return Value::number(strip_zeros(Decimal::from_units(ms, 3), 0));
  }
  return type_mismatch();
}

Result<Value> arithmetic(BinaryOp op, const Value& a, const Value& b) {
  INV_ASSIGN_OR_RETURN(const Decimal x, number(a));
  INV_ASSIGN_OR_RETURN(const Decimal y, number(b));
  Result<Decimal> r = Decimal();
  switch (op) {
    case BinaryOp::kMul:
      r = checked(Decimal::checked_mul(x, y));
      break;
    case BinaryOp::kDiv:
      r = divide(x, y);
      break;
    case BinaryOp::kMod:
      r = modulo(x, y);
      break;
    // Stands for kPow, the one remaining operator that binary() sends here.
    default:
      r = power(x, y);
      break;
  }
  if (!r.ok()) {
    return r.status();
  }
  return Value::number(*r);
}

// Order of two non-null values of one family; type mismatch otherwise.
Result<int> order(const Value& a, const Value& b) {
  // Values of different families have no order, so the mismatch is reported before
  // values_compare() is asked.
  if (family(a) != family(b)) {
    return type_mismatch();
  }
  return core::values_compare(a, b);
}

Result<Value> compare(BinaryOp op, const Value& a, const Value& b) {
  if (op == BinaryOp::kContains) {
    if (a.kind() != ValueKind::kText || b.kind() != ValueKind::kText) {
      return type_mismatch();
    }
    const std::string& needle = a.as_text();
    // An empty text is contained in nothing here, although find() would report it at position 0.
    return Value::logical(!needle.empty() && b.as_text().find(needle) != std::string::npos);
  }
  // Only two texts get the byte comparison. For other kinds == falls through and means the same as
  // =.
  if (op == BinaryOp::kExactEq && a.kind() == ValueKind::kText && b.kind() == ValueKind::kText) {
    return Value::logical(a.as_text() == b.as_text());
  }
  INV_ASSIGN_OR_RETURN(const int c, order(a, b));
  switch (op) {
    case BinaryOp::kEq:
    case BinaryOp::kExactEq:
      return Value::logical(c == 0);
    case BinaryOp::kNe:
      return Value::logical(c != 0);
    case BinaryOp::kLt:
      return Value::logical(c < 0);
    case BinaryOp::kLe:
      return Value::logical(c <= 0);
    case BinaryOp::kGt:
      return Value::logical(c > 0);
    // Stands for kGe; binary() has already sent every operator that is not a comparison elsewhere.
    default:
      return Value::logical(c >= 0);
  }
}

// --- functions ------------------------------------------------------------------

// The text PADL/PADR/PADC and TRANSFORM use for a value.
std::string display_text(const Value& v) {
  switch (v.kind()) {
    case ValueKind::kNumber:
      // Using the number's own scale keeps its trailing zeros, so 1.50 is shown as "1.50".
      return v.as_number().format(v.as_number().scale());
    case ValueKind::kCurrency:
      return v.as_currency().format(4);
    default:
      return v.display();
  }
}

Result<Value> pad(Function f, std::span<Value> args) {
  // The first argument may be of any non-null type; it is padded in its display form.
  const std::string text = display_text(args[0]);
  INV_ASSIGN_OR_RETURN(const int64_t width, int_arg(f, args[1]));
  char fill = ' ';
  if (args.size() > 2) {
    INV_ASSIGN_OR_RETURN(const std::string* c, text_arg(f, args[2]));
    // Only the first character of the fill text is used, and an empty fill text leaves the blank.
    if (!c->empty()) {
      fill = c->front();
    }
  }
  if (width <= 0) {
    return text_value("");
  }
  if (static_cast<uint64_t>(width) > kMaxTextLength) {
    return text_too_long();
  }
  const size_t w = static_cast<size_t>(width);
  // Text that is already long enough is cut on the right for all three functions, PADL included.
  if (text.size() >= w) {
    return text_value(text.substr(0, w));
  }
  const size_t extra = w - text.size();
  size_t left = 0;
  if (f == Function::kPadl) {
    left = extra;
  } else if (f == Function::kPadc) {
    // An odd blank goes to the right: PADC of "abc" to width 6 has 3 to add, 1 on the left and 2
    // on the right.
    left = extra / 2;
  }
  std::string s(left, fill);
  s += text;
  s.append(extra - left, fill);
  return text_value(std::move(s));
}

Result<Value> substr(std::span<Value> args) {
  const Function f = Function::kSubstr;
  INV_ASSIGN_OR_RETURN(const std::string* s, text_arg(f, args[0]));
  INV_ASSIGN_OR_RETURN(const int64_t start, int_arg(f, args[1]));
  // Without a third argument the whole size serves as the length. std::string::substr() stops at
  // the end of the text, so "abcdef" from 4 gives "def".
  int64_t length = static_cast<int64_t>(s->size());
  if (args.size() > 2) {
    INV_ASSIGN_OR_RETURN(length, int_arg(f, args[2]));
  }
  // Positions count from 1. A start outside the text gives an empty text, which also keeps the
  // index below the size, where substr() cannot throw.
  if (start < 1 || static_cast<uint64_t>(start) > s->size() || length <= 0) {
    return text_value("");
  }
  return text_value(s->substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
}

Result<Value> left_right(Function f, std::span<Value> args) {
  INV_ASSIGN_OR_RETURN(const std::string* s, text_arg(f, args[0]));
  INV_ASSIGN_OR_RETURN(const int64_t n, int_arg(f, args[1]));
  if (n <= 0) {
    return text_value("");
  }
  // Asking for more characters than there are returns the whole text, and the clamp keeps the
  // subtraction for RIGHT from wrapping.
  const size_t k = std::min(s->size(), static_cast<size_t>(n));
  return text_value(f == Function::kLeft ? s->substr(0, k) : s->substr(s->size() - k));
}

Result<Value> replicate(std::string_view unit, int64_t times) {
  if (times <= 0 || unit.empty()) {
    return text_value("");
  }
  // Dividing the limit avoids forming size × times, which could overflow before it was compared.
  if (static_cast<uint64_t>(times) > kMaxTextLength / unit.size()) {
    return text_too_long();
  }
  std::string s;
  s.reserve(unit.size() * static_cast<size_t>(times));
  for (int64_t i = 0; i < times; ++i) {
    s.append(unit);
  }
  return text_value(std::move(s));
}

// Finds the given occurrence of one text in another and returns its position counted from 1, or 0
// when there is none. AT counts occurrences from the left and RAT from the right, but both report
// the position from the left.
Result<Value> at(Function f, std::span<Value> args) {
  INV_ASSIGN_OR_RETURN(const std::string* needle, text_arg(f, args[0]));
  INV_ASSIGN_OR_RETURN(const std::string* hay, text_arg(f, args[1]));
  int64_t occurrence = 1;
  if (args.size() > 2) {
    INV_ASSIGN_OR_RETURN(occurrence, int_arg(f, args[2]));
    if (occurrence < 1) {
      return bad_argument(f);
    }
  }
  // An empty search text is never found. Refusing a longer one here also keeps the start position
  // for RAT from wrapping below zero.
  if (needle->empty() || needle->size() > hay->size()) {
    return number_value(0);
  }
  if (f == Function::kAt) {
    size_t pos = 0;
    for (int64_t k = 0;; ++k) {
      pos = hay->find(*needle, pos);
      if (pos == std::string::npos) {
        return number_value(0);
      }
      if (k + 1 == occurrence) {
        return number_value(static_cast<int64_t>(pos) + 1);
      }
      // The search moves on by one character, not by the length of the match, so overlapping
      // matches count: the second "aa" in "aaa" is at 2.
      ++pos;
    }
  }
  // The rightmost place where the whole search text still fits.
  size_t pos = hay->size() - needle->size();
  for (int64_t k = 0;; ++k) {
    pos = hay->rfind(*needle, pos);
    if (pos == std::string::npos) {
      return number_value(0);
    }
    if (k + 1 == occurrence) {
      return number_value(static_cast<int64_t>(pos) + 1);
    }
    // Stepping back from 0 would wrap to the largest size_t and start the search again from the
    // end.
    if (pos == 0) {
      return number_value(0);
    }
    --pos;
  }
}

// STR(n[, width[, decimals]]): rounded half away, right-aligned; when it does not fit,
// decimals are dropped one by one, and then the result is `width` asterisks.
Result<Value> str(std::span<Value> args) {
  const Function f = Function::kStr;
  INV_ASSIGN_OR_RETURN(const Decimal n, number_arg(f, args[0]));
  int64_t width = 10;
  int64_t decimals = 0;
  if (args.size() > 1) {
    INV_ASSIGN_OR_RETURN(width, int_arg(f, args[1]));
  }
  if (args.size() > 2) {
    INV_ASSIGN_OR_RETURN(decimals, int_arg(f, args[2]));
  }
  if (width < 1 || width > kMaxStrWidth) {
    return bad_argument(f);
  }
  // A negative number of decimals counts as 0, and an excessive one is brought down to what
  // Decimal can hold.
  decimals = std::clamp<int64_t>(decimals, 0, Decimal::kMaxScale);
  // STR(123.456, 5, 2) needs six characters for 123.46, so it drops to one decimal and gives
  // "123.5". STR(12345, 3) does not fit even without decimals and gives "***".
  for (int64_t d = decimals; d >= 0; --d) {
    auto text = n.format_field(static_cast<int>(width), static_cast<int>(d));
    if (text.ok()) {
      return text_value(std::move(*text));
    }
  }
  return text_value(std::string(static_cast<size_t>(width), '*'));
}

Result<Value> round_fn(std::span<Value> args) {
  const Function f = Function::kRound;
  INV_ASSIGN_OR_RETURN(const Decimal n, number_arg(f, args[0]));
  INV_ASSIGN_OR_RETURN(const int64_t places, int_arg(f, args[1]));
  if (places >= 0) {
    return Value::number(
        n.rounded(static_cast<int>(std::min<int64_t>(places, Decimal::kMaxScale))));
  }
  // Rounding at this position or further left gives 0 at once, and the exit keeps the argument of
  // pow10() in range.
  if (places <= -Decimal::kMaxDigits) {
    return number_value(0);
  }
  // Negative places round to a power of ten by dividing to a whole quotient and multiplying back:
  // for 1234 and -2 the unit is 100, the quotient 12 and the result 1200.
  const Decimal unit = Decimal::from_units(pow10(static_cast<int>(-places)), 0);
  INV_ASSIGN_OR_RETURN(const Decimal q, checked(Decimal::divide(n, unit, 0)));
  INV_ASSIGN_OR_RETURN(const Decimal r, checked(Decimal::checked_mul(q, unit)));
  return Value::number(r);
}

Result<Value> min_max(Function f, std::span<Value> args) {
  size_t best = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    INV_ASSIGN_OR_RETURN(const int c, order(args[i], args[best]));
    // The comparison is strict, so the earliest of several equal arguments wins.
    if (f == Function::kMin ? c < 0 : c > 0) {
      best = i;
    }
  }
  // The winner is moved out of the caller's argument list and must not be read there afterwards.
  return std::move(args[best]);
}

bool is_empty(const Value& v) {
  switch (v.kind()) {
    case ValueKind::kNull:
      return true;
    case ValueKind::kText:
      // A text of length zero counts as empty too, because all_of() is true for an empty range.
      return std::all_of(v.as_text().begin(), v.as_text().end(),
                         [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    case ValueKind::kDate:
      return v.as_date().empty();
    case ValueKind::kDateTime:
      return v.as_datetime().empty();
    case ValueKind::kLogical:
      return !v.as_logical();
    case ValueKind::kDouble:
      return v.as_double() == 0.0;
    default: {
      auto d = v.to_decimal();
      // A value that cannot be converted is not zero, so it counts as not empty.
      return d.ok() && d->is_zero();
    }
  }
}

Result<std::string> alias_arg(Function f, std::span<Value> args) {
  // A missing argument becomes the empty alias, and a blank one is trimmed to the same, so both
  // put the same question to the context.
  if (args.empty()) {
    return std::string();
  }
  INV_ASSIGN_OR_RETURN(const std::string* s, text_arg(f, args[0]));
  return std::string(core::trim(*s));
}

bool is_digit_slot(char c) { return c == '9' || c == '#'; }

// A numeric picture: 9 and # are digit places, '.' the decimal point, ',' a thousands
// mark shown only between digits; other characters are copied. A number that does not
// fit turns every digit place into '*'.
std::string number_picture(const Decimal& n, std::string_view picture) {
  const size_t point = picture.find('.');
  const std::string_view int_part = picture.substr(0, point);
  const std::string_view frac_part =
      point == std::string_view::npos ? std::string_view() : picture.substr(point + 1);
  const auto int_places = std::count_if(int_part.begin(), int_part.end(), is_digit_slot);
  const auto frac_places = std::count_if(frac_part.begin(), frac_part.end(), is_digit_slot);

  const Decimal r = n.rounded(static_cast<int>(std::min<int64_t>(frac_places, Decimal::kMaxScale)));
  const std::string digits = r.abs().format(static_cast<int>(frac_places));
  const size_t dot = digits.find('.');
  std::string int_digits = digits.substr(0, dot);
  const std::string frac_digits = dot == std::string::npos ? "" : digits.substr(dot + 1);
  // A picture such as ".99" has no place for the leading zero. Without this, 0.5 would be treated
  // as too large and shown as asterisks.
  if (int_digits == "0" && int_places == 0) {
    int_digits.clear();
  }
  // The sign is taken after rounding, so -0.004 in the picture "9.99" shows no minus.
  const bool negative = r.sign() < 0;
  std::string out(picture);
  // The minus needs a digit place of its own: -123 fits "9999" but turns "999" into "***".
  if (static_cast<int64_t>(int_digits.size()) + (negative ? 1 : 0) > int_places) {
    for (char& c : out) {
      if (is_digit_slot(c)) {
        c = '*';
      }
    }
    return out;
  }
  int64_t next = static_cast<int64_t>(int_digits.size()) - 1;
  bool sign_pending = negative;
  // Places are filled from right to left. For 1234.5 in "99,999.99" the digits 4, 3 and 2 are set,
  // the comma stays because 1 is still to come, and the first place becomes blank: " 1,234.50".
  for (size_t i = int_part.size(); i-- > 0;) {
    const char c = picture[i];
    if (!is_digit_slot(c) && c != ',') {
      continue;
    }
    if (next >= 0) {
      out[i] = is_digit_slot(c) ? int_digits[static_cast<size_t>(next--)] : ',';
    } else if (sign_pending) {
      out[i] = '-';
      sign_pending = false;
    } else {
      out[i] = ' ';
    }
  }
  size_t k = 0;
  for (size_t i = 0; i < frac_part.size(); ++i) {
    if (is_digit_slot(frac_part[i])) {
      // Without a decimal point the fraction part is empty and the loop does not run, so `point`
      // is never used as npos. Digit places beyond the available decimals show 0.
      out[point + 1 + i] = k < frac_digits.size() ? frac_digits[k] : '0';
      ++k;
    }
  }
  return out;
}

// A text picture: X 9 A N # take the next character, ! takes it in upper case, other
// characters are copied.
std::string text_picture(std::string_view s, std::string_view picture) {
  std::string out;
  out.reserve(picture.size());
  size_t k = 0;
  for (char c : picture) {
    if (c == 'X' || c == 'x' || c == '9' || c == 'A' || c == 'a' || c == 'N' || c == 'n' ||
        c == '#' || c == '!') {
      // Places beyond the end of the text become blanks, and text beyond the last place is
      // dropped. "1234567" in "999-9999" gives "123-4567".
      char ch = k < s.size() ? s[k] : ' ';
      ++k;
      if (c == '!') {
        ch = core::ascii_upper(ch);
      }
      out += ch;
    } else {
      out += c;
    }
  }
  return out;
}

Result<Value> transform(std::span<Value> args) {
  const Function f = Function::kTransform;
  const Value& v = args[0];
  if (args.size() < 2) {
    return text_value(display_text(v));
  }
  INV_ASSIGN_OR_RETURN(const std::string* picture, text_arg(f, args[1]));
  std::string_view functions;
  std::string_view templ = *picture;
  // A leading @ introduces function letters that run to the first blank; the rest is the template.
  // "@Z 999" gives the letter Z and the template "999", while "@!" has no template at all.
  if (!templ.empty() && templ.front() == '@') {
    const size_t blank = templ.find(' ');
    functions =
        templ.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
    templ = blank == std::string_view::npos ? std::string_view() : templ.substr(blank + 1);
  }
  bool to_upper = false;
  bool blank_zero = false;
  // The letters are checked before the value's type is looked at, so an unknown one is an error
  // for every type of value.
  for (char c : functions) {
    if (c == '!') {
      to_upper = true;
    } else if (c == 'Z' || c == 'z') {
      blank_zero = true;
    } else {
      return Status::Unsupported(std::string("TRANSFORM picture function @") + c +
                                 " is not supported");
    }
  }
  if (v.kind() == ValueKind::kText) {
    std::string s = templ.empty() ? v.as_text() : text_picture(v.as_text(), templ);
    // Upper case is applied after the template, so letters copied from the picture are changed as
    // well.
    return text_value(to_upper ? core::upper(s) : std::move(s));
  }
  if (family(v) == Family::kNumeric) {
    INV_ASSIGN_OR_RETURN(const Decimal n, number_arg(f, v));
    std::string s = templ.empty() ? display_text(v) : number_picture(n, templ);
    // The test uses the number itself, not its rounded display. The blanks keep the width that the
    // digits would have had.
    if (blank_zero && n.is_zero()) {
      s.assign(s.size(), ' ');
    }
    return text_value(std::move(s));
  }
  // Dates, datetimes and logicals ignore the template and appear in their display form.
  return text_value(display_text(v));
}

}  // namespace

Status type_mismatch() { return Status::InvalidArgument("Operator/operand type mismatch"); }

Result<Value> negate(const Value& v) {
  if (v.is_null()) {
    return v;
  }
  INV_ASSIGN_OR_RETURN(const Decimal d, number(v));
  // Every numeric kind, currency included, comes back as a plain Decimal number.
  return Value::number(-d);
}

Result<Value> logical_not(const Value& v) {
  if (v.is_null()) {
    return v;
  }
  if (v.kind() != ValueKind::kLogical) {
    return type_mismatch();
  }
  return Value::logical(!v.as_logical());
}

// Null passes as a logical value, so a condition may be unknown without causing a type error.
Status check_logical(const Value& v) {
  if (v.is_null() || v.kind() == ValueKind::kLogical) {
    return Status::Ok();
  }
  return type_mismatch();
}

Result<Value> binary(BinaryOp op, const Value& a, const Value& b) {
  // Null wins over type checking: null combined with an operand of any type gives null, not a
  // mismatch.
  if (a.is_null() || b.is_null()) {
    return Value::null();
  }
  switch (op) {
    case BinaryOp::kAdd:
      return add(a, b);
    case BinaryOp::kSub:
      return subtract(a, b);
    case BinaryOp::kMul:
    case BinaryOp::kDiv:
    case BinaryOp::kMod:
    case BinaryOp::kPow:
      return arithmetic(op, a, b);
    case BinaryOp::kAnd:
    case BinaryOp::kOr:
      return type_mismatch();  // handled by the evaluator
    default:
      return compare(op, a, b);
  }
}

// Works in two stages: the first switch decides what null arguments mean, and the second computes
// the function. ISNULL, NVL and EMPTY are finished in the first, because they must see a null
// instead of passing it on.
Result<Value> call(Function f, std::span<Value> args, EvalContext& ctx) {
  switch (f) {
    case Function::kIsnull:
      return Value::logical(args[0].is_null());
    case Function::kNvl:
      // The chosen argument is moved out. When both are null, the result is null.
      return std::move(args[args[0].is_null() ? 1 : 0]);
    case Function::kEmpty:
      return Value::logical(is_empty(args[0]));
    case Function::kTransform:
      if (args[0].is_null()) {
        return text_value(".NULL.");
      }
      break;
    default:
      // For the remaining functions one null argument makes the result null before any type or
      // range is checked.
      if (std::any_of(args.begin(), args.end(), [](const Value& v) { return v.is_null(); })) {
        return Value::null();
      }
      break;
  }

  switch (f) {
    case Function::kUpper:
    case Function::kLower: {
      INV_ASSIGN_OR_RETURN(const std::string* s, text_arg(f, args[0]));
      return text_value(f == Function::kUpper ? core::upper(*s) : core::lower(*s));
    }
    case Function::kTrim:
    case Function::kRtrim:
    case Function::kLtrim:
    case Function::kAlltrim: {
      INV_ASSIGN_OR_RETURN(const std::string* s, text_arg(f, args[0]));
      std::string_view t = *s;
      if (f != Function::kLtrim) {
        t = core::trim_right(t);
      }
      if (f == Function::kLtrim || f == Function::kAlltrim) {
        t = core::trim_left(t);
      }
      return text_value(std::string(t));
    }
    case Function::kSubstr:
      return substr(args);
    case Function::kLeft:
    case Function::kRight:
      return left_right(f, args);
    case Function::kPadl:
    case Function::kPadr:
    case Function::kPadc:
      return pad(f, args);
    case Function::kSpace: {
      INV_ASSIGN_OR_RETURN(const int64_t n, int_arg(f, args[0]));
      return replicate(" ", n);
    }
    case Function::kReplicate: {
      INV_ASSIGN_OR_RETURN(const std::string* s, text_arg(f, args[0]));
      INV_ASSIGN_OR_RETURN(const int64_t n, int_arg(f, args[1]));
      return replicate(*s, n);
    }
    case Function::kLen: {
      INV_ASSIGN_OR_RETURN(const std::string* s, text_arg(f, args[0]));
      return number_value(static_cast<int64_t>(s->size()));
    }
    case Function::kAt:
    case Function::kRat:
      return at(f, args);
    case Function::kChr: {
      INV_ASSIGN_OR_RETURN(const int64_t n, int_arg(f, args[0]));
      // The result is a single byte, so only codes 0 to 255 are possible. Code 0 gives a text of
      // length one, not an empty one.
      if (n < 0 || n > 255) {
        return bad_argument(f);
      }
      return text_value(std::string(1, static_cast<char>(n)));
    }
    case Function::kAsc: {
      INV_ASSIGN_OR_RETURN(const std::string* s, text_arg(f, args[0]));
      // The cast to unsigned char keeps bytes above 127 from turning negative where char is
      // signed.
      return number_value(s->empty() ? 0 : static_cast<unsigned char>(s->front()));
    }
    case Function::kStr:
      return str(args);
    case Function::kVal: {
      INV_ASSIGN_OR_RETURN(const std::string* s, text_arg(f, args[0]));
      return Value::number(core::leading_number(*s));
    }
    case Function::kRound:
      return round_fn(args);
    case Function::kInt:
    case Function::kAbs: {
      INV_ASSIGN_OR_RETURN(const Decimal n, number_arg(f, args[0]));
      // INT cuts the fraction off instead of rounding down, so -2.5 gives -2.
      return Value::number(f == Function::kInt ? n.truncated(0) : n.abs());
    }
    case Function::kMin:
    case Function::kMax:
      return min_max(f, args);
    case Function::kMod: {
      // MOD shares modulo() with the % operator. Only the conversion differs, so that a wrong type
      // is reported with the function's name.
      INV_ASSIGN_OR_RETURN(const Decimal a, number_arg(f, args[0]));
      INV_ASSIGN_OR_RETURN(const Decimal b, number_arg(f, args[1]));
      INV_ASSIGN_OR_RETURN(const Decimal r, modulo(a, b));
      return Value::number(r);
    }
    case Function::kDtos: {
      INV_ASSIGN_OR_RETURN(const Date d, date_arg(f, args[0]));
      return text_value(d.dtos());
    }
    case Function::kDtoc: {
      INV_ASSIGN_OR_RETURN(const Date d, date_arg(f, args[0]));
      if (args.size() > 1) {
        INV_ASSIGN_OR_RETURN(const int64_t form, int_arg(f, args[1]));
        // Only the value 1 selects the DTOS form; any other number gives the same text as leaving
        // the argument out.
        if (form == 1) {
          return text_value(d.dtos());
        }
      }
      return text_value(d.mdy());
    }
    case Function::kCtod: {
      INV_ASSIGN_OR_RETURN(const std::string* s, text_arg(f, args[0]));
      auto d = Date::parse_mdy(*s);
      // Text that is not a date gives the empty date, not an error.
      return Value::date(d.ok() ? *d : Date());
    }
    case Function::kDate: {
      if (args.empty()) {
        return Value::date(ctx.today());
      }
      INV_ASSIGN_OR_RETURN(const int64_t y, int_arg(f, args[0]));
      INV_ASSIGN_OR_RETURN(const int64_t m, int_arg(f, args[1]));
      INV_ASSIGN_OR_RETURN(const int64_t d, int_arg(f, args[2]));
      // The range test comes before the narrowing to int, where a large value could turn into a
      // plausible one. Days that the month does not have, such as 31 April, are left to
      // from_ymd().
      if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) {
        return bad_argument(f);
      }
      auto date = Date::from_ymd(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
      if (!date.ok()) {
        return bad_argument(f);
      }
      return Value::date(*date);
    }
    case Function::kYear:
    case Function::kMonth:
    case Function::kDay: {
      INV_ASSIGN_OR_RETURN(const Date d, date_arg(f, args[0]));
      const int part = f == Function::kYear    ? d.year()
                       : f == Function::kMonth ? d.month()
                                               : d.day();
      return number_value(part);
    }
    case Function::kBetween: {
      INV_ASSIGN_OR_RETURN(const int lo, order(args[0], args[1]));
      // Both bounds are compared before the answer is formed, so a mismatched upper bound is an
      // error even when the value lies below the lower one. The bounds themselves are inside the
      // range.
      INV_ASSIGN_OR_RETURN(const int hi, order(args[0], args[2]));
      return Value::logical(lo >= 0 && hi <= 0);
    }
    case Function::kInlist: {
      bool found = false;
      // The loop goes on after a match, so an argument of the wrong type is reported wherever it
      // stands in the list.
      for (size_t i = 1; i < args.size(); ++i) {
        INV_ASSIGN_OR_RETURN(const int c, order(args[0], args[i]));
        found = found || c == 0;
      }
      return Value::logical(found);
    }
    case Function::kDeleted: {
      INV_ASSIGN_OR_RETURN(const std::string alias, alias_arg(f, args));
      INV_ASSIGN_OR_RETURN(const bool deleted, ctx.deleted(alias));
      return Value::logical(deleted);
    }
    case Function::kRecno: {
      INV_ASSIGN_OR_RETURN(const std::string alias, alias_arg(f, args));
      INV_ASSIGN_OR_RETURN(const int64_t recno, ctx.recno(alias));
      return number_value(recno);
    }
    case Function::kTransform:
      return transform(args);
    // IIF is not computed here and ends in the bad-argument status when none of its arguments is
    // null. The other three have already returned from the first switch.
    case Function::kIif:
    case Function::kIsnull:
    case Function::kNvl:
    case Function::kEmpty:
      break;
  }
  return bad_argument(f);
}

}  // namespace expr::builtins
