// The Qt host under test: a QtHost over a desktop whose dialogs answer from the test,
// a Runtime over it, in-memory data, and helpers to look at what the windows paint.
// The binary's one QApplication (offscreen unless QT_QPA_PLATFORM says otherwise) is
// made by a global environment before the first test (qt_fixture.cpp).
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qtui/desktop.h"
#include "platform/qtui/form_window.h"
#include "platform/qtui/qt_host.h"
#include "platform/ui/form.h"
#include "platform/ui/memory_data.h"
#include "platform/ui/runtime.h"
#include "tests/platform/ui/ui_fixture.h"

namespace qtui_test {

// Answers the host's dialogs from queues and records every request.
class FakeDesktop final : public qtui::Desktop {
 public:
  std::deque<std::optional<QString>> files;    // answers of choose_file, in order
  std::deque<std::optional<QString>> folders;  // answers of choose_folder
  std::optional<QString> printer;              // print_dialog: accept with this printer
  std::vector<qtui::FileRequest> file_requests;
  std::vector<QString> previews;  // titles of the documents previewed
  std::vector<QUrl> opened;
  std::vector<QString> beeps;
  int print_dialogs = 0;

  std::optional<QString> choose_file(QWidget*, const qtui::FileRequest& request) override;
  std::optional<QString> choose_folder(QWidget*, const QString&, const QString&) override;
  bool print_dialog(QWidget*, QPrinter& printer) override;
  void preview(QWidget*, const report::Document& doc) override;
  bool open_url(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
  void beep(const QString& sound) override { beeps.push_back(sound); }
};

// Runs `step` every few milliseconds from the event loop until it returns true; for
// acting inside a modal form, box or menu that the code under test is waiting in.
// Gives up (and fails the test) after `max_tries`, so a step that never succeeds ends
// the wait instead of hanging the binary.
class Closer {
 public:
  explicit Closer(std::function<bool()> step, int max_tries = 500);
  ~Closer();
  bool done() const;
  // Whether the code under test waits in an event loop of its own now. A step may also
  // run while a window is painted before that wait begins (on a loaded machine a timer
  // comes due there); input sent then is handled before the wait and never ends it.
  static bool in_wait();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class QtUiTest : public ::testing::Test {
 protected:
  QtUiTest();
  ~QtUiTest() override;

  // Makes the host and runtime again (over the same settings file): a new run.
  void restart();
  qtui::HostOptions options();

  // The window and control widgets of a shown form.
  qtui::FormWindow& window(const ui::Form& form) const;
  QWidget& widget(const ui::Control& control) const;
  qtui::ControlView& view(const ui::Control& control) const;
  // Shows the form's window, activates it and waits until the window system says so.
  void activate(const ui::Form& form) const;

 public:
  // Types `text` into `w` as key presses (non-ASCII characters as text events).
  static void type(QWidget* w, const QString& text);
  // The widget painted into an image.
  static QImage grab(QWidget& w);
  // Pixels of `image` inside `area` that differ clearly from `paper` (default: the
  // area's top left pixel).
  static int ink(const QImage& image, QRect area = QRect(),
                 std::optional<QColor> paper = std::nullopt);

 protected:
  QTemporaryDir dir_;
  FakeDesktop* desktop_ = nullptr;  // owned by the host
  std::vector<std::string> errors_;
  std::unique_ptr<qtui::QtHost> host_;
  std::unique_ptr<ui::Runtime> rt_;
  std::shared_ptr<ui::MemoryData> data_ = std::make_shared<ui::MemoryData>();
};

// Values and field shapes, as in the headless tests.
using ui_test::chars;
using ui_test::num;
using ui_test::numeric;
using ui_test::text;

}  // namespace qtui_test
