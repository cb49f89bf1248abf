/*
 * Gives the tests one QApplication for the whole process and a fresh host and runtime for each
 * test, with the system dialogs replaced by queued answers. The application is made by a test
 * environment registered during static initialisation, before any fixture is built. Each fixture
 * then builds a FakeDesktop, hands it to the host and sets the runtime on that host, and takes
 * them down in the reverse order. Closer polls from a timer, so a test can act while the code
 * under test blocks in a nested loop. The lookup helpers go from control to form window to view
 * and throw when a link is absent.
 */
#include "tests/platform/qtui/qt_fixture.h"

#include <QApplication>
#include <QPrinter>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "platform/qtui/application.h"
#include "platform/report/page_model.h"

namespace qtui_test {

namespace {

// The QApplication of the binary, made before the first test and kept to the end.
class QtEnvironment final : public ::testing::Environment {
 public:
  // The variables must be set before the QApplication is constructed, because Qt chooses its
  // platform plugin there. Values already in the environment win.
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      runtime_dir_ = std::make_unique<QTemporaryDir>();
      qputenv("XDG_RUNTIME_DIR", runtime_dir_->path().toUtf8());
    }
    if (QCoreApplication::instance() == nullptr) {
      app_ = std::make_unique<QApplication>(argc_, argv_);
      qtui::apply_program_look(*app_);
    }
  }
  void TearDown() override { app_.reset(); }

 private:
  // QApplication keeps references to argc and argv, so they have to live as long as it does. The
  // name takes 18 characters plus the closing null, hence 19.
  int argc_ = 1;
  char name_[19] = "test_platform_qtui";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QTemporaryDir> runtime_dir_;
  std::unique_ptr<QApplication> app_;
};

// GoogleTest takes ownership of the environment; the pointer exists only so that the registration
// runs as an initialiser.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

// ---------------------------------------------------------------------- FakeDesktop

std::optional<QString> FakeDesktop::choose_file(QWidget*, const qtui::FileRequest& request) {
  // Recorded before the queue is looked at, so even an unexpected request can be inspected. A
  // queued nullopt is returned like any answer, without failing the test.
  file_requests.push_back(request);
  if (files.empty()) {
    ADD_FAILURE() << "unexpected file dialog \"" << request.title.toStdString() << "\"";
    return std::nullopt;
  }
  auto answer = files.front();
  files.pop_front();
  return answer;
}

std::optional<QString> FakeDesktop::choose_folder(QWidget*, const QString& title, const QString&) {
  if (folders.empty()) {
    ADD_FAILURE() << "unexpected folder dialog \"" << title.toStdString() << "\"";
    return std::nullopt;
  }
  auto answer = folders.front();
  folders.pop_front();
  return answer;
}

bool FakeDesktop::print_dialog(QWidget*, QPrinter& p) {
  ++print_dialogs;
  // The dialog is counted even when it is refused for want of a printer.
  if (!printer) return false;
  p.setPrinterName(*printer);
  return true;
}

void FakeDesktop::preview(QWidget*, const report::Document& doc) {
  previews.push_back(QString::fromStdString(doc.title()));
}

// --------------------------------------------------------------------------- Closer

struct Closer::State {
  QTimer timer;
  std::function<bool()> step;
  int tries_left = 0;
  bool done = false;
};

Closer::Closer(std::function<bool()> step, int max_tries) : state_(std::make_shared<State>()) {
  state_->step = std::move(step);
  state_->tries_left = max_tries;
  state_->timer.setInterval(10);
  // The handler holds a plain pointer because the timer, and with it the connection, is part of
  // State; a shared_ptr here would make State own itself and never be freed.
  State* s = state_.get();
  QObject::connect(&s->timer, &QTimer::timeout, [s] {
    if (s->done) return;
    // With the default of 500 tries at 10 ms, the step runs up to 500 times and the next tick
    // gives up, after about five seconds or more.
    if (--s->tries_left < 0) {
      s->done = true;
      s->timer.stop();
      ADD_FAILURE() << "a closer's step never succeeded";
      // End whatever the code under test waits in, so the test ends.
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      return;
    }
    if (s->step()) {
      s->done = true;
      s->timer.stop();
    }
  });
  state_->timer.start();
}

Closer::~Closer() { state_->timer.stop(); }

bool Closer::done() const { return state_->done; }

// Loops started by exec() raise the level, while plain event processing, as in QTest's waits, does
// not.
bool Closer::in_wait() { return QThread::currentThread()->loopLevel() > 0; }

// ------------------------------------------------------------------------- QtUiTest

QtUiTest::QtUiTest() { restart(); }

QtUiTest::~QtUiTest() {
  // The runtime was built on a reference to the host, so it has to go first.
  rt_.reset();
  host_.reset();
}

qtui::HostOptions QtUiTest::options() {
  qtui::HostOptions o;
  o.caption = "Inventory";
  o.settings_file = dir_.filePath(QStringLiteral("layouts.ini")).toStdString();
  o.print_file = dir_.filePath(QStringLiteral("printed.pdf")).toStdString();
  o.on_error = [this](const std::string& e) { errors_.push_back(e); };
  return o;
}

void QtUiTest::restart() {
  rt_.reset();
  host_.reset();
  auto desktop = std::make_unique<FakeDesktop>();
  // The pointer is taken before ownership moves to the host. Each restart brings a new desktop
  // with empty queues and records, while errors_, data_ and the files in dir_ carry over.
  desktop_ = desktop.get();
  host_ = std::make_unique<qtui::QtHost>(options(), std::move(desktop));
  rt_ = std::make_unique<ui::Runtime>(*host_);
}

qtui::FormWindow& QtUiTest::window(const ui::Form& form) const {
  qtui::FormWindow* w = host_->window_of(form);
  if (w == nullptr) throw std::runtime_error("form `" + form.name() + "` has no window");
  return *w;
}

qtui::ControlView& QtUiTest::view(const ui::Control& control) const {
  qtui::ControlView* v = window(control.form()).view_of(control);
  if (v == nullptr) throw std::runtime_error("control `" + control.name() + "` has no view");
  return *v;
}

QWidget& QtUiTest::widget(const ui::Control& control) const { return *view(control).widget(); }

// The host must already have made a window for the form, or window() throws. show() comes first
// because windowHandle() is null until the native window exists.
void QtUiTest::activate(const ui::Form& form) const {
  qtui::FormWindow& w = window(form);
  w.show();
  // QWidget::activateWindow() does nothing for a window whose transient child is the
  // active one; the window system's request always goes through.
  w.windowHandle()->requestActivate();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }));
}

void QtUiTest::type(QWidget* w, const QString& text) {
  for (QChar c : text) {
    // Characters below 0x80 go as key clicks; "é" (0xE9) goes as a text event without a known key.
    if (c.unicode() < 0x80) {
      QTest::keyClick(w, static_cast<char>(c.unicode()));
    } else {
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

QImage QtUiTest::grab(QWidget& w) {
  return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int QtUiTest::ink(const QImage& image, QRect area, std::optional<QColor> background) {
  if (image.isNull()) return 0;
  if (area.isNull()) area = image.rect();
  area = area.intersected(image.rect());
  const QColor paper = background ? *background : image.pixelColor(area.topLeft());
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The three channel differences are added up and must exceed 120: on white, grey 215 gives
      // exactly 120 and is not counted, while black gives 765 and is.
      if (std::abs(c.red() - paper.red()) + std::abs(c.green() - paper.green()) +
              std::abs(c.blue() - paper.blue()) >
          120) {
        ++n;
      }
    }
  }
  return n;
}

}  // namespace qtui_test
