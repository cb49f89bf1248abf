/*
 * Translates between one record's raw bytes and typed values, finding each field by its offset and
 * width in the field list. Reading goes through decode(), which looks at the null bit before the
 * bytes; writing goes through encode(), which checks the value's kind and range before it touches
 * the record. Both use get_bit() and set_bit() to reach the null and varlength bits kept in one
 * shared flags field, so those bits and a field's own bytes have to change together. Memo fields
 * take a separate path, memo_block() and set_memo_block(), since their bytes hold only a block
 * number.
 */
#include "platform/table/record_layout.h"

#include <bit>
#include <cstring>

#include "platform/table/dbf_format.h"

namespace table {

namespace {

// Needs n of at most 8 and n bytes in b. The cast through uint8_t keeps a byte of 0x80 or more
// from sign-extending over the higher ones. Bytes 10 27 00 00 give 0x10 + (0x27 << 8) = 10000.
uint64_t get_le(std::string_view b, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    v |= static_cast<uint64_t>(static_cast<uint8_t>(b[i])) << (8 * i);
  }
  return v;
}

// Drops whatever lies above the low n bytes of v, so callers check the range first.
void put_le(char* p, uint64_t v, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

bool is_pad(char c) { return c == ' ' || c == '\0'; }

bool all_pad(std::string_view s) {
  for (char c : s) {
    if (!is_pad(c)) {
      return false;
    }
  }
  return true;
}

bool all_zero(std::string_view s) {
  for (char c : s) {
    if (c != '\0') {
      return false;
    }
  }
  return true;
}

// Makes damaged bytes visible in an error message: a byte outside 0x20..0x7E is written in hex, so
// 0x1A shows as \x1A.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<uint8_t>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out + "\"";
}

core::Int128 pow10(int n) {
  core::Int128 p = 1;
  for (int i = 0; i < n; ++i) {
    p *= 10;
  }
  return p;
}

// Numeric field text: [pad][sign]digits[.digits][pad]. False when it is not a number;
// `blank` when it holds only padding.
bool parse_numeric(std::string_view s, int decimals, core::Decimal* out, bool* blank) {
  // Padding is accepted around the number but not within it, where the digit loop rejects it.
  size_t b = 0;
  size_t e = s.size();
  while (b < e && is_pad(s[b])) {
    ++b;
  }
  while (e > b && is_pad(s[e - 1])) {
    --e;
  }
  *blank = b == e;
  if (*blank) {
    *out = core::Decimal::from_units(0, decimals);
    return true;
  }
  bool negative = false;
  if (s[b] == '-' || s[b] == '+') {
    negative = s[b] == '-';
    ++b;
  }
  core::Int128 units = 0;
  int digits = 0;
  int scale = 0;
  bool point = false;
  for (size_t i = b; i < e; ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      // A signed 128-bit integer holds any 38 digits but not any 39. Leading zeros cost nothing,
      // as digits counts only once units is nonzero: "007.50" ends with units 750, digits 3 and
      // scale 2.
      if (digits >= 38) {
        return false;
      }
      units = units * 10 + (c - '0');
      if (units != 0) {
        ++digits;
      }
      if (point) {
        ++scale;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (e - b == (point ? 1u : 0u)) {
    return false;  // a sign or a point alone
  }
  // A scale above kMaxScale is left to Decimal::parse(). It gets the text without its sign, so the
  // result is negated here.
  if (scale > core::Decimal::kMaxScale) {
    auto parsed = core::Decimal::parse(s.substr(b, e - b));
    if (!parsed.ok()) {
      return false;
    }
    *out = negative ? -*parsed : *parsed;
    return true;
  }
  // Widens to the field's decimals while the digits leave room: "12.5" with two decimals goes from
  // 125 at scale 1 to 1250 at scale 2. Text with more decimals than declared keeps them.
  if (scale < decimals && digits + (decimals - scale) <= 38) {
    units *= pow10(decimals - scale);
    scale = decimals;
  }
  *out = core::Decimal::from_units(negative ? -units : units, scale);
  return true;
}

int digit(char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }

}  // namespace

const char* value_kind_name(core::ValueKind kind) {
  switch (kind) {
    case core::ValueKind::kNull:
      return "null";
    case core::ValueKind::kText:
      return "text";
    case core::ValueKind::kNumber:
      return "number";
    case core::ValueKind::kInteger:
      return "integer";
    case core::ValueKind::kDouble:
      return "double";
    case core::ValueKind::kCurrency:
      return "currency";
    case core::ValueKind::kDate:
      return "date";
    case core::ValueKind::kDateTime:
      return "datetime";
    case core::ValueKind::kLogical:
      return "logical";
  }
  return "value";
}

std::string field_shape(const Field& f) {
  std::string s(1, field_type_letter(f.type));
  switch (f.type) {
    case FieldType::kNumeric:
    case FieldType::kFloat:
      return s + "(" + std::to_string(f.width) + "," + std::to_string(f.decimals) + ")";
    case FieldType::kCharacter:
    case FieldType::kVarchar:
    case FieldType::kVarbinary:
      return s + "(" + std::to_string(f.width) + ")";
    default:
      return s;
  }
}

RecordLayout::RecordLayout(std::vector<Field> fields, int null_flags_field, uint16_t record_length)
    : fields_(std::move(fields)),
      null_flags_field_(null_flags_field),
      record_length_(record_length) {}

// Bits count from the low bit of the flags field's first byte: bit 10 is in byte 1 under mask
// 0x04. A field without such a bit has a negative number and reads false.
bool RecordLayout::get_bit(std::string_view rec, int bit) const {
  if (bit < 0 || null_flags_field_ < 0) {
    return false;
  }
  const Field& nf = fields_[null_flags_field_];
  const auto byte = static_cast<uint8_t>(rec[nf.offset + bit / 8]);
  return (byte >> (bit % 8)) & 1;
}

// The neighbouring bits belong to other fields, so only the masked one changes. A negative bit
// makes this a no-op, which spares callers the test.
void RecordLayout::set_bit(std::string& rec, int bit, bool on) const {
  if (bit < 0 || null_flags_field_ < 0) {
    return;
  }
  const Field& nf = fields_[null_flags_field_];
  auto& byte = reinterpret_cast<unsigned char&>(rec[nf.offset + bit / 8]);
  const auto mask = static_cast<unsigned char>(1u << (bit % 8));
  byte = on ? static_cast<unsigned char>(byte | mask) : static_cast<unsigned char>(byte & ~mask);
}

std::string RecordLayout::blank_record() const {
  std::string rec(record_length_, ' ');
  rec[0] = static_cast<char>(dbf::kRecordLive);
  // The flags are zeroed before the loop because set_blank() sets varlength bits in them; the
  // other order would wipe those bits.
  if (null_flags_field_ >= 0) {
    const Field& nf = fields_[null_flags_field_];
    std::memset(rec.data() + nf.offset, 0, nf.width);
  }
  for (size_t i = 0; i < fields_.size(); ++i) {
    set_blank(rec, i);
  }
  return rec;
}

bool RecordLayout::is_null(std::string_view rec, size_t i) const {
  return get_bit(rec, fields_[i].null_bit);
}

// Judges the stored bytes alone and ignores the null bit. For the binary types blank means all
// zeros, so an integer 0 stored on purpose counts as blank too.
bool RecordLayout::is_blank(std::string_view rec, size_t i) const {
  const Field& f = fields_[i];
  const std::string_view b = field_bytes(rec, i);
  switch (f.type) {
    case FieldType::kCharacter:
      return b.find_first_not_of(' ') == std::string_view::npos;
    case FieldType::kNumeric:
    case FieldType::kFloat:
      return all_pad(b);
    case FieldType::kDate:
      return b.find_first_not_of(std::string_view(" 0\0", 3)) == std::string_view::npos;
    case FieldType::kLogical:
      return b[0] == ' ' || b[0] == '?' || b[0] == '\0';
    case FieldType::kMemo:
    case FieldType::kGeneral:
    case FieldType::kPicture:
    case FieldType::kBlob:
      // The width tells the two pointer forms apart: a native pointer is binary, an older one is
      // text.
      return f.width == dbf::kNativeMemoWidth ? all_zero(b) : all_pad(b);
    case FieldType::kVarchar:
    case FieldType::kVarbinary:
      // With the varlength bit set, the length in the last byte decides and the bytes before it do
      // not matter. With it clear, the value fills the whole width and is judged by its content.
      if (get_bit(rec, f.varlength_bit)) {
        return static_cast<uint8_t>(b.back()) == 0;
      }
      return f.type == FieldType::kVarchar ? b.find_first_not_of(' ') == std::string_view::npos
                                           : all_zero(b);
    default:
      return all_zero(b);
  }
}

core::Result<core::Value> RecordLayout::decode(std::string_view rec, size_t i) const {
  const Field& f = fields_[i];
  // Null wins over content: the bytes under a set null bit are not examined, so damage there goes
  // unreported.
  if (f.null_bit >= 0 && get_bit(rec, f.null_bit)) {
    return core::Value::null();
  }
  const std::string_view b = field_bytes(rec, i);
  switch (f.type) {
    case FieldType::kCharacter:
    case FieldType::kNullFlags:
      return core::Value::text(std::string(b));
    case FieldType::kVarchar:
    case FieldType::kVarbinary: {
      if (get_bit(rec, f.varlength_bit)) {
        const auto len = static_cast<uint8_t>(b.back());
        // The length byte takes one place itself, so with width 10 the valid lengths are 0 to 9. A
        // ten-byte value has the varlength bit clear instead.
        if (len >= f.width) {
          return core::Status::Corruption("varlength byte " + std::to_string(len) +
                                          " exceeds the field width");
        }
        return core::Value::text(std::string(b.substr(0, len)));
      }
      return core::Value::text(std::string(b));
    }
    case FieldType::kNumeric:
    case FieldType::kFloat: {
      core::Decimal d;
      bool blank = false;
      if (!parse_numeric(b, f.decimals, &d, &blank)) {
        return core::Status::Corruption("numeric text " + quoted(b) + " is not a number");
      }
      return core::Value::number(d);
    }
    case FieldType::kDate: {
      // Has to come before the digit test, which spaces and NULs would fail. The explicit length 3
      // keeps the NUL in the set.
      if (b.find_first_not_of(std::string_view(" 0\0", 3)) == std::string_view::npos) {
        return core::Value::date(core::Date());
      }
      int v[8];
      for (int k = 0; k < 8; ++k) {
        v[k] = digit(b[k]);
        if (v[k] < 0) {
          return core::Status::Corruption("date text " + quoted(b) + " is not YYYYMMDD");
        }
      }
      // "20230229" passes the digit test as 2023, 2 and 29, and is refused only here because that
      // day does not exist.
      auto d = core::Date::from_ymd(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5],
                                    v[6] * 10 + v[7]);
      if (!d.ok()) {
        return core::Status::Corruption("date text " + quoted(b) + " is not a calendar date");
      }
      return core::Value::date(*d);
    }
    case FieldType::kLogical: {
      const std::optional<bool> v = logical_of(b[0]);
      if (!v) {
        return core::Status::Corruption("logical byte " + quoted(b) + " is not T, F or blank");
      }
      return core::Value::logical(*v);
    }
    case FieldType::kInteger:
      // get_le() returns an unsigned 64-bit number, so narrowing restores the sign: FF FF FF FF is
      // 4294967295 before the casts and -1 after.
      return core::Value::integer(static_cast<int32_t>(static_cast<uint32_t>(get_le(b, 4))));
    case FieldType::kDouble:
      return core::Value::real(std::bit_cast<double>(get_le(b, 8)));
    case FieldType::kCurrency:
      return core::Value::currency(
          core::Decimal::from_units(static_cast<int64_t>(get_le(b, 8)), dbf::kCurrencyScale));
    case FieldType::kDateTime: {
      const auto jdn = static_cast<uint32_t>(get_le(b, 4));
      const auto ms = static_cast<uint32_t>(get_le(b.substr(4), 4));
      if (jdn == 0 && ms == 0) {
        return core::Value::datetime(core::DateTime());
      }
      // A time without a day is damage, and so is 86,400,000 ms or more, since that many make a
      // full day.
      if (jdn == 0 || ms >= 86'400'000u) {
        return core::Status::Corruption("datetime day " + std::to_string(jdn) + " time " +
                                        std::to_string(ms) + " ms is not a datetime");
      }
      return core::Value::datetime(core::DateTime(core::Date::from_jdn(jdn), ms));
    }
    case FieldType::kMemo:
    case FieldType::kGeneral:
    case FieldType::kPicture:
    case FieldType::kBlob:
      return core::Status::InvalidArgument("memo fields are read through the table");
  }
  return core::Status::InvalidArgument("unknown field type");
}

// An older pointer is read in three passes: leading padding, digits, trailing padding. A gap
// inside the digits is reported as damage, because half a number would point at another memo.
core::Result<uint32_t> RecordLayout::memo_block(std::string_view rec, size_t i) const {
  const Field& f = fields_[i];
  const std::string_view b = field_bytes(rec, i);
  if (f.width == dbf::kNativeMemoWidth) {
    return static_cast<uint32_t>(get_le(b, 4));
  }
  // 64 bits, because ten digits reach 9,999,999,999, past the uint32 range that is checked at the
  // end.
  uint64_t block = 0;
  bool any = false;
  size_t k = 0;
  while (k < b.size() && is_pad(b[k])) {
    ++k;
  }
  for (; k < b.size() && !is_pad(b[k]); ++k) {
    const int d = digit(b[k]);
    if (d < 0) {
      return core::Status::Corruption("memo pointer " + quoted(b) + " is not a block number");
    }
    block = block * 10 + static_cast<uint64_t>(d);
    any = true;
  }
  for (; k < b.size(); ++k) {
    if (!is_pad(b[k])) {
      return core::Status::Corruption("memo pointer " + quoted(b) + " is not a block number");
    }
  }
  if (!any) {
    return 0u;
  }
  if (block > 0xFFFFFFFFu) {
    return core::Status::Corruption("memo pointer " + quoted(b) + " is out of range");
  }
  return static_cast<uint32_t>(block);
}

// Leaves the null bit alone; set_null_bit() changes that separately.
void RecordLayout::set_memo_block(std::string& rec, size_t i, uint32_t block) const {
  const Field& f = fields_[i];
  char* p = rec.data() + f.offset;
  if (f.width == dbf::kNativeMemoWidth) {
    put_le(p, block, 4);
    return;
  }
  // Block 1234 in width 10 becomes six spaces and "1234". Block 0 stays all spaces, which
  // memo_block() reads back as 0. The width has to hold the digits, up to ten for a uint32.
  std::memset(p, ' ', f.width);
  if (block != 0) {
    const std::string digits = std::to_string(block);
    std::memcpy(p + f.width - digits.size(), digits.data(), digits.size());
  }
}

void RecordLayout::set_blank(std::string& rec, size_t i) const {
  const Field& f = fields_[i];
  char* p = rec.data() + f.offset;
  switch (f.type) {
    case FieldType::kCharacter:
    case FieldType::kNumeric:
    case FieldType::kFloat:
    case FieldType::kDate:
    case FieldType::kLogical:
      std::memset(p, ' ', f.width);
      break;
    case FieldType::kMemo:
    case FieldType::kGeneral:
    case FieldType::kPicture:
    case FieldType::kBlob:
      set_memo_block(rec, i, 0);
      break;
    case FieldType::kVarchar:
    case FieldType::kVarbinary:
      // The zero in the last byte is the length. Without the varlength bit the same zeros would
      // read as a full-width value of NUL bytes.
      std::memset(p, 0, f.width);
      set_bit(rec, f.varlength_bit, true);
      break;
    case FieldType::kNullFlags:
      return;  // owned bit by bit by the other fields
    default:
      std::memset(p, 0, f.width);
      break;
  }
  set_bit(rec, f.null_bit, false);
}

void RecordLayout::set_null_bit(std::string& rec, size_t i, bool null) const {
  set_bit(rec, fields_[i].null_bit, null);
}

// Each case validates and converts before its first write, which is what leaves rec unchanged on
// failure. A new case has to keep that order.
core::Status RecordLayout::encode(std::string& rec, size_t i, const core::Value& v) const {
  const Field& f = fields_[i];
  char* p = rec.data() + f.offset;
  const auto mismatch = [&]() {
    return core::Status::InvalidArgument(std::string("data type mismatch: ") + field_shape(f) +
                                         " field cannot take a " + value_kind_name(v.kind()));
  };
  if (f.is_system()) {
    return core::Status::InvalidArgument("system field " + f.name + " is not written directly");
  }
  if (v.is_null()) {
    if (!f.nullable()) {
      return core::Status::InvalidArgument("field does not accept null");
    }
    // The order matters: set_blank() clears the null bit, so it is set afterwards.
    set_blank(rec, i);
    set_bit(rec, f.null_bit, true);
    return core::Status::Ok();
  }
  switch (f.type) {
    case FieldType::kCharacter: {
      if (v.kind() != core::ValueKind::kText) {
        return mismatch();
      }
      const std::string& t = v.as_text();
      const size_t n = std::min<size_t>(t.size(), f.width);
      std::memcpy(p, t.data(), n);
      std::memset(p + n, ' ', f.width - n);
      break;
    }
    case FieldType::kVarchar:
    case FieldType::kVarbinary: {
      if (v.kind() != core::ValueKind::kText) {
        return mismatch();
      }
      const std::string& t = v.as_text();
      // A value that fills or exceeds the width is cut to it and leaves no place for a length, so
      // the cleared bit marks it as full. A shorter one has at most width - 1 bytes and cannot
      // collide with the length byte: "abc" in width 10 is three letters, six zeros and 03.
      if (t.size() >= f.width) {
        std::memcpy(p, t.data(), f.width);
        set_bit(rec, f.varlength_bit, false);
      } else {
        std::memset(p, 0, f.width);
        std::memcpy(p, t.data(), t.size());
        p[f.width - 1] = static_cast<char>(t.size());
        set_bit(rec, f.varlength_bit, true);
      }
      break;
    }
    case FieldType::kNumeric:
    case FieldType::kFloat: {
      if (!v.is_numeric()) {
        return mismatch();
      }
      INV_ASSIGN_OR_RETURN(const core::Decimal d, v.to_decimal());
      auto text = d.rounded(f.decimals).format_field(f.width, f.decimals);
      // 1234.5 in N(6,2) needs "1234.50", seven characters, and is refused. The size test also
      // guards the copy below, which takes exactly width bytes.
      if (!text.ok() || text->size() != f.width) {
        return core::Status::Overflow("numeric overflow: " + d.to_string() + " does not fit " +
                                      field_shape(f));
      }
      std::memcpy(p, text->data(), f.width);
      break;
    }
    case FieldType::kDate: {
      core::Date d;
      if (v.kind() == core::ValueKind::kDate) {
        d = v.as_date();
      } else if (v.kind() == core::ValueKind::kDateTime) {
        d = v.as_datetime().date();
      } else {
        return mismatch();
      }
      // The time of day of a datetime is dropped. The copy relies on dtos() giving at least
      // kDateWidth characters, for an empty date too.
      const std::string s = d.dtos();
      std::memcpy(p, s.data(), dbf::kDateWidth);
      break;
    }
    case FieldType::kLogical:
      if (v.kind() != core::ValueKind::kLogical) {
        return mismatch();
      }
      p[0] = v.as_logical() ? 'T' : 'F';
      break;
    case FieldType::kInteger: {
      if (!v.is_numeric()) {
        return mismatch();
      }
      INV_ASSIGN_OR_RETURN(const core::Decimal d, v.to_decimal());
      // Rounding precedes the range test: 2147483647.4 fits, while 2147483647.5 becomes 2147483648
      // and overflows.
      auto n = d.rounded(0).to_int64();
      if (!n.ok() || *n < INT32_MIN || *n > INT32_MAX) {
        return core::Status::Overflow("numeric overflow: " + d.to_string() +
                                      " does not fit an integer field");
      }
      put_le(p, static_cast<uint32_t>(static_cast<int32_t>(*n)), 4);
      break;
    }
    case FieldType::kDouble: {
      double x = 0;
      // A double is stored bit for bit; only the other numeric kinds pass through Decimal.
      if (v.kind() == core::ValueKind::kDouble) {
        x = v.as_double();
      } else if (v.is_numeric()) {
        INV_ASSIGN_OR_RETURN(const core::Decimal d, v.to_decimal());
        x = d.to_double();
      } else {
        return mismatch();
      }
      put_le(p, std::bit_cast<uint64_t>(x), 8);
      break;
    }
    case FieldType::kCurrency: {
      if (!v.is_numeric()) {
        return mismatch();
      }
      INV_ASSIGN_OR_RETURN(const core::Decimal d, v.to_decimal());
      const core::Decimal r = d.rounded(dbf::kCurrencyScale);
      core::Int128 units = r.units();
      // Makes up missing decimals: 12.5 held as 125 at scale 1 takes three passes to 125000. The
      // range is tested in 128 bits, before the cast to int64_t could cut anything off.
      for (int s = r.scale(); s < dbf::kCurrencyScale; ++s) {
        units *= 10;
      }
      if (units < INT64_MIN || units > INT64_MAX) {
        return core::Status::Overflow("numeric overflow: " + d.to_string() +
                                      " does not fit a currency field");
      }
      put_le(p, static_cast<uint64_t>(static_cast<int64_t>(units)), 8);
      break;
    }
    case FieldType::kDateTime: {
      core::DateTime t;
      if (v.kind() == core::ValueKind::kDateTime) {
        t = v.as_datetime();
      } else if (v.kind() == core::ValueKind::kDate) {
        t = core::DateTime(v.as_date(), 0);
      } else {
        return mismatch();
      }
      // An empty datetime is written as two zeros, the pair that decode() reads back as empty.
      put_le(p, t.empty() ? 0 : static_cast<uint64_t>(t.date().jdn()), 4);
      put_le(p + 4, t.empty() ? 0 : static_cast<uint64_t>(t.millis()), 4);
      break;
    }
    default:
      return core::Status::InvalidArgument("memo fields are written through the table");
  }
  // Without this, a value stored over a null would still decode as null.
  set_bit(rec, f.null_bit, false);
  return core::Status::Ok();
}

// Blank gives false here, so is_blank() is needed to tell it from a stored F. decode() turns
// nullopt into a corruption error.
std::optional<bool> logical_of(char byte) {
  switch (byte) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
      return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
    case ' ':
    case '?':
    case '\0':
      return false;
    default:
      return std::nullopt;
  }
}

}  // namespace table
