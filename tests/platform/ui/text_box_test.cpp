// Keys typed into the text boxes of one form: what is stored in the binding, what the
// box shows, and where the focus ends up.

#include <gtest/gtest.h>

#include "tests/platform/ui/ui_fixture.h"

namespace ui_test {
namespace {

using core::Value;
using core::ValueKind;
using ui::TextBox;

// Text boxes in tab order, each bound to a field of the current row of `v`.
class EntryForm : public ui::Form {
 public:
  // Each bound box has the name of its field, which lets the test reach the binding as v. plus the
  // control name. The order of the field calls decides where the focus goes, so moving a row
  // changes the expected focus in the cases.
  EntryForm(ui::Runtime& rt, std::shared_ptr<ui::DataBinding> data) : Form(rt, "entry", data) {
    ui::RowBuilder rows(*this, {});
    rows.field<TextBox>("Phone", "phone", 100).set_binding("v.phone");
    find_as<TextBox>("phone")->set_input_mask("999-999-9999");
    rows.field<TextBox>("Qty", "qty", 100).set_binding("v.qty");
    find_as<TextBox>("qty")->set_input_mask("9,999,999.999");
    rows.field<TextBox>("Item", "item", 150).set_binding("v.item");
    find_as<TextBox>("item")->set_format("!");
    rows.field<TextBox>("Code", "code", 50).set_binding("v.code");
    find_as<TextBox>("code")->set_input_mask("@!");
    rows.field<TextBox>("Date", "rdate", 80).set_binding("v.rdate");
    rows.field<TextBox>("Vendor", "supnum", 80).set_binding("v.supnum");
    find_as<TextBox>("supnum")->set_input_mask("9999999");
    TextBox& state = rows.field<TextBox>("State", "state", 30);
    state.set_binding("v.state");
    // Trimmed before comparing, since the value can carry padding. The captured reference is to
    // the control in the form, so it outlives the constructor.
    state.on_valid = [&state] { return core::trim(state.value().as_text()) != "ZZ"; };
    TextBox& skip = rows.field<TextBox>("Skipped", "skip", 30);
    // Refuses the focus, so this box is passed over: leaving state leads straight to note.
    skip.on_when = [] { return false; };
    rows.field<TextBox>("Note", "note", 60).set_binding("v.note");
    TextBox& pw = rows.field<TextBox>("Password", "pw", 60);
    pw.set_binding("v.pw");
    // Only the shown text is masked: ab is stored as typed and displayed as two asterisks.
    pw.set_password(true);
    TextBox& total = rows.field<TextBox>("Total", "total", 60);
    total.set_binding("v.total");
    total.set_read_only(true);
  }
};

// One row of the key table. The stored and shown texts are kept apart because they can differ, as
// with a refused date, a masked number or a password.
struct KeyCase {
  const char* name;
  const char* control;  // focused first
  Value initial;        // stored in the control's binding before the form opens
  const char* keys;
  const char* stored;  // display text of the binding afterwards
  const char* shown;   // the control's shown text afterwards
  const char* focus;   // the control with the focus afterwards
};

class TextBoxKeys : public UiTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TextBoxKeys, StoredShownAndFocus) {
  const KeyCase& c = GetParam();
  // The widths fit the masks: the phone mask and its field have 12 characters, and the quantity
  // mask has 13 characters with three decimals.
  ui::MemoryTable& v = data_->add_table("v", {{"phone", chars(12)},
                                              {"qty", numeric(13, 3)},
                                              {"item", chars(18)},
                                              {"code", chars(5)},
                                              {"rdate", date_field()},
                                              {"supnum", numeric(7, 0)},
                                              {"state", chars(2)},
                                              {"note", chars(5)},
                                              {"pw", chars(6)},
                                              {"total", numeric(9, 2)}});
  // Only total starts with a value, which the read-only case needs; the other fields start blank.
  ASSERT_TRUE(v.add_row({{"total", num("12.5")}}).ok());
  EntryForm form(rt_, data_);
  // A case without an initial value leaves its field blank. The value is written before the form
  // opens, so the box takes it up like existing data.
  if (!c.initial.is_null()) {
    ASSERT_TRUE(data_->set(std::string("v.") + c.control, c.initial).ok());
  }
  host_.show(form);
  ASSERT_TRUE(host_.focus(c.control));

  host_.type(c.keys);

  TextBox* box = form.find_as<TextBox>(c.control);
  EXPECT_EQ(stored(std::string("v.") + c.control), c.stored);
  EXPECT_EQ(box->value_text(), c.shown);
  // Guards the next line, which reads the name through this pointer.
  ASSERT_NE(form.focused(), nullptr);
  EXPECT_EQ(form.focused()->name(), c.focus);
}

// Keys that fill a box move the focus without TAB: 1234567890 puts seven digits before the point
// and 890 behind it, and lands on item. In phone_backspace_blanks_position the first BACKSPACE
// removes the 1, the second steps over the dash and removes the third 5, and 7 takes its place,
// giving 557. From total, the last box, TAB goes round to phone.
const KeyCase kKeyCases[] = {
    // Literals of a text mask are shown and stored; typing the last position advances.
    {"phone_full", "phone", {}, "5551234567", "555-123-4567", "555-123-4567", "qty"},
    {"phone_partial_tab", "phone", {}, "555{TAB}", "555-   -    ", "555-   -    ", "qty"},
    {"phone_refuses_letters", "phone", {}, "55a5{TAB}", "555-   -    ", "555-   -    ", "qty"},
    {"phone_overwrites_from_start", "phone", Value::text("555-123-4567"), "9{TAB}", "955-123-4567",
     "955-123-4567", "qty"},
    {"phone_backspace_blanks_position",
     "phone",
     {},
     "5551{BACKSPACE}{BACKSPACE}7{TAB}",
     "557-   -    ",
     "557-   -    ",
     "qty"},
    // Numbers: the first key starts a new number; separators only left of digits.
    {"qty_point", "qty", {}, "1234.5{TAB}", "1234.5", "    1,234.500", "item"},
    {"qty_negative", "qty", {}, "-12{TAB}", "-12", "      -12.000", "item"},
    {"qty_replaces_old_value", "qty", num("5"), "7{TAB}", "7", "        7.000", "item"},
    {"qty_full_advances", "qty", {}, "1234567890", "1234567.89", "1,234,567.890", "item"},
    {"qty_backspace_edits_old_value", "qty", num("12.5"), "{BACKSPACE}{BACKSPACE}{TAB}", "12",
     "       12.000", "item"},
    {"supnum_full_advances", "supnum", {}, "1234567", "1234567", "1234567", "state"},
    {"supnum_refuses_point", "supnum", {}, "12.3{TAB}", "123", "    123", "state"},
    // Upper case by format "!" and by the mask function "@!".
    {"item_upper", "item", {}, "bolt 1/2{TAB}", "BOLT 1/2          ", "BOLT 1/2          ", "code"},
    {"item_edit_end", "item", Value::text("BOLT"), "{END}{BACKSPACE}S{TAB}", "BOLS              ",
     "BOLS              ", "code"},
    {"code_upper_function", "code", {}, "ab1{TAB}", "AB1  ", "AB1  ", "rdate"},
    {"code_full_advances", "code", {}, "abcde", "ABCDE", "ABCDE", "rdate"},
    // Dates: month/day/four-digit year; "/" closes a section; two-digit years roll.
    {"date_full", "rdate", {}, "03052024", "03/05/2024", "03/05/2024", "supnum"},
    {"date_sections", "rdate", {}, "3/5/24{TAB}", "03/05/2024", "03/05/2024", "supnum"},
    {"date_invalid_keeps_focus", "rdate", {}, "13452024", "  /  /    ", "13/45/2024", "rdate"},
    {"date_cleared", "rdate", Value::date(*core::Date::from_ymd(2024, 1, 2)),
     "{END}{BACKSPACE}{BACKSPACE}{BACKSPACE}{BACKSPACE}{BACKSPACE}{BACKSPACE}{BACKSPACE}"
     "{BACKSPACE}{TAB}",
     "  /  /    ", "  /  /    ", "supnum"},
    // A refused valid keeps the focus and the typed text; a refusing when is skipped.
    {"valid_refuses", "state", {}, "ZZ", "  ", "ZZ", "state"},
    {"when_skips", "state", {}, "OH", "OH", "OH", "note"},
    {"up_goes_back", "qty", {}, "{UPARROW}", "0", "        0.000", "phone"},
    {"password_masked", "pw", {}, "ab{TAB}", "ab    ", "**    ", "total"},
    {"read_only_ignores_typing", "total", {}, "99{TAB}", "12.5", "    12.50", "phone"},
};

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, TextBoxKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(UiTest, InvalidDateShowsMessageAndRetypingReplacesIt) {
  ui::MemoryTable& v = data_->add_table("v", {{"rdate", date_field()}});
  ASSERT_TRUE(v.add_row({}).ok());
  ui::Form form(rt_, "f", data_);
  auto& d = form.add<TextBox>("d", {});
  d.set_binding("v.rdate");
  // Gives the focus somewhere to go, so staying in the date box after a refusal differs from
  // leaving it.
  form.add<TextBox>("other", {});
  host_.show(form);

  // The eighth digit fills the box and tries to leave it. Month 13 is refused, so the message
  // appears and the focus stays.
  host_.type("13452024");
  EXPECT_EQ(host_.message_texts(), std::vector<std::string>{"Invalid date"});
  EXPECT_EQ(form.focused(), &d);
  host_.type("12252024");  // the refusal selected the text: typing starts over
  EXPECT_EQ(stored("v.rdate"), "12/25/2024");
  EXPECT_EQ(form.focused()->name(), "other");
}

TEST_F(UiTest, ValueWrittenOnlyWhenLeavingAfterValidAccepts) {
  // The blanks set the width: the variable has 10 characters, so MAIN comes back with 6 blanks
  // behind it.
  data_->set_variable("cfinvloc", Value::text("          "));
  ui::Form form(rt_, "sysvarj", data_);
  auto& loc = form.add<TextBox>("loc", {});
  loc.set_binding("cfinvloc");
  loc.set_format("!");
  std::string seen_in_valid;
  loc.on_valid = [&] {
    // Reads the binding at the moment valid runs. Blanks here and MAIN afterwards prove that the
    // store follows the acceptance.
    seen_in_valid = stored("cfinvloc");
    return true;
  };
  form.add<TextBox>("next", {});
  host_.show(form);

  host_.type("main");
  EXPECT_EQ(stored("cfinvloc"), "          ") << "nothing is stored while typing";
  EXPECT_EQ(loc.value().as_text(), "MAIN      ") << "the typed value is the control's value";
  host_.press("TAB");
  EXPECT_EQ(seen_in_valid, "          ") << "valid sees the binding before the store";
  EXPECT_EQ(stored("cfinvloc"), "MAIN      ");
}

TEST_F(UiTest, SelectOnEntryReplacesTheWholeText) {
  ui::MemoryTable& v = data_->add_table("v", {{"name", chars(6)}, {"pdf", chars(8)}});
  ASSERT_TRUE(v.add_row({{"name", text("ABCDEF")}, {"pdf", text("OLD.PDF")}}).ok());
  ui::Form form(rt_, "f", data_);
  auto& name = form.add<TextBox>("name", {});
  name.set_binding("v.name");
  auto& pdf = form.add<TextBox>("pdf", {});
  pdf.set_binding("v.pdf");
  pdf.set_select_on_entry(true);
  // Bound to the same field as the first box, so it shows what that box stored. The two differ
  // only in how typing treats the old text.
  auto& k = form.add<TextBox>("k", {});
  k.set_binding("v.name");
  k.set_format("K");
  host_.show(form);

  // X replaces the A of ABCDEF and keeps the rest. In pdf the old text is selected on entry, so N
  // replaces all of OLD.PDF.
  host_.type("X{TAB}N{TAB}");
  EXPECT_EQ(stored("v.name"), "XBCDEF") << "without select-on-entry typing overwrites";
  EXPECT_EQ(stored("v.pdf"), "N       ");
  // The focus is now on k, which holds XBCDEF; Q replaces all six characters, leaving five blanks.
  host_.type("Q{TAB}");
  EXPECT_EQ(stored("v.name"), "Q     ") << "format K selects on entry";
}

TEST_F(UiTest, StatusBarShowsTheFocusedControlsText) {
  ui::Form form(rt_, "f", data_);
  auto& a = form.add<TextBox>("a", {});
  a.set_status_text("Press F10 for Popup of Vendors");
  form.add<TextBox>("b", {});
  host_.show(form);
  EXPECT_EQ(host_.status_text(), "Press F10 for Popup of Vendors");
  host_.press("TAB");
  // The second box has no text of its own, so moving to it empties the status bar instead of
  // leaving the previous hint.
  EXPECT_EQ(host_.status_text(), "");
}

}  // namespace
}  // namespace ui_test
