// The Qt host on a real X server with a window manager: what the offscreen platform
// cannot show (window frames and saved positions, menu pop-ups opened from the
// keyboard, shared access letters, a form's letters over the menu's, focus marks,
// Caps Lock). The binary starts Xvfb on a free display (Xvfb picks it: -displayfd) and
// openbox on it, runs the tests, and stops both by their process ids. Without Xvfb or
// openbox every test is skipped with a message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <string>

#include "platform/qtui/application.h"
#include "platform/qtui/caps_lock.h"
#include "platform/qtui/desktop.h"
#include "platform/qtui/form_window.h"
#include "platform/qtui/layout_memory.h"
#include "platform/qtui/main_window.h"
#include "platform/qtui/qt_host.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"
#include "platform/ui/runtime.h"

// Last: Xlib defines macros (Status, None) that the headers above must not see.
#include <X11/Xlib.h>

namespace {

// Xvfb and openbox for the run of the binary.
class XServer {
 public:
  ~XServer() { stop(); }

  // Empty when both run; else why not.
  std::string start() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString wm = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || wm.isEmpty()) return "Xvfb or openbox is not installed";
    server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    if (!server_.waitForStarted(5000)) return "Xvfb did not start";
    QByteArray number;
    for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
      server_.waitForReadyRead(100);
      number += server_.readAllStandardOutput();
    }
    if (!number.contains('\n')) return "Xvfb told no display number";
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    qputenv("DISPLAY", display_.toLatin1());
    wm_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    wm_.start(wm, {});
    if (!wm_.waitForStarted(5000)) return "openbox did not start";
    // Windows are mapped only once the window manager holds its selection.
    Display* dpy = XOpenDisplay(display_.toLatin1().constData());
    if (dpy == nullptr) return "the display " + display_.toStdString() + " cannot be opened";
    const Atom selection = XInternAtom(dpy, "WM_S0", False);
    bool managed = false;
    for (int i = 0; i < 200 && !managed; ++i) {
      managed = XGetSelectionOwner(dpy, selection) != None;
      if (!managed) QTest::qSleep(50);
    }
    XCloseDisplay(dpy);
    if (!managed) return "openbox did not take the display";
    return {};
  }
  void stop() {
    for (QProcess* p : {&wm_, &server_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(3000)) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
  }

 private:
  QProcess server_;
  QProcess wm_;
  QString display_;
};

std::string g_skip;  // why the tests are skipped, "" when they run

class ButtonForm final : public ui::Form {
 public:
  explicit ButtonForm(ui::Runtime& rt, std::string name = "forms/sysvars") : ui::Form(rt, std::move(name)) {
    set_caption("System Variables");
    set_rect({120, 90, 360, 200});
    add<ui::TextBox>("txtName", {10, 10, 200, 22});
    auto& abort = add<ui::CommandButton>("cmdAbort", {10, 60, 100, 28});
    abort.set_caption_with_key("\\<Abort");
    abort.on_click = [this] { ++aborts; };
    auto& select = add<ui::CommandButton>("cmdSelect", {120, 60, 120, 28});
    select.set_caption_with_key("\\<Select Directory");
    select.on_click = [this] { ++selects; };
  }
  int aborts = 0;
  int selects = 0;
};

class X11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_skip.empty()) GTEST_SKIP() << g_skip;
    qtui::HostOptions options;
    options.caption = "X11 test";
    options.settings_file = (dir_.path() + QStringLiteral("/layout.ini")).toStdString();
    host_ = std::make_unique<qtui::QtHost>(options);
    rt_ = std::make_unique<ui::Runtime>(*host_);
    auto menu = std::make_unique<ui::Menu>();
    menu->add_pad("file", "File").set_access_letter('F').set_hot_key(ui::Key::alt('F'))
        .popup().add_bar("Exit");
    menu->add_pad("tools", "Tools").set_access_letter('T').set_hot_key(ui::Key::alt('T'))
        .popup().add_bar("Options...");
    menu->add_pad("automated", "Automated").set_access_letter('A').set_hot_key(ui::Key::alt('A'))
        .popup().add_bar("Ordering");
    menu->add_pad("transaction", "Transaction Files").set_access_letter('T')
        .set_hot_key(ui::Key::alt('T')).popup().add_bar("Receipts");
    menu->add_pad("system", "System").set_access_letter('S').set_hot_key(ui::Key::alt('S'))
        .popup().add_bar("System Variables");
    rt_->set_menu(std::move(menu));
    qtui::MainWindow& main = host_->main_window();
    main.setGeometry(40, 60, 1000, 700);
    main.show();
    // The window manager may still be starting: ask again until the window is active.
    // A window mapped while it was still taking over the display is shown again.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      main.activateWindow();
      if (QTest::qWaitForWindowActive(&main, 500)) return true;
      main.hide();
      main.show();
      return false;
    }, 10000));
  }
  void TearDown() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (rt_ != nullptr) rt_->quit();
    rt_.reset();
    host_.reset();
  }
  // The name of the pad whose pop-up is open, "" none.
  std::string open_pad() {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return popup != nullptr ? host_->main_window().pad_of(popup) : "";
  }
  bool wait_for_pad(const std::string& name) {
    return QTest::qWaitFor([&] { return open_pad() == name; }, 3000);
  }
  ButtonForm& open_form(std::string name = "forms/sysvars") {
    auto form = std::make_unique<ButtonForm>(*rt_, std::move(name));
    ButtonForm& ref = *form;
    host_->show(std::move(form));
    qtui::FormWindow* w = host_->window_of(ref);
    EXPECT_NE(w, nullptr);
    if (w != nullptr) {
      w->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }
    return ref;
  }

  QTemporaryDir dir_;
  std::unique_ptr<qtui::QtHost> host_;
  std::unique_ptr<ui::Runtime> rt_;
};

TEST_F(X11Test, SavedPositionsComeBackExactlyAndOnTheScreen) {
  std::optional<QPoint> first;
  for (int run = 0; run < 4; ++run) {
    ButtonForm& form = open_form();
    qtui::FormWindow* w = host_->window_of(form);
    ASSERT_NE(w, nullptr);
    // The window manager has framed and placed the window once its frame is known.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->geometry().topLeft() != w->pos(); }, 3000));
    if (!first) first = w->geometry().topLeft();
    EXPECT_EQ(w->geometry().topLeft(), *first) << "reopened " << run << " times";
    host_->input([&] { form.release(); });
  }
  // A position saved off the screen (another monitor, a smaller screen) comes back on it.
  host_->layouts().put_window("forms/sysvars",
                              qtui::LayoutMemory::Window{QRect(-3000, 5000, 360, 200), false});
  ButtonForm& form = open_form();
  qtui::FormWindow* w = host_->window_of(form);
  ASSERT_NE(w, nullptr);
  const QRect screen = w->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(w->frameGeometry().topLeft())) << "frame at " << w->pos().x()
                                                                << "," << w->pos().y();
  EXPECT_TRUE(screen.contains(w->geometry().bottomRight()));
}

TEST_F(X11Test, MenuKeysOpenPadsAndSharedLettersMoveToTheOther) {
  qtui::MainWindow& main = host_->main_window();
  // Alt alone, as the X server sends it (press and release of the key itself).
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
  ASSERT_EQ(QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("alt")}), 0);
  ASSERT_TRUE(wait_for_pad("file")) << "Alt alone activates the menu bar";
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
  ASSERT_TRUE(wait_for_pad("tools")) << "Right moves to the next pad, not " << open_pad();
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_T, Qt::AltModifier);
  ASSERT_TRUE(wait_for_pad("transaction")) << "the same key moves to the other pad, not '"
                                            << open_pad() << "'";
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_T, Qt::AltModifier);
  ASSERT_TRUE(wait_for_pad("tools")) << "and back";
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
  QTest::keyClick(QApplication::activePopupWidget() != nullptr ? QApplication::activePopupWidget()
                                                               : static_cast<QWidget*>(&main),
                  Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 3000));
  QTest::keyClick(&main, Qt::Key_T, Qt::AltModifier);
  EXPECT_TRUE(wait_for_pad("tools")) << "the shared key always opens the first pad first";
}

TEST_F(X11Test, FormLettersWinOverMenuLetters) {
  ButtonForm& form = open_form();
  qtui::FormWindow* w = host_->window_of(form);
  QTest::keyClick(w, Qt::Key_A, Qt::AltModifier);
  QTest::keyClick(w, Qt::Key_S, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.aborts == 1 && form.selects == 1; }, 3000));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no pad opened";
}

TEST_F(X11Test, TheFocusedButtonShowsAFocusMark) {
  ButtonForm& form = open_form();
  auto* button = qobject_cast<QPushButton*>(host_->widget_of(*form.find("cmdAbort")));
  ASSERT_NE(button, nullptr);
  QTest::qWait(50);
  const QImage plain = button->grab().toImage();
  host_->input([&] { form.set_focus(*form.find("cmdAbort")); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }, 3000));
  QTest::qWait(50);
  EXPECT_NE(button->grab().toImage(), plain) << "the focused button looks different";
}

TEST_F(X11Test, CapsLockIsSwitchedThroughXkb) {
  host_->set_caps_lock(true);
  EXPECT_EQ(qtui::read_caps_lock(), std::optional<bool>(true));
  EXPECT_TRUE(host_->caps_lock());
  host_->set_caps_lock(false);
  EXPECT_EQ(qtui::read_caps_lock(), std::optional<bool>(false));
  EXPECT_FALSE(host_->caps_lock());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::unique_ptr<XServer> server;
  std::unique_ptr<QApplication> app;
  server = std::make_unique<XServer>();
  g_skip = server->start();
  if (g_skip.empty()) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    app = qtui::make_application(argc, argv);
  }
  const int result = RUN_ALL_TESTS();
  app.reset();
  server.reset();
  return result;
}
