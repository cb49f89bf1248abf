// Saved-variable files (.MEM): what SAVE TO writes and RESTORE FROM reads.
//
// A file is a sequence of variable records and one 0x1A after the last. Each record
// is a 32-byte header followed by the value; all integers little-endian:
//
//   offset size  meaning
//   0      11    name, up to 10 bytes, NUL-padded; empty (first byte NUL) when the
//                name follows the header (long-name record)
//   11     1     type letter: C text, N number, D date, L logical, A array; lower
//                case in a long-name record. Some writers set the high bit (0xC3 for
//                'C'): readers mask it off, we write plain letters.
//   12     4     reserved, zero
//   16     1     C: low byte of the stored text length (its trailing NUL included);
//                N: display width; D, L: 1; A: as read (arrays are never re-encoded)
//   17     1     C: high byte of that length; N: decimal places; D, L: 0
//   18     14    reserved, zero
//   32     2+n   long-name records only: name length (uint16), then the name bytes
//   then         the value: C the text bytes and one NUL; N an IEEE-754 double;
//                D a double holding the Julian day number (0.0 = the empty date);
//                L one byte, 0 or 1; A two uint16 (rows, columns; columns 0 for a
//                one-dimensional array), then one ordinary record per element
//
// Variants accepted, all from the format notes (no public sample file exists; the
// tests build every case byte by byte): plain and high-bit type letters; long-name
// records; a missing final 0x1A; arrays (kept as opaque bytes, never interpreted
// beyond finding their end).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/core/value.h"

namespace data {

enum class MemType : char {
  kText = 'C',
  kNumber = 'N',
  kDate = 'D',
  kLogical = 'L',
  kArray = 'A',
};

// One saved variable: its name, type and value, and (for a variable read from a file
// and not changed since) the exact bytes it was read from, which write() emits again
// unchanged. Setting the value drops those bytes; the record is then encoded from the
// name, value, width and decimals.
class MemVar {
 public:
  // A new variable. The name is stored upper case. kInvalidArgument for an empty
  // name, a name over 254 bytes or holding NUL or blanks, and for a value
  // set_value() refuses.
  static core::Result<MemVar> make(std::string_view name, const core::Value& value);

  // The name as stored in the file (case-insensitive for lookups).
  const std::string& name() const { return name_; }
  MemType type() const { return type_; }
  // Text (the bytes without their NUL), number, date or logical; null for arrays.
  // A number is the stored double as a Decimal through its shortest text, or a
  // Double value when no Decimal can hold it (beyond 38 digits).
  const core::Value& value() const { return value_; }
  // The stored double of an N or D variable (the Julian day number, 0 for the empty
  // date); 0 for other types.
  double stored_double() const { return double_; }
  // The width and decimals bytes (16 and 17) of an N variable; 0 for other types.
  uint8_t width() const { return width_; }
  uint8_t decimals() const { return decimals_; }
  // Rows and columns of an array (columns 0 for one dimension); 0 otherwise.
  uint16_t rows() const { return rows_; }
  uint16_t columns() const { return columns_; }
  // True when write() will emit the bytes the variable was read from.
  bool unchanged() const { return !original_.empty(); }

  // Replaces the value; the type follows it: text -> C, number, integer, double,
  // currency -> N, date -> D, logical -> L. A number keeps the width and decimals
  // bytes of a variable that was N already; otherwise width 10 and the value's
  // decimal places. kInvalidArgument (variable unchanged) for null, datetime, a
  // non-finite double, and text longer than 65 534 bytes.
  core::Status set_value(const core::Value& value);
  // Sets the width and decimals bytes of an N variable (kInvalidArgument for other
  // types). Marks the variable changed.
  core::Status set_display(uint8_t width, uint8_t decimals);

  // The record's bytes: the original ones when unchanged, else freshly encoded.
  std::string encode() const;

 private:
  friend class MemFile;
  MemVar() = default;

  std::string name_;
  MemType type_ = MemType::kLogical;
  core::Value value_;
  double double_ = 0;
  uint8_t width_ = 0;
  uint8_t decimals_ = 0;
  uint16_t rows_ = 0;
  uint16_t columns_ = 0;
  std::string original_;  // empty once the value was set
};

// The variables of one saved-variable file, in file order. Not tied to the file after
// read(): write() replaces the whole file.
class MemFile {
 public:
  // Reads and parses the file at `path` (the caller resolves the name's case and
  // the .MEM extension). kNotFound / kIOError from the file layer; kCorruption naming
  // the file, the variable's ordinal (1-based) and name when known, and the byte
  // offset, for a truncated header, a name or value running past the end, an unknown
  // type letter, a text without its NUL, a number that is not finite, a date that is
  // not a whole Julian day of years 1..9999 (or 0.0), a logical byte other than 0/1,
  // an array whose elements do not follow, or a file of no bytes at all (a writer
  // writes at least the 0x1A, so an empty file is one cut off before its first byte).
  static core::Result<MemFile> read(core::Env& env, const std::string& path);
  // The same from bytes in memory; `name` stands for the file in messages.
  static core::Result<MemFile> parse(std::string_view bytes, const std::string& name);
  static MemFile empty() { return MemFile(); }

  std::vector<MemVar>& vars() { return vars_; }
  const std::vector<MemVar>& vars() const { return vars_; }

  // The variable named `name`, ignoring ASCII case; when a file holds the name twice,
  // the later record (the one a restore leaves in effect). nullptr when absent.
  const MemVar* find(std::string_view name) const;
  MemVar* find(std::string_view name);

  // Sets the variable's value (see MemVar::set_value), appending a new variable at
  // the end when none has the name. Errors as MemVar::make / set_value; nothing
  // changes on error.
  core::Status set(std::string_view name, const core::Value& value);
  // Removes every variable of that name; false when there was none.
  bool remove(std::string_view name);

  // Every record's bytes (see MemVar::encode), then one 0x1A.
  std::string serialize() const;
  // Writes serialize() to `path` under a temporary name in the same folder and
  // renames it into place: on any failure the previous file is left as it was and
  // the Status from the file layer is returned.
  core::Status write(core::Env& env, const std::string& path) const;

 private:
  std::vector<MemVar> vars_;
};

}  // namespace data
