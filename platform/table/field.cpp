/*
 * Maps type letters to field types, looks fields up by name, and prepares the field list of a new
 * older-format table. To copy a table's structure, older_format_spec() turns each existing field
 * into a spec, and normalize_specs() then validates the list and fills in the widths left at 0.
 * The functions keep no shared state and work on their arguments alone.
 */
#include "platform/table/field.h"

#include <algorithm>

#include "platform/core/value.h"
#include "platform/table/dbf_format.h"

namespace table {

namespace {

// Must list every FieldType value: a type missing here is unknown to field_type_from_letter(), and
// parse_header() then rejects tables that use it. The match is case-sensitive, so 'c' is not a
// type.
constexpr char kAllTypes[] = {'C', 'N', 'F', 'D', 'L', 'M', 'G', 'P',
                              'I', 'B', 'Y', 'T', 'V', 'Q', 'W', '0'};

// Explicit ASCII ranges keep the result independent of the locale and refuse bytes above 0x7F.
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

std::optional<FieldType> field_type_from_letter(char letter) {
  for (char c : kAllTypes) {
    if (c == letter) {
      return static_cast<FieldType>(c);
    }
  }
  return std::nullopt;
}

char field_type_letter(FieldType type) { return static_cast<char>(type); }

bool is_memo_type(FieldType type) {
  return type == FieldType::kMemo || type == FieldType::kGeneral || type == FieldType::kPicture ||
         type == FieldType::kBlob;
}

bool Field::is_system() const {
  return type == FieldType::kNullFlags || (flags & dbf::kFieldFlagSystem) != 0;
}

std::optional<size_t> find_field(const std::vector<Field>& fields, std::string_view name) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (core::equals_ignore_case(fields[i].name, name)) {
      return i;
    }
  }
  return std::nullopt;
}

core::Result<std::vector<FieldSpec>> normalize_specs(std::vector<FieldSpec> specs) {
  if (specs.empty()) {
    return core::Status::InvalidArgument("a table needs at least one field");
  }
  // Starts at 1 for the deleted flag. size_t lets the sum pass 65535 without wrapping, so the
  // check after the loop sees the true total.
  size_t record_length = 1;
  for (size_t i = 0; i < specs.size(); ++i) {
    FieldSpec& s = specs[i];
    // Built before the name is upper-cased, so messages show the caller's spelling.
    const std::string label = "field " + std::to_string(i + 1) + " (" + s.name + ")";
    if (s.name.empty() || s.name.size() > dbf::kMaxFieldNameLength || !is_name_start(s.name[0]) ||
        !std::all_of(s.name.begin(), s.name.end(), is_name_char)) {
      return core::Status::InvalidArgument(
          label + ": a name is 1 to 10 letters, digits or '_', starting with a letter");
    }
    // Has to precede the duplicate check, which compares exactly; "Id" and "ID" then collide. Only
    // earlier specs are compared, and those are already upper case.
    std::transform(s.name.begin(), s.name.end(), s.name.begin(), core::ascii_upper);
    for (size_t j = 0; j < i; ++j) {
      if (specs[j].name == s.name) {
        return core::Status::InvalidArgument(label + ": duplicate field name");
      }
    }
    switch (s.type) {
      case FieldType::kCharacter:
        if (s.width < 1 || s.width > dbf::kMaxCharWidthWritten || s.decimals != 0) {
          return core::Status::InvalidArgument(label + ": C width must be 1..254, no decimals");
        }
        break;
      case FieldType::kNumeric:
      case FieldType::kFloat:
        // With decimals, two more positions are required, for a digit and the point: width 5
        // allows 3 decimals, since 3 + 2 = 5, but not 4.
        if (s.width < 1 || s.width > dbf::kMaxNumericWidth ||
            (s.decimals > 0 && (s.decimals > 18 || s.decimals + 2 > s.width))) {
          return core::Status::InvalidArgument(
              label + ": numeric width must be 1..20, decimals at most 18 and width - 2");
        }
        break;
      case FieldType::kDate:
      case FieldType::kLogical:
      case FieldType::kMemo:
      case FieldType::kGeneral: {
        const uint16_t fixed = s.type == FieldType::kDate      ? dbf::kDateWidth
                               : s.type == FieldType::kLogical ? dbf::kLogicalWidth
                                                               : dbf::kOlderMemoWidth;
        // Width 0 asks for the fixed width; a nonzero width must match it exactly.
        if ((s.width != 0 && s.width != fixed) || s.decimals != 0) {
          return core::Status::InvalidArgument(label + ": width must be " + std::to_string(fixed) +
                                               ", no decimals");
        }
        s.width = fixed;
        break;
      }
      default:
        return core::Status::Unsupported(label + ": type " +
                                         std::string(1, field_type_letter(s.type)) +
                                         " is not written in the older table format");
    }
    record_length += s.width;
  }
  // The header stores the record length in 16 bits. 258 fields of width 254 make 65533 and pass;
  // one more makes 65787 and fails.
  if (record_length > 65535) {
    return core::Status::InvalidArgument("record length " + std::to_string(record_length) +
                                         " exceeds 65535 bytes");
  }
  return specs;
}

// D, L, M and G specs leave with width 0, which normalize_specs() replaces by the fixed width, so
// run the result through it before build_header().
std::optional<FieldSpec> older_format_spec(const Field& field) {
  if (field.is_system()) {
    return std::nullopt;
  }
  FieldSpec s;
  s.name = field.name;
  switch (field.type) {
    case FieldType::kCharacter:
    case FieldType::kVarchar:
    case FieldType::kVarbinary:
      s.type = FieldType::kCharacter;
      // Native character fields can be wider than the older format writes; a width of 300 becomes
      // 254.
      s.width = std::min<uint16_t>(field.width, dbf::kMaxCharWidthWritten);
      break;
    case FieldType::kNumeric:
    case FieldType::kFloat:
      s.type = field.type;
      s.width = field.width;
      s.decimals = field.decimals;
      break;
    case FieldType::kInteger:
      s.type = FieldType::kNumeric;
      // The longest int32_t text, -2147483648, takes 11 characters.
      s.width = 11;
      break;
    case FieldType::kDouble:
      s.type = FieldType::kFloat;
      s.width = 20;
      // 18 is the most that normalize_specs() accepts in width 20, as it asks for decimals + 2 <=
      // width.
      s.decimals = std::min<uint8_t>(field.decimals, 18);
      break;
    case FieldType::kCurrency:
      s.type = FieldType::kFloat;
      s.width = 20;
      s.decimals = dbf::kCurrencyScale;
      break;
    case FieldType::kDate:
    case FieldType::kDateTime:
      s.type = FieldType::kDate;
      break;
    case FieldType::kLogical:
      s.type = FieldType::kLogical;
      break;
    case FieldType::kGeneral:
      s.type = FieldType::kGeneral;
      break;
    case FieldType::kMemo:
    case FieldType::kPicture:
    case FieldType::kBlob:
      s.type = FieldType::kMemo;
      break;
    // is_system() has already returned for this type; the case keeps the switch complete over the
    // enum.
    case FieldType::kNullFlags:
      return std::nullopt;
  }
  return s;
}

}  // namespace table
