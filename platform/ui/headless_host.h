// The headless host: a Host without a screen, and the driver of form tests.
//
// A test makes a HeadlessHost (with a sink that turns failures into test failures),
// a Runtime over it, opens forms and acts on them as a user does: focus, type, press,
// click, double- and right-click grid rows, choose shortcut-menu entries and menu bars.
// Everything runs at once on the calling thread; nothing ever blocks:
//
//   - A modal form opened by a handler runs the script registered for its name with
//     when_opens(), inside the call that opened it; the call returns when the form is
//     released. A modal form without a script is a failure naming it; a script that
//     ends while its form is still open is a failure too. Either way the form is then
//     released, so the code under test goes on and the test ends.
//   - Message boxes, typed one-key prompts, file, folder and print dialogs and shortcut
//     menus take the next scripted answer (answer_*), in order; a request with no
//     answer, or with an answer of another kind, is a failure naming the request, and
//     the request then gets its cancel answer.
//   - A transient message that waits for a key or a click is acknowledged at once (as
//     by Enter) and logged; no-wait and time-out messages are only logged.
//   - Prints, previews, files opened in the viewer, bell sounds, Caps Lock, the status
//     bar, the toolbar's buttons, shown and hidden forms and redraws are recorded for
//     the test to read.
//   - An exception escaping a handler is a failure; scripts and answers left unused
//     when the host is destroyed are failures.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/date.h"
#include "platform/ui/form.h"
#include "platform/ui/host.h"

namespace ui {

class HeadlessHost;

// Acts on one form as a user does. Every action is one input of the runtime (keys are
// one input each); acting on a missing control fails (through the host's sink) and
// does nothing.
class FormDriver {
 public:
  FormDriver(HeadlessHost& host, Form* form) : host_(host), form_(form) {}

  Form* form() const { return form_; }
  // Types keys: characters, and key names in braces ("AB{TAB}12{F10}"). Stops when
  // the form closes.
  void type(std::string_view keys);
  void press(const Key& key);
  void press(std::string_view key_name);
  bool focus(std::string_view control);
  void click(std::string_view control);
  void double_click(std::string_view control);
  void right_click(std::string_view control);
  // Grid cells; column 0 means the active column.
  void click_cell(std::string_view grid, int row, int column = 0);
  void double_click_row(std::string_view grid, int row);
  void right_click_row(std::string_view grid, int row, int column = 0);
  void move_column(std::string_view grid, std::string_view column, int position);
  void set_column_width(std::string_view grid, std::string_view column, int width);
  void activate_page(std::string_view frame, int page);
  // Option groups and drop-down lists, by number or by caption.
  void choose(std::string_view control, int index);
  void choose(std::string_view control, std::string_view caption);
  void pick_date(std::string_view control, core::Date date);
  void spin(std::string_view control, int direction);
  // Right click on the form (or on a page of a frame) outside any control.
  void right_click_form(std::string_view page = "");
  // The window's close box.
  void close();
  // What a control shows ("" when there is no such control).
  std::string text(std::string_view control) const;

 private:
  Control* find(std::string_view control) const;
  template <typename T>
  T* find_as(std::string_view control, const char* kind) const;
  void act(const std::function<void()>& action) const;

  HeadlessHost& host_;
  Form* form_;
};

// The actions to run inside a modal form when it opens.
class Script {
 public:
  using Step = std::function<void(FormDriver&)>;

  Script& type(std::string keys);
  Script& press(std::string key_name);
  Script& focus(std::string control);
  Script& click(std::string control);
  Script& double_click(std::string control);
  Script& right_click(std::string control);
  Script& click_cell(std::string grid, int row, int column = 0);
  Script& double_click_row(std::string grid, int row);
  Script& right_click_row(std::string grid, int row, int column = 0);
  Script& move_column(std::string grid, std::string column, int position);
  Script& activate_page(std::string frame, int page);
  Script& choose(std::string control, int index);
  Script& choose(std::string control, std::string caption);
  Script& pick_date(std::string control, core::Date date);
  Script& right_click_form(std::string page = "");
  Script& close();
  // Any code at this point (checks, reading the form).
  Script& then(std::function<void(Form&)> fn);

  const std::vector<Step>& steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
};

class HeadlessHost : public Host {
 public:
  using FailureSink = std::function<void(const std::string&)>;

  // What the test saw of the messages, in order.
  struct Message {
    enum class Kind { kWait, kNoWait, kTimeout, kPrompt, kBox, kClear };
    Kind kind = Kind::kWait;
    std::string text;
    std::string title;
    Icon icon = Icon::kNone;
    Buttons buttons = Buttons::kOk;
    int default_button = 1;  // of a box
    std::string answer;  // the answer given ("Yes", a key name), "" when none
  };
  struct Printed {
    std::string title;
    int pages = 0;
    PrintSettings settings;
  };
  struct DialogRequest {
    std::string kind;  // "file open", "file save", "folder", "print"
    std::string title;
    std::vector<FileType> types;
  };

  explicit HeadlessHost(FailureSink on_failure);
  ~HeadlessHost() override;

  Runtime& runtime() const;

  // Scripts and answers.
  void when_opens(std::string form_name, Script script);
  void answer_box(Answer answer, std::string expect_text = "");
  void answer_key(std::string key_name, std::string expect_text = "");
  void answer_file(std::string path);
  void answer_folder(std::string path);
  void answer_print(PrintSettings settings);
  void answer_menu(std::string prompt);
  // Cancels the next dialog, prompt, box or shortcut menu.
  void answer_cancel();
  // Hands everything printed to `inspector` while print() runs, so that a test can
  // look at the pages themselves (a report's Document); none by default.
  void inspect_prints(std::function<void(const Printable&)> inspector) {
    print_inspector_ = std::move(inspector);
  }

  // The top level: the active form, or a form by name.
  FormDriver active();
  FormDriver form(std::string_view name);
  core::Result<core::Value> open(std::string_view form_name);
  core::Value show(Form& form);
  core::Value show(std::unique_ptr<Form> form);
  core::Status choose_menu(const std::vector<std::string>& path);
  // Clicks the toolbar button `name` (one input); Runtime::click_tool's status.
  core::Status click_tool(std::string_view name);
  void highlight_menu(const std::vector<std::string>& path);
  // Shorthands acting on the active form.
  void type(std::string_view keys) { active().type(keys); }
  void press(std::string_view key_name) { active().press(key_name); }
  void press(const Key& key) { active().press(key); }
  bool focus(std::string_view control) { return active().focus(control); }
  void click(std::string_view control) { active().click(control); }

  // What happened.
  const std::vector<Message>& messages() const { return messages_; }
  std::vector<std::string> message_texts() const;
  const std::string& standing_message() const { return standing_; }
  const std::string& status_text() const { return status_text_; }
  const std::vector<std::string>& status_log() const { return status_log_; }
  const std::vector<Printed>& printed() const { return printed_; }
  const std::vector<Printed>& previews() const { return previews_; }
  const std::vector<std::string>& viewer_files() const { return viewer_files_; }
  const std::vector<DialogRequest>& dialogs() const { return dialogs_; }
  const std::vector<ShortcutMenu>& shortcut_menus() const { return shortcut_menus_; }
  // Each ring of the bell, as the sound it played ("" = the system's own).
  const std::vector<std::string>& bells() const { return bells_; }
  bool caps_lock() const override { return caps_lock_; }
  const std::vector<std::string>& shown_forms() const { return shown_; }
  const std::vector<std::string>& hidden_forms() const { return hidden_; }
  int redraws(std::string_view form_name) const;
  const std::vector<std::string>& dropped_pads() const { return dropped_pads_; }
  int menu_updates() const { return menu_updates_; }
  // The toolbar as last drawn: its buttons' captions, empty when there is none or it
  // is hidden.
  const std::vector<std::string>& toolbar_buttons() const { return toolbar_buttons_; }
  bool quit_requested() const { return quit_; }
  const std::vector<std::string>& failures() const { return failures_; }
  // The printers the host offers (none unless set) and the work area it reports.
  void set_printers(std::vector<std::string> names) { printers_ = std::move(names); }
  void set_work_area(Rect area) { work_area_ = area; }

  // Records a failure and passes it to the sink.
  void fail(const std::string& text);

  // Host.
  void attach(Runtime& runtime) override { runtime_ = &runtime; }
  void form_shown(Form& form) override;
  void form_hidden(Form& form) override;
  void redraw(Form& form) override;
  void run_modal(Form& form) override;
  std::optional<Key> wait_window(const WaitWindow& window) override;
  void clear_wait_window() override;
  Answer message_box(const MessageBox& box) override;
  std::optional<int> shortcut_menu(const ShortcutMenu& menu) override;
  std::optional<std::string> file_dialog(const FileDialog& dialog) override;
  std::optional<std::string> folder_dialog(const FolderDialog& dialog) override;
  std::optional<PrintSettings> print_dialog(const PrintSettings& defaults) override;
  core::Status print(const Printable& pages, const PrintSettings& settings) override;
  void preview(const Printable& pages) override;
  core::Status open_in_viewer(const std::string& path) override;
  void set_bell_sound(const std::string& path) override { bell_sound_ = path; }
  void ring_bell() override { bells_.push_back(bell_sound_); }
  void set_caps_lock(bool on) override { caps_lock_ = on; }
  std::vector<std::string> printers() const override { return printers_; }
  std::string clipboard_text() const override { return clipboard_; }
  void set_clipboard_text(const std::string& text) override { clipboard_ = text; }
  Rect work_area() const override { return work_area_; }
  void set_status_text(const std::string& text) override;
  void menu_changed(const Menu& menu) override;
  void drop_down_pad(const Pad& pad) override;
  void toolbar_changed(const Toolbar* toolbar) override;
  void report_error(const std::string& text) override;
  void quit() override { quit_ = true; }

 private:
  struct Scripted {
    enum class Kind { kBox, kKey, kFile, kFolder, kPrint, kMenu, kCancel };
    Kind kind = Kind::kCancel;
    Answer box = Answer::kOk;
    Key key;
    std::string text;  // a path or a menu prompt
    PrintSettings print;
    std::string expect;
  };
  static std::string describe(const Scripted& s);
  // The next answer when it is of `kind` (or a cancel); else a failure naming `what`.
  std::optional<Scripted> next_answer(Scripted::Kind kind, const std::string& what);

  FailureSink sink_;
  Runtime* runtime_ = nullptr;
  std::map<std::string, std::deque<Script>> scripts_;
  std::deque<Scripted> answers_;
  std::vector<Message> messages_;
  std::string standing_;
  std::string status_text_;
  std::vector<std::string> status_log_;
  std::vector<Printed> printed_;
  std::function<void(const Printable&)> print_inspector_;
  std::vector<Printed> previews_;
  std::vector<std::string> viewer_files_;
  std::vector<DialogRequest> dialogs_;
  std::vector<ShortcutMenu> shortcut_menus_;
  std::string bell_sound_;
  std::vector<std::string> bells_;
  bool caps_lock_ = false;
  std::vector<std::string> printers_;
  std::string clipboard_;
  Rect work_area_{0, 0, 1024, 640};
  std::vector<std::string> shown_;
  std::vector<std::string> hidden_;
  std::map<std::string, int, std::less<>> redraws_;
  std::vector<std::string> dropped_pads_;
  int menu_updates_ = 0;
  std::vector<std::string> toolbar_buttons_;
  bool quit_ = false;
  std::vector<std::string> failures_;
};

}  // namespace ui
