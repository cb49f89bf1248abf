// RecordLayout: how the values of one table's fields sit in its record bytes. Decodes
// and encodes every field type except the memo text itself (memo fields hold a block
// number here; the table reads and writes the memo file). Pure byte work: no file
// access, no state beyond the field list, shared freely.
//
// Storage per type (formats.md 1.9):
//   C    code-page bytes, space padded; read as the full padded text, written cut or
//        padded to the width
//   N F  ASCII number right-aligned, exactly `decimals` digits after '.'; blank (all
//        spaces or NULs) reads as 0 and is_blank() says so; written rounded half away
//        from zero, kOverflow when the text does not fit
//   D    "YYYYMMDD"; blanks, zeros or NULs read as the empty date
//   L    T t Y y true, F f N n false; blank (' ', '?', NUL) reads false
//   I    int32 LE              B  IEEE double LE         Y  int64 LE = value x 10 000
//   T    uint32 LE Julian day + uint32 LE milliseconds (0 0 = empty)
//   V Q  bytes; when the varlength bit is set the last byte holds the length
//   M G P W  block number: 10 ASCII digits (older, blank = none) or uint32 LE (native)
// A nullable field whose _NullFlags bit is set reads as null.
//
// Failures carry only the problem ("numeric text \"1x\" is not a number"); the table
// adds the file, record, field and offset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/table/field.h"

namespace table {

class RecordLayout {
 public:
  RecordLayout() = default;
  // `fields` with offsets and null bits as parse_header() gives them.
  RecordLayout(std::vector<Field> fields, int null_flags_field, uint16_t record_length);

  const std::vector<Field>& fields() const { return fields_; }
  size_t record_length() const { return record_length_; }
  int null_flags_field() const { return null_flags_field_; }

  // A live record with every field blank (C N D L spaces, older memo pointers blank,
  // binary fields zero, V/Q empty).
  std::string blank_record() const;

  // Precondition for the functions below: `rec` is record_length() bytes and `i` a
  // valid field index.
  static bool is_deleted(std::string_view rec) { return !rec.empty() && rec[0] == '*'; }
  std::string_view field_bytes(std::string_view rec, size_t i) const {
    return rec.substr(fields_[i].offset, fields_[i].width);
  }
  bool is_null(std::string_view rec, size_t i) const;
  // The stored bytes are the type's blank (see the table above).
  bool is_blank(std::string_view rec, size_t i) const;

  // The value of a non-memo field. kCorruption for bytes the type cannot hold;
  // kInvalidArgument for a memo field (read it through the table).
  core::Result<core::Value> decode(std::string_view rec, size_t i) const;
  // The memo block number of a memo field (0 = no memo). kCorruption for a pointer
  // that is not a number.
  core::Result<uint32_t> memo_block(std::string_view rec, size_t i) const;

  // Stores `v` into field `i` of `rec`. kInvalidArgument for a kind the field cannot
  // take (text into N, a number into D...), for null into a field that is not
  // nullable, and for memo and system fields; kOverflow when a number does not fit.
  // On failure `rec` is unchanged.
  core::Status encode(std::string& rec, size_t i, const core::Value& v) const;
  void set_memo_block(std::string& rec, size_t i, uint32_t block) const;
  // Writes the field's blank bytes and clears its null bit (no effect on system fields).
  void set_blank(std::string& rec, size_t i) const;
  void set_null_bit(std::string& rec, size_t i, bool null) const;

 private:
  void set_bit(std::string& rec, int bit, bool on) const;
  bool get_bit(std::string_view rec, int bit) const;

  std::vector<Field> fields_;
  int null_flags_field_ = -1;
  size_t record_length_ = 0;
};

// The kind's name for messages ("text", "number", "date"...).
const char* value_kind_name(core::ValueKind kind);

// A field's description for messages: "N(10,2)", "C(30)", "D".
std::string field_shape(const Field& f);

// The value a logical field's byte reads as: T t Y y true; F f N n, blank, '?' and NUL
// false; nullopt for any other byte (damage).
std::optional<bool> logical_of(char byte);

}  // namespace table
