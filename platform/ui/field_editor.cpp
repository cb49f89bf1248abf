/*
 * Edits one value through a mask, turning keys into changed text and the text back into a typed
 * value. configure() settles mode, codes and mask, then load() shows a value and clears the typed
 * state, so configure() has to come first. key() sends numbers to number_key(), which keeps the
 * typed digits apart and redraws the whole text through format_number(); text, dates and logicals
 * go to text_key(), which edits the shown text in place. value() reads back whichever of the two
 * the mode uses.
 */
#include "platform/ui/field_editor.h"

#include <algorithm>
#include <cctype>

#include "platform/core/value.h"

namespace ui {

using core::Decimal;
using core::Value;
using core::ValueKind;

namespace {

// Compared after upper-casing the mask character, so these letters in either case are input
// positions and cannot serve as literals in a text mask.
constexpr std::string_view kPlaceholders = "9#XA!NLY";
constexpr std::string_view kDateMask = "99/99/9999";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Letters match in either case, and flags are only switched on, so repeats and order make no
// difference.
FormatCodes FormatCodes::parse(std::string_view codes) {
  FormatCodes f;
  for (char c : codes) {
    switch (core::ascii_upper(c)) {
      case '!':
        f.upper = true;
        break;
      case 'K':
        f.select_on_entry = true;
        break;
      case 'R':
        f.strip_literals = true;
        break;
      case 'Z':
        f.blank_zero = true;
        break;
      default:
        break;
    }
  }
  return f;
}

// The steps build on each other: the codes and the head of the mask, the mode from the kind, the
// mask for that mode, then the slots from the mask.
void FieldEditor::configure(const FieldInfo& info, std::string_view input_mask,
                            std::string_view format) {
  info_ = info;
  codes_ = FormatCodes::parse(format);
  std::string_view mask = input_mask;
  // With "@! 999" the functions are "!" and the mask left over is "999"; with "@!" alone the mask
  // is left empty and the defaults below apply. Flags found here add to those of the format text
  // and cannot turn one off.
  if (!mask.empty() && mask.front() == '@') {
    const size_t space = mask.find(' ');
    const FormatCodes fn = FormatCodes::parse(
        mask.substr(1, space == std::string_view::npos ? std::string_view::npos : space - 1));
    codes_.upper |= fn.upper;
    codes_.select_on_entry |= fn.select_on_entry;
    codes_.strip_literals |= fn.strip_literals;
    codes_.blank_zero |= fn.blank_zero;
    mask = space == std::string_view::npos ? std::string_view() : mask.substr(space + 1);
  }

  switch (info.kind) {
    case ValueKind::kNumber:
    case ValueKind::kInteger:
    case ValueKind::kDouble:
    case ValueKind::kCurrency:
      mode_ = EditMode::kNumber;
      break;
    case ValueKind::kDate:
      mode_ = EditMode::kDate;
      break;
    case ValueKind::kLogical:
      mode_ = EditMode::kLogical;
      break;
    case ValueKind::kDateTime:
      mode_ = EditMode::kDisplayOnly;
      break;
    case ValueKind::kText:
    case ValueKind::kNull:
      mode_ = EditMode::kText;
      break;
  }

  unmasked_ = false;
  switch (mode_) {
    case EditMode::kText:
      if (mask.empty()) {
        mask_.assign(static_cast<size_t>(std::max(1, info.width)), 'X');
      } else {
        mask_ = std::string(mask);
      }
      break;
    case EditMode::kNumber: {
      if (mask.empty()) {
        int decimals = info.kind == ValueKind::kInteger ? 0 : info.decimals;
        if (info.kind == ValueKind::kCurrency && decimals == 0) decimals = 4;
        // The width counts the point as well: width 8 with 2 decimals leaves 8 - 3 = 5 whole
        // digits, giving "99999.99". One whole digit is kept however small the width is.
        const int whole = std::max(1, info.width - (decimals > 0 ? decimals + 1 : 0));
        mask_.assign(static_cast<size_t>(whole), '9');
        if (decimals > 0) mask_ += "." + std::string(static_cast<size_t>(decimals), '9');
      } else {
        mask_ = std::string(mask);
      }
      break;
    }
    case EditMode::kDate:
      // A mask passed in is not used for dates, because date_separator() and value() rely on the
      // sections starting at 0, 3 and 6.
      mask_ = std::string(kDateMask);
      break;
    case EditMode::kLogical:
      mask_ = (mask == "Y" || mask == "y") ? "Y" : "L";
      break;
    case EditMode::kDisplayOnly:
      mask_.clear();
      break;
  }

  slot_.assign(mask_.size(), false);
  int_slots_ = 0;
  dec_slots_ = 0;
  bool after_point = false;
  bool all_free = !mask_.empty();
  for (size_t i = 0; i < mask_.size(); ++i) {
    const char m = mask_[i];
    // In a number mask only '9' and '#' take digits. The first point splits the counts, so
    // "9,999.99" gives int_slots_ 4 and dec_slots_ 2; these limit typing and set the scale for
    // formatting.
    if (mode_ == EditMode::kNumber) {
      if (m == '.' && !after_point) {
        after_point = true;
      } else if (m == '9' || m == '#') {
        slot_[i] = true;
        (after_point ? dec_slots_ : int_slots_)++;
      }
      continue;
    }
    slot_[i] = kPlaceholders.find(core::ascii_upper(m)) != std::string_view::npos;
    if (!slot_[i] || (core::ascii_upper(m) != 'X' && m != '!')) all_free = false;
  }
  // Holds for text whose positions are all X or !, whether the mask was given or made from the
  // width. Insert and delete may shift characters sideways only then, as there is no literal to
  // move.
  unmasked_ = mode_ == EditMode::kText && all_free;
  inserting_ = false;

  Value blank;
  switch (info.kind) {
    case ValueKind::kText:
    case ValueKind::kNull:
      blank = Value::text(std::string(mask_.size(), ' '));
      break;
    case ValueKind::kNumber:
      blank = Value::number(Decimal::from_units(0, dec_slots_));
      break;
    case ValueKind::kInteger:
      blank = Value::integer(0);
      break;
    case ValueKind::kDouble:
      blank = Value::real(0);
      break;
    case ValueKind::kCurrency:
      blank = Value::currency(Decimal());
      break;
    case ValueKind::kDate:
      blank = Value::date(core::Date());
      break;
    case ValueKind::kDateTime:
      blank = Value::datetime(core::DateTime());
      break;
    case ValueKind::kLogical:
      blank = Value::logical(false);
      break;
  }
  // Must stay last, since load() draws with the mode, mask, slots and codes set above.
  load(blank);
}

// Keeps the value as given beside its shown form, so text longer than the mask is cut on screen
// only, and value() still returns it whole until an edit.
void FieldEditor::load(const Value& value) {
  loaded_ = value;
  dirty_ = false;
  selected_ = false;
  started_ = false;
  switch (mode_) {
    case EditMode::kText: {
      const std::string s = value.kind() == ValueKind::kText ? value.as_text() : value.display();
      text_ = mask_;
      size_t next = 0;
      for (size_t i = 0; i < mask_.size(); ++i) {
        if (!slot_[i]) continue;  // literals show as themselves
        // With R the value holds no literals, so its characters are dealt out slot by slot: mask
        // "999-9999" shows "5551234" as "555-1234". Without R the value carries its literals and
        // is read at the same index. A short value is filled up with blanks.
        const size_t from = codes_.strip_literals ? next++ : i;
        text_[i] = from < s.size() ? s[from] : ' ';
      }
      break;
    }
    case EditMode::kNumber: {
      auto d = value.to_decimal();
      // A value that does not convert to a decimal is drawn as zero.
      text_ = format_number(d.ok() ? *d : Decimal());
      break;
    }
    case EditMode::kDate:
      text_ = value.kind() == ValueKind::kDate ? value.as_date().mdy() : core::Date().mdy();
      break;
    case EditMode::kLogical: {
      const bool b = value.kind() == ValueKind::kLogical && value.as_logical();
      text_ = mask_ == "Y" ? (b ? "Y" : "N") : (b ? "T" : "F");
      break;
    }
    case EditMode::kDisplayOnly:
      text_ = value.kind() == ValueKind::kDateTime ? value.as_datetime().text() : value.display();
      break;
  }
  cursor_ = mode_ == EditMode::kNumber ? length() : first_slot();
}

void FieldEditor::begin(bool select_all) {
  // Numbers are right-aligned and number_key() does not use the cursor, so there it rests after
  // the last position.
  cursor_ = mode_ == EditMode::kNumber ? length() : first_slot();
  selected_ = select_all || codes_.select_on_entry;
}

bool FieldEditor::is_slot(int pos) const {
  return pos >= 0 && pos < length() && slot_[static_cast<size_t>(pos)];
}

int FieldEditor::first_slot() const { return next_slot(-1); }

// text_key() takes a result of length() as a full field, so trailing literals do not count: in
// "(999)" the third digit already fills it.
int FieldEditor::next_slot(int pos) const {
  for (int i = pos + 1; i < length(); ++i) {
    if (is_slot(i)) return i;
  }
  return length();
}

int FieldEditor::prev_slot(int pos) const {
  for (int i = pos - 1; i >= 0; --i) {
    if (is_slot(i)) return i;
  }
  return -1;
}

void FieldEditor::clear_slots() {
  for (int i = 0; i < length(); ++i) {
    if (is_slot(i)) text_[static_cast<size_t>(i)] = ' ';
  }
}

// Rewrites c in place to the character to store, so callers use c after the call and not the key's
// own character; a refused c is left as it was. A literal matches no case below and so refuses
// everything, which covers a cursor that set_cursor() put on one.
bool FieldEditor::accept(char placeholder, char& c) const {
  if (static_cast<unsigned char>(c) < 0x20) return false;
  const char ph = placeholder == '!' ? '!' : core::ascii_upper(placeholder);
  bool ok = false;
  switch (ph) {
    case '9':
      ok = is_digit(c);
      break;
    case '#':
      ok = is_digit(c) || c == ' ' || c == '+' || c == '-' || c == '.';
      break;
    case 'A':
      ok = is_alpha(c);
      break;
    case 'N':
      ok = is_alpha(c) || is_digit(c);
      break;
    case 'X':
    case '!':
      ok = true;
      break;
    case 'Y':
      ok = core::ascii_upper(c) == 'Y' || core::ascii_upper(c) == 'N';
      break;
    case 'L': {
      const char u = core::ascii_upper(c);
      ok = u == 'T' || u == 'F' || u == 'Y' || u == 'N';
      break;
    }
    default:
      break;
  }
  if (!ok) return false;
  // Has to come before the logical step, which compares capitals only: a typed 'y' becomes 'Y' and
  // is then stored as 'T' under mask "L".
  if (codes_.upper || ph == '!' || ph == 'Y' || ph == 'L') c = core::ascii_upper(c);
  if (mode_ == EditMode::kLogical) {
    // A logical box shows its own pair of letters whatever was typed.
    const bool yes = c == 'T' || c == 'Y';
    c = mask_ == "Y" ? (yes ? 'Y' : 'N') : (yes ? 'T' : 'F');
  }
  return true;
}

FieldEditor::KeyResult FieldEditor::key(const Key& key) {
  switch (mode_) {
    case EditMode::kNumber:
      return number_key(key);
    case EditMode::kDisplayOnly:
      return KeyResult::kIgnored;
    case EditMode::kText:
    case EditMode::kDate:
    case EditMode::kLogical:
      return text_key(key);
  }
  return KeyResult::kIgnored;
}

// The cursor's distance from the start of its section tells how many digits were typed. After '7'
// the cursor is at 1, so the month becomes "07" and the cursor goes to 3. After "12" text_key()
// has already stepped over the slash, the distance is 0 and the text stays as it is, so "7/" and
// "12/" both end up at the day.
FieldEditor::KeyResult FieldEditor::date_separator() {
  selected_ = false;
  const int start = cursor_ < 3 ? 0 : (cursor_ < 6 ? 3 : 6);
  const int typed = cursor_ - start;
  if (start == 6 || typed != 1) return KeyResult::kMoved;
  // One digit typed in a month or day section: it is the section's units digit.
  const size_t s = static_cast<size_t>(start);
  text_[s + 1] = text_[s];
  text_[s] = '0';
  cursor_ = start + 3;
  dirty_ = true;
  return KeyResult::kChanged;
}

FieldEditor::KeyResult FieldEditor::text_key(const Key& key) {
  if (key.is_text()) {
    char c = key.ch();
    if (mode_ == EditMode::kDate && (c == '/' || c == '-' || c == '.')) return date_separator();
    if (selected_) {
      // The first character is tested before the old text is cleared, so a refused one leaves both
      // text and selection in place.
      const int first = first_slot();
      if (first >= length() || !accept(mask_[static_cast<size_t>(first)], c)) {
        return KeyResult::kIgnored;
      }
      clear_slots();
      cursor_ = first;
      selected_ = false;
    }
    if (cursor_ >= length()) return KeyResult::kIgnored;
    if (!accept(mask_[static_cast<size_t>(cursor_)], c)) return KeyResult::kIgnored;
    if (unmasked_ && inserting_) {
      if (text_.back() != ' ') return KeyResult::kIgnored;  // no room to shift into
      // One blank drops off the end for the character put in, which keeps the text as long as the
      // mask: "AB  " with X typed at cursor 1 becomes "AXB ".
      text_.pop_back();
      text_.insert(static_cast<size_t>(cursor_), 1, c);
    } else {
      text_[static_cast<size_t>(cursor_)] = c;
    }
    dirty_ = true;
    cursor_ = next_slot(cursor_);
    return cursor_ >= length() ? KeyResult::kFull : KeyResult::kChanged;
  }
  if (key.ctrl() || key.alt()) return KeyResult::kIgnored;
  switch (key.code()) {
    case KeyCode::kBackspace:
    case KeyCode::kDelete: {
      if (selected_) {
        clear_slots();
        cursor_ = first_slot();
        selected_ = false;
        dirty_ = true;
        return KeyResult::kChanged;
      }
      // prev_slot() steps over literals: in a date, Backspace at 3 blanks position 1 and leaves
      // the slash.
      const int at = key.code() == KeyCode::kBackspace ? prev_slot(cursor_) : cursor_;
      if (at < 0 || at >= length()) return KeyResult::kMoved;
      const size_t a = static_cast<size_t>(at);
      // Free text closes the gap and gains a blank at the end, so the length holds. Under a mask
      // the position is only blanked, since shifting would carry characters across literals or
      // into slots that refuse them.
      if (unmasked_) {
        text_.erase(a, 1);
        text_.push_back(' ');
      } else {
        text_[a] = ' ';
      }
      cursor_ = at;
      dirty_ = true;
      return KeyResult::kChanged;
    }
    case KeyCode::kLeft: {
      selected_ = false;
      const int p = prev_slot(cursor_);
      if (p >= 0) cursor_ = p;
      return KeyResult::kMoved;
    }
    case KeyCode::kRight:
      selected_ = false;
      if (cursor_ < length()) cursor_ = next_slot(cursor_);
      return KeyResult::kMoved;
    case KeyCode::kHome:
      selected_ = false;
      cursor_ = first_slot();
      return KeyResult::kMoved;
    case KeyCode::kEnd: {
      selected_ = false;
      // Goes to the slot after the last one that is not blank, so "AB   " gives 2; blanks between
      // words do not stop the search.
      int last = -1;
      for (int i = 0; i < length(); ++i) {
        if (is_slot(i) && text_[static_cast<size_t>(i)] != ' ') last = i;
      }
      cursor_ = last < 0 ? first_slot() : next_slot(last);
      return KeyResult::kMoved;
    }
    case KeyCode::kInsert:
      // The setting outlives load() and lasts until configure() resets it; it has an effect only
      // where unmasked_ is true.
      inserting_ = !inserting_;
      return KeyResult::kMoved;
    default:
      return KeyResult::kIgnored;
  }
}

// A minus sign takes up one integer position, so mask "999" has room for 123 but only for -12.
int FieldEditor::int_capacity() const { return std::max(0, int_slots_ - (negative_ ? 1 : 0)); }

// Resets the typed digits, either to none for a fresh number or to those of the loaded value so
// that Backspace can shorten it. Once started_ is set, value() builds its result from these digits
// instead of returning loaded_.
void FieldEditor::number_start(bool from_value) {
  started_ = true;
  negative_ = false;
  in_decimals_ = false;
  int_digits_.clear();
  dec_digits_.clear();
  if (!from_value) return;
  auto d = loaded_.to_decimal();
  if (!d.ok()) return;
  negative_ = d->sign() < 0;
  const std::string s = d->abs().format(dec_slots_);
  const size_t dot = s.find('.');
  int_digits_ = s.substr(0, dot);
  // A lone zero would use up an integer position, so 0.5 is held as no integer digits and "5".
  if (int_digits_ == "0") int_digits_.clear();
  // Trailing zeros are formatting and are dropped: 12.50 leaves "12" and "5". One Backspace then
  // gives 12.00, a second only steps back out of the decimals, and a third removes the 2.
  if (dot != std::string::npos) {
    dec_digits_ = s.substr(dot + 1);
    while (!dec_digits_.empty() && dec_digits_.back() == '0') dec_digits_.pop_back();
  }
  in_decimals_ = !dec_digits_.empty();
}

Decimal FieldEditor::number_entry() const {
  std::string s = negative_ ? "-" : "";
  // The "0" stands in for an empty integer part, so that a number begun with the point still has a
  // digit in front of it when parsed.
  s += int_digits_.empty() ? "0" : int_digits_;
  if (!dec_digits_.empty()) s += "." + dec_digits_;
  auto d = Decimal::parse(s);
  return d.ok() ? d->rounded(dec_slots_) : Decimal();
}

FieldEditor::KeyResult FieldEditor::number_key(const Key& key) {
  if (key.is_text()) {
    const char c = key.ch();
    if (is_digit(c)) {
      if (!started_) number_start(false);
      // With mask "999.99", typing 1, 2, 3, 4 gives 123.40: the fourth digit finds the integer
      // part full and goes to the decimals without a point being typed.
      if (!in_decimals_ && static_cast<int>(int_digits_.size()) < int_capacity()) {
        int_digits_ += c;
      } else if (static_cast<int>(dec_digits_.size()) < dec_slots_) {
        // The integer positions are full: further digits run on into the decimals.
        in_decimals_ = true;
        dec_digits_ += c;
      } else {
        return KeyResult::kIgnored;
      }
    } else if (c == '-') {
      if (!started_) number_start(false);
      // With mask "999" a minus after 123 is refused. Taking a minus away frees a position, so it
      // needs no check.
      if (!negative_ && static_cast<int>(int_digits_.size()) >= int_slots_) {
        return KeyResult::kIgnored;  // no position left for the sign
      }
      negative_ = !negative_;
    } else if (c == '+') {
      if (!started_) number_start(false);
      negative_ = false;
    } else if (c == '.') {
      if (dec_slots_ == 0) return KeyResult::kIgnored;
      if (!started_) number_start(false);
      in_decimals_ = true;
    } else {
      return KeyResult::kIgnored;
    }
    dirty_ = true;
    selected_ = false;
    text_ = format_number(number_entry());
    const bool full = static_cast<int>(int_digits_.size()) == int_capacity() &&
                      static_cast<int>(dec_digits_.size()) == dec_slots_;
    return full ? KeyResult::kFull : KeyResult::kChanged;
  }
  if (key.ctrl() || key.alt()) return KeyResult::kIgnored;
  switch (key.code()) {
    case KeyCode::kBackspace:
      // An untouched number is shortened from its loaded digits, unless the whole value is
      // selected; then it starts empty and the result is zero.
      if (!started_) number_start(!selected_);
      if (in_decimals_ && !dec_digits_.empty()) {
        dec_digits_.pop_back();
      } else if (in_decimals_) {
        in_decimals_ = false;
      } else if (!int_digits_.empty()) {
        int_digits_.pop_back();
      } else {
        negative_ = false;
      }
      break;
    case KeyCode::kDelete:
      // Delete wipes the whole number wherever the cursor is, leaving zero.
      number_start(false);
      break;
    case KeyCode::kLeft:
    case KeyCode::kRight:
    case KeyCode::kHome:
    case KeyCode::kEnd:
    case KeyCode::kInsert:
      return KeyResult::kMoved;
    default:
      return KeyResult::kIgnored;
  }
  dirty_ = true;
  selected_ = false;
  text_ = format_number(number_entry());
  return KeyResult::kChanged;
}

std::string FieldEditor::format_number(const Decimal& v) const {
  std::string out = mask_;
  if (codes_.blank_zero && v.is_zero()) return std::string(mask_.size(), ' ');
  std::string s = v.format(dec_slots_);
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.erase(0, 1);
  const size_t dot = s.find('.');
  std::string ip = s.substr(0, dot);
  const std::string dp = dot == std::string::npos ? "" : s.substr(dot + 1);
  // A mask such as ".99" has no position for the leading zero of 0.50; if kept, it would count as
  // not fitting and bring up asterisks.
  if (ip == "0" && int_slots_ == 0) ip.clear();

  size_t point = mask_.find('.');
  if (point == std::string::npos || dec_slots_ == 0) point = mask_.size();
  int k = static_cast<int>(ip.size()) - 1;
  bool sign_done = !negative;
  // Working leftwards from the point, the digits go in first, then the sign in the next free digit
  // position, then blanks. In "9,999.99", 1234.5 gives "1,234.50" and -12 gives "  -12.00".
  for (int pos = static_cast<int>(point) - 1; pos >= 0; --pos) {
    const size_t p = static_cast<size_t>(pos);
    const char m = mask_[p];
    if (m == '9' || m == '#') {
      if (k >= 0) {
        out[p] = ip[static_cast<size_t>(k--)];
      } else if (!sign_done) {
        out[p] = '-';
        sign_done = true;
      } else {
        out[p] = ' ';
      }
    } else if (m == ',') {
      out[p] = k >= 0 ? ',' : ' ';  // a separator shows only with a digit to its left
    }
  }
  // Digits left over, or a sign without a position, end up here: -1234.5 in "9,999.99" needs five
  // positions before the point and has four, so it shows "*****.**" rather than a cut-off number.
  if (k >= 0 || !sign_done) {  // does not fit: every number position shows "*"
    for (size_t p = 0; p < mask_.size(); ++p) {
      if (slot_[p] || mask_[p] == ',') out[p] = '*';
    }
    return out;
  }
  size_t j = 0;
  for (size_t p = point + 1; p < mask_.size(); ++p) {
    if (slot_[p]) out[p] = j < dp.size() ? dp[j++] : '0';
  }
  return out;
}

// Number mode tells an edit by started_, while text, date and logical go by dirty_; without one
// the loaded value is returned instead of being rebuilt from the shown text.
core::Result<Value> FieldEditor::value() const {
  switch (mode_) {
    case EditMode::kText: {
      if (!dirty_) return loaded_;
      // The text goes out at the full length of the mask, with its literals and trailing blanks.
      if (!codes_.strip_literals) return Value::text(text_);
      std::string s;
      for (int i = 0; i < length(); ++i) {
        if (is_slot(i)) s += text_[static_cast<size_t>(i)];
      }
      return Value::text(s);
    }
    case EditMode::kNumber: {
      if (!started_) return loaded_;
      const Decimal d = number_entry();
      switch (info_.kind) {
        case ValueKind::kInteger: {
          auto i = d.to_int64();
          // A failed conversion to a 64-bit integer goes back to the caller as its own status.
          if (!i.ok()) return i.status();
          return Value::integer(*i);
        }
        case ValueKind::kCurrency:
          return Value::currency(d);
        case ValueKind::kDouble:
          return Value::real(d.to_double());
        default:
          return Value::number(d);
      }
    }
    case EditMode::kDate: {
      if (!dirty_) return loaded_;
      auto part = [&](size_t from, size_t n) {
        return std::string(core::trim(std::string_view(text_).substr(from, n)));
      };
      const std::string m = part(0, 2), d = part(3, 2), y = part(6, 4);
      // Three blank sections mean an empty date and not an error, so a date can be cleared. A
      // partly filled one such as "12/  /2024" is refused before parsing.
      if (m.empty() && d.empty() && y.empty()) return Value::date(core::Date());
      if (m.empty() || d.empty() || y.empty()) {
        return core::Status::InvalidArgument("Invalid date");
      }
      auto date = core::Date::parse_mdy(m + "/" + d + "/" + y);
      if (!date.ok()) return core::Status::InvalidArgument("Invalid date");
      return Value::date(*date);
    }
    case EditMode::kLogical:
      if (!dirty_) return loaded_;
      // A position blanked with Backspace or Delete is neither letter and reads as false.
      return Value::logical(text_ == "T" || text_ == "Y");
    case EditMode::kDisplayOnly:
      return loaded_;
  }
  return loaded_;
}

void FieldEditor::set_cursor(int position) {
  // length() itself is allowed: it is the place after the last position, where text_key() refuses
  // further characters.
  cursor_ = std::clamp(position, 0, length());
  selected_ = false;
}

}  // namespace ui
