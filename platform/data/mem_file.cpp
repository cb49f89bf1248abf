/*
 * Converts between the bytes of a saved-variable file and a list of variables. Parsing walks the
 * bytes record by record: each step checks one record, fills a Decoded and returns the offset of
 * the next, and the result is moved into a MemVar together with the slice of bytes it came from.
 * Writing joins the encoded records and adds the end mark. The saved slice links the two
 * directions: while it is there, encoding returns it as it is, and a successful setter clears it
 * so that the record is rebuilt from the fields.
 */
#include "platform/data/mem_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/value.h"

namespace data {

namespace {

constexpr size_t kHeaderSize = 32;
constexpr size_t kNameOffset = 0;
constexpr size_t kNameFieldSize = 11;
// One less than the name field, so a short name we write has a NUL after it.
constexpr size_t kMaxShortName = 10;
constexpr size_t kTypeOffset = 11;
constexpr size_t kLengthLowOffset = 16;  // C: length low byte; N: width
constexpr size_t kLengthHighOffset = 17;  // C: length high byte; N: decimals
constexpr size_t kLongNameLengthSize = 2;
constexpr size_t kDoubleSize = 8;
constexpr size_t kArrayDimsSize = 4;
constexpr uint8_t kTypeMask = 0x7F;
constexpr char kEndOfFile = 0x1A;

constexpr size_t kMaxName = 254;
constexpr size_t kMaxText = 0xFFFF - 1;  // the stored length counts the NUL
constexpr uint8_t kDefaultWidth = 10;
// Julian day numbers of 0001-01-01 and 9999-12-31.
constexpr double kFirstJdn = 1721426;
constexpr double kLastJdn = 5373484;

// Builds the number from single bytes, so neither the host's byte order nor the alignment of `p`
// matters: 0x34 0x12 gives 0x1234.
uint16_t get_le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Starts with the last byte, which is the most significant, so that p[0] ends up in the lowest
// bits.
double get_double(const unsigned char* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) {
    bits = (bits << 8) | p[i];
  }
  return std::bit_cast<double>(bits);
}

// Mirror of get_double(): low byte first, with the bit pattern kept exactly.
void put_double(std::string& out, double d) {
  uint64_t bits = std::bit_cast<uint64_t>(d);
  for (int i = 0; i < 8; ++i) {
    out.push_back(static_cast<char>(bits & 0xFF));
    bits >>= 8;
  }
}

// The value a number variable shows: the Decimal of the double's shortest text, or
// the double itself when no Decimal holds it.
core::Value number_value(double d) {
  auto dec = core::Decimal::from_double_shortest(d);
  return dec.ok() ? core::Value::number(*dec) : core::Value::real(d);
}

// What one record says, before it becomes a MemVar.
struct Decoded {
  std::string name;
  MemType type = MemType::kLogical;
  core::Value value;
  // The raw number of an N or D record, kept beside `value` so that encoding can write the same
  // bits without converting back.
  double dbl = 0;
  uint8_t width = 0;
  uint8_t decimals = 0;
  uint16_t rows = 0;
  uint16_t columns = 0;
};

// Parses records from a byte string, one at a time.
class Parser {
 public:
  // Keeps a view and a reference, not copies: both the bytes and the file name must outlive the
  // parser.
  Parser(std::string_view bytes, const std::string& file) : bytes_(bytes), file_(file) {}

  size_t size() const { return bytes_.size(); }
  // No bounds check; the caller compares `pos` with size() first.
  char at(size_t pos) const { return bytes_[pos]; }

  // Parses the record at `pos` into `out` and returns the offset after it. `ordinal`
  // and `element` (0 for a top-level variable) name the record in messages.
  core::Result<size_t> record(size_t pos, size_t ordinal, size_t element, Decoded& out) {
    ordinal_ = ordinal;
    element_ = element;
    // Cleared first, so that a failure before the name is read does not report the previous
    // record's name. `out` is reset too, because the caller reuses one Decoded for all elements of
    // an array.
    name_.clear();
    out = Decoded();
    // Compares the bytes left instead of adding to `pos`, so nothing can overflow. The subtraction
    // needs `pos` within the data, which holds because each returned offset was checked against
    // the remaining bytes.
    if (bytes_.size() - pos < kHeaderSize) {
      return fail(pos, "header truncated (" + std::to_string(bytes_.size() - pos) + " of " +
                           std::to_string(kHeaderSize) + " bytes)");
    }
    const auto* h = reinterpret_cast<const unsigned char*>(bytes_.data() + pos);
    // The letter's case, taken after the high bit is masked off, tells where the name is: lower
    // case means it follows the header.
    const char letter = static_cast<char>(h[kTypeOffset] & kTypeMask);
    const bool long_name = letter >= 'a' && letter <= 'z';
    size_t value_pos = pos + kHeaderSize;
    if (long_name) {
      if (bytes_.size() - value_pos < kLongNameLengthSize) {
        return fail(value_pos, "long name's length runs past the end of the file");
      }
      const size_t n = get_le16(h + kHeaderSize);
      value_pos += kLongNameLengthSize;
      if (n == 0) {
        return fail(value_pos - kLongNameLengthSize, "long name of length 0");
      }
      if (bytes_.size() - value_pos < n) {
        return fail(value_pos, "long name of " + std::to_string(n) +
                                   " bytes runs past the end of the file");
      }
      name_.assign(bytes_.data() + value_pos, n);
      value_pos += n;
    } else {
      const char* field = bytes_.data() + pos + kNameOffset;
      // Stops at the first NUL or at the end of the field, so a name filling all 11 bytes is
      // accepted without a NUL.
      name_.assign(field, std::find(field, field + kNameFieldSize, '\0'));
      if (name_.empty()) {
        return fail(pos, "empty name");
      }
    }
    out.name = name_;
    // Cannot wrap: `value_pos` moved only past bytes already shown to exist.
    const size_t left = bytes_.size() - value_pos;
    switch (core::ascii_upper(letter)) {
      case 'C': {
        // The length counts the NUL: a stored 6 holds a text of 5 bytes. Zero must be refused
        // before `n - 1` is used below, where it would wrap.
        const size_t n = h[kLengthLowOffset] | (size_t{h[kLengthHighOffset]} << 8);
        if (n == 0) {
          return fail(pos + kLengthLowOffset, "text length 0 (the NUL end mark is missing)");
        }
        if (left < n) {
          return fail(value_pos, "text of " + std::to_string(n) +
                                     " bytes runs past the end of the file");
        }
        if (bytes_[value_pos + n - 1] != '\0') {
          return fail(value_pos + n - 1, "text does not end with NUL");
        }
        out.type = MemType::kText;
        out.value = core::Value::text(std::string(bytes_.substr(value_pos, n - 1)));
        return value_pos + n;
      }
      case 'N':
      case 'D': {
        if (left < kDoubleSize) {
          return fail(value_pos, "8-byte number runs past the end of the file");
        }
        const double d = get_double(reinterpret_cast<const unsigned char*>(bytes_.data()) +
                                    value_pos);
        // Infinities and NaN are refused here, before the date checks and the conversion to a
        // Decimal.
        if (!std::isfinite(d)) {
          return fail(value_pos, "number is not finite");
        }
        out.dbl = d;
        if (core::ascii_upper(letter) == 'N') {
          out.type = MemType::kNumber;
          out.width = h[kLengthLowOffset];
          out.decimals = h[kLengthHighOffset];
          out.value = number_value(d);
        } else {
          out.type = MemType::kDate;
          // Zero lies outside the day range tested next, so the empty date needs its own case
          // first. 2451545 (2000-01-01) passes that test, 2451545.5 does not. The range test also
          // keeps the cast to an integer well defined.
          if (d == 0) {
            out.value = core::Value::date(core::Date());
          } else if (d != std::floor(d) || d < kFirstJdn || d > kLastJdn) {
            return fail(value_pos, "bad date (Julian day " + std::to_string(d) + ")");
          } else {
            out.value = core::Value::date(core::Date::from_jdn(static_cast<int64_t>(d)));
          }
        }
        return value_pos + kDoubleSize;
      }
      case 'L': {
        if (left < 1) {
          return fail(value_pos, "logical byte runs past the end of the file");
        }
        const unsigned char b = static_cast<unsigned char>(bytes_[value_pos]);
        if (b > 1) {
          return fail(value_pos, "logical byte " + std::to_string(b) + " (0 or 1 expected)");
        }
        out.type = MemType::kLogical;
        out.value = core::Value::logical(b == 1);
        return value_pos + 1;
      }
      case 'A': {
        // Elements are parsed by this same method, so this test is what keeps arrays from nesting.
        if (element != 0) {
          return fail(pos + kTypeOffset, "array element of type A");
        }
        if (left < kArrayDimsSize) {
          return fail(value_pos, "array dimensions run past the end of the file");
        }
        const auto* dims = reinterpret_cast<const unsigned char*>(bytes_.data() + value_pos);
        out.rows = get_le16(dims);
        out.columns = get_le16(dims + 2);
        out.type = MemType::kArray;
        out.value = core::Value::null();
        // Returns the offset of the first element, not the end of the array; parse() steps over
        // the elements.
        return value_pos + kArrayDimsSize;
      }
      default:
        break;
    }
    const unsigned raw_type = h[kTypeOffset];
    // The message shows the masked letter only when it is printable, and the hex byte as stored:
    // 0xDA appears as 'Z' (0xDA).
    std::string shown = letter >= 0x20 && letter < 0x7F ? std::string("'") + letter + "' " : "";
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", raw_type);
    return fail(pos + kTypeOffset, "unknown type " + shown + "(" + hex + ")");
  }

  // Names the record from the state left by the latest record() call. parse() relies on this when
  // it rejects an array's element count.
  core::Status fail(size_t offset, const std::string& what) const {
    std::string who = "variable " + std::to_string(ordinal_);
    if (!name_.empty()) {
      who += " (" + name_ + ")";
    }
    if (element_ != 0) {
      who += ", element " + std::to_string(element_);
    }
    return core::Status::Corruption(file_ + ": " + who + " at offset " + std::to_string(offset) +
                                    ": " + what);
  }

 private:
  std::string_view bytes_;
  const std::string& file_;
  size_t ordinal_ = 0;
  size_t element_ = 0;
  std::string name_;
};

}  // namespace

core::Result<MemVar> MemVar::make(std::string_view name, const core::Value& value) {
  if (name.empty() || name.size() > kMaxName) {
    return core::Status::InvalidArgument("variable name \"" + std::string(name) +
                                         "\" must have 1 to 254 bytes");
  }
  if (std::any_of(name.begin(), name.end(), [](char c) { return c == '\0' || c == ' '; })) {
    return core::Status::InvalidArgument("variable name \"" + std::string(name) +
                                         "\" holds a blank or NUL");
  }
  // A fresh variable has type kLogical, so set_value() treats a number as a change of type and
  // gives it the default width.
  MemVar var;
  var.name_ = core::upper(name);
  INV_RETURN_IF_ERROR(var.set_value(value));
  return var;
}

// Each error return comes before the first member is assigned, which is what leaves the variable
// intact on failure. Keep that order when adding a kind.
core::Status MemVar::set_value(const core::Value& value) {
  const std::string who = "variable " + name_;
  switch (value.kind()) {
    case core::ValueKind::kText: {
      const std::string& t = value.as_text();
      if (t.size() > kMaxText) {
        return core::Status::InvalidArgument(who + ": text of " + std::to_string(t.size()) +
                                             " bytes is longer than 65534");
      }
      type_ = MemType::kText;
      value_ = value;
      double_ = 0;
      width_ = decimals_ = 0;
      break;
    }
    case core::ValueKind::kNumber:
    case core::ValueKind::kInteger:
    case core::ValueKind::kDouble:
    case core::ValueKind::kCurrency: {
      double d = 0;
      int scale = 0;
      if (value.kind() == core::ValueKind::kDouble) {
        d = value.as_double();
        if (!std::isfinite(d)) {
          return core::Status::InvalidArgument(who + ": number is not finite");
        }
        // The shortest text decides the decimal places: 0.1 gives 1, not the long binary
        // expansion. A double that no Decimal holds gets 0.
        auto dec = core::Decimal::from_double_shortest(d);
        scale = dec.ok() ? dec->scale() : 0;
      } else {
        INV_ASSIGN_OR_RETURN(const core::Decimal dec, value.to_decimal());
        d = dec.to_double();
        scale = dec.scale();
      }
      // Must run before `type_` is overwritten, since it tests the old type. A number with width 8
      // and 3 decimals keeps both; a text that becomes a number of scale 2 gets 10 and 2.
      if (type_ != MemType::kNumber) {
        width_ = kDefaultWidth;
        decimals_ = static_cast<uint8_t>(scale);
      }
      type_ = MemType::kNumber;
      double_ = d;
      // Built from the double, not from the argument, so value() already shows what reading the
      // file back would give.
      value_ = number_value(d);
      break;
    }
    case core::ValueKind::kDate: {
      const core::Date& date = value.as_date();
      type_ = MemType::kDate;
      double_ = date.empty() ? 0.0 : static_cast<double>(date.jdn());
      value_ = value;
      width_ = decimals_ = 0;
      break;
    }
    case core::ValueKind::kLogical:
      type_ = MemType::kLogical;
      value_ = value;
      double_ = 0;
      width_ = decimals_ = 0;
      break;
    default:
      return core::Status::InvalidArgument(who + ": a " + value.display() +
                                           " value cannot be saved");
  }
  // Reached only on success. The variable may have been an array, so its dimensions go, and
  // clearing the original bytes makes encode() build a new record.
  rows_ = columns_ = 0;
  original_.clear();
  return core::Status::Ok();
}

core::Status MemVar::set_display(uint8_t width, uint8_t decimals) {
  if (type_ != MemType::kNumber) {
    return core::Status::InvalidArgument("variable " + name_ + " is not a number");
  }
  width_ = width;
  decimals_ = decimals;
  // Without this, encode() would return the old bytes and the new width and decimals would be
  // lost. The bytes are dropped even when both values stay the same.
  original_.clear();
  return core::Status::Ok();
}

// A rebuilt record is put together in file order: header, then a long name if there is one, then
// the value. That is why the type is switched on twice, once for the header bytes and once for the
// value.
std::string MemVar::encode() const {
  if (!original_.empty()) {
    return original_;
  }
  std::string out(kHeaderSize, '\0');
  // The name field is NUL-padded and a record cannot start with the end mark, so a
  // name read from a long-name record that would not survive those goes long again.
  const bool long_name = name_.size() > kMaxShortName || name_.find('\0') != std::string::npos ||
                         name_.front() == kEndOfFile;
  // The enumerators are the type letters themselves, so the cast gives the byte to store.
  char letter = static_cast<char>(type_);
  if (long_name) {
    letter = static_cast<char>(letter - 'A' + 'a');
  } else {
    std::memcpy(out.data() + kNameOffset, name_.data(), name_.size());
  }
  out[kTypeOffset] = letter;
  switch (type_) {
    case MemType::kText: {
      // Counts the NUL appended below. A text of 300 bytes gives 301, stored as 0x2D and 0x01. The
      // limit in set_value() keeps the sum within 16 bits.
      const size_t n = value_.as_text().size() + 1;
      out[kLengthLowOffset] = static_cast<char>(n & 0xFF);
      out[kLengthHighOffset] = static_cast<char>(n >> 8);
      break;
    }
    case MemType::kNumber:
      out[kLengthLowOffset] = static_cast<char>(width_);
      out[kLengthHighOffset] = static_cast<char>(decimals_);
      break;
    // Dates and logicals store 1 here; the byte after it stays 0 from the zero-filled header.
    default:
      out[kLengthLowOffset] = 1;
      break;
  }
  // The reader looks for the length and name directly after the header, so they must go in before
  // the value.
  if (long_name) {
    out.push_back(static_cast<char>(name_.size() & 0xFF));
    out.push_back(static_cast<char>(name_.size() >> 8));
    out += name_;
  }
  switch (type_) {
    case MemType::kText:
      out += value_.as_text();
      out.push_back('\0');
      break;
    case MemType::kNumber:
    case MemType::kDate:
      // Writes the stored double rather than converting `value_`, so a number whose name or width
      // alone changed keeps its exact bits.
      put_double(out, double_);
      break;
    case MemType::kLogical:
      out.push_back(value_.as_logical() ? '\1' : '\0');
      break;
    case MemType::kArray:
      break;  // arrays always keep their original bytes
  }
  return out;
}

core::Result<MemFile> MemFile::read(core::Env& env, const std::string& path) {
  // The buffer may go away on return, because parse() copies what it keeps.
  INV_ASSIGN_OR_RETURN(const std::string bytes, core::read_file(env, path));
  return parse(bytes, path);
}

core::Result<MemFile> MemFile::parse(std::string_view bytes, const std::string& name) {
  Parser parser(bytes, name);
  // Checked apart from the loop, which would otherwise give an empty list. A file holding just the
  // end mark is valid and has no variables.
  if (bytes.empty()) {
    return core::Status::Corruption(name + ": the file is empty (truncated before its end mark)");
  }
  MemFile file;
  size_t pos = 0;
  size_t ordinal = 0;
  // The end mark counts only where a record would start, so 0x1A inside a text does not stop the
  // loop. Bytes after the mark are ignored, and running out of bytes between records ends the file
  // normally.
  while (pos < parser.size() && parser.at(pos) != kEndOfFile) {
    ++ordinal;
    const size_t start = pos;
    Decoded d;
    INV_ASSIGN_OR_RETURN(pos, parser.record(pos, ordinal, 0, d));
    if (d.type == MemType::kArray) {
      // Zero columns mean one dimension: 3 rows and 0 columns give 3 elements, 3 rows and 4
      // columns give 12.
      const size_t count = size_t{d.rows} * std::max<size_t>(d.columns, 1);
      // Each element needs at least a header and a one-byte value; checking first
      // keeps a damaged count from running a long loop.
      if (count > (parser.size() - pos) / (kHeaderSize + 1)) {
        return parser.fail(pos, std::to_string(count) +
                                    " array elements cannot fit in the rest of the file");
      }
      Decoded element;
      // Elements are fully checked but not kept; just the offset after each one matters. They
      // share the array's ordinal, so an error names the array and the element's number.
      for (size_t e = 1; e <= count; ++e) {
        INV_ASSIGN_OR_RETURN(pos, parser.record(pos, ordinal, e, element));
      }
    }
    MemVar var;
    // The members are filled directly, without make(), so a name from a file keeps its case and is
    // not held to the rules for new names.
    var.name_ = std::move(d.name);
    var.type_ = d.type;
    var.value_ = std::move(d.value);
    var.double_ = d.dbl;
    var.width_ = d.width;
    var.decimals_ = d.decimals;
    var.rows_ = d.rows;
    var.columns_ = d.columns;
    // Runs from the header to the offset after the value, for an array after its last element. A
    // parsed record is longer than its 32-byte header, so the slice is never empty, and
    // unchanged() can use emptiness as its test.
    var.original_.assign(bytes.substr(start, pos - start));
    file.vars_.push_back(std::move(var));
  }
  return file;
}

// Searches from the end, so the later of two equal names is found. The pointer refers into the
// vector and can become invalid when variables are added or removed.
const MemVar* MemFile::find(std::string_view name) const {
  const auto it = std::find_if(vars_.rbegin(), vars_.rend(), [&](const MemVar& v) {
    return core::equals_ignore_case(v.name(), name);
  });
  return it == vars_.rend() ? nullptr : &*it;
}

MemVar* MemFile::find(std::string_view name) {
  // The cast is sound because this overload is called on a non-const object.
  return const_cast<MemVar*>(static_cast<const MemFile*>(this)->find(name));
}

core::Status MemFile::set(std::string_view name, const core::Value& value) {
  // With duplicate names only the last one changes; the earlier records stay as they are. An array
  // found here is replaced by the single value.
  if (MemVar* var = find(name)) {
    return var->set_value(value);
  }
  // The variable is built completely before it is appended, so a refused name or value leaves the
  // list as it was.
  INV_ASSIGN_OR_RETURN(MemVar var, MemVar::make(name, value));
  vars_.push_back(std::move(var));
  return core::Status::Ok();
}

bool MemFile::remove(std::string_view name) {
  const auto before = vars_.size();
  // Unlike set(), this takes out all duplicates, so an earlier record cannot come back into
  // effect.
  std::erase_if(vars_, [&](const MemVar& v) { return core::equals_ignore_case(v.name(), name); });
  return vars_.size() != before;
}

std::string MemFile::serialize() const {
  std::string out;
  for (const MemVar& v : vars_) {
    out += v.encode();
  }
  // Written even when there are no variables, giving a one-byte file that parse() accepts.
  out.push_back(kEndOfFile);
  return out;
}

core::Status MemFile::write(core::Env& env, const std::string& path) const {
  return core::write_file_atomic(env, path, serialize());
}

}  // namespace data
