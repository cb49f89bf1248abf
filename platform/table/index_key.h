// Index key encodings: how a value becomes the key bytes of a compound-index tag, so
// that comparing keys as unsigned byte strings orders them as the values order.
//
//   type       key length   bytes
//   character  the value's  the bytes, right-padded with blanks (machine collation)
//   numeric    8            the double, big-endian, sign-transformed (below)
//   date       8            the Julian day number as a double, transformed; the empty
//                           date is 0.0 -> 80 00 00 00 00 00 00 00
//   datetime   8            Julian day + fraction of the day as a double, transformed
//   integer    4            (value + 0x80000000) big-endian: the sign bit flipped
//   logical    1            'T' or 'F'
//
// Sign transform of a double: take the IEEE-754 bits big-endian; when the value is
// >= 0 set the top bit (-0 is stored as +0); when it is negative invert all 8 bytes.
// Examples: 0 -> 8000000000000000, 1 -> BFF0000000000000, -1 -> 400FFFFFFFFFFFFF.
//
// The pad byte that trailing-count compression stands for is 0x20 for character keys
// and 0x00 for every other type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/status.h"

namespace table {

enum class KeyType {
  kCharacter,
  kNumeric,   // N, F, B, Y fields and numeric expressions
  kDate,
  kDateTime,
  kInteger,   // an I field alone
  kLogical,
};

const char* key_type_name(KeyType type);  // "character", "numeric", ...

// The pad byte of trailing-count compression: 0x20 for character keys, else 0x00.
uint8_t key_pad_byte(KeyType type);
// The fixed key length of a type: 8, 4 or 1; 0 for character keys (their length is
// the width of the key expression's result).
size_t fixed_key_length(KeyType type);

// `bytes` cut or blank-padded on the right to `key_len`.
std::string character_key(std::string_view bytes, size_t key_len);
// The 8-byte key of a double; -0 gives the key of +0. A NaN is encoded by its bits
// (no value we store is NaN).
std::string double_key(double value);
// A Decimal through its nearest double.
std::string numeric_key(const core::Decimal& value);
std::string date_key(const core::Date& date);
std::string datetime_key(const core::DateTime& value);
std::string integer_key(int32_t value);
std::string logical_key(bool value);

// Decoding, for tests and diagnostics. kInvalidArgument when the length is wrong
// (or, for logical keys, the byte is not 'T'/'F').
core::Result<double> decode_double_key(std::string_view key);
// Date keys: 0.0 gives the empty date; a day count that is not whole is
// kInvalidArgument.
core::Result<core::Date> decode_date_key(std::string_view key);
// Datetime keys: 0.0 gives the empty value; the time of day is rounded to the
// nearest millisecond.
core::Result<core::DateTime> decode_datetime_key(std::string_view key);
core::Result<int32_t> decode_integer_key(std::string_view key);
core::Result<bool> decode_logical_key(std::string_view key);

// A readable form of a key for messages and dumps: character keys without their
// trailing blanks; numbers as the shortest text of the double; dates as YYYYMMDD
// (blank when empty); datetimes as YYYYMMDD HH:MM:SS.mmm; integers in decimal;
// logicals .T./.F.. Keys that do not decode as their type are shown in hex.
std::string key_display(std::string_view key, KeyType type);
// Lower-case hex of the bytes ("80000001").
std::string key_hex(std::string_view key);

}  // namespace table
