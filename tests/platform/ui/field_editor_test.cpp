// The editing engine under text boxes and grid cells: placeholders, format codes, number
// layout, logicals.

#include <gtest/gtest.h>

#include "platform/ui/field_editor.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ui_test {
namespace {

using core::Value;
using core::ValueKind;
using ui::FieldEditor;
using ui::FieldInfo;

// One row of the table below: how the editor is configured, what it starts with, the keys to send
// and the expected outcome. A null initial value means that nothing is loaded.
struct EditCase {
  const char* name;
  FieldInfo info;
  const char* mask;
  const char* format;
  Value initial;
  const char* keys;
  const char* shown;
  const char* value;  // display text of value()
  bool full;          // the last key left the field full
};

class EditorCases : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditorCases, KeysGiveShownTextAndValue) {
  const EditCase& c = GetParam();
  FieldEditor e;
  e.configure(c.info, c.mask, c.format);
  if (!c.initial.is_null()) e.load(c.initial);
  e.begin();
  auto keys = ui::parse_keys(c.keys);
  ASSERT_TRUE(keys.ok());
  // Cases without keys keep this value, so they count as not full.
  FieldEditor::KeyResult last = FieldEditor::KeyResult::kIgnored;
  for (const ui::Key& k : *keys) last = e.key(k);
  EXPECT_EQ(e.text(), c.shown);
  auto v = e.value();
  // Stops the case here on an error, since the next line dereferences the value.
  ASSERT_TRUE(v.ok()) << v.status().to_string();
  EXPECT_EQ(v->display(), c.value);
  EXPECT_EQ(last == FieldEditor::KeyResult::kFull, c.full);
}

// The members are kind, width and decimals. kNum is therefore ten characters wide with two
// decimals, which is why -3.14 is shown with five blanks before it.
const FieldInfo kText10{ValueKind::kText, 10, 0};
const FieldInfo kNum{ValueKind::kNumber, 10, 2};

// Shown text and value are checked separately because they can differ. With the format R the
// dashes are shown but not stored: 555-123-4567 gives 5551234567. A number too big for its mask
// shows stars, yet 123 under 99.99 keeps its value. Keys that don't fit are dropped: under AAA,
// a1bc gives abc. A second minus undoes the first, so 5-- is 5 again. A dash typed in a date
// completes the part before it, so 1-2-2025 becomes 01/02/2025.
const EditCase kEditCases[] = {
    {"literals_not_stored_with_R",
     kText10,
     "999-999-9999",
     "R",
     {},
     "5551234567",
     "555-123-4567",
     "5551234567",
     true},
    {"R_loads_value_into_placeholders", kText10, "999-999-9999", "R", Value::text("5551234567"), "",
     "555-123-4567", "5551234567", false},
    {"hash_takes_blank_and_sign", kText10, "###", "", {}, "- 5", "- 5", "- 5", true},
    {"A_letters_only", kText10, "AAA", "", {}, "a1bc", "abc", "abc", true},
    {"N_letters_and_digits", kText10, "NNN", "", {}, "a-1b", "a1b", "a1b", true},
    {"bang_position_upper", kText10, "!XX", "", {}, "abc", "Abc", "Abc", true},
    {"insert_shifts_right", kText10, "", "", Value::text("ABC"), "{INS}X", "XABC      ",
     "XABC      ", false},
    {"delete_shifts_left", kText10, "", "", Value::text("ABC"), "{DEL}", "BC        ", "BC        ",
     false},
    {"number_overflow_stars", kNum, "99.99", "", Value::number(core::Decimal::from_int(123)), "",
     "**.**", "123", false},
    {"number_no_room_for_sign", kNum, "999", "", Value::number(core::Decimal::from_int(-123)), "",
     "***", "-123", false},
    {"number_commas_only_left_of_digits", kNum, "9,999,999", "",
     Value::number(core::Decimal::from_int(1234)), "", "    1,234", "1234", false},
    {"number_blank_zero", kNum, "999.99", "Z", Value::number(core::Decimal()), "", "      ", "0",
     false},
    {"number_from_width", kNum, "", "", {}, "-3.14159", "     -3.14", "-3.14", false},
    {"number_sign_toggles", kNum, "", "", {}, "5--", "      5.00", "5", false},
    {"integer_field",
     {ValueKind::kInteger, 6, 0},
     "",
     "",
     {},
     "42{BACKSPACE}7",
     "    47",
     "47",
     false},
    {"currency_field",
     {ValueKind::kCurrency, 12, 4},
     "",
     "",
     {},
     "2.5",
     "      2.5000",
     "2.5",
     false},
    {"logical_TF", {ValueKind::kLogical, 1, 0}, "", "", {}, "y", "T", ".T.", true},
    {"logical_YN", {ValueKind::kLogical, 1, 0}, "Y", "", {}, "x", "N", ".F.", false},
    {"date_dash_separators",
     {ValueKind::kDate, 8, 0},
     "",
     "",
     {},
     "1-2-2025",
     "01/02/2025",
     "01/02/2025",
     true},
};

// The case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Masks, EditorCases, ::testing::ValuesIn(kEditCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Without the format R a literal takes up a position of the value: the dash covers the 3 of
// 12345678, and 12-45 is shown. Reading the value back from that text would lose the 3 and
// everything after the 5, so an untouched field returns what was loaded.
TEST(FieldEditorTest, UnchangedValueIsGivenBackExactly) {
  FieldEditor e;
  e.configure(FieldInfo{ValueKind::kText, 5, 0}, "99-99", "");
  e.load(Value::text("12345678"));  // wider than the mask
  EXPECT_EQ(e.text(), "12-45");
  EXPECT_EQ(e.value()->as_text(), "12345678") << "nothing typed: nothing rewritten";
  EXPECT_FALSE(e.dirty());
}

TEST(FieldEditorTest, PartialDateIsInvalid) {
  FieldEditor e;
  e.configure(FieldInfo{ValueKind::kDate, 8, 0}, "", "");
  e.begin();
  // Digits alone are sent; the editor steps over the slashes itself, so four digits fill month and
  // day and leave the year blank.
  for (char c : std::string("0305")) e.key(ui::Key::character(c));
  EXPECT_EQ(e.text(), "03/05/    ");
  // The keys are accepted as they come, and the missing year is reported only when the value is
  // asked for.
  EXPECT_EQ(e.value().status().message(), "Invalid date");
}

}  // namespace
}  // namespace ui_test
