// Host: what shows the form model and feeds it input. The model never draws, waits or
// talks to the desktop itself; everything that needs a screen, a printer, a sound card or
// the desktop goes to the Host as a request. The Qt host renders real windows; the
// headless host (headless_host.h) is the test driver.
//
// Requests that wait for the user (a message waiting for a key, a message box, a
// dialog, a shortcut menu, a modal form) return only when the user has answered; the
// model calls them on its one thread from inside event handlers. Before each such
// request the runtime delivers the redraws requested so far, so the screen is current.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/ui/geometry.h"
#include "platform/ui/keys.h"

namespace ui {

class Form;
class Menu;
class Pad;
class Runtime;
class Toolbar;

// The transient message window.
struct WaitWindow {
  std::string text;
  // false: shown and left standing while the program goes on ("Please Wait").
  bool wait = true;
  // > 0: the window goes by itself after that many milliseconds without a key.
  int timeout_ms = 0;
  // true: the key pressed is an answer the caller reads ("Press Y to Confirm"); a host
  // must then obtain a real key, never assume one.
  bool want_key = false;
};

enum class Icon { kNone, kStop, kQuestion, kExclamation, kInformation };
enum class Buttons { kOk, kOkCancel, kAbortRetryIgnore, kYesNoCancel, kYesNo, kRetryCancel };
enum class Answer { kOk, kCancel, kAbort, kRetry, kIgnore, kYes, kNo };

const char* answer_name(Answer a);

struct MessageBox {
  std::string text;
  std::string title;
  Icon icon = Icon::kNone;
  Buttons buttons = Buttons::kOk;
  int default_button = 1;  // 1..3, left to right
};

// The answers a box offers, left to right; the answer of its default button; the
// answer that closing the box (Esc) gives: Cancel or No where offered, else the
// default button's answer.
std::vector<Answer> box_answers(Buttons buttons);
Answer default_answer(const MessageBox& box);
Answer escape_answer(const MessageBox& box);

struct MenuEntry {
  std::string prompt;
  bool enabled = true;
  bool separator = false;
};

// A shortcut menu opened at the mouse; the host returns the index of the entry chosen.
struct ShortcutMenu {
  std::vector<MenuEntry> entries;
  Point at;
};

struct FileType {
  std::string description;            // "PDF files"
  std::vector<std::string> patterns;  // {"*.pdf"}
};

struct FileDialog {
  enum class Mode { kOpen, kSave };
  Mode mode = Mode::kOpen;
  std::string title;
  std::vector<FileType> types;
  std::string initial;  // a folder or file name to start from
};

struct FolderDialog {
  std::string title;
  std::string initial;
};

struct PrintSettings {
  std::string printer;  // "" = the default printer
  int copies = 1;
  friend bool operator==(const PrintSettings&, const PrintSettings&) = default;
};

// Something the host can print or preview. The report layer's page model implements
// it (and hosts that draw pages know that type); here only what every host may log.
class Printable {
 public:
  virtual ~Printable() = default;
  virtual std::string title() const = 0;
  virtual int page_count() const = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Called once by the Runtime made over this host.
  virtual void attach(Runtime& runtime) { (void)runtime; }

  // Forms. form_shown/form_hidden bracket a form's time on screen; redraw(form) says
  // that what the form shows (geometry, captions, values, focus, enabled state)
  // changed and should be painted from the model again.
  virtual void form_shown(Form& form) = 0;
  virtual void form_hidden(Form& form) = 0;
  virtual void redraw(Form& form) = 0;
  // Runs a nested input loop for the modal `form` and returns once the form is
  // released (Form::is_open() false). A host that cannot go on (the headless host out
  // of script) may return earlier; the runtime then releases the form itself.
  virtual void run_modal(Form& form) = 0;

  // Messages. wait_window returns the key that ended the wait (none for no-wait
  // windows, time-outs and clicks); clear_wait_window removes a standing window.
  virtual std::optional<Key> wait_window(const WaitWindow& window) = 0;
  virtual void clear_wait_window() = 0;
  virtual Answer message_box(const MessageBox& box) = 0;
  // The index of the entry chosen, or none when the menu was closed without a choice.
  virtual std::optional<int> shortcut_menu(const ShortcutMenu& menu) = 0;

  // Dialogs; none when cancelled.
  virtual std::optional<std::string> file_dialog(const FileDialog& dialog) = 0;
  virtual std::optional<std::string> folder_dialog(const FolderDialog& dialog) = 0;
  virtual std::optional<PrintSettings> print_dialog(const PrintSettings& defaults) = 0;

  // Outputs. print sends the pages to the printer of `settings`; preview shows them
  // and returns when the preview is closed (printing from the preview asks
  // print_dialog itself); open_in_viewer hands a file to the desktop's viewer.
  virtual core::Status print(const Printable& pages, const PrintSettings& settings) = 0;
  virtual void preview(const Printable& pages) = 0;
  virtual core::Status open_in_viewer(const std::string& path) = 0;

  // The printers installed on this machine, by name; none known: empty.
  virtual std::vector<std::string> printers() const { return {}; }

  // The desktop's clipboard as text. A host without one keeps nothing.
  virtual std::string clipboard_text() const { return {}; }
  virtual void set_clipboard_text(const std::string& text) { (void)text; }

  // The part of the screen forms are placed in (form coordinates: its top left is
  // 0,0), which Window > Cascade and Arrange All share out.
  virtual Rect work_area() const { return Rect{0, 0, 1024, 640}; }

  // The bell plays `path` from now on ("" = the system's own sound).
  virtual void set_bell_sound(const std::string& path) = 0;
  virtual void ring_bell() = 0;
  virtual void set_caps_lock(bool on) = 0;
  virtual bool caps_lock() const = 0;
  virtual void set_status_text(const std::string& text) = 0;

  // The menu bar changed (pads, bars, enabled state); drop_down_pad opens a pad's
  // pop-up as its hot key does.
  virtual void menu_changed(const Menu& menu) = 0;
  virtual void drop_down_pad(const Pad& pad) = 0;
  // The toolbar changed (set, buttons, visibility); nullptr: there is none. A host
  // without toolbars ignores it.
  virtual void toolbar_changed(const Toolbar* toolbar) { (void)toolbar; }

  // A handler failed with an exception the program did not expect.
  virtual void report_error(const std::string& text) = 0;
  // The run ends now.
  virtual void quit() = 0;
};

}  // namespace ui
