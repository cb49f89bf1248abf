// QtHost: the form model in real windows (Qt 6 Widgets).
//
// One QtHost is made per run, after the QApplication, and a ui::Runtime over it. It
// shows every open form as a window of its own (form_window.h) over the main window
// (main_window.h), paints the model's state into one widget per control and hands the
// user's keys and mouse actions to the model; the model owns editing, masks, focus,
// events and results. Nothing here decides behaviour.
//
// Keys. An event filter on the QApplication sees every key before any widget, the menu
// bar or a shortcut: keys for a form window go to that form (Runtime::press with the
// form as target), keys for the main window to the active form and the menu's hot
// keys. F1 to F4, F10, F11 and ALT+F1 (key_map.h) are taken at application level
// wherever they are pressed; while a message box, dialog or shortcut menu waits, only
// a run-wide binding of such a key runs (ALT+F1 ends the run from inside a box) and
// the others are swallowed. Widgets never act on keys themselves.
//
// Modal forms run a nested QEventLoop inside Host::run_modal, that is inside the
// statement that opened them, until the form is released; the window is application
// modal meanwhile. Message boxes, shortcut menus and the dialogs are nested loops too.
// Runtime::quit() ends every loop at once: boxes, dialogs and menus as if cancelled,
// and the main loop of exec().
//
// The transient message window (message_window.h) paints at once when it appears,
// also in the middle of a long synchronous run: waiting windows run a loop until a
// key (or a click, unless a real key is wanted) or the time-out; no-wait windows stay.
//
// Remembered layouts: with a settings file, the normal geometry of each form's window,
// the column order and widths of each grid on a form ("<form>.<grid>") and of each
// browse window (by its layout name, with its window) are stored when the form closes
// and put back when a form of that name opens (layout_memory.h). The layouts of
// browse windows are handed to the runtime's LayoutStore at start, so that
// BrowseWindow restores them itself.
//
// Text. Model text is bytes of `HostOptions::code_page` (text.h); file paths (dialog
// answers, pictures, documents, the viewer) and the host's own texts (the caption) are
// UTF-8.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/value.h"
#include "platform/ui/host.h"

class QEvent;
class QEventLoop;
class QKeyEvent;
class QObject;
class QPoint;
class QRect;
class QWidget;

namespace ui {
class Control;
}

namespace qtui {

class Desktop;
class FormWindow;
class LayoutMemory;
class MainWindow;
class MessageWindow;

struct HostOptions {
  // The application caption (UTF-8): the main window's title and the title of message
  // boxes that have none.
  std::string caption;
  // The ini file of remembered layouts; "" remembers nothing.
  std::string settings_file;
  // Also remember and restore the column layout of grids on ordinary forms (browse
  // windows are always remembered by their layout name).
  bool remember_form_grids = true;
  core::CodePage code_page = core::CodePage::kCp1252;
  // When not empty, print() writes the pages as a PDF file at this path (UTF-8)
  // instead of sending them to a printer: for machines without a printer and tests.
  std::string print_file;
  // Handler failures the program did not expect (Host::report_error). Empty: a
  // message box with the stop icon shows the text.
  std::function<void(const std::string&)> on_error;
};

class QtHost final : public ui::Host {
 public:
  // Needs a QApplication. `desktop` answers the dialogs, the viewer and the bell; null
  // takes the SystemDesktop.
  explicit QtHost(HostOptions options = {}, std::unique_ptr<Desktop> desktop = nullptr);
  ~QtHost() override;
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  const HostOptions& options() const { return options_; }
  core::CodePage code_page() const { return options_.code_page; }
  // The runtime made over this host; precondition: one was made.
  ui::Runtime& runtime() const { return *runtime_; }
  MainWindow& main_window() const { return *main_window_; }
  Desktop& desktop() const { return *desktop_; }
  LayoutMemory& layouts() const { return *memory_; }

  // One user action into the model (Runtime::handle_input). Every widget goes through
  // here, so redraws are delivered when the action returns.
  void input(const std::function<void()>& action);
  // Opening forms as the program's start does: inside one input.
  core::Value show(ui::Form& form);
  core::Value show(std::unique_ptr<ui::Form> form);
  core::Result<core::Value> open(std::string_view form_name);

  // Runs the application's event loop until the run ends (Runtime::quit); returns at
  // once when it already ended. Returns 0.
  int exec();

  // The window of an open form, the widget of one of its controls; nullptr when not
  // shown. For tests and the review tool.
  FormWindow* window_of(const ui::Form& form) const;
  QWidget* widget_of(const ui::Control& control) const;
  // The transient message window (hidden when no message stands).
  MessageWindow& message_window() const { return *message_window_; }
  // A message box, dialog, shortcut menu or waiting message is waiting for the user.
  bool waiting() const { return request_depth_ > 0 || wait_loop_ != nullptr; }
  // A model handler is running on this thread outside any nested loop: what the window
  // system reports meanwhile (a window shown is activated, moved or resized, seen while
  // a message is painted at once) is given to the model only after the handler.
  bool in_handler() const { return handler_depth_ > 0; }
  // Runs `fn` once no handler runs any more (at once when none runs); dropped when
  // `context` is destroyed first.
  void after_handler(QObject* context, std::function<void()> fn);

  // Host.
  void attach(ui::Runtime& runtime) override;
  void form_shown(ui::Form& form) override;
  void form_hidden(ui::Form& form) override;
  void redraw(ui::Form& form) override;
  void run_modal(ui::Form& form) override;
  std::optional<ui::Key> wait_window(const ui::WaitWindow& window) override;
  void clear_wait_window() override;
  ui::Answer message_box(const ui::MessageBox& box) override;
  std::optional<int> shortcut_menu(const ui::ShortcutMenu& menu) override;
  std::optional<std::string> file_dialog(const ui::FileDialog& dialog) override;
  std::optional<std::string> folder_dialog(const ui::FolderDialog& dialog) override;
  std::optional<ui::PrintSettings> print_dialog(const ui::PrintSettings& defaults) override;
  core::Status print(const ui::Printable& pages, const ui::PrintSettings& settings) override;
  void preview(const ui::Printable& pages) override;
  core::Status open_in_viewer(const std::string& path) override;
  void set_bell_sound(const std::string& path) override { bell_sound_ = path; }
  void ring_bell() override;
  // On X11 Caps Lock is switched through XKB on the program's display and
  // caps_lock() reads the keyboard's state back; elsewhere (offscreen, Wayland,
  // Windows) the wish is recorded and reported back (caps_lock.h). The status bar
  // shows "CAPS" while it is on.
  void set_caps_lock(bool on) override;
  bool caps_lock() const override;
  std::vector<std::string> printers() const override;
  std::string clipboard_text() const override;
  void set_clipboard_text(const std::string& text) override;
  // The main window's work area (or the screen's available area while it is hidden).
  ui::Rect work_area() const override;
  void set_status_text(const std::string& text) override;
  void menu_changed(const ui::Menu& menu) override;
  void drop_down_pad(const ui::Pad& pad) override;
  void toolbar_changed(const ui::Toolbar* toolbar) override;
  void report_error(const std::string& text) override;
  void quit() override;

 private:
  class AppFilter;
  friend class AppFilter;

  // A key from the user to `target` (nullptr: the active form), as one input.
  void press(const ui::Key& key, ui::Form* target);
  bool filter_key(QObject* receiver, QKeyEvent* event);
  bool filter_mouse(QObject* receiver, QEvent* event);
  void end_wait(std::optional<ui::Key> key);
  // The window dialogs and boxes belong to: the active form's, else the main window.
  QWidget* dialog_parent() const;
  void load_browse_layouts();

  // A remembered window rectangle (form coordinates from `origin`) moved and shrunk so
  // that the whole window, with room for its title bar, lies on the screen nearest it.
  static ui::Rect on_screen(const QRect& rect, const QPoint& origin);

  // A nested loop waiting for the user: input may enter the model again meanwhile.
  struct Loop {
    explicit Loop(QtHost& host) : host_(host), saved_(host.handler_depth_) {
      host.handler_depth_ = 0;
    }
    ~Loop() { host_.handler_depth_ = saved_; }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;
    QtHost& host_;
    int saved_;
  };
  // A request (box, dialog, menu): a nested loop in which only application keys reach
  // the model.
  struct Request {
    explicit Request(QtHost& host) : loop_(host), depth_(host.request_depth_) { ++depth_; }
    ~Request() { --depth_; }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    Loop loop_;
    int& depth_;
  };
  void run_deferred();

  HostOptions options_;
  std::unique_ptr<Desktop> desktop_;
  std::unique_ptr<LayoutMemory> memory_;
  std::unique_ptr<AppFilter> filter_;
  std::unique_ptr<MainWindow> main_window_;
  std::unique_ptr<MessageWindow> message_window_;
  ui::Runtime* runtime_ = nullptr;
  std::map<const ui::Form*, QPointer<FormWindow>> windows_;
  std::string bell_sound_;
  bool caps_lock_ = false;
  bool alt_alone_ = false;  // Alt is down and no other key came since
  bool quit_requested_ = false;
  int request_depth_ = 0;
  int handler_depth_ = 0;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> deferred_;
  // The waiting message window's loop and what ends it.
  QEventLoop* wait_loop_ = nullptr;
  QEventLoop* main_loop_ = nullptr;
  bool wait_wants_key_ = false;
  std::optional<ui::Key> wait_key_;
};

}  // namespace qtui
