/*
 * Classifies, compares and prints values held in a variant whose index doubles as the kind.
 * values_compare() maps both kinds to families, settles nulls, refuses mixed families and hands
 * the rest to the rule of the shared family. values_equal() rests on that order and passes its
 * errors on, whereas values_identical() ignores families and demands the same kind. The typed
 * accessors must match the stored kind, so the code checks the kind or family before calling them.
 */
#include "platform/core/value.h"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace core {
namespace {

// Kinds of one family can be compared with each other, even when their storage differs.
enum class Family { kNull, kText, kNumeric, kTemporal, kLogical };

Family family_of(ValueKind k) {
  switch (k) {
    case ValueKind::kNull:
      return Family::kNull;
    case ValueKind::kText:
      return Family::kText;
    case ValueKind::kNumber:
    case ValueKind::kInteger:
    case ValueKind::kDouble:
    case ValueKind::kCurrency:
      return Family::kNumeric;
    case ValueKind::kDate:
    case ValueKind::kDateTime:
      return Family::kTemporal;
    case ValueKind::kLogical:
      return Family::kLogical;
  }
  return Family::kNull;
}

int sign_of(std::strong_ordering o) { return o < 0 ? -1 : (o > 0 ? 1 : 0); }

// Non-double numeric kinds as a Decimal (never fails).
Decimal exact_decimal(const Value& v) {
  // Callers must have ruled out doubles and non-numeric kinds, since the default branch reads
  // whatever is left as a number.
  switch (v.kind()) {
    case ValueKind::kInteger:
      return Decimal::from_int(v.as_integer());
    case ValueKind::kCurrency:
      return v.as_currency();
    default:
      return v.as_number();
  }
}

Result<int> compare_numeric(const Value& a, const Value& b) {
  const bool da = a.kind() == ValueKind::kDouble;
  const bool db = b.kind() == ValueKind::kDouble;
  // Has to come first: both < and > are false for NaN, so the comparisons below would report it as
  // equal.
  if ((da && std::isnan(a.as_double())) || (db && std::isnan(b.as_double()))) {
    return Status::InvalidArgument("a NaN number has no order");
  }
  // Two doubles are compared directly, which also orders infinities that have no Decimal form.
  if (da && db) {
    const double x = a.as_double();
    const double y = b.as_double();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (da || db) {
    // From here on the comparison is always the double against the other value, and the sign is
    // turned back at the end if the double was b. For number 2 against double 3.5, c is 1 and the
    // result is -1.
    const double d = da ? a.as_double() : b.as_double();
    const Decimal other = exact_decimal(da ? b : a);
    // Going through the shortest text makes the double 0.1 equal to the number 0.1, although its
    // binary value is slightly different.
    auto dd = Decimal::from_double_shortest(d);
    // A double beyond every Decimal (or infinite) is larger in magnitude than `other`.
    const int c = dd.ok() ? sign_of(*dd <=> other) : (d > 0 ? 1 : -1);
    return da ? c : -c;
  }
  return sign_of(exact_decimal(a) <=> exact_decimal(b));
}

DateTime as_instant(const Value& v) {
  return v.kind() == ValueKind::kDate ? DateTime(v.as_date(), 0) : v.as_datetime();
}

std::string double_text(double d) {
  char buf[64];
  // Writes the shortest text that reads back as the same double; this is far below 64 characters,
  // so the error code needs no check.
  const auto res = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, res.ptr);
}

const char* value_kind_name(ValueKind kind) {
  switch (kind) {
    case ValueKind::kNull:
      return "null";
    case ValueKind::kText:
      return "text";
    case ValueKind::kNumber:
      return "number";
    case ValueKind::kInteger:
      return "integer";
    case ValueKind::kDouble:
      return "double";
    case ValueKind::kCurrency:
      return "currency";
    case ValueKind::kDate:
      return "date";
    case ValueKind::kDateTime:
      return "datetime";
    case ValueKind::kLogical:
      return "logical";
  }
  return "?";
}

}  // namespace

// Storage alternatives are listed in ValueKind order.
static_assert(std::is_same_v<
              std::variant_alternative_t<static_cast<size_t>(ValueKind::kNumber), Value::Storage>,
              Decimal>);
static_assert(std::is_same_v<
              std::variant_alternative_t<static_cast<size_t>(ValueKind::kCurrency), Value::Storage>,
              Currency>);
static_assert(std::is_same_v<
              std::variant_alternative_t<static_cast<size_t>(ValueKind::kLogical), Value::Storage>,
              bool>);
// Ties the number of alternatives to the last kind, so kLogical must stay last or this line must
// change with the enum.
static_assert(std::variant_size_v<Value::Storage> == static_cast<size_t>(ValueKind::kLogical) + 1);

// The cast is right only while the enumerators and the variant's alternatives share one order.
ValueKind Value::kind() const { return static_cast<ValueKind>(v_.index()); }

bool Value::is_numeric() const { return family_of(kind()) == Family::kNumeric; }

// A double that does not fit passes on the failure of from_double_shortest. Text is refused even
// when it looks like a number: "12" gives "a text value is not a number".
Result<Decimal> Value::to_decimal() const {
  switch (kind()) {
    case ValueKind::kDouble:
      return Decimal::from_double_shortest(as_double());
    case ValueKind::kNumber:
    case ValueKind::kInteger:
    case ValueKind::kCurrency:
      return exact_decimal(*this);
    default:
      return Status::InvalidArgument(std::string("a ") + value_kind_name(kind()) +
                                     " value is not a number");
  }
}

std::string Value::display() const {
  switch (kind()) {
    case ValueKind::kNull:
      return ".NULL.";
    case ValueKind::kText:
      return as_text();
    case ValueKind::kNumber:
      return as_number().to_string();
    case ValueKind::kInteger:
      return std::to_string(as_integer());
    case ValueKind::kDouble:
      return double_text(as_double());
    case ValueKind::kCurrency:
      return as_currency().to_string();
    case ValueKind::kDate:
      return as_date().mdy();
    case ValueKind::kDateTime:
      return as_datetime().text();
    case ValueKind::kLogical:
      return as_logical() ? ".T." : ".F.";
  }
  return {};
}

Result<int> values_compare(const Value& a, const Value& b) {
  const Family fa = family_of(a.kind());
  const Family fb = family_of(b.kind());
  if (fa == Family::kNull || fb == Family::kNull) {
    // The two tests count as 0 or 1: null against 5 gives 0 - 1 = -1, 5 against null gives 1, and
    // two nulls give 0. This must precede the family check, which would refuse null against
    // another kind.
    return (fa != Family::kNull) - (fb != Family::kNull);
  }
  if (fa != fb) {
    return Status::InvalidArgument(std::string("operator/operand type mismatch: ") +
                                   value_kind_name(a.kind()) + " and " + value_kind_name(b.kind()));
  }
  switch (fa) {
    case Family::kText:
      return text_compare(a.as_text(), b.as_text());
    case Family::kNumeric:
      return compare_numeric(a, b);
    case Family::kTemporal:
      // A Date is widened to a DateTime first, so the two kinds share one order.
      return sign_of(as_instant(a) <=> as_instant(b));
    case Family::kLogical:
      return static_cast<int>(a.as_logical()) - static_cast<int>(b.as_logical());
    // Nulls have returned above; the case is listed so that the switch covers the whole enum.
    case Family::kNull:
      break;
  }
  return 0;
}

Result<bool> values_equal(const Value& a, const Value& b) {
  // Declares c in this scope, or returns the comparison's Status at once, so a type mismatch is an
  // error here and not false.
  INV_ASSIGN_OR_RETURN(const int c, values_compare(a, b));
  return c == 0;
}

bool values_identical(const Value& a, const Value& b) {
  // Integer 1 and number 1 stop here as different, though values_compare() calls them equal. Past
  // this point one accessor fits both values.
  if (a.kind() != b.kind()) {
    return false;
  }
  switch (a.kind()) {
    case ValueKind::kNull:
      return true;
    case ValueKind::kText:
      return a.as_text() == b.as_text();
    case ValueKind::kNumber:
      return a.as_number() == b.as_number();
    case ValueKind::kInteger:
      return a.as_integer() == b.as_integer();
    case ValueKind::kDouble:
      // NaN is unequal to itself, hence the second test. Zero and negative zero count as
      // identical, because == does not tell them apart.
      return a.as_double() == b.as_double() ||
             (std::isnan(a.as_double()) && std::isnan(b.as_double()));
    case ValueKind::kCurrency:
      return a.as_currency() == b.as_currency();
    case ValueKind::kDate:
      return a.as_date() == b.as_date();
    case ValueKind::kDateTime:
      return a.as_datetime().date() == b.as_datetime().date() &&
             a.as_datetime().millis() == b.as_datetime().millis();
    case ValueKind::kLogical:
      return a.as_logical() == b.as_logical();
  }
  return false;
}

}  // namespace core
