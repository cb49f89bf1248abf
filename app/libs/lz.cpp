/*
 * Converts between exact decimals and digit texts whose point is only implied, so writing and
 * reading must use the same number of decimals. The writer rounds first, splits the result at the
 * point and measures the integer digits against the room left; the reader gathers all digits in
 * one integer and applies the scale last. Bad input comes back as a status, and nothing is kept
 * between calls.
 */
#include "app/libs/lz.h"

namespace libs {

core::Result<std::string> lz(const core::Decimal& in, int num, int decimal) {
  if (num < 1) {
    return core::Status::InvalidArgument("lz: the width " + std::to_string(num) + " is below 1");
  }
  if (decimal < 0 || decimal > num || decimal > core::Decimal::kMaxScale) {
    return core::Status::InvalidArgument("lz: " + std::to_string(decimal) +
                                         " decimals do not fit a width of " + std::to_string(num));
  }
  if (in.sign() < 0) {
    return core::Status::InvalidArgument("lz: the value " + in.to_string() +
                                         " is negative; pass its magnitude");
  }
  // format() rounds half away from zero, which for these values is half up, and
  // writes exactly `decimal` fraction digits.
  const std::string fixed = in.format(decimal);
  // With 0 decimals there is no point to find; substr then takes the whole text and the fraction
  // stays empty.
  const size_t point = fixed.find('.');
  std::string whole = fixed.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : fixed.substr(point + 1);
  // A lone zero would need room that may not exist: 0.5 at width 1 with 1 decimal leaves only "5".
  if (whole == "0") whole.clear();
  const size_t room = static_cast<size_t>(num - decimal);
  // Checked after rounding, since rounding can add a digit: 99.6 at width 2 with 0 decimals
  // becomes "100" and is refused.
  if (whole.size() > room) {
    return core::Status::Overflow("lz: the value " + in.to_string() + " needs " +
                                  std::to_string(whole.size()) + " integer digits; " +
                                  std::to_string(room) + " fit in width " + std::to_string(num) +
                                  " with " + std::to_string(decimal) + " decimals");
  }
  std::string digits = whole + fraction;
  return std::string(static_cast<size_t>(num) - digits.size(), '0') + digits;
}

core::Result<core::Decimal> lz_value(std::string_view digits, int decimal) {
  if (decimal < 0 || decimal > core::Decimal::kMaxScale) {
    return core::Status::InvalidArgument("lz_value: " + std::to_string(decimal) +
                                         " decimals are out of range");
  }
  // The length limit comes before the loop because the largest 38-digit number, 10^38 - 1, still
  // fits a signed 128-bit integer.
  if (digits.empty() || digits.size() > static_cast<size_t>(core::Decimal::kMaxDigits)) {
    return core::Status::InvalidArgument("lz_value: '" + std::string(digits) +
                                         "' is not a text of 1 to 38 digits");
  }
  core::Int128 units = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') {
      return core::Status::InvalidArgument("lz_value: '" + std::string(digits) +
                                           "' holds a character that is not a digit");
    }
    units = units * 10 + (c - '0');
  }
  return core::Decimal::from_units(units, decimal);
}

}  // namespace libs
