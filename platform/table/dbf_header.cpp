/*
 * Reads the leading bytes of a table file into a DbfHeader and builds the bytes of a new header.
 * Parsing moves from the fixed part to the descriptors, then to the record layout and the null
 * bits, and the first failed check returns a status, so a returned header has passed them all.
 * Building goes the other way and relies on specs that normalize_specs() has already checked.
 * Numbers wider than a byte are little-endian and go through small get and put helpers that check
 * no bounds, so callers must know the size first.
 */
#include "platform/table/dbf_header.h"

#include <cstdio>

#include "platform/table/dbf_format.h"

namespace table {

namespace {

// Each byte goes through uint8_t because plain char may be signed, and 0x80 would otherwise
// sign-extend over the other byte. Bytes 41 01 give 0x0141 = 321.
uint16_t get_u16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               (static_cast<uint8_t>(b[at + 1]) << 8));
}

// The bytes are widened to uint32_t before the shift; as a promoted int, a top byte of 0x80 or
// more shifted by 24 would not fit.
uint32_t get_u32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}

void put_u16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

void put_u32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

std::string hex_byte(uint8_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

core::Status corrupt(const std::string& file, const std::string& what, size_t offset) {
  return core::Status::Corruption(file + ": " + what + " (offset " + std::to_string(offset) + ")");
}

// Checks the width of one field against its type. Empty string = fine.
std::string width_problem(const Field& f) {
  // An empty string means the width matches, so each fixed-width case can return this result
  // directly.
  const auto fixed = [&](uint16_t w) -> std::string {
    return f.width == w
               ? ""
               : "width " + std::to_string(f.width) + ", the type needs " + std::to_string(w);
  };
  switch (f.type) {
    case FieldType::kCharacter:
    case FieldType::kVarchar:
    case FieldType::kVarbinary:
    case FieldType::kNullFlags:
      return f.width == 0 ? "width 0" : "";
    case FieldType::kNumeric:
    case FieldType::kFloat:
      // Reading is more lenient than writing: widths up to 40 pass here, while normalize_specs()
      // applies its own limit to new tables.
      if (f.width == 0 || f.width > 40) {
        return "numeric width " + std::to_string(f.width);
      }
      // Zero decimals pass at every accepted width. Otherwise at least one position must remain
      // beside the decimals: 4 decimals in width 5 pass, 5 do not.
      if (f.decimals > 18 || (f.decimals > 0 && f.decimals >= f.width)) {
        return std::to_string(f.decimals) + " decimals in width " + std::to_string(f.width);
      }
      return "";
    case FieldType::kDate:
      return fixed(dbf::kDateWidth);
    case FieldType::kLogical:
      return fixed(dbf::kLogicalWidth);
    case FieldType::kMemo:
    case FieldType::kGeneral:
    case FieldType::kPicture:
    case FieldType::kBlob:
      // Both memo reference widths are accepted whatever the version byte says, since this check
      // sees only the field.
      return (f.width == dbf::kOlderMemoWidth || f.width == dbf::kNativeMemoWidth)
                 ? ""
                 : "memo width " + std::to_string(f.width) + ", expected 10 or 4";
    case FieldType::kInteger:
      return fixed(dbf::kIntegerWidth);
    case FieldType::kDouble:
      return fixed(dbf::kDoubleWidth);
    case FieldType::kCurrency:
      return fixed(dbf::kCurrencyWidth);
    case FieldType::kDateTime:
      return fixed(dbf::kDateTimeWidth);
  }
  return "";
}

}  // namespace

bool DbfHeader::native() const { return dbf::is_native_version(version); }

bool DbfHeader::has_memo_fields() const {
  for (const Field& f : fields) {
    if (f.is_memo()) {
      return true;
    }
  }
  return false;
}

core::Date DbfHeader::last_update() const {
  int year = year_byte;
  // Two ways of storing the year meet here: 124 and 24 both give 2024, and 95 gives 1995.
  if (year >= 100) {
    year += 1900;
  } else {
    year += year < 80 ? 2000 : 1900;
  }
  auto d = core::Date::from_ymd(year, month, day);
  return d.ok() ? *d : core::Date();
}

// Lets a caller read the fixed part first and learn how many bytes parse_header() will want. The
// stored value is returned unchecked; parse_header() does the validation.
uint16_t stored_header_length(std::string_view first) {
  if (first.size() < dbf::kHeaderSize) {
    return 0;
  }
  return get_u16(first, dbf::kHeaderLengthOffset);
}

core::Result<DbfHeader> parse_header(std::string_view bytes, const std::string& file) {
  // Must come before the reads at fixed offsets below, which do not check the size themselves.
  if (bytes.size() < dbf::kHeaderSize) {
    return corrupt(file,
                   "truncated header: " + std::to_string(bytes.size()) +
                       " bytes, the fixed header alone has 32",
                   bytes.size());
  }
  DbfHeader h;
  h.version = static_cast<uint8_t>(bytes[dbf::kVersionOffset]);
  // Tested before the other fields, so a foreign variant is reported as unsupported rather than as
  // a corrupt table.
  if (!dbf::is_known_version(h.version)) {
    return core::Status::Unsupported(file + ": version byte " + hex_byte(h.version) +
                                     " is not a table variant we read (offset 0)");
  }
  h.year_byte = static_cast<uint8_t>(bytes[dbf::kYearOffset]);
  h.month = static_cast<uint8_t>(bytes[dbf::kMonthOffset]);
  h.day = static_cast<uint8_t>(bytes[dbf::kDayOffset]);
  h.record_count = get_u32(bytes, dbf::kRecordCountOffset);
  h.header_length = get_u16(bytes, dbf::kHeaderLengthOffset);
  h.record_length = get_u16(bytes, dbf::kRecordLengthOffset);
  h.flags = static_cast<uint8_t>(bytes[dbf::kFlagsOffset]);
  h.code_page_mark = static_cast<uint8_t>(bytes[dbf::kCodePageOffset]);
  const bool native = h.native();

  // From here on, an offset below header_length is also inside `bytes`, so the later checks
  // compare with header_length alone.
  if (bytes.size() < h.header_length) {
    return corrupt(file,
                   "truncated header: header length " + std::to_string(h.header_length) +
                       " but the file has " + std::to_string(bytes.size()) + " bytes",
                   bytes.size());
  }
  if (h.header_length <= dbf::kHeaderSize) {
    return corrupt(file,
                   "header length " + std::to_string(h.header_length) +
                       " leaves no room for field descriptors",
                   dbf::kHeaderLengthOffset);
  }

  // Descriptors run until the terminator; each must lie inside the stored header.
  size_t pos = dbf::kHeaderSize;
  // The terminator is looked for only where a descriptor would start, so a 0x0D byte inside a
  // descriptor does not end the list.
  while (true) {
    if (pos >= h.header_length) {
      return corrupt(file,
                     "header length " + std::to_string(h.header_length) +
                         " disagrees with the field descriptors: no 0x0D terminator inside it",
                     dbf::kHeaderLengthOffset);
    }
    if (static_cast<uint8_t>(bytes[pos]) == dbf::kHeaderTerminator) {
      break;
    }
    // The comparison is >= and not > because a byte for the terminator must still follow the
    // descriptor.
    if (pos + dbf::kDescriptorSize >= h.header_length) {
      return corrupt(file,
                     "header length " + std::to_string(h.header_length) +
                         " disagrees with the field descriptors: descriptor " +
                         std::to_string(h.fields.size() + 1) + " at offset " + std::to_string(pos) +
                         " runs past it",
                     dbf::kHeaderLengthOffset);
    }
    const std::string_view d = bytes.substr(pos, dbf::kDescriptorSize);
    Field f;
    const std::string_view raw_name =
        d.substr(dbf::kDescriptorNameOffset, dbf::kDescriptorNameSize);
    // find() returns npos when the name fills its whole slot without a NUL; min() then keeps the
    // full slot.
    f.name = std::string(raw_name.substr(0, std::min(raw_name.find('\0'), raw_name.size())));
    const char letter = d[dbf::kDescriptorTypeOffset];
    const auto type = field_type_from_letter(letter);
    const std::string label = "field " + std::to_string(h.fields.size() + 1) + " (" + f.name + ")";
    // The _NullFlags type exists only in native tables, so its letter counts as unknown in an
    // older one.
    if (!type || (*type == FieldType::kNullFlags && !native)) {
      const uint8_t u = static_cast<uint8_t>(letter);
      const std::string shown =
          (u >= 0x20 && u < 0x7F) ? "'" + std::string(1, letter) + "'" : hex_byte(u);
      return corrupt(file, label + ": unknown field type " + shown,
                     pos + dbf::kDescriptorTypeOffset);
    }
    f.type = *type;
    const uint8_t length = static_cast<uint8_t>(d[dbf::kDescriptorLengthOffset]);
    const uint8_t decimals = static_cast<uint8_t>(d[dbf::kDescriptorDecimalsOffset]);
    // C fields use the decimals byte as the high byte of the width: length 44 with decimals 1 is
    // 44 + 256 = 300. The largest result, 65535, still fits uint16_t, and f.decimals stays 0.
    if (f.type == FieldType::kCharacter) {
      f.width = static_cast<uint16_t>(length + 256 * decimals);
    } else {
      f.width = length;
      f.decimals = decimals;
    }
    // Older tables get flags 0 whatever the byte holds, so none of their fields becomes nullable
    // or a system column through it.
    f.flags = native ? static_cast<uint8_t>(d[dbf::kDescriptorFlagsOffset]) : 0;
    const std::string problem = width_problem(f);
    if (!problem.empty()) {
      return corrupt(file, label + ": " + problem, pos + dbf::kDescriptorLengthOffset);
    }
    if (f.type == FieldType::kNullFlags) {
      if (h.null_flags_field >= 0) {
        return corrupt(file, label + ": a second _NullFlags field", pos);
      }
      // Taken before push_back(), so the current size is the index this field is about to get.
      h.null_flags_field = static_cast<int>(h.fields.size());
    }
    h.fields.push_back(std::move(f));
    pos += dbf::kDescriptorSize;
  }
  if (h.fields.empty()) {
    return corrupt(file, "the table has no fields", dbf::kHeaderSize);
  }
  // `pos` stands on the terminator, hence the + 1. A stored header length larger than needed is
  // accepted; only a smaller one is an error.
  const size_t needed = pos + 1 + (native ? dbf::kBacklinkSize : 0);
  if (needed > h.header_length) {
    return corrupt(file,
                   "header length " + std::to_string(h.header_length) + " disagrees with " +
                       std::to_string(h.fields.size()) + " field descriptors (needs " +
                       std::to_string(needed) + ")",
                   dbf::kHeaderLengthOffset);
  }
  if (native) {
    const std::string_view link = bytes.substr(pos + 1, dbf::kBacklinkSize);
    h.backlink = std::string(link.substr(0, std::min(link.find('\0'), link.size())));
  }

  if (h.record_length <= 1) {
    return corrupt(file, "record length " + std::to_string(h.record_length) + " is too small",
                   dbf::kRecordLengthOffset);
  }
  // Offsets start at 1, after the deleted flag: widths 10 and 5 give offsets 1 and 11 and a total
  // of 16, which must equal the stored record length. The 32-bit sum cannot wrap, because a 16-bit
  // header length limits the number of descriptors.
  uint32_t offset = 1;
  for (Field& f : h.fields) {
    f.offset = offset;
    offset += f.width;
  }
  if (offset != h.record_length) {
    return corrupt(file,
                   "record length " + std::to_string(h.record_length) +
                       " disagrees with the field widths, which sum to " + std::to_string(offset) +
                       " with the deleted flag",
                   dbf::kRecordLengthOffset);
  }

  // _NullFlags bits: null bit first, then the varlength bit, field by field.
  if (native) {
    int bit = 0;
    for (Field& f : h.fields) {
      if (f.type == FieldType::kNullFlags) {
        continue;
      }
      if ((f.flags & dbf::kFieldFlagNullable) != 0) {
        f.null_bit = bit++;
      }
      // Independent of the nullable flag: a V or Q field that cannot be null still takes this one
      // bit.
      if (f.type == FieldType::kVarchar || f.type == FieldType::kVarbinary) {
        f.varlength_bit = bit++;
      }
    }
    if (bit > 0) {
      // A missing _NullFlags field counts as 0 bits, so a table that needs a bit fails without it.
      // A width of 1 holds 8 bits; a ninth needs width 2.
      const int available = h.null_flags_field < 0 ? 0 : 8 * h.fields[h.null_flags_field].width;
      if (bit > available) {
        return corrupt(file,
                       std::to_string(bit) +
                           " null/varlength bits but the _NullFlags field holds " +
                           std::to_string(available),
                       dbf::kHeaderSize);
      }
    }
  }
  return h;
}

// Writes exactly three bytes; build_header() points `out` straight into its buffer. The empty date
// becomes three zeros, and month 0 reads back through last_update() as the empty date.
void encode_last_update(const core::Date& date, char out[3]) {
  if (date.empty()) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  out[0] = static_cast<char>(date.year() % 100);
  out[1] = static_cast<char>(date.month());
  out[2] = static_cast<char>(date.day());
}

uint8_t version_for_specs(const std::vector<FieldSpec>& specs) {
  for (const FieldSpec& s : specs) {
    if (is_memo_type(s.type)) {
      return dbf::kVersionOlderMemo;
    }
  }
  return dbf::kVersionPlain;
}

std::string build_header(const std::vector<FieldSpec>& specs, uint8_t code_page_mark,
                         const core::Date& last_update, uint8_t flags) {
  // The last 1 is the terminator; no backlink is reserved, as only older-format versions are
  // written.
  const size_t header_length = dbf::kHeaderSize + dbf::kDescriptorSize * specs.size() + 1;
  // Starting from NULs gives short names their padding and leaves every byte not set below at
  // zero.
  std::string h(header_length, '\0');
  h[dbf::kVersionOffset] = static_cast<char>(version_for_specs(specs));
  encode_last_update(last_update, &h[dbf::kYearOffset]);
  put_u32(h, dbf::kRecordCountOffset, 0);
  put_u16(h, dbf::kHeaderLengthOffset, static_cast<uint16_t>(header_length));
  // Same running sum as in parse_header(), which ignores the displacements stored here and uses
  // only the total.
  uint32_t offset = 1;
  for (size_t i = 0; i < specs.size(); ++i) {
    const FieldSpec& s = specs[i];
    const size_t at = dbf::kHeaderSize + i * dbf::kDescriptorSize;
    for (size_t c = 0; c < s.name.size() && c < dbf::kMaxFieldNameLength; ++c) {
      h[at + dbf::kDescriptorNameOffset + c] = s.name[c];
    }
    h[at + dbf::kDescriptorTypeOffset] = field_type_letter(s.type);
    put_u32(h, at + dbf::kDescriptorDisplacementOffset, offset);
    // Only the low byte of the width is stored. That is enough because normalize_specs() caps
    // widths below 256, and it requires 0 decimals for C, which parse_header() would otherwise
    // read as extra width.
    h[at + dbf::kDescriptorLengthOffset] = static_cast<char>(s.width & 0xFF);
    h[at + dbf::kDescriptorDecimalsOffset] = static_cast<char>(s.decimals);
    offset += s.width;
  }
  // The cast loses nothing for normalized specs, whose record length is at most 65535.
  put_u16(h, dbf::kRecordLengthOffset, static_cast<uint16_t>(offset));
  h[dbf::kFlagsOffset] = static_cast<char>(flags);
  h[dbf::kCodePageOffset] = static_cast<char>(code_page_mark);
  h[header_length - 1] = static_cast<char>(dbf::kHeaderTerminator);
  return h;
}

}  // namespace table
