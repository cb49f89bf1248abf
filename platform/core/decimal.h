// Decimal: an exact decimal number, units × 10^-scale with a 128-bit signed units
// count (38 significant digits). Numeric fields and money are always Decimals, never
// doubles. Rounding is half away from zero (2.5 -> 3, -2.5 -> -3).
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/status.h"

namespace core {

// The 128-bit integers of the units count. `__extension__` keeps -Wpedantic quiet; the
// types are exactly __int128 and unsigned __int128.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// Invariant: |units| < 10^38 and 0 <= scale <= kMaxScale. Values compare by value, so
// 1.5 (scale 1) equals 1.50 (scale 2); the scale is kept through arithmetic so that a
// field's decimals survive (1.50 + 1 = 2.50 at scale 2).
class Decimal {
 public:
  static constexpr int kMaxScale = 18;
  static constexpr int kMaxDigits = 38;

  Decimal() = default;  // 0 at scale 0
  static Decimal from_int(int64_t v) { return Decimal(v, 0); }
  // units × 10^-scale; precondition 0 <= scale <= kMaxScale and |units| < 10^38.
  static Decimal from_units(Int128 units, int scale) { return Decimal(units, scale); }
  // The double rounded half away from zero to `scale` decimals (through its shortest
  // decimal text, so 0.1 becomes exactly 0.1). kOverflow for NaN, inf or too large.
  static Result<Decimal> from_double(double v, int scale);
  // The double's shortest decimal text at the scale that text needs (0.1 -> 0.1 at
  // scale 1, 2.0 -> 2 at scale 0); more than kMaxScale decimals are rounded half away.
  // kOverflow for NaN, inf or |v| >= 10^38 (39 integer digits).
  static Result<Decimal> from_double_shortest(double v);
  // Parses "[blanks][+|-]digits[.digits][blanks]" ("  -12.340", ".5", "7."); more than
  // kMaxScale decimals are rounded. Blanks are spaces and NUL bytes (NUL-padded
  // numeric fields). Decimals that would take the value past 38 digits are rounded
  // away; 39 integer digits or more are kOverflow. kSyntax for anything else, blank
  // text included.
  static Result<Decimal> parse(std::string_view text);

  Int128 units() const { return units_; }
  int scale() const { return scale_; }
  int sign() const { return units_ < 0 ? -1 : (units_ > 0 ? 1 : 0); }
  bool is_zero() const { return units_ == 0; }

  // Half away from zero to `decimals` (0..kMaxScale); a larger scale only rescales
  // (and keeps the current scale when the rescaled units would pass 38 digits).
  Decimal rounded(int decimals) const;
  // Towards zero to `decimals`.
  Decimal truncated(int decimals) const;
  Decimal abs() const { return units_ < 0 ? Decimal(-units_, scale_) : *this; }
  Decimal operator-() const { return Decimal(-units_, scale_); }

  // Exact results; the scale of a sum is the larger scale, the scale of a product is
  // the sum of the scales, capped at kMaxScale (rounded half away). Overflow of 38
  // digits is a fault of the caller's magnitudes: the plain operators assert it (and
  // give an unspecified value in release builds); the checked forms return kOverflow
  // and are the ones to use on values that come from users or files.
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  static Result<Decimal> checked_add(const Decimal& a, const Decimal& b);
  static Result<Decimal> checked_mul(const Decimal& a, const Decimal& b);
  static Result<Decimal> checked_sub(const Decimal& a, const Decimal& b);
  // a / b rounded half away from zero to `scale` decimals (0..kMaxScale);
  // kInvalidArgument for b = 0 or a scale outside 0..kMaxScale, kOverflow when the
  // quotient has more than 38 digits.
  static Result<Decimal> divide(const Decimal& a, const Decimal& b, int scale = kMaxScale);

  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

  // Shortest text: no trailing zeros after the point, "-" before negatives ("12.5",
  // "-3", "0").
  std::string to_string() const;
  // Exactly `decimals` digits after the point, rounded half away ("12.50"); a value
  // that rounds to zero has no sign ("-0.001" at 2 -> "0.00"). decimals < 0 counts as 0.
  std::string format(int decimals) const;
  // Right-aligned in `width` with exactly `decimals` decimals, as a numeric field
  // stores it ("   12.50", "  -3.00"). When the text is one character too wide and the
  // integer part is 0, the leading zero is dropped (0.5 in width 3 -> ".50", as xBase
  // writers store it). kOverflow when it still does not fit (the digits are never cut);
  // kInvalidArgument for width < 1 or decimals outside 0..kMaxScale.
  Result<std::string> format_field(int width, int decimals) const;

  // The nearest double (correctly rounded from the decimal text).
  double to_double() const;
  // The integer part (truncated); kOverflow outside int64.
  Result<int64_t> to_int64() const;

 private:
  Decimal(Int128 units, int scale) : units_(units), scale_(scale) {}
  Int128 units_ = 0;
  int scale_ = 0;
};

}  // namespace core
