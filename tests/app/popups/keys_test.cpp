// The form's side of a pop-up request: which keys ask (F10 and F5 the first, F11 and
// F6 the second, F6 not on the forms that take F11 itself), the key routines that turn
// F10 and F11 into F5 and F6, entry forms that ask only while editing, and forms that
// ask only on a text box.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/libs/dispatch.h"
#include "app/libs/form.h"
#include "app/libs/program.h"
#include "app/libs/quillmere.h"
#include "app/libs/quillmere_rpt.h"
#include "platform/core/memory_env.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/keys.h"
#include "tests/support/app_fixture.h"

namespace {

using testing_support::AppFixture;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

// A usage entry form: the line's item field, its first and second pop-ups.
class Entry : public libs::qmform {
 public:
  // The box is bound to a field of rsal, so a request made from it carries the target rsal.tagnum.
  // Whether the form takes F11 itself is settled here, before it is shown.
  Entry(libs::Program& program, bool f11_itself) : qmform(program, "forms/testentry") {
    add<ui::TextBox>("txttagnum", ui::Rect{8, 40, 100, 24}).set_binding("rsal.tagnum");
    if (f11_itself) take_f11_itself();
  }

 protected:
  // Opens the table behind the bound box. A failure goes back as a status, so the opening of the
  // form reports it.
  core::Status open_tables() override { return use_table("rsal").status(); }
  // Request 1 goes to the first routine and any other number to the second. The form names a
  // routine and not a picker: the routine chooses the form that opens, which is what the cases
  // check.
  void popup(int request) override {
    request_popup(request == 1 ? "temp/hvljpop" : "temp/hvljpop2");
  }
};

// One key press in one form state. The opens field holds the name of the picker form, not of the
// routine that leads to it.
struct KeyCase {
  const char* name;
  bool editing;
  bool f11_itself;  // the form takes F11 itself as its second request
  bool routines;    // F10 and F11 bound run-wide to temp/f10key and temp/f11key
  const char* key;
  std::string opens;  // "" nothing at all
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class EntryKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Opens the form, starts editing if the case asks, focuses the bound box and presses one key. The
// script records the name of the picker that opened, and the variable stays empty when none was
// expected, so one comparison after the press serves both kinds of case.
TEST_P(EntryKeyTest, TheKeyAsksForItsPopupOrNothing) {
  const KeyCase& c = GetParam();
  core::MemoryEnv env;
  AppFixture app(env, "/run");
  app.install("rsal");
  app.add("rsal", {{"tagnum", text("A100")}});
  app.install("raw");  // the item picker's table, with its tags
  app.index("raw");
  libs::Program& program = app.program();
  // With these bindings F10 and F11 run a routine first. The cases that set them expect the same
  // picker as the plain keys, and still nothing outside editing.
  if (c.routines) {
    app.runtime().key_bindings().set(ui::Key(ui::KeyCode::kF10), "temp/f10key");
    app.runtime().key_bindings().set(ui::Key(ui::KeyCode::kF11), "temp/f11key");
  }
  // The factory holds program and c by reference. Both outlive the form, since app is local to the
  // test and c belongs to the test parameter.
  app.runtime().register_form("forms/testentry", [&program, &c](ui::Runtime&) {
    return std::make_unique<Entry>(program, c.f11_itself);
  });
  ASSERT_TRUE(app.host().open("forms/testentry").ok());
  ui::FormDriver form = app.host().form("forms/testentry");
  // The same button starts and ends editing, so it is clicked again at the end under the same
  // condition.
  if (c.editing) form.click("cmdedit");
  ASSERT_TRUE(form.focus("txttagnum"));
  std::string opened;
  // The script has to be in place before the key is pressed, because the result is compared
  // straight after the press.
  if (!c.opens.empty()) {
    app.host().when_opens(c.opens, ui::Script()
                                       .then([&](ui::Form& f) {
                                         opened = f.name();
                                         // The target is read while the picker is open, since the
                                         // request is current during that time.
                                         EXPECT_EQ(program.popup()->target, "rsal.tagnum");
                                       })
                                       .close());
  }
  form.press(c.key);
  EXPECT_EQ(opened, c.opens);
  EXPECT_TRUE(app.host().messages().empty());
  for (const std::string& f : app.failures()) ADD_FAILURE() << "host: " << f;
  if (c.editing) form.click("cmdedit");  // Revert
}

// The first five cases do not edit and open nothing. F6 shows the effect of the third value:
// F6AsF11 has it false and gets forms/getmatsi, while F11ItselfTakesNoF6 has it true and gets
// nothing. F5 opens forms/getraw either way.
INSTANTIATE_TEST_SUITE_P(
    Keys, EntryKeyTest,
    ::testing::Values(KeyCase{"NotEditingF10", false, false, false, "F10", ""},
                      KeyCase{"NotEditingF11", false, false, false, "F11", ""},
                      KeyCase{"NotEditingF5", false, false, false, "F5", ""},
                      KeyCase{"NotEditingF6", false, false, false, "F6", ""},
                      KeyCase{"NotEditingThroughTheRoutines", false, false, true, "F10", ""},
                      KeyCase{"F10", true, false, false, "F10", "forms/getraw"},
                      KeyCase{"F11", true, false, false, "F11", "forms/getmatsi"},
                      KeyCase{"F5AsF10", true, false, false, "F5", "forms/getraw"},
                      KeyCase{"F6AsF11", true, false, false, "F6", "forms/getmatsi"},
                      KeyCase{"F10ThroughItsRoutine", true, false, true, "F10", "forms/getraw"},
                      KeyCase{"F11ThroughItsRoutine", true, false, true, "F11", "forms/getmatsi"},
                      KeyCase{"F11ItselfTakesF11", true, true, false, "F11", "forms/getmatsi"},
                      KeyCase{"F11ItselfTakesNoF6", true, true, false, "F6", ""},
                      KeyCase{"F11ItselfTakesF5", true, true, false, "F5", "forms/getraw"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A vendor dialog: a vendor-number bound, an active flag, a button and a grid of the
// vendors' phone numbers, with the vendor forms' dispatcher.
class Dialog : public libs::rptform {
 public:
  // Holds four kinds of control so that the focus can stand on a text box, a check box, a button
  // or a grid. The two bindings are bare variable names, so those variables must be declared
  // before the form opens.
  Dialog(libs::Program& program, bool text_boxes_only) : rptform(program, "forms/testdialog") {
    add<ui::TextBox>("txtsupnum", ui::Rect{8, 40, 100, 24}).set_binding("bsupnum");
    add<ui::CheckBox>("chkactive", ui::Rect{8, 70, 100, 24}).set_binding("lactive");
    add<ui::CommandButton>("cmdok", ui::Rect{8, 100, 80, 28}).set_caption("OK");
    add<ui::Grid>("grdvend", ui::Rect{8, 140, 300, 100});
    if (text_boxes_only) popups_on_text_boxes_only();
  }

 protected:
  // The table comes first because the grid takes its rows from it; without the table the load
  // fails. The grid gets its source and column before the base class goes on loading.
  bool load() override {
    if (!use_table("name").ok()) return false;
    auto* grid = find_as<ui::Grid>("grdvend");
    grid->set_record_source("name");
    grid->add_column("phone", "hphone");
    return rptform::load();
  }
  // There is no second pop-up here: a request other than 1 does nothing.
  void popup(int request) override {
    if (request == 1) request_popup("temp/namepop");
  }
};

// In each case of the table below exactly one of opens and message is filled.
struct PlaceCase {
  const char* name;
  bool text_boxes_only;
  const char* control;
  std::string opens;    // "" none
  std::string message;  // "" none
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class DialogPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

// Presses F10 with the focus on one control and checks which picker or message follows. The
// picker's script changes the variable behind txtsupnum, so the text shown afterwards also tells
// whether the form was redrawn.
TEST_P(DialogPlaceTest, TheFocusedControlDecidesAndTheFormRedrawsAfter) {
  const PlaceCase& c = GetParam();
  core::MemoryEnv env;
  AppFixture app(env, "/run");
  app.install("name");
  app.index("name");  // the vendor picker lists it by number
  libs::Program& program = app.program();
  ASSERT_TRUE(program.vars().declare_public("bsupnum").ok());
  // Seven characters wide, like the value the script puts in, so the texts compare exactly,
  // leading blanks included.
  ASSERT_TRUE(program.vars().set_existing("bsupnum", text("      0")).ok());
  ASSERT_TRUE(program.vars().declare_public("lactive").ok());
  ASSERT_TRUE(program.vars().set_existing("lactive", core::Value::logical(true)).ok());
  app.runtime().register_form("forms/testdialog", [&program, &c](ui::Runtime&) {
    return std::make_unique<Dialog>(program, c.text_boxes_only);
  });
  ASSERT_TRUE(app.host().open("forms/testdialog").ok());
  ui::FormDriver form = app.host().form("forms/testdialog");
  ASSERT_TRUE(form.focus(c.control));
  std::string opened;
  if (!c.opens.empty()) {
    // Sets the variable directly and does not touch the form. The box can show the new number only
    // if the form reads its bindings again once the picker has closed.
    app.host().when_opens(c.opens, ui::Script()
                                       .then([&](ui::Form& f) {
                                         opened = f.name();
                                         (void)program.vars().set_existing("bsupnum",
                                                                           text("     42"));
                                       })
                                       .close());
  }
  form.press("F10");
  EXPECT_EQ(opened, c.opens);
  if (c.message.empty()) {
    EXPECT_TRUE(app.host().messages().empty());
  } else {
    EXPECT_EQ(app.host().message_texts(), std::vector<std::string>{c.message});
  }
  // With a picker the box goes from 0 to 42; without one nothing wrote to the variable and 0
  // stays.
  EXPECT_EQ(form.text("txtsupnum"), c.opens.empty() ? "      0" : "     42");
  for (const std::string& f : app.failures()) ADD_FAILURE() << "host: " << f;
}

const std::string kTextBoxFirst(libs::kTextBoxFirst);

// With the limit to text boxes on, the button and the check box get kTextBoxFirst, but the grid
// gets kNoPopup, the same message as the button on a form without the limit. The limit therefore
// does not turn a focused grid away; it is the request that finds nothing to open.
INSTANTIATE_TEST_SUITE_P(
    Places, DialogPlaceTest,
    ::testing::Values(
        PlaceCase{"TextBox", false, "txtsupnum", "forms/getvend", ""},
        PlaceCase{"ButtonHasAnEmptyTarget", false, "cmdok", "", std::string(libs::kNoPopup)},
        PlaceCase{"OnlyTextBoxesTextBox", true, "txtsupnum", "forms/getvend", ""},
        PlaceCase{"OnlyTextBoxesButton", true, "cmdok", "", kTextBoxFirst},
        PlaceCase{"OnlyTextBoxesCheckBox", true, "chkactive", "", kTextBoxFirst},
        PlaceCase{"OnlyTextBoxesGridCell", true, "grdvend", "", std::string(libs::kNoPopup)}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
