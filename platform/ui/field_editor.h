// FieldEditor: the editing of one value through an input mask and format codes, as a
// text box or a grid cell does it. It holds the shown text, the cursor and the typed
// state, turns keys into edits, and gives back the value the shown text stands for.
//
// The value's kind picks the mode (README.md has the full mask table):
//   - text: one position per mask character; placeholders take typed characters,
//     literals are shown and (unless format "R") stored with the value; without a mask
//     the field's width gives that many "X" positions. Typing overwrites at the cursor
//     (Insert switches unmasked fields to inserting); typing the last position leaves
//     the field full.
//   - number: the mask ("9,999,999.999") or the field's width and decimals give digit
//     positions; the first digit, sign or point typed starts a new number, digits fill
//     the integer part, "." moves to the decimals; the shown text is the number
//     formatted through the mask, right-aligned, with separators only where a digit
//     stands to their left. Full when every integer and decimal position is typed.
//   - date: "99/99/9999" month/day/four-digit year; "/" ends a section early (zero-
//     filled); full after the last year digit; two-digit years roll over as
//     core::Date::parse_mdy does.
//   - logical: one position taking T, F, Y or N (shown T/F, or Y/N with mask "Y").
//
// Format codes (the `format` text, or "@" functions at the head of the mask, "@!",
// "@K R"): "!" letters to upper case, "K" select the whole value on entry, "R" literals
// shown but not stored, "Z" zero shown blank.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/ui/binding.h"
#include "platform/ui/keys.h"

namespace ui {

// Format codes gathered from the format text and the mask's "@" functions.
struct FormatCodes {
  bool upper = false;            // "!"
  bool select_on_entry = false;  // "K"
  bool strip_literals = false;   // "R"
  bool blank_zero = false;       // "Z"

  // Reads the letters of `codes` ("!K", "@!", "R"); unknown letters are ignored.
  static FormatCodes parse(std::string_view codes);
};

enum class EditMode { kText, kNumber, kDate, kLogical, kDisplayOnly };

class FieldEditor {
 public:
  // What a key did.
  enum class KeyResult {
    kIgnored,  // not an editing key here, or refused by the mask; nothing changed
    kMoved,    // the cursor or selection moved; the value did not change
    kChanged,  // the shown text changed
    kFull,     // changed, and the last position is now typed (auto-advance)
  };

  FieldEditor() { configure(FieldInfo{}, "", ""); }

  // Sets up the editor for a value of `info`'s kind and size, with `input_mask` (which
  // may start with "@" functions) and `format` codes. Shows the blank value, clean.
  void configure(const FieldInfo& info, std::string_view input_mask, std::string_view format);
  // Shows `value` (taken as the configured kind; another kind is shown by its display
  // text and kept as it is); clean, cursor at the first position.
  void load(const core::Value& value);

  // Entering the control: cursor at the first position; the whole value selected when
  // the format says "K" or `select_all` is true, so that the first character typed
  // replaces it.
  void begin(bool select_all = false);
  void select_all() { selected_ = true; }
  // Puts the cursor at `position`, clamped to the text; the selection is dropped.
  void set_cursor(int position);
  // Handles one key. Keys that are not editing keys in this mode give kIgnored.
  KeyResult key(const Key& key);

  // The value the shown text stands for: the loaded value when nothing was typed.
  // kInvalidArgument "Invalid date" for a date that does not parse.
  core::Result<core::Value> value() const;
  const std::string& text() const { return text_; }
  int cursor() const { return cursor_; }
  bool selected() const { return selected_; }
  bool dirty() const { return dirty_; }
  bool inserting() const { return inserting_; }
  EditMode mode() const { return mode_; }
  const FieldInfo& info() const { return info_; }
  const FormatCodes& codes() const { return codes_; }
  // Positions of the shown text (the mask's length, or the field's width).
  int length() const { return static_cast<int>(text_.size()); }

  // The number `v` as this editor shows it (number mode), "*" in every digit and
  // separator position when it does not fit.
  std::string format_number(const core::Decimal& v) const;

 private:
  bool is_slot(int pos) const;
  int first_slot() const;
  int next_slot(int pos) const;  // first slot after pos, or length()
  int prev_slot(int pos) const;  // last slot before pos, or -1
  bool unmasked() const { return unmasked_; }
  void clear_slots();
  KeyResult text_key(const Key& key);
  KeyResult number_key(const Key& key);
  KeyResult date_separator();
  void number_start(bool from_value);
  core::Decimal number_entry() const;
  int int_capacity() const;
  bool accept(char placeholder, char& c) const;

  FieldInfo info_;
  FormatCodes codes_;
  EditMode mode_ = EditMode::kText;
  std::string mask_;  // placeholder and literal characters, one per position
  std::vector<bool> slot_;
  bool unmasked_ = true;  // every position an "X" or "!" placeholder from the width
  std::string text_;
  int cursor_ = 0;
  bool selected_ = false;
  bool dirty_ = false;
  bool inserting_ = false;
  core::Value loaded_;

  // Number mode.
  int int_slots_ = 0;
  int dec_slots_ = 0;
  bool started_ = false;
  bool negative_ = false;
  bool in_decimals_ = false;
  std::string int_digits_;
  std::string dec_digits_;
};

}  // namespace ui
