/*
 * Connects the runtime to Qt: it shows the model's forms, messages, dialogs and output, and feeds
 * keys and clicks back. Input arrives through an application-wide event filter, is turned into
 * model keys, and reaches the runtime inside input(), which counts nested handlers so that
 * deferred work waits for the outermost one. Modal forms and waiting messages run event loops of
 * their own, which form_hidden, end_wait and quit stop. attach() must come before anything that
 * uses the runtime. Window rectangles and grid layouts are read from the layout memory when a form
 * is shown and written back when it is hidden.
 */
#include "platform/qtui/qt_host.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPrinterInfo>
#include <QScreen>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "platform/qtui/caps_lock.h"
#include "platform/qtui/desktop.h"
#include "platform/qtui/form_window.h"
#include "platform/qtui/key_map.h"
#include "platform/qtui/layout_memory.h"
#include "platform/qtui/main_window.h"
#include "platform/qtui/message_window.h"
#include "platform/qtui/report_render.h"
#include "platform/qtui/text.h"
#include "platform/report/page_model.h"
#include "platform/ui/browse.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/memory_data.h"
#include "platform/ui/runtime.h"

namespace qtui {

using core::Status;
using core::Value;

// Sees the events of the whole application before their receivers do. A true result stops the
// event there; types not listed pass on.
class QtHost::AppFilter final : public QObject {
 public:
  explicit AppFilter(QtHost& host) : host_(host) {}

  bool eventFilter(QObject* receiver, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        return host_.filter_key(receiver, static_cast<QKeyEvent*>(event));
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        return host_.filter_mouse(receiver, event);
      default:
        return false;
    }
  }

 private:
  QtHost& host_;
};

namespace {

QMessageBox::StandardButton standard_button(ui::Answer a) {
  switch (a) {
    case ui::Answer::kOk:
      return QMessageBox::Ok;
    case ui::Answer::kCancel:
      return QMessageBox::Cancel;
    case ui::Answer::kAbort:
      return QMessageBox::Abort;
    case ui::Answer::kRetry:
      return QMessageBox::Retry;
    case ui::Answer::kIgnore:
      return QMessageBox::Ignore;
    case ui::Answer::kYes:
      return QMessageBox::Yes;
    case ui::Answer::kNo:
      return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon box_icon(ui::Icon icon) {
  switch (icon) {
    case ui::Icon::kNone:
      return QMessageBox::NoIcon;
    case ui::Icon::kStop:
      return QMessageBox::Critical;
    case ui::Icon::kQuestion:
      return QMessageBox::Question;
    case ui::Icon::kExclamation:
      return QMessageBox::Warning;
    case ui::Icon::kInformation:
      return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// Line breaks of the model's texts (CR, CR LF) as Qt's.
QString plain_lines(QString text) {
  // The pair goes first. If single CRs were replaced before it, each CR LF would turn into two
  // line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

}  // namespace

QtHost::QtHost(HostOptions options, std::unique_ptr<Desktop> desktop)
    : options_(std::move(options)),
      desktop_(desktop != nullptr ? std::move(desktop) : std::make_unique<SystemDesktop>()),
      memory_(std::make_unique<LayoutMemory>(utf8(options_.settings_file))),
      filter_(std::make_unique<AppFilter>(*this)) {
  // The order matters: the main window reads the host's options while it is built, the message
  // window is anchored to the main window, and the filter, which may use both, is installed last.
  main_window_ = std::make_unique<MainWindow>(*this);
  message_window_ = std::make_unique<MessageWindow>(main_window_.get());
  QCoreApplication::instance()->installEventFilter(filter_.get());
}

QtHost::~QtHost() {
  // The filter goes first, so that events raised while the windows are torn down no longer reach
  // this host.
  QCoreApplication::instance()->removeEventFilter(filter_.get());
  for (auto& [form, window] : windows_) {
    // The pointer is null if Qt has already deleted the window, for instance along with a parent.
    if (window) {
      window->detach();
      delete window.data();
    }
  }
  windows_.clear();
  memory_->sync();
}

void QtHost::attach(ui::Runtime& runtime) {
  runtime_ = &runtime;
  load_browse_layouts();
}

void QtHost::load_browse_layouts() {
  for (const std::string& name : memory_->grid_names()) {
    // Every remembered name is put into the runtime's store; an entry that does not read back is
    // skipped and leaves the others unaffected.
    if (auto layout = memory_->grid(name)) runtime_->layouts().put(name, std::move(*layout));
  }
}

// The way into the model for user actions. The depth covers nested calls, such as a handler that
// shows a form, and only the outermost call runs the deferred work, when no model code is left on
// the stack above it. runtime_ is used unchecked, so attach() must have run.
void QtHost::input(const std::function<void()>& action) {
  ++handler_depth_;
  runtime_->handle_input(action);
  --handler_depth_;
  if (handler_depth_ == 0) run_deferred();
}

void QtHost::press(const ui::Key& key, ui::Form* target) {
  input([&] { runtime_->dispatch_key(key, target); });
}

// Runs `fn` at once when no handler is active, otherwise queues it for the end of the outermost
// one. Callers must therefore be ready for either order.
void QtHost::after_handler(QObject* context, std::function<void()> fn) {
  if (handler_depth_ == 0) {
    fn();
    return;
  }
  deferred_.emplace_back(context, std::move(fn));
}

void QtHost::run_deferred() {
  while (!deferred_.empty() && handler_depth_ == 0) {
    // The list is taken out before it is run, since a callback may queue more work and so change
    // the list being walked. The outer loop then picks up what was added.
    auto pending = std::move(deferred_);
    deferred_.clear();
    for (auto& [context, fn] : pending) {
      // An entry whose context is null by its turn is dropped unrun.
      if (context != nullptr) fn();
    }
  }
}

Value QtHost::show(ui::Form& form) {
  Value result;
  // The result is carried out of the lambda by reference. Deferred work has also been run before
  // it is returned, unless this call is itself nested in a handler.
  input([&] { result = runtime_->show(form); });
  return result;
}

Value QtHost::show(std::unique_ptr<ui::Form> form) {
  Value result;
  input([&] { result = runtime_->show(std::move(form)); });
  return result;
}

core::Result<Value> QtHost::open(std::string_view form_name) {
  core::Result<Value> result = Value();
  input([&] { result = runtime_->open_form(form_name); });
  return result;
}

int QtHost::exec() {
  // A quit that came before the loop existed had nothing to stop, so it is honoured here.
  if (quit_requested_) return 0;
  QEventLoop loop;
  main_loop_ = &loop;
  const int code = loop.exec();
  // The loop lives on this stack frame; the pointer is cleared so that a later quit() does not
  // touch it.
  main_loop_ = nullptr;
  return code;
}

FormWindow* QtHost::window_of(const ui::Form& form) const {
  auto it = windows_.find(&form);
  return it == windows_.end() ? nullptr : it->second.data();
}

QWidget* QtHost::widget_of(const ui::Control& control) const {
  FormWindow* w = window_of(control.form());
  if (w == nullptr) return nullptr;
  ControlView* v = w->view_of(control);
  return v == nullptr ? nullptr : v->widget();
}

// Prefers the active form's visible window, then the visible main window, and otherwise gives
// nullptr, which leaves a dialog without a parent.
QWidget* QtHost::dialog_parent() const {
  if (runtime_ != nullptr) {
    if (ui::Form* f = runtime_->active_form()) {
      if (FormWindow* w = window_of(*f); w != nullptr && w->isVisible()) return w;
    }
  }
  return main_window_->isVisible() ? main_window_.get() : nullptr;
}

// -------------------------------------------------------------------------- forms

namespace {

// Room kept above a window for its title bar, which is not known before it is shown.
constexpr int kTitleAllowance = 32;

}  // namespace

// Fits a remembered rectangle to the screens present now. `rect` is relative to `origin`, and so
// is the result; the clamping in between is done in screen coordinates. With one screen offering
// 1024 by 768 from (0, 0) and an origin of (0, 0), a 400 by 300 window remembered at (900, 700)
// returns at (624, 436), as 1024 - 400 = 624 and 768 - 300 - 32 = 436.
ui::Rect QtHost::on_screen(const QRect& rect, const QPoint& origin) {
  const QPoint global = origin + rect.topLeft();
  // The screen is chosen by a point in the middle of the width, just below the top edge. If that
  // lies on no screen, as after a monitor was removed, the primary one is used.
  QScreen* screen = QGuiApplication::screenAt(global + QPoint(rect.width() / 2, kTitleAllowance));
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return ui::Rect{rect.x(), rect.y(), rect.width(), rect.height()};
  const QRect area = screen->availableGeometry();
  const int w = std::min(rect.width(), area.width());
  // Capping the size first also keeps the upper bounds of the clamps below from falling under
  // their lower ones on any screen of usual height.
  const int h = std::min(rect.height(), std::max(1, area.height() - kTitleAllowance));
  const int x = std::clamp(global.x(), area.left(), area.left() + area.width() - w);
  const int y =
      std::clamp(global.y(), area.top(), area.top() + area.height() - h - kTitleAllowance);
  return ui::Rect{x - origin.x(), y - origin.y(), w, h};
}

// Creates the window and registers it before anything is drawn, so that window_of() finds it from
// then on. The remembered rectangle and grid layouts are put into the model first, and the first
// sync then draws the form already arranged.
void QtHost::form_shown(ui::Form& form) {
  auto* window = new FormWindow(*this, form, main_window_.get());
  windows_[&form] = window;
  const bool browse = dynamic_cast<ui::BrowseWindow*>(&form) != nullptr;
  if (!browse) {
    // Browse windows keep their rectangle with their grid layout (BrowseWindow::init).
    if (auto remembered = memory_->window(form.name())) {
      form.set_rect(on_screen(remembered->rect, window->origin()));
    }
    if (options_.remember_form_grids) {
      for (const auto& c : form.controls()) {
        auto* grid = dynamic_cast<ui::Grid*>(c.get());
        if (grid == nullptr) continue;
        // The name must be built just as form_hidden builds it, or the saved layout is not found
        // again.
        if (auto layout = memory_->grid(ui::fold_name(form.name() + "." + grid->name()))) {
          grid->apply_layout(*layout);
        }
      }
    }
  }
  window->begin_sync();
  window->sync();
  window->show();
  window->raise();
  window->activateWindow();
  window->end_sync();
}

void QtHost::form_hidden(ui::Form& form) {
  auto it = windows_.find(&form);
  if (it == windows_.end()) return;
  // Copied before the erase, which destroys the map's own entry. From here on window_of() no
  // longer finds the form, so redraws and dialogs pass it by.
  QPointer<FormWindow> window = it->second;
  windows_.erase(it);
  auto* browse = dynamic_cast<ui::BrowseWindow*>(&form);
  if (browse != nullptr) {
    const std::string& name = browse->options().layout_name;
    if (!name.empty()) {
      // The layout comes from the runtime's store rather than from the grid; the name is used
      // unfolded, as load_browse_layouts will read it.
      if (auto layout = runtime_->layouts().get(name)) memory_->put_grid(name, *layout);
    }
  } else {
    if (window != nullptr) {
      // Form coordinates place the window's frame; normalGeometry() is the client area
      // of the normal (not maximised) window.
      const bool maximized = window->isMaximized();
      // geometry() leaves out the frame and pos() includes it, so the difference is the frame's
      // width at the left and top. With the client area at (208, 231), the frame at (200, 200) and
      // an origin of (100, 50), the offset is (8, 31) and the rectangle is stored at (100, 150).
      // The size stays that of the client area.
      const QPoint frame_offset = window->geometry().topLeft() - window->pos();
      const QRect normal = maximized ? window->normalGeometry() : window->geometry();
      if (normal.isValid()) {
        const QRect r(normal.topLeft() - frame_offset - window->origin(), normal.size());
        memory_->put_window(form.name(), LayoutMemory::Window{r, maximized});
      }
    }
    if (options_.remember_form_grids) {
      for (const auto& c : form.controls()) {
        if (auto* grid = dynamic_cast<ui::Grid*>(c.get())) {
          memory_->put_grid(ui::fold_name(form.name() + "." + grid->name()), grid->layout());
        }
      }
    }
  }
  memory_->sync();
  if (window == nullptr) return;
  window->detach();
  window->hide();
  // Wakes run_modal, which then finds the form closed and returns.
  if (QEventLoop* loop = window->modal_loop()) loop->quit();
  // Not deleted at once, because the key or click that closed the form may still be being handled
  // in this window.
  window->deleteLater();
}

void QtHost::redraw(ui::Form& form) {
  if (FormWindow* w = window_of(form)) w->sync();
}

void QtHost::run_modal(ui::Form& form) {
  // Guarded, because form_hidden schedules the window's deletion and it may be gone by the time
  // the loop ends.
  QPointer<FormWindow> window = window_of(form);
  if (window == nullptr) return;
  QEventLoop loop;
  Loop nested(*this);
  // The window is given the loop so that form_hidden can stop it. exec() is entered again if the
  // loop ends while the form is still open and the runtime is not quitting, and the pointer is
  // taken back before the loop goes out of scope.
  window->set_modal_loop(&loop);
  while (form.is_open() && !runtime_->quitting()) loop.exec();
  if (window != nullptr) window->set_modal_loop(nullptr);
}

// ----------------------------------------------------------------------- messages

std::optional<ui::Key> QtHost::wait_window(const ui::WaitWindow& window) {
  message_window_->show_text(plain_lines(to_qstring(window.text, code_page())));
  // A message that does not wait stays on the screen after this returns, until
  // clear_wait_window(), quit() or a later waiting message hides the window.
  if (!window.wait) return std::nullopt;
  QEventLoop loop;
  Loop nested(*this);
  // Setting wait_loop_ is what switches filter_key and filter_mouse to their waiting behaviour, so
  // it must be cleared again as soon as the loop ends.
  wait_loop_ = &loop;
  wait_wants_key_ = window.want_key;
  // Emptied beforehand because the timeout stops the loop without calling end_wait; the caller
  // then gets none, as after a click. A timeout of zero or less waits without limit.
  wait_key_.reset();
  QTimer timer;
  if (window.timeout_ms > 0) {
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.quit(); });
    timer.start(window.timeout_ms);
  }
  loop.exec();
  wait_loop_ = nullptr;
  message_window_->hide();
  return wait_key_;
}

// Stores the answer and stops the waiting loop, if there is one. quit() calls it without knowing
// whether a message waits.
void QtHost::end_wait(std::optional<ui::Key> key) {
  wait_key_ = key;
  if (wait_loop_ != nullptr) wait_loop_->quit();
}

void QtHost::clear_wait_window() { message_window_->hide(); }

ui::Answer QtHost::message_box(const ui::MessageBox& box) {
  Request request(*this);
  QMessageBox mb(dialog_parent());
  mb.setWindowTitle(box.title.empty() ? utf8(options_.caption)
                                      : to_qstring(box.title, code_page()));
  // Plain text, so that a message with tags or angle brackets in it is shown as written.
  mb.setTextFormat(Qt::PlainText);
  mb.setText(plain_lines(to_qstring(box.text, code_page())));
  mb.setIcon(box_icon(box.icon));
  std::vector<std::pair<QAbstractButton*, ui::Answer>> buttons;
  for (ui::Answer a : ui::box_answers(box.buttons)) {
    buttons.emplace_back(mb.addButton(standard_button(a)), a);
  }
  // The model decides which answers Enter and Esc stand for, and the matching buttons are marked
  // below. One button may be both.
  const ui::Answer def = ui::default_answer(box);
  const ui::Answer esc = ui::escape_answer(box);
  for (auto& [button, answer] : buttons) {
    if (answer == def) mb.setDefaultButton(static_cast<QPushButton*>(button));
    if (answer == esc) mb.setEscapeButton(button);
  }
  mb.exec();
  QAbstractButton* clicked = mb.clickedButton();
  for (auto& [button, answer] : buttons) {
    if (button == clicked) return answer;
  }
  // Reached when no button of the list was clicked, as when the box was closed from outside; that
  // counts as Esc.
  return esc;
}

// Returns the index of the chosen entry in menu.entries, counted from 0, or none when the menu is
// dismissed.
std::optional<int> QtHost::shortcut_menu(const ui::ShortcutMenu& menu) {
  Request request(*this);
  QWidget* parent = dialog_parent();
  QMenu m(parent);
  std::vector<QAction*> actions;
  for (const ui::MenuEntry& e : menu.entries) {
    if (e.separator) {
      // Separators are stored as well, to keep actions and entries in step: with Cut, a separator
      // and Paste, choosing Paste gives 2.
      actions.push_back(m.addSeparator());
      continue;
    }
    QString prompt = to_qstring(e.prompt, code_page());
    prompt.replace(u'&', QStringLiteral("&&"));
    QAction* a = m.addAction(prompt);
    a->setEnabled(e.enabled);
    actions.push_back(a);
  }
  // A position of (0, 0) is taken as none given, and the menu then opens at the mouse pointer. So
  // it does when there is no parent window to measure from.
  const bool at_point = menu.at.x != 0 || menu.at.y != 0;
  const QPoint where = at_point && parent != nullptr
                           ? parent->mapToGlobal(QPoint(menu.at.x, menu.at.y))
                           : QCursor::pos();
  QAction* chosen = m.exec(where);
  for (size_t i = 0; i < actions.size(); ++i) {
    if (actions[i] == chosen && chosen != nullptr) return static_cast<int>(i);
  }
  return std::nullopt;
}

// ------------------------------------------------------------------------ dialogs

std::optional<std::string> QtHost::file_dialog(const ui::FileDialog& dialog) {
  Request request(*this);
  FileRequest r;
  r.save = dialog.mode == ui::FileDialog::Mode::kSave;
  r.title = to_qstring(dialog.title, code_page());
  for (const ui::FileType& t : dialog.types) {
    QStringList patterns;
    for (const std::string& p : t.patterns) patterns << utf8(p);
    // Makes a filter in Qt's form, such as "Text (*.txt *.csv)". Both arguments go into one arg()
    // call, so a "%2" inside the description is left as it is.
    r.filters << QStringLiteral("%1 (%2)").arg(to_qstring(t.description, code_page()),
                                               patterns.join(u' '));
  }
  // Paths pass as UTF-8 in both directions, while titles and descriptions are in the program's
  // code page.
  r.initial = utf8(dialog.initial);
  auto path = desktop_->choose_file(dialog_parent(), r);
  if (!path) return std::nullopt;
  return utf8(*path);
}

std::optional<std::string> QtHost::folder_dialog(const ui::FolderDialog& dialog) {
  Request request(*this);
  auto path = desktop_->choose_folder(dialog_parent(), to_qstring(dialog.title, code_page()),
                                      utf8(dialog.initial));
  if (!path) return std::nullopt;
  return utf8(*path);
}

std::optional<ui::PrintSettings> QtHost::print_dialog(const ui::PrintSettings& defaults) {
  Request request(*this);
  QPrinter printer(QPrinter::HighResolution);
  if (!defaults.printer.empty()) printer.setPrinterName(utf8(defaults.printer));
  // At least one copy is asked for, whatever the defaults hold; the user's choice is held to the
  // same minimum below.
  printer.setCopyCount(std::max(1, defaults.copies));
  if (!desktop_->print_dialog(dialog_parent(), printer)) return std::nullopt;
  ui::PrintSettings chosen;
  chosen.printer = utf8(printer.printerName());
  chosen.copies = std::max(1, printer.copyCount());
  return chosen;
}

// ------------------------------------------------------------------------ outputs

Status QtHost::print(const ui::Printable& pages, const ui::PrintSettings& settings) {
  // Only report documents can be rendered; another kind of Printable is answered with an error
  // status instead of an empty print.
  const auto* doc = dynamic_cast<const report::Document*>(&pages);
  if (doc == nullptr) {
    return Status::Unsupported("\"" + pages.title() + "\" is not a report document");
  }
  QPrinter printer(QPrinter::HighResolution);
  // A print file set in the options overrides the printer: the pages go there as PDF and
  // settings.printer is not looked at.
  if (!options_.print_file.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(utf8(options_.print_file));
  } else {
    if (!settings.printer.empty()) printer.setPrinterName(utf8(settings.printer));
    // QPrinter falls back to PDF output when it has no printer to use, so another format than the
    // native one means there is nothing to print on.
    if (printer.outputFormat() != QPrinter::NativeFormat) {
      return Status::Unsupported("no printer is installed to print \"" + pages.title() + "\"");
    }
  }
  printer.setCopyCount(std::max(1, settings.copies));
  return render_to_printer(printer, *doc);
}

void QtHost::preview(const ui::Printable& pages) {
  const auto* doc = dynamic_cast<const report::Document*>(&pages);
  if (doc == nullptr) {
    report_error("\"" + pages.title() + "\" is not a report document and has no preview");
    return;
  }
  // Opened only after the check above, as report_error may show a message box, which makes a
  // request of its own.
  Request request(*this);
  desktop_->preview(dialog_parent(), *doc);
}

Status QtHost::open_in_viewer(const std::string& path) {
  if (path.empty()) return Status::InvalidArgument("no file to open in the viewer");
  // fromLocalFile keeps characters such as '#' and '%' as part of the path, where parsing the text
  // as a URL would give them a meaning.
  if (!desktop_->open_url(QUrl::fromLocalFile(utf8(path)))) {
    return Status::IOError("the desktop could not open \"" + path + "\"");
  }
  return Status::Ok();
}

void QtHost::ring_bell() { desktop_->beep(utf8(bell_sound_)); }

void QtHost::set_caps_lock(bool on) {
  const std::optional<bool> now = switch_caps_lock(on);
  // The state reported back is kept if there is one, otherwise the one wished for. The mark in the
  // status bar follows this value.
  caps_lock_ = now.value_or(on);
  main_window_->set_caps_mark(caps_lock_);
}

// The state read from the system comes first; the remembered one serves where it cannot be read.
bool QtHost::caps_lock() const { return read_caps_lock().value_or(caps_lock_); }

std::vector<std::string> QtHost::printers() const {
  std::vector<std::string> names;
  for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(utf8(n));
  return names;
}

std::string QtHost::clipboard_text() const {
  return from_qstring(QGuiApplication::clipboard()->text(), code_page());
}

void QtHost::set_clipboard_text(const std::string& text) {
  QGuiApplication::clipboard()->setText(to_qstring(text, code_page()));
}

ui::Rect QtHost::work_area() const {
  const QRect screen = main_window_->screen()->availableGeometry();
  const QPoint origin = main_window_->isVisible() ? main_window_->work_area_origin() : screen.topLeft();
  // A main window partly off the screen offers only its visible part. Without a visible main
  // window the whole available screen is used.
  const QRect area = main_window_->isVisible()
                         ? QRect(origin, main_window_->centralWidget()->size()).intersected(screen)
                         : screen;
  // Only the size is passed on, because form coordinates start at the area's own corner.
  return ui::Rect{0, 0, area.width(), area.height()};
}

void QtHost::set_status_text(const std::string& text) {
  main_window_->set_status_text(to_qstring(text, code_page()));
}

void QtHost::menu_changed(const ui::Menu& menu) { main_window_->set_menu(menu); }

void QtHost::drop_down_pad(const ui::Pad& pad) { main_window_->drop_down(pad.name()); }

void QtHost::toolbar_changed(const ui::Toolbar* toolbar) { main_window_->set_toolbar(toolbar); }

void QtHost::report_error(const std::string& text) {
  // A callback in the options replaces the message box altogether, so nothing then waits for the
  // user.
  if (options_.on_error) {
    options_.on_error(text);
    return;
  }
  ui::MessageBox box;
  box.text = text;
  box.icon = ui::Icon::kStop;
  message_box(box);
}

// Ends whatever is waiting, from the inside out: the message, then pop-ups, then modal boxes, and
// the main loop last. The flag is set first, so that an exec() called afterwards returns at once.
void QtHost::quit() {
  quit_requested_ = true;
  message_window_->hide();
  end_wait(std::nullopt);
  // The runtime has hidden every form, which ended their modal loops. Boxes, dialogs
  // and menus waiting in loops of their own end as if cancelled; then the main loop.
  for (int i = 0; i < 32; ++i) {
    QWidget* popup = QApplication::activePopupWidget();
    // The count of 32 bounds the loop in case a pop-up does not close; the loop below is bounded
    // in the same way.
    if (popup == nullptr) break;
    popup->close();
  }
  for (int i = 0; i < 32; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    // Stops at a form window, since forms are closed by the runtime and not from here.
    if (modal == nullptr || dynamic_cast<FormWindow*>(modal) != nullptr) break;
    modal->close();
  }
  main_window_->hide();
  if (main_loop_ != nullptr) main_loop_->quit();
}

// --------------------------------------------------------------------------- input

bool QtHost::filter_key(QObject* receiver, QKeyEvent* event) {
  auto* widget = qobject_cast<QWidget*>(receiver);
  // Qt hands a key first to the native window object and then to the focus widget, and the filter
  // sees both. Acting for widgets only keeps a key from being handled twice.
  if (widget == nullptr || runtime_ == nullptr) return false;
  if (event->type() == QEvent::KeyRelease) {
    // Alt pressed and released with nothing between activates the menu bar.
    const bool alt_alone = event->key() == Qt::Key_Alt && alt_alone_ && !event->isAutoRepeat();
    // Cleared on any release, after being read above, so each press of Alt can open the menu bar
    // at most once.
    alt_alone_ = false;
    // The menu bar stays shut while a message waits, a dialog or pop-up is up, or a modal form is
    // open.
    if (alt_alone && wait_loop_ == nullptr && request_depth_ == 0 &&
        QApplication::activePopupWidget() == nullptr && runtime_->modal_depth() == 0) {
      main_window_->activate_menu_bar();
      return true;
    }
    return false;
  }
  const bool key_press = event->type() == QEvent::KeyPress;
  if (key_press) {
    // Any other key pressed resets the mark: with Alt down, F down, F up, Alt up, the F clears it
    // and the last release does nothing. Alt pressed while Ctrl or Shift is held does not set it
    // either.
    alt_alone_ = event->key() == Qt::Key_Alt && event->modifiers() == Qt::AltModifier;
    // Any key (one for an open menu too) ends a no-wait message still standing.
    if (wait_loop_ == nullptr && handler_depth_ == 0 && runtime_->message_standing()) {
      input([this] { runtime_->user_input(); });
    }
  }
  const std::optional<ui::Key> key = key_from_event(*event, code_page());
  const bool app_key = key && is_application_key(*key);
  // Taking a shortcut-override event keeps the toolkit's shortcuts (menu mnemonics,
  // actions) from using the key; its key press follows and comes here.
  auto take = [&] {
    // Accepting is needed besides returning true, for Qt offers an ignored key to the parent
    // widget next.
    event->accept();
    return true;
  };

  if (wait_loop_ != nullptr) {
    // A key arrives twice, as shortcut override and as press. Both are taken, but only the press
    // acts, here and in the branches below.
    if (!key_press || !key) return take();
    // A bound key runs its binding and leaves the message waiting; any other key ends the wait and
    // becomes its answer.
    if (runtime_->key_bindings().bound(*key)) {
      press(*key, nullptr);
    } else {
      end_wait(key);
    }
    return take();
  }
  if (request_depth_ > 0) {
    // Ordinary keys belong to the open dialog or menu. Application keys are kept from it and do
    // something only when bound.
    if (!app_key) return false;
    if (key_press && runtime_->key_bindings().bound(*key)) press(*key, nullptr);
    return take();
  }
  // A pad of the menu bar is open: the shortcut-override event still goes to the main
  // window's focus, the key to the pop-up. A pad's hot key pressed again (a key two
  // pads share) opens the next pad with that key; every other key is the menu's own
  // (letters, arrows, Enter, Esc).
  if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    const ui::Menu* menu = runtime_->menu();
    // The pop-up on top may be a sub-menu, so pad_of() climbs to the pad that holds it.
    const ui::Pad* open = menu != nullptr ? menu->find_pad(main_window_->pad_of(popup)) : nullptr;
    const ui::Pad* next = open != nullptr && key ? menu->pad_for_hot_key(*key, open) : nullptr;
    // Alt going down before the letter would close the pop-up (the menu's own rule):
    // it stays open so that Alt+letter can move to the next pad.
    if (event->key() == Qt::Key_Alt) return take();
    if (next == nullptr) return false;
    if (key_press) main_window_->drop_down(next->name());
    return take();
  }
  // With no message, dialog or pop-up in the way, the window that holds the focus widget decides
  // where the key goes.
  QWidget* top = widget->window();
  if (auto* form_window = dynamic_cast<FormWindow*>(top)) {
    // The key goes to the form and not to the widget with the focus. It is taken even when it has
    // no model key or the form is already detached, so the Qt widgets do not act on it themselves.
    if (key_press && key && form_window->form() != nullptr) press(*key, form_window->form());
    return take();
  }
  if (top == main_window_.get()) {
    // No form is named as the target, as the main window belongs to none.
    if (key_press && key) press(*key, nullptr);
    return take();
  }
  // Other windows of the application keep their keys, apart from those reserved for the
  // application.
  if (app_key) {
    if (key_press) press(*key, nullptr);
    return take();
  }
  return false;
}

bool QtHost::filter_mouse(QObject* receiver, QEvent* event) {
  (void)event;
  if (qobject_cast<QWidget*>(receiver) == nullptr) return false;
  // A click while Alt is held means that Alt was not pressed alone, so its release must not open
  // the menu bar.
  alt_alone_ = false;
  if (wait_loop_ == nullptr) {
    // A click anywhere (the menu bar, the toolbar, a window) ends a no-wait message.
    if (runtime_ != nullptr && runtime_->message_standing() && handler_depth_ == 0) {
      input([this] { runtime_->user_input(); });
    }
    return false;
  }
  // A click ends a message that waits for a key or a click; one that wants a real key
  // swallows it.
  if (!wait_wants_key_) end_wait(std::nullopt);
  // While a message waits, the click is swallowed whether or not it ended the wait, so it does not
  // also press what lies under the pointer.
  return true;
}

}  // namespace qtui
