// Modal forms, message boxes and transient messages wait in nested loops inside the
// statement that asked for them, and return what the user answered.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "platform/qtui/message_window.h"
#include "tests/platform/qtui/qt_fixture.h"

namespace qtui_test {
namespace {

using core::Value;

// A modal editor with an OK button that releases it with a result.
class Editor : public ui::Form {
 public:
  // The handler captures this and reads the name at the click, so the form must outlive its
  // button's use. A form named raw2 is released with "kept raw2", which is what the show() call
  // that opened it hands back.
  Editor(ui::Runtime& rt, std::string name) : ui::Form(rt, std::move(name)) {
    set_modal(true);
    set_rect({40, 40, 240, 120});
    ok = &add<ui::CommandButton>("cmdok", {20, 60, 90, 28});
    ok->set_caption("OK");
    ok->on_click = [this] { release(Value::text("kept " + this->name())); };
  }
  ui::CommandButton* ok;
};

// One click on Edit drives two nested waits: edit's handler waits in show(outer), and outer's OK
// handler waits in show(inner). They unwind from the inside, so inner's result is logged before
// outer is released.
TEST_F(QtUiTest, AModalFormReturnsItsResultToTheStatementThatOpenedIt) {
  ui::Form caller(*rt_, "raw", data_);
  auto& edit = caller.add<ui::CommandButton>("cmdedit", {8, 8, 90, 28});
  edit.set_caption("Edit");
  std::vector<std::string> log;
  Editor outer(*rt_, "rawa");
  Editor inner(*rt_, "raw2");
  // This replaces the handler the constructor set, so outer's OK opens inner first and releases
  // outer only once show(inner) has returned.
  outer.ok->on_click = [&] {
    // A modal form opened from inside a modal form nests.
    log.push_back("inner returned " + rt_->show(inner).as_text());
    outer.release(Value::text("kept rawa"));
  };
  edit.on_click = [&] {
    log.push_back("opening");
    log.push_back("outer returned " + rt_->show(outer).as_text());
  };
  host_->show(caller);

  // Clicks the OK button of the top modal form once its window is up.
  auto click_ok = [&](Editor& e) {
    return [&] {
      qtui::FormWindow* w = host_->window_of(e);
      // Being visible is not enough: outer stays on screen behind inner, and only the active modal
      // window may be clicked. Until then the step returns false and is tried again on the next
      // tick.
      if (w == nullptr || !w->isVisible() || QApplication::activeModalWidget() != w) return false;
      QTest::mouseClick(host_->widget_of(*e.ok), Qt::LeftButton);
      return true;
    };
  };
  // Each form needs its own closer. The click on outer's OK does not return until inner has
  // closed, so outer's step is still running while inner's timer fires in the nested loop. Both
  // must be started before the click on Edit, which blocks until outer is released.
  Closer inner_closer(click_ok(inner));
  Closer outer_closer(click_ok(outer));
  QTest::mouseClick(&widget(edit), Qt::LeftButton);

  EXPECT_EQ(log, (std::vector<std::string>{"opening", "inner returned kept raw2",
                                           "outer returned kept rawa"}));
  // After the unwinding nothing of the modal forms may remain: outer has no window, the caller is
  // active again and the modal depth is back to zero.
  EXPECT_FALSE(outer.is_open());
  EXPECT_EQ(host_->window_of(outer), nullptr);
  EXPECT_EQ(rt_->active_form(), &caller);
  EXPECT_EQ(rt_->modal_depth(), 0);
}

struct BoxCase {
  const char* name;
  ui::Buttons buttons;
  int default_button;
  // The closer's act on the box: a button's text to click, or "" for Esc.
  QString click;
  ui::Answer answer;
};

class MessageBoxTest : public QtUiTest, public ::testing::WithParamInterface<BoxCase> {};

// The test cannot look at the box after message_box() returns, so the step copies title, text and
// default button into locals while the box still waits, then answers it. The checks follow once
// the wait is over.
TEST_P(MessageBoxTest, IsAnsweredByTheButtonTheUserChooses) {
  const BoxCase& c = GetParam();
  ui::MessageBox box;
  box.text = "Do you want to delete this record?";
  box.title = "Delete";
  box.icon = ui::Icon::kQuestion;
  box.buttons = c.buttons;
  box.default_button = c.default_button;
  QString title;
  QString shown;
  QString default_text;
  Closer closer([&] {
    // The cast gives null both when no modal widget is up and when it is not a QMessageBox, so in
    // either case the step just tries again.
    auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (mb == nullptr || !mb->isVisible()) return false;
    title = mb->windowTitle();
    shown = mb->text();
    default_text = mb->defaultButton() != nullptr ? mb->defaultButton()->text() : QString();
    if (c.click.isEmpty()) {
      QTest::keyClick(mb, Qt::Key_Escape);
      return true;
    }
    for (QAbstractButton* b : mb->buttons()) {
      // Qt marks a button's access key with an ampersand, so "&Yes" has to lose it before it can
      // equal "Yes".
      if (b->text().remove(u'&') == c.click) b->click();
    }
    return true;
  });
  // Only the EscOnOkIsOk case expects kOk, so in the other cases an answer that was never assigned
  // fails the check.
  ui::Answer answer = ui::Answer::kOk;
  host_->input([&] { answer = rt_->message_box(box); });
  EXPECT_EQ(answer, c.answer) << ui::answer_name(answer);
  EXPECT_EQ(title, QStringLiteral("Delete"));
  EXPECT_EQ(shown, QStringLiteral("Do you want to delete this record?"));
  // The expected default is worked out by ui::default_answer() from the same box, so this checks
  // that the Qt button agrees with the model's rule.
  EXPECT_EQ(default_text.remove(u'&'),
            QString::fromLatin1(ui::answer_name(ui::default_answer(box))));
}

// The name of each case becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, MessageBoxTest,
    ::testing::Values(BoxCase{"No", ui::Buttons::kYesNo, 1, "No", ui::Answer::kNo},
                      BoxCase{"Yes", ui::Buttons::kYesNo, 2, "Yes", ui::Answer::kYes},
                      BoxCase{"EscIsNo", ui::Buttons::kYesNo, 1, "", ui::Answer::kNo},
                      BoxCase{"EscIsCancel", ui::Buttons::kYesNoCancel, 1, "", ui::Answer::kCancel},
                      BoxCase{"Retry", ui::Buttons::kAbortRetryIgnore, 2, "Retry",
                              ui::Answer::kRetry},
                      BoxCase{"EscOnOkIsOk", ui::Buttons::kOk, 1, "", ui::Answer::kOk}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// The key binding calls quit() while message_box() waits. The box must then end with its cancel
// answer and let the handler run on to its end, instead of leaving it stuck in the nested loop.
TEST_F(QtUiTest, AltF1EndsTheRunFromInsideAMessageBox) {
  ui::Form form(*rt_, "raw", data_);
  host_->show(form);
  rt_->key_bindings().set(*ui::Key::parse("ALT+F1"), "endprg", [&] { rt_->quit(); });
  Closer closer([&] {
    QWidget* mb = QApplication::activeModalWidget();
    if (mb == nullptr || !mb->isVisible()) return false;
    QTest::keyClick(mb, Qt::Key_F1, Qt::AltModifier);
    return true;
  });
  ui::MessageBox box;
  box.text = "Would you like to add this record?";
  box.buttons = ui::Buttons::kYesNo;
  // Starting from kYes and false makes both checks below depend on message_box() really returning
  // and the next statement running.
  ui::Answer answer = ui::Answer::kYes;
  bool after = false;
  host_->input([&] {
    answer = rt_->message_box(box);
    after = true;
  });
  EXPECT_TRUE(after) << "the statement after the box still runs";
  EXPECT_EQ(answer, ui::Answer::kNo) << "the box's cancel answer";
  EXPECT_TRUE(rt_->quitting());
  EXPECT_FALSE(form.is_open());
  EXPECT_EQ(host_->exec(), 0) << "the event loop does not start again";
}

TEST_F(QtUiTest, AWaitingMessageReturnsTheKeyThatEndedIt) {
  ui::Form form(*rt_, "rsal", data_);
  host_->show(form);
  activate(form);
  qtui::MessageWindow& message = host_->message_window();
  bool clicked = false;
  Closer closer([&] {
    // The message can be visible before its wait has begun, and a key sent then would be used up
    // without ending the wait. So the step also asks for a running loop.
    if (!message.isVisible() || !Closer::in_wait()) return false;
    // The step acts on two separate ticks: the first clicks and returns false, a later one sends
    // the key. Had the click ended the message, the wait would be over before Y was sent and the
    // key checks would fail.
    if (!clicked) {
      // A click does not answer a message that wants a real key.
      QTest::mouseClick(&window(form), Qt::LeftButton);
      clicked = true;
      return false;
    }
    QTest::keyClick(&window(form), Qt::Key_Y);
    return true;
  });
  std::optional<ui::Key> key;
  host_->input([&] { key = rt_->wait_window({"Press Y to Confirm", true, 0, true}); });
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->name(), "y");
  EXPECT_EQ(rt_->last_key().name(), "y");
  EXPECT_FALSE(message.isVisible());
  EXPECT_TRUE(clicked);
}

TEST_F(QtUiTest, AClickEndsAMessageThatWaitsForKeyOrClick) {
  qtui::MessageWindow& message = host_->message_window();
  // Clicks again while the message still stands: on a loaded machine the first click
  // can reach the window before it takes input.
  bool clicked = false;
  Closer closer([&] {
    // Before the message appears clicked is false, so polling goes on; once it has gone after a
    // click, clicked is true and the closer is done. Success is thus judged by the message
    // vanishing, not by sending the click.
    if (!message.isVisible()) return clicked;
    QTest::mouseClick(&message, Qt::LeftButton);
    clicked = true;
    return false;
  });
  // Preset to F5 so that an empty result can only come from wait_window() itself.
  std::optional<ui::Key> key = ui::Key(ui::KeyCode::kF5);
  host_->input([&] { key = rt_->wait_window({"Item already exists"}); });
  EXPECT_FALSE(key.has_value());
}

TEST_F(QtUiTest, ATimedMessageGoesByItself) {
  std::optional<ui::Key> key = ui::Key(ui::KeyCode::kF5);
  // No closer runs here and no input is sent, so only the message's own time limit can end the
  // wait.
  host_->input([&] { key = rt_->wait_window({"Record saved", true, 1, false}); });
  EXPECT_FALSE(key.has_value());
  EXPECT_FALSE(host_->message_window().isVisible());
}

TEST_F(QtUiTest, ANoWaitMessageIsPaintedAtOnceInTheMiddleOfARun) {
  qtui::MessageWindow& message = host_->message_window();
  bool visible = false;
  int painted = 0;
  QString text;
  // Visibility, text and pixels are read inside the handler, because by the time input() returns a
  // later event could have shown the message and hidden a delay.
  host_->input([&] {
    rt_->nowait_message("File Maintenance In Progress - Please Wait");
    // Still inside the handler, without returning to any loop.
    visible = message.isVisible();
    text = message.text();
    painted = ink(message.grab().toImage());
  });
  EXPECT_TRUE(visible);
  EXPECT_EQ(text, QStringLiteral("File Maintenance In Progress - Please Wait"));
  EXPECT_GT(painted, 0);
  EXPECT_TRUE(message.isVisible()) << "it stands until cleared";
  rt_->clear_wait_window();
  EXPECT_FALSE(message.isVisible());
}

TEST_F(QtUiTest, AShortcutMenuReturnsTheEntryChosen) {
  ui::Form form(*rt_, "rrcp", data_);
  host_->show(form);
  activate(form);
  Closer closer([&] {
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr || !popup->isVisible()) return false;
    // The disabled first entry is skipped by the arrow keys.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    return true;
  });
  ui::ShortcutMenu menu;
  menu.entries = {{"Click ADD or EDIT before Right Click", false, false},
                  {"", true, true},
                  {"Edit Inventory Master File", true, false},
                  {"Print Barcode Label", true, false}};
  std::optional<int> chosen;
  host_->input([&] { chosen = rt_->shortcut_menu(menu); });
  ASSERT_TRUE(chosen.has_value());
  // The result is a position counted from zero that includes disabled entries and separators:
  // entry 0 is disabled, entry 1 is the separator, so Down lands on "Edit Inventory Master File",
  // which is 2.
  EXPECT_EQ(*chosen, 2);
}

}  // namespace
}  // namespace qtui_test
