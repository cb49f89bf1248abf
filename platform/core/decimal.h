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

class Decimal {
 public:
  static constexpr int kMaxScale = 18;

  Decimal() = default;  // 0 at scale 0
  static Decimal from_int(int64_t v) { return Decimal(v, 0); }
  // units × 10^-scale; precondition 0 <= scale <= kMaxScale.
  static Decimal from_units(__int128 units, int scale) { return Decimal(units, scale); }
  // The double rounded half away from zero to `scale` decimals (through its shortest
  // decimal text, so 0.1 becomes exactly 0.1). kOverflow for NaN, inf or too large.
  static Result<Decimal> from_double(double v, int scale);
  // Parses "[blanks][+|-]digits[.digits][blanks]" ("  -12.340", ".5", "7."); more than
  // kMaxScale decimals are rounded. kSyntax for anything else, blank text included.
  static Result<Decimal> parse(std::string_view text);

  __int128 units() const { return units_; }
  int scale() const { return scale_; }
  int sign() const { return units_ < 0 ? -1 : (units_ > 0 ? 1 : 0); }
  bool is_zero() const { return units_ == 0; }

  // Half away from zero to `decimals` (0..kMaxScale); a larger scale only rescales.
  Decimal rounded(int decimals) const;
  // Towards zero to `decimals`.
  Decimal truncated(int decimals) const;
  Decimal abs() const { return units_ < 0 ? Decimal(-units_, scale_) : *this; }
  Decimal operator-() const { return Decimal(-units_, scale_); }

  // Exact results; the scale of a product is the sum of the scales, capped at
  // kMaxScale (rounded half away). Overflow of 38 digits is a programmer-visible
  // fault of the caller's magnitudes and is reported by the checked forms below.
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  static Result<Decimal> checked_add(const Decimal& a, const Decimal& b);
  static Result<Decimal> checked_mul(const Decimal& a, const Decimal& b);
  // a / b rounded half away from zero to `scale` decimals; kInvalidArgument for b = 0.
  static Result<Decimal> divide(const Decimal& a, const Decimal& b, int scale = kMaxScale);

  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

  // Shortest text: no trailing zeros after the point, "-" before negatives ("12.5",
  // "-3", "0").
  std::string to_string() const;
  // Exactly `decimals` digits after the point, rounded half away ("12.50").
  std::string format(int decimals) const;
  // Right-aligned in `width` with exactly `decimals` decimals, as a numeric field
  // stores it ("   12.50"). kOverflow when it does not fit.
  Result<std::string> format_field(int width, int decimals) const;

  double to_double() const;
  // The integer part (truncated); kOverflow outside int64.
  Result<int64_t> to_int64() const;

 private:
  Decimal(__int128 units, int scale) : units_(units), scale_(scale) {}
  __int128 units_ = 0;
  int scale_ = 0;
};

}  // namespace core
