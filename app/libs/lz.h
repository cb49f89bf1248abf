// libs/lz: the number-text routine temp/lz. A number not below zero becomes a text of digits
// of a fixed width with an implied decimal point and leading zeros, so that browse
// screens can place numeric and date bounds in filter texts and read them back:
//
//   lz(42, 7, 0)       -> "0000042"
//   lz(2.5, 2, 0)      -> "03"          (halves rounded up)
//   lz(12.345, 10, 3)  -> "0000012345"  (reads back as 12345 / 10^3)
//   lz(9.9996, 10, 3)  -> "0000010000"  (the rounding carries into the integer part)
//
// The value is exact (core::Decimal): no binary rounding reaches the digits.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/decimal.h"
#include "platform/core/status.h"

namespace libs {

// The text of `in` rounded half up to `decimal` places, its integer digits followed by
// exactly `decimal` fraction digits (no point, no sign), zeros in front up to `num`
// characters. The result is always exactly `num` characters. An integer part of zero
// takes no digit of its own (lz(0.25, 2, 2) is "25").
//
// Failures (no text is produced):
//   kInvalidArgument  `in` below zero ("lz: the value -42 is negative; pass its
//                     magnitude"), `num` below 1, `decimal` below 0, above `num` or
//                     above core::Decimal::kMaxScale.
//   kOverflow         the rounded value's integer part has more than num - decimal
//                     digits: its text would be longer than `num`, and cutting it
//                     would read back as another number.
core::Result<std::string> lz(const core::Decimal& in, int num, int decimal);

// Reads an lz() text back: its digits as a whole number divided by 10^decimal
// ("0000012345" with 3 decimals is 12.345, at scale `decimal`). kInvalidArgument for an
// empty text, a character that is not a digit, more than 38 digits, or `decimal`
// outside 0..core::Decimal::kMaxScale.
core::Result<core::Decimal> lz_value(std::string_view digits, int decimal);

}  // namespace libs
