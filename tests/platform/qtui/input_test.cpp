// Keys and mouse actions on the widgets reach the model, and only the model acts on them.

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "platform/qtui/control_views.h"
#include "platform/qtui/key_map.h"
#include "platform/qtui/main_window.h"
#include "tests/platform/qtui/qt_fixture.h"

namespace qtui_test {
namespace {

using core::Value;

// ------------------------------------------------------------------------ key map

struct KeyCase {
  int qt_key;
  Qt::KeyboardModifiers mods;
  // The text Qt reports for the press. It decides the result for plain characters, as the two
  // Key_A cases show.
  QString text;
  // The name the model gives the key, with a character outside ASCII as its single code page byte.
  std::optional<std::string> name;  // none: the model has no key for it
};

class KeyMapTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyMapTest, QtKeyPressBecomesTheModelsKey) {
  const KeyCase& c = GetParam();
  QKeyEvent ev(QEvent::KeyPress, c.qt_key, c.mods, c.text);
  const std::optional<ui::Key> key = qtui::key_from_event(ev, core::CodePage::kCp1252);
  // Must stop the test on a mismatch, since the name is read from both sides below.
  ASSERT_EQ(key.has_value(), c.name.has_value()) << (key ? key->name() : "none");
  if (key) {
    EXPECT_EQ(key->name(), *c.name);
  }
}

// The cases cover shifted letters, control and alt combinations, named keys and text without a key
// code. In code page 1252 the u-umlaut is byte FC and the euro sign byte 80; the Greek omega has
// no byte there, so no key results, and neither does Shift pressed alone.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMapTest,
    ::testing::Values(KeyCase{Qt::Key_A, Qt::NoModifier, "a", "a"},
                      KeyCase{Qt::Key_A, Qt::ShiftModifier, "A", "A"},
                      KeyCase{Qt::Key_W, Qt::ControlModifier, "\x17", "CTRL+W"},
                      KeyCase{Qt::Key_S, Qt::AltModifier, "s", "ALT+S"},
                      KeyCase{Qt::Key_1, Qt::ControlModifier, "", "CTRL+1"},
                      KeyCase{Qt::Key_F1, Qt::AltModifier, "", "ALT+F1"},
                      KeyCase{Qt::Key_F10, Qt::NoModifier, "", "F10"},
                      KeyCase{Qt::Key_Backtab, Qt::ShiftModifier, "", "BACKTAB"},
                      KeyCase{Qt::Key_Tab, Qt::NoModifier, "\t", "TAB"},
                      KeyCase{Qt::Key_Enter, Qt::KeypadModifier, "\r", "ENTER"},
                      KeyCase{Qt::Key_PageDown, Qt::ControlModifier, "", "CTRL+PGDN"},
                      KeyCase{Qt::Key_Down, Qt::AltModifier, "", "ALT+DNARROW"},
                      KeyCase{Qt::Key_Space, Qt::NoModifier, " ", "SPACEBAR"},
                      KeyCase{Qt::Key_Escape, Qt::NoModifier, "\x1b", "ESC"},
                      KeyCase{Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u00fc"), "\xfc"},
                      KeyCase{Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u20ac"), "\x80"},
                      KeyCase{Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u03a9"),
                              std::nullopt},
                      KeyCase{Qt::Key_Shift, Qt::ShiftModifier, "", std::nullopt},
                      KeyCase{Qt::Key_VolumeUp, Qt::NoModifier, "", std::nullopt}));

TEST(ApplicationKeys, AreF1ToF4F10F11AndAltF1) {
  // Modifiers matter in part: SHIFT+F10 and ALT+F1 belong to the application, while the second
  // list holds keys that do not, among them ALT+S.
  for (const char* name : {"F1", "F2", "F3", "F4", "F10", "F11", "ALT+F1", "SHIFT+F10"}) {
    EXPECT_TRUE(qtui::is_application_key(*ui::Key::parse(name))) << name;
  }
  for (const char* name : {"F5", "F9", "F12", "ESC", "ALT+S", "a"}) {
    EXPECT_FALSE(qtui::is_application_key(*ui::Key::parse(name))) << name;
  }
}

// ----------------------------------------------------------------- typing and keys

class KeyLogForm : public ui::Form {
 public:
  using ui::Form::Form;
  std::vector<std::string> keys;

 protected:
  // Records the name and leaves the event as it is, so the key goes on its normal way.
  void key_press(ui::KeyEvent& ev) override { keys.push_back(ev.key.name()); }
};

// Follows typed text from the widget through the model's edit to the table, which changes only
// when focus leaves the box.
TEST_F(QtUiTest, TypedKeysReachTheModelWhichStoresThemOnLeaving) {
  ui::MemoryTable& raw = data_->add_table("raw", {{"tagnum", chars(10)}, {"descrip", chars(6)}});
  // An empty row: tagnum starts as ten blanks, which is what the table must still hold while the
  // typing is unfinished.
  ASSERT_TRUE(raw.add_row({}).ok());
  ui::Form form(*rt_, "raw", data_);
  auto& tag = form.add<ui::TextBox>("tagnum1", {8, 8, 120, 24});
  tag.set_binding("raw.tagnum");
  tag.set_format("!");
  auto& desc = form.add<ui::TextBox>("descrip1", {8, 40, 120, 24});
  desc.set_binding("raw.descrip");
  host_->show(form);
  QWidget& w = widget(tag);

  type(&w, QStringLiteral("bolt-12"));
  // Seven characters typed and three blanks to fill the field's width of ten.
  EXPECT_EQ(view(tag).shown_text(), QStringLiteral("BOLT-12   ")) << "the format's capitals";
  EXPECT_EQ(raw.get(1, "tagnum")->as_text(), std::string(10, ' ')) << "stored only on leaving";
  QTest::keyClick(&w, Qt::Key_Tab);
  EXPECT_EQ(raw.get(1, "tagnum")->as_text(), "BOLT-12   ");
  EXPECT_EQ(form.focused(), &desc);

  // A character outside ASCII arrives as the code page's byte.
  type(&widget(desc), QStringLiteral("M\u00fcller"));
  QTest::keyClick(&widget(desc), Qt::Key_Tab);
  EXPECT_EQ(raw.get(1, "descrip")->as_text(), "M\xfcller");
  // The way back: byte FC from the model has to be shown as the umlaut again.
  EXPECT_EQ(view(desc).shown_text(), QStringLiteral("M\u00fcller"));
}

TEST_F(QtUiTest, ApplicationKeysAreTakenBeforeTheToolkitsShortcuts) {
  KeyLogForm form(*rt_, "raw", data_);
  auto& box = form.add<ui::TextBox>("tagnum1", {8, 8, 120, 24});
  box.set_field_info(chars(10));
  host_->show(form);
  // Qt matches shortcuts only for the active window, so without this the toolkit's action could
  // not fire and its count of zero would prove nothing.
  activate(form);
  // A toolkit shortcut on the same keys, live in every window of the application.
  QAction toolkit_f10(&host_->main_window());
  toolkit_f10.setShortcuts({QKeySequence(Qt::Key_F10), QKeySequence(Qt::ALT | Qt::Key_F1)});
  // Application-wide context makes the action compete for these keys although it belongs to the
  // main window and the text box has the focus.
  toolkit_f10.setShortcutContext(Qt::ApplicationShortcut);
  host_->main_window().addAction(&toolkit_f10);
  QSignalSpy toolkit(&toolkit_f10, &QAction::triggered);
  int quits = 0;
  rt_->key_bindings().set(*ui::Key::parse("ALT+F1"), "endprg", [&] { ++quits; });

  QTest::keyClick(&widget(box), Qt::Key_F10);
  QTest::keyClick(&widget(box), Qt::Key_F1, Qt::AltModifier);
  // ALT+F1 is not in the list: a key with a run-wide binding is used up before the form's preview
  // sees it.
  EXPECT_EQ(form.keys, std::vector<std::string>{"F10"}) << "F10 reaches the form's key preview";
  EXPECT_EQ(quits, 1) << "ALT+F1 runs its run-wide binding";
  EXPECT_EQ(toolkit.count(), 0) << "the toolkit never sees them";
}

TEST_F(QtUiTest, KeysOnANativeButtonAreTheModelsOnly) {
  ui::Form form(*rt_, "f", data_);
  auto& button = form.add<ui::CommandButton>("cmdok", {8, 8, 90, 28});
  button.set_caption("OK");
  int clicks = 0;
  button.on_click = [&] { ++clicks; };
  host_->show(form);
  // A QPushButton also clicks itself on Space, so a count of 2 would mean that both the toolkit
  // and the model had acted.
  QTest::keyClick(&widget(button), Qt::Key_Space);
  EXPECT_EQ(clicks, 1) << "the model's button clicks once; the QPushButton does not";
}

// -------------------------------------------------------------------------- mouse

TEST_F(QtUiTest, ClicksOnButtonsChecksAndOptionsAreTheModelsClicks) {
  // Starts with the first option chosen, so the click on the third has to change both the variable
  // and the two buttons.
  data_->set_variable("prtwhere", num("1"));
  data_->set_variable("road", Value::logical(false));
  ui::Form form(*rt_, "selraw", data_);
  auto& first = form.add<ui::TextBox>("btagnum", {8, 8, 100, 24});
  first.set_field_info(chars(10));
  auto& where = form.add<ui::OptionGroup>("cmdopts", {8, 40, 120, 80});
  where.set_options({"Printer", "Screen", "Exit"});
  where.set_binding("prtwhere");
  auto& road = form.add<ui::CheckBox>("road1", {140, 40, 120, 22});
  road.set_caption("Road only");
  road.set_binding("road");
  auto& run = form.add<ui::CommandButton>("cmdrun", {140, 80, 90, 28});
  run.set_caption("Run");
  std::vector<std::string> log;
  // Logs the focus at the moment of the click, which shows that the button had taken it over from
  // the first box before the handler ran.
  run.on_click = [&] { log.push_back("run clicked, focus " + form.focused()->name()); };
  host_->show(form);
  ASSERT_EQ(form.focused(), &first);

  auto& options = dynamic_cast<qtui::OptionGroupView&>(widget(where));
  // The widget's buttons count from 0 and the stored choice from 1: button 2 is Exit and stores 3.
  QTest::mouseClick(options.buttons()[2], Qt::LeftButton);
  EXPECT_EQ(data_->variable("prtwhere")->display(), "3");
  EXPECT_TRUE(options.buttons()[2]->isChecked());
  // The old choice must go out as well, so the whole group follows the model and not just the
  // button clicked.
  EXPECT_FALSE(options.buttons()[0]->isChecked());

  QTest::mouseClick(&widget(road), Qt::LeftButton);
  EXPECT_TRUE(data_->variable("road")->as_logical()) << "a check box stores its choice at once";
  QTest::mouseClick(&widget(run), Qt::LeftButton);
  EXPECT_EQ(log, std::vector<std::string>{"run clicked, focus cmdrun"});
}

TEST_F(QtUiTest, ADropDownListOpensAsAPopupAndItsPickIsTheModelsChoice) {
  data_->set_variable("cfinvloc", text("MAIN      "));
  ui::Form form(*rt_, "f", data_);
  auto& loc = form.add<ui::ComboBox>("loc1", {8, 8, 140, 24});
  loc.set_items({"MAIN", "NORTH", "SOUTH"});
  loc.set_binding("cfinvloc");
  host_->show(form);
  auto& combo = dynamic_cast<qtui::ComboView&>(widget(loc));

  // Alt+Down goes to the model, which drops its list; the popup opens as a result of that and not
  // from the key itself.
  QTest::keyClick(&combo, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(loc.dropped_down());
  ASSERT_TRUE(combo.popup_open()) << "the model's drop-down opens the popup";
  QListWidget* list = combo.popup();
  // The click goes to the list's viewport, because visualItemRect gives viewport coordinates. Item
  // 2 is SOUTH.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(2)).center());
  EXPECT_FALSE(combo.popup_open());
  // The pick is stored at once, while focus is still on the box.
  EXPECT_EQ(data_->variable("cfinvloc")->as_text(), "SOUTH");
  EXPECT_EQ(combo.shown_text(), QStringLiteral("SOUTH"));

  // Closed without a pick: the model's list closes too, the value stays.
  QTest::keyClick(&combo, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(combo.popup_open());
  QTest::keyClick(list, Qt::Key_Escape);
  // Waits instead of checking at once, since the model may hear of the closed popup only after
  // further events are handled.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !loc.dropped_down(); }));
  EXPECT_EQ(data_->variable("cfinvloc")->as_text(), "SOUTH");
}

TEST_F(QtUiTest, TheCalendarOfADateDropDownPicksTheModelsDate) {
  data_->set_variable("rcvdate", Value::date(*core::Date::from_ymd(2024, 1, 15)));
  ui::Form form(*rt_, "getdate2", data_);
  auto& date = form.add<ui::DatePicker>("olecontrol1", {8, 8, 130, 24});
  date.set_binding("rcvdate");
  int closed = 0;
  date.on_drop_down_closed = [&] { ++closed; };
  host_->show(form);
  auto& picker = dynamic_cast<qtui::DatePickerView&>(widget(date));

  // Unlike the combo test, this one opens the popup with the mouse.
  QTest::mouseClick(&picker, Qt::LeftButton);
  ASSERT_TRUE(date.dropped_down());
  ASSERT_TRUE(picker.popup_open());
  QCalendarWidget* calendar = picker.calendar();
  EXPECT_EQ(calendar->selectedDate(), QDate(2024, 1, 15)) << "opens at the model's date";
  calendar->setSelectedDate(QDate(2024, 3, 5));
  // The calendar may pass its focus to a child widget; the key has to go to that one, as it would
  // from a real keyboard.
  QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Return);
  EXPECT_FALSE(picker.popup_open());
  EXPECT_FALSE(date.dropped_down());
  EXPECT_EQ(data_->variable("rcvdate")->as_date(), *core::Date::from_ymd(2024, 3, 5));
  EXPECT_EQ(picker.shown_text(), QStringLiteral("03/05/2024"));
  // Picking closes the popup and the model's drop-down together, and that must be reported once,
  // not once for each side.
  EXPECT_EQ(closed, 1);
}

// ------------------------------------------------------------------------- window

class CloseForm : public ui::Form {
 public:
  using ui::Form::Form;
  // The answer to the close box, switched by the test between two attempts; it starts as a
  // refusal.
  bool agree = false;
  int resizes = 0;

 protected:
  // Asked before the form closes; false keeps both the form and its window open.
  bool query_unload() override { return agree; }
  void resize() override { ++resizes; }
};

TEST_F(QtUiTest, TheCloseBoxAsksTheFormAndUserResizesReachIt) {
  CloseForm form(*rt_, "rinvloc", data_);
  form.set_rect({10, 20, 300, 200});
  host_->show(form);
  qtui::FormWindow& w = window(form);
  EXPECT_EQ(w.size(), QSize(300, 200));

  // Changed from the Qt side, so the new size has to travel from the window to the model, the
  // reverse of set_rect.
  w.resize(420, 260);  // as the user drags the frame
  EXPECT_EQ(form.rect().width, 420);
  EXPECT_EQ(form.rect().height, 260);
  // Exactly one: opening the window at its designed size is not reported as a resize, and the
  // user's change does not bounce back as a second one.
  EXPECT_EQ(form.resizes, 1);

  w.close();
  EXPECT_TRUE(form.is_open()) << "query_unload said no";
  EXPECT_TRUE(w.isVisible());
  form.agree = true;
  w.close();
  EXPECT_FALSE(form.is_open());
  // The host has let go of the window as well, so w is not used past this point.
  EXPECT_EQ(host_->window_of(form), nullptr);
}

TEST_F(QtUiTest, TheWindowFollowsTheModelsCaptionRectangleAndState) {
  ui::Form form(*rt_, "raw", data_);
  form.set_caption("RAW");
  form.set_rect({0, 0, 300, 200});
  host_->show(form);
  qtui::FormWindow& w = window(form);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("RAW"));
  // Run through input, as a handler would be, so the window has taken over the changes by the time
  // the call returns.
  host_->input([&] {
    form.set_caption("Inventory Master File");
    form.set_window_state(ui::WindowState::kMaximized);
  });
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Inventory Master File"));
  // windowState is a set of flags, so the one bit is tested instead of comparing the whole value.
  EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
  host_->input([&] { form.set_window_state(ui::WindowState::kNormal); });
  EXPECT_FALSE(w.windowState() & Qt::WindowMaximized) << "back to its designed size";
}

class ActivationLog : public ui::Form {
 public:
  // Both forms write to one log, passed by reference, so the order of events across the two can be
  // checked. The log must be declared before the forms.
  ActivationLog(ui::Runtime& rt, std::string name, std::vector<std::string>& log)
      : ui::Form(rt, std::move(name)), log_(log) {}

 protected:
  void activate() override { log_.push_back(name() + " activate"); }
  void deactivate() override { log_.push_back(name() + " deactivate"); }

 private:
  std::vector<std::string>& log_;
};

TEST_F(QtUiTest, TheWindowTheUserActivatesBringsItsFormToTheFront) {
  std::vector<std::string> log;
  ActivationLog raw(*rt_, "raw", log);
  ActivationLog rsal(*rt_, "rsal", log);
  host_->show(raw);
  host_->show(rsal);
  // Makes rsal active for certain; the log is then cleared, so events from opening the windows do
  // not count.
  activate(rsal);
  ASSERT_EQ(rt_->active_form(), &rsal);
  log.clear();
  activate(raw);  // as a click on the other window does
  EXPECT_EQ(rt_->active_form(), &raw);
  // The order is part of the check: the form left behind hears of it before the other one is
  // activated.
  EXPECT_EQ(log, (std::vector<std::string>{"rsal deactivate", "raw activate"}));
}

TEST_F(QtUiTest, AResizeReportedDuringAHandlerReachesTheFormAfterIt) {
  CloseForm form(*rt_, "rinvloc", data_);
  form.set_rect({0, 0, 300, 200});
  host_->show(form);
  // Starts at -1, so a handler that never ran cannot be mistaken for one that saw no resize.
  int resizes_inside = -1;
  int width_inside = 0;
  host_->input([&] {
    // As the window system reports a resize while a message is painted at once.
    window(form).resize(500, 320);
    // Taken while the handler is still running: the window is already 500 wide, but the form must
    // still see its old 300.
    resizes_inside = form.resizes;
    width_inside = form.rect().width;
  });
  EXPECT_EQ(resizes_inside, 0) << "no resize event inside a running handler";
  EXPECT_EQ(width_inside, 300);
  EXPECT_EQ(form.resizes, 1) << "but right after it";
  EXPECT_EQ(form.rect().width, 500);
  // The model held 300 when the handler ended. If that were pushed to the window before the
  // waiting resize was delivered, the user's size would be lost.
  EXPECT_EQ(window(form).width(), 500) << "the window keeps the user's size";
}

}  // namespace
}  // namespace qtui_test
