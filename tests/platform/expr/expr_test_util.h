// Values and the small record the expression tests evaluate against.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/value.h"
#include "platform/expr/map_context.h"

namespace expr_test {

// Builds typed values and one fixed record, so expression tests can evaluate without a real table.
// The builders that parse text or form a date unwrap the result at once, so they are meant for
// valid input. Each call for the record makes a new context, which a test may change without
// affecting another.
inline core::Value T(std::string s) { return core::Value::text(std::move(s)); }
// Goes through text, not a double, so the decimals survive: N("-2.50") prints as -2.50 in the
// filter tests.
inline core::Value N(std::string_view s) {
  return core::Value::number(core::Decimal::parse(s).value());
}
inline core::Value L(bool b) { return core::Value::logical(b); }
inline core::Value Null() { return core::Value::null(); }
inline core::Date Ymd(int y, int m, int d) { return core::Date::from_ymd(y, m, d).value(); }
inline core::Value D(int y, int m, int d) { return core::Value::date(Ymd(y, m, d)); }
// Still a value of kind date, unlike Null(); it prints as {}.
inline core::Value EmptyD() { return core::Value::date(core::Date()); }
// The time part is milliseconds since midnight: 14:30:00 gives 870 minutes, 52200 seconds,
// 52200000 ms.
inline core::Value DT(int y, int m, int d, int hh, int mm, int ss, int ms = 0) {
  return core::Value::datetime(
      core::DateTime(Ymd(y, m, d), ((hh * 60 + mm) * 60 + ss) * int64_t{1000} + ms));
}

// "parts" (the current alias) and "vendor", as a table layer would hand them over:
// character fields at their full width.
inline expr::MapContext parts_record() {
  expr::MapContext ctx;
  ctx.set_current_alias("parts");
  ctx.set_field("parts", "name", T(core::pad_right("Brake pad", 18)));
  ctx.set_field("parts", "partno", T(core::pad_right("BP-100", 10)));
  ctx.set_field("parts", "qty", N("12"));
  ctx.set_field("parts", "price", N("12.50"));
  ctx.set_field("parts", "cost", core::Value::currency(core::Decimal::parse("3.1416").value()));
  ctx.set_field("parts", "onhand", core::Value::integer(7));
  ctx.set_field("parts", "weight", core::Value::real(2.5));
  ctx.set_field("parts", "due", D(2024, 3, 5));
  ctx.set_field("parts", "nodate", EmptyD());
  ctx.set_field("parts", "active", L(true));
  ctx.set_field("parts", "stamp", DT(2024, 3, 5, 14, 30, 0));
  ctx.set_field("parts", "blank", T("     "));
  ctx.set_field("vendor", "name", T(core::pad_right("Acme", 10)));
  ctx.set_field("vendor", "city", T(core::pad_right("Dale", 12)));
  // Shares its name with a field in both aliases, so a lookup that picks the wrong source gives a
  // visibly different text.
  ctx.set_variable("name", T("variable name"));
  ctx.set_variable("who", T("ann"));
  ctx.set_variable("limit", N("10"));
  ctx.set_recno("parts", 42);
  ctx.set_recno("vendor", 7);
  ctx.set_deleted("vendor", true);
  // A fixed day keeps date results independent of the clock.
  ctx.set_today(Ymd(2024, 6, 15));
  return ctx;
}

// Same kind and same value; texts byte for byte.
inline ::testing::AssertionResult SameValue(const core::Value& expected,
                                            const core::Value& actual) {
  // Kinds are compared first, so an equal amount of another kind fails.
  if (expected.kind() == actual.kind() && core::values_identical(expected, actual)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected [" << expected.display() << "] (kind " << static_cast<int>(expected.kind())
         << "), got [" << actual.display() << "] (kind " << static_cast<int>(actual.kind()) << ")";
}

}  // namespace expr_test
