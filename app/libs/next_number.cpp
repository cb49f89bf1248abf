/*
 * Works out the number that follows a stored counter text and, for a counter in a table, stores it
 * under the record's lock. draw_number narrows the rule to the field, and its callback to
 * data::update_locked reads the record, has next_number compute the text and returns the field
 * change to write. next_number itself touches no table.
 */
#include "app/libs/next_number.h"

#include <cctype>
#include <utility>
#include <vector>

#include "platform/core/decimal.h"
#include "platform/core/value.h"

namespace libs {

namespace {

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The leading number of `text` as VAL() reads it: blanks, a sign, digits, a point and
// digits. The text of a number that Decimal parses ("0" when there is none).
std::string leading_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  std::string digits;
  while (i < text.size() && is_digit(text[i])) digits += text[i++];
  std::string fraction;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) fraction += text[i++];
  }
  // A sign without digits, as in "-A", reads as 0. A bare fraction gets a digit in front below, so
  // ".5" becomes "0.5".
  if (digits.empty() && fraction.empty()) return "0";
  number += digits.empty() ? "0" : digits;
  if (!fraction.empty()) number += "." + fraction;
  return number;
}

}  // namespace

std::string padded(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

NextNumber next_number(std::string_view stored, const NumberRule& rule) {
  const size_t end = stored.find_last_not_of(' ');
  const std::string_view text = end == std::string_view::npos ? "" : stored.substr(0, end + 1);
  const size_t first = text.find_first_not_of(' ');
  const size_t width = text.size();                                          // t
  // For " 0123  " the width is 5 and typed is 4; an all-blank text gives 0 for both, so nothing is
  // padded later.
  const size_t typed = first == std::string_view::npos ? 0 : width - first;  // d

  // A stored text is at most a field wide, so its leading number always parses.
  const core::Result<core::Decimal> value = core::Decimal::parse(leading_number(text));
  const core::Decimal v = value.ok() ? *value : core::Decimal();
  if (rule.negative_stops && v.sign() < 0) return {NextNumber::Outcome::kNegative, ""};
  const core::Result<core::Decimal> sum = core::Decimal::checked_add(v, core::Decimal::from_int(1));
  if (!sum.ok()) return {NextNumber::Outcome::kFull, ""};
  // One is added before rounding: "12.3" gives 13.3, then 13, and with four characters typed it is
  // issued as "0013".
  std::string digits = sum->rounded(0).to_string();
  if (!digits.empty() && digits[0] == '-') digits.erase(0, 1);

  std::string next = digits;
  // Zeros go in before blanks: "  0099" gives "100", then "0100", then "  0100".
  if (next.size() < typed) next.insert(0, typed - next.size(), '0');
  if (next.size() < width) next.insert(0, width - next.size(), ' ');
  // The padding counts too: "00009" leads to "00010", which is full for a width of 4 although 10
  // has two digits.
  if (next.size() > rule.width) return {NextNumber::Outcome::kFull, ""};
  return {NextNumber::Outcome::kIssued, std::move(next)};
}

core::Result<NextNumber> draw_number(table::Table& table, uint32_t recno, size_t field,
                                     NumberRule rule, const data::LockRetry& retry) {
  if (field >= table.fields().size() ||
      table.fields()[field].type != table::FieldType::kCharacter) {
    return core::Status::InvalidArgument(table.path() + ": the counter field " +
                                         std::to_string(field) + " is not text");
  }
  const size_t field_width = table.fields()[field].width;
  if (rule.width > field_width) rule.width = field_width;
  // Filled by the callback, which can return only field changes, so the outcome reaches the caller
  // through this variable.
  NextNumber drawn;
  INV_RETURN_IF_ERROR(data::update_locked(
      table, recno,
      [&](std::string_view record) -> core::Result<std::vector<table::FieldValue>> {
        INV_ASSIGN_OR_RETURN(const core::Value stored, table.value(record, field, recno));
        // A null counter reads as a blank one and so starts at "1".
        drawn = next_number(stored.is_null() ? "" : stored.as_text(), rule);
        // An empty list asks for no field change.
        if (!drawn.issued()) return std::vector<table::FieldValue>{};
        std::vector<table::FieldValue> out(1);
        out[0].field = field;
        out[0].value = core::Value::text(padded(drawn.text, field_width));
        return out;
      },
      retry));
  return drawn;
}

}  // namespace libs
