// The DBF header as a value: parsing with every check a damaged file can fail, and
// building the header of a new older-format table. Byte layout in dbf_format.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/status.h"
#include "platform/table/field.h"

namespace table {

struct DbfHeader {
  uint8_t version = 0;
  uint8_t year_byte = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint32_t record_count = 0;  // as stored
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  uint8_t flags = 0;
  uint8_t code_page_mark = 0;
  std::vector<Field> fields;  // system fields (_NullFlags) included
  int null_flags_field = -1;  // index of _NullFlags in `fields`, or -1
  std::string backlink;       // native tables: the container path, NULs removed

  bool native() const;
  bool has_memo_fields() const;
  // Years >= 100 count from 1900; below 100 they are 2000 + y when y < 80, else
  // 1900 + y. An impossible date gives the empty date.
  core::Date last_update() const;
};

// Length of the header whose first 32 bytes are `first` (bytes 8-9); 0 when fewer
// than 32 bytes are given.
uint16_t stored_header_length(std::string_view first);

// Parses the header at the start of `bytes` (at least the header's stored length; more
// is ignored). `file` names the file in messages. kCorruption naming the file, the
// field and the byte offset for: fewer than 32 bytes or fewer than the stored header
// length (truncated header); no field; descriptors that run past the stored header
// length or leave no room for the terminator (and the backlink of native tables); an
// unknown type letter; a width the type cannot have; record length <= 1 or unequal to
// 1 + the sum of the widths; a _NullFlags field too narrow for its bits.
// kUnsupported for a version byte we do not read.
core::Result<DbfHeader> parse_header(std::string_view bytes, const std::string& file);

// Header bytes 1..3 for `date` (year % 100).
void encode_last_update(const core::Date& date, char out[3]);

// The complete header of a new table: 32 bytes, descriptors with running
// displacements, the 0x0D terminator; record count 0. `specs` must come from
// normalize_specs(). Version 0x03, or 0xF5 when a field is M or G.
std::string build_header(const std::vector<FieldSpec>& specs, uint8_t code_page_mark,
                         const core::Date& last_update, uint8_t flags);

// The version byte build_header() writes for `specs`.
uint8_t version_for_specs(const std::vector<FieldSpec>& specs);

}  // namespace table
