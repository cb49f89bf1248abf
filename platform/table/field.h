// Field definitions of a table: what each descriptor of the DBF header says, after the
// reading rules of dbf_format.h are applied, and the field list a new table is created
// from.
//
// Reading rules:
//   - the stored displacement is ignored; offsets are the running sum of the widths,
//     starting at 1 (byte 0 of a record is the deleted flag);
//   - a C field's width is length + 256 * decimals (its decimals are then 0);
//   - duplicate names are kept; find_field() returns the first match;
//   - in native tables each nullable field owns one bit of the _NullFlags field, and
//     each V/Q field one more bit ("shorter than the width"), in field order, the null
//     bit before the varlength bit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"

namespace table {

enum class FieldType : char {
  kCharacter = 'C',
  kNumeric = 'N',
  kFloat = 'F',
  kDate = 'D',
  kLogical = 'L',
  kMemo = 'M',
  kGeneral = 'G',
  kPicture = 'P',
  kInteger = 'I',
  kDouble = 'B',
  kCurrency = 'Y',
  kDateTime = 'T',
  kVarchar = 'V',
  kVarbinary = 'Q',
  kBlob = 'W',
  kNullFlags = '0',
};

// The type of a descriptor's type letter; nullopt for a letter we do not know.
std::optional<FieldType> field_type_from_letter(char letter);
char field_type_letter(FieldType type);

// True for the types whose bytes hold a memo block number (M, G, P, W).
bool is_memo_type(FieldType type);

// One field of an open table.
struct Field {
  std::string name;  // as stored (case kept), NUL padding removed
  FieldType type = FieldType::kCharacter;
  uint16_t width = 0;      // bytes in the record (C: length + 256 * decimals)
  uint8_t decimals = 0;    // 0 for C fields
  uint8_t flags = 0;       // descriptor byte 18 (dbf::kFieldFlag*)
  uint32_t offset = 0;     // first byte in the record (1 for the first field)
  int null_bit = -1;       // bit of _NullFlags that makes the field null, or -1
  int varlength_bit = -1;  // V/Q: bit that says the last byte holds the length, or -1

  bool nullable() const { return null_bit >= 0; }
  bool is_memo() const { return is_memo_type(type); }
  // The hidden _NullFlags field and other system columns (flag 0x01).
  bool is_system() const;
};

// Index of the first field whose name equals `name` ignoring ASCII case; nullopt when
// there is none.
std::optional<size_t> find_field(const std::vector<Field>& fields, std::string_view name);

// A field of a table to be created. Names are stored upper case.
struct FieldSpec {
  std::string name;
  FieldType type = FieldType::kCharacter;
  uint16_t width = 0;  // 0 = the type's fixed width (D 8, L 1, M/G 10)
  uint8_t decimals = 0;
};

// Checks a field list for a new older-format table and returns it normalised: names
// upper case, fixed widths filled in. kInvalidArgument (naming the field) for an empty
// list, a name that is empty, longer than 10 characters or not letters, digits and
// '_' starting with a letter, a duplicate name, a width outside the type's range
// (C 1..254; N/F 1..20 with decimals at most 18 and at most width - 2) or a record
// longer than 65 535 bytes; kUnsupported for a type the older format lacks (only C N F
// D L M G are written).
core::Result<std::vector<FieldSpec>> normalize_specs(std::vector<FieldSpec> specs);

// The field definition that recreates `field` in the older format, converting native types as a
// copy to that format does: I -> N(11), B -> F(20, decimals), Y -> F(20, 4),
// T -> D, V -> C, Q -> C, W -> M. nullopt for _NullFlags and other system fields.
std::optional<FieldSpec> older_format_spec(const Field& field);

}  // namespace table
