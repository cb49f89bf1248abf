// Runtime: the run-wide state of the form model and the one place input enters it.
//
// One Runtime is made per run over its Host and passed to every form (no global). It
// holds the open forms (the active one on top), the routines and forms known by name,
// the run-wide key bindings, the keyboard buffer and the last key, the menu bar, the
// remembered grid layouts, and the requests to the host.
//
// Input: a host hands every user action to handle_input(). While it runs, redraw
// requests are collected; when the action returns, the keys put into the keyboard
// buffer are handled in order (each one as a key press of its own, routed to the form
// then active), then the collected redraws are delivered. An exception escaping a
// handler is caught there and reported (Host::report_error, errors()): it ends that one
// action, not the run.
//
// Key routing (dispatch_key): the last key becomes the key; a run-wide binding of the
// key runs its routine and the key goes no further (so bindings act inside modal forms
// too); else an Alt+letter that presses a button of the form goes to the form (a
// form's access letters win over the menu bar's); else an enabled menu pad's hot key
// drops that pad down and a bar's hot key runs its action; else the key goes to the
// form (Form::key). Keys are only read
// between handlers: nothing a user presses interrupts a running handler or routine.
//
// Modality: show() of a modal form returns only when the form is released; the host
// runs the nested input loop (Host::run_modal). Modal forms nest to any depth.
#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/ui/grid.h"
#include "platform/ui/host.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "platform/ui/toolbar.h"

namespace ui {

class Form;

// Grid and browse-window layouts remembered by name for the run.
class LayoutStore {
 public:
  std::optional<GridLayout> get(std::string_view name) const;
  void put(std::string name, GridLayout layout);

 private:
  std::map<std::string, GridLayout, std::less<>> layouts_;
};

class Runtime {
 public:
  using Routine = std::function<void()>;
  // A routine whose failure the runtime reports (see set_failure_reporter).
  using CheckedRoutine = std::function<core::Status()>;
  // Told of every failure run_routine and open_form return: an unknown name, a form
  // factory that made no form, or a checked routine's failure. `name` is the routine's or form's name.
  using FailureReporter = std::function<void(std::string_view name, const core::Status&)>;
  using FormFactory = std::function<std::unique_ptr<Form>(Runtime&)>;

  explicit Runtime(Host& host);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Host& host() const { return host_; }

  // Routines and forms by name (names ignore case). run_routine and open_form return
  // kNotFound for an unknown name, without running anything.
  // `routine` returns nothing (it reports its own failures) or a core::Status (a
  // checked routine: run_routine returns it and reports a failure).
  template <typename F>
    requires std::invocable<F&>
  void register_routine(std::string name, F routine) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      add_routine(std::move(name), [routine = std::move(routine)]() mutable {
        routine();
        return core::Status::Ok();
      });
    } else {
      add_routine(std::move(name), CheckedRoutine(std::move(routine)));
    }
  }
  bool has_routine(std::string_view name) const;
  core::Status run_routine(std::string_view name);
  void register_form(std::string name, FormFactory factory);
  bool has_form(std::string_view name) const;
  // Makes the named form and shows it (owned by the runtime from then on); the result
  // is the form's result for a modal form, null for a modeless one.
  core::Result<core::Value> open_form(std::string_view name);
  // Where failures of run_routine and open_form go besides their result (the run's
  // error log and a stop box, as the program sets it); none by default. A form that
  // its load or init refused is no failure here: it showed its own reason.
  void set_failure_reporter(FailureReporter reporter) { failure_reporter_ = std::move(reporter); }
  // Whether a failure reporter is set: the callers of run_routine and open_form then
  // leave the report of a failure to it.
  bool reports_failures() const { return static_cast<bool>(failure_reporter_); }
  // Hands `status` to the failure reporter (nothing without one, or for an Ok status).
  void report_failure(std::string_view name, const core::Status& status);

  // Shows `form`: load, controls read their values, init, the form below deactivates,
  // the host shows it, activate, the first control takes the focus. A modal form runs
  // until released and its result is returned; a modeless form returns null at once.
  // A form refused by load or init (state kRefused), or shown while the run is ending,
  // returns null. The caller keeps ownership of `form` and must keep it alive while it
  // is open.
  core::Value show(Form& form);
  // The same for a form the runtime then owns (destroyed some time after release).
  core::Value show(std::unique_ptr<Form> form);

  const std::vector<Form*>& forms() const { return forms_; }
  // The top open form, or nullptr.
  Form* active_form() const;
  // The user brings the open modeless form `form` to the front (its window became the
  // active one): it becomes the active form, the form that was on top deactivates and
  // `form` activates. Nothing happens while a modal form is open (it keeps the front),
  // for a form that is not open, or for the form already on top.
  void bring_to_front(Form& form);
  Form* find_form(std::string_view name) const;
  int modal_depth() const { return modal_depth_; }
  // Called after a form was shown, released or brought to the front (the
  // application's pads follow the open forms); one listener, replaced by the next.
  void set_forms_listener(std::function<void()> listener) { forms_listener_ = std::move(listener); }
  void forms_changed();

  // Runs one user action (see the file comment).
  void handle_input(const std::function<void()>& action);
  // A key press from the user, inside handle_input: to `target` when given and open,
  // else to the active form.
  void press(const Key& key, Form* target = nullptr);
  // Routes one key (see the file comment); hosts use press().
  void dispatch_key(const Key& key, Form* target);

  KeyBindings& key_bindings() { return bindings_; }
  // Puts keys into the keyboard buffer ("{F5}", "{ALT+S}"): they are handled after the
  // running handler returns. kSyntax for bad key text (nothing is buffered).
  core::Status keyboard(std::string_view keys);
  void keyboard(const Key& key) { buffer_.push(key); }
  const KeyboardBuffer& keyboard_buffer() const { return buffer_; }
  // The last key handled (pressed, buffered or answering a message), or none.
  const Key& last_key() const { return last_key_; }

  // The menu bar; set_menu tells the host. choose_menu runs the action of the bar at
  // `path` (Menu::find_bar): kNotFound for no such bar, kInvalidArgument for a
  // disabled pad or bar or a bar without action; a sub-menu bar does nothing.
  void set_menu(std::unique_ptr<Menu> menu);
  Menu* menu() const { return menu_.get(); }
  void menu_changed();
  core::Status choose_menu(const std::vector<std::string>& path);
  core::Status run_bar(const Bar& bar);
  // The user highlights a pad or bar: its status message goes to the status bar.
  void highlight_menu(const std::vector<std::string>& path);

  // The toolbar under the menu bar (none until set); set_toolbar and toolbar_changed
  // tell the host. click_tool runs the action of the named button: kNotFound for no
  // toolbar or no such button, kInvalidArgument for a hidden toolbar, a disabled
  // button or one without action.
  void set_toolbar(std::unique_ptr<Toolbar> toolbar);
  Toolbar* toolbar() const { return toolbar_.get(); }
  void toolbar_changed();
  core::Status click_tool(std::string_view name);

  LayoutStore& layouts() { return layouts_; }

  // Requests to the host. Waiting requests first deliver the pending redraws; a key
  // that answers a wait window becomes the last key.
  std::optional<Key> wait_window(const WaitWindow& window);
  // A message waiting for a key or a click.
  void wait_message(std::string text) { wait_window(WaitWindow{std::move(text)}); }
  // A message left standing while the program goes on.
  void nowait_message(std::string text) { wait_window(WaitWindow{std::move(text), false}); }
  void clear_wait_window();
  // The user pressed a key or clicked: a no-wait message still standing goes (the key
  // or click then acts as usual). press() and the forms' mouse input call it.
  void user_input();
  bool message_standing() const { return message_standing_; }
  Answer message_box(const MessageBox& box);
  std::optional<int> shortcut_menu(const ShortcutMenu& menu);
  std::optional<std::string> file_dialog(const FileDialog& dialog);
  std::optional<std::string> folder_dialog(const FolderDialog& dialog);
  std::optional<PrintSettings> print_dialog(const PrintSettings& defaults = {});
  core::Status print(const Printable& pages, const PrintSettings& settings);
  void preview(const Printable& pages);
  core::Status open_in_viewer(const std::string& path) { return host_.open_in_viewer(path); }
  void set_bell_sound(const std::string& path) { host_.set_bell_sound(path); }
  void ring_bell() { host_.ring_bell(); }
  void set_caps_lock(bool on) { host_.set_caps_lock(on); }
  bool caps_lock() const { return host_.caps_lock(); }
  void set_status_text(const std::string& text);
  const std::string& status_text() const { return status_text_; }

  // The main window's close box: the routine set here (the application's File > Exit,
  // which may ask first), else the run ends at once.
  void set_close_routine(std::function<void()> routine) { close_routine_ = std::move(routine); }
  void close_main_window();

  // Ends the run at once: every open form is closed without its events, modal calls
  // return, nothing more is shown, and the host is told.
  void quit();
  bool quitting() const { return quitting_; }

  // Unexpected handler failures reported so far.
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  // Runs a bar's or button's action; nullopt for an action of kind kNone.
  std::optional<core::Status> perform(const MenuAction& action);
  friend class Form;

  void add_routine(std::string name, CheckedRoutine routine);
  void request_redraw(Form& form);
  void deliver_redraws();
  void drain_keyboard();
  void guarded(const std::function<void()>& fn);
  void release(Form& form);
  void forget(Form& form);

  Host& host_;
  std::vector<Form*> forms_;
  std::vector<std::unique_ptr<Form>> owned_;
  std::vector<std::unique_ptr<Form>> graveyard_;
  std::vector<Form*> pending_redraws_;
  std::map<std::string, CheckedRoutine> routines_;
  FailureReporter failure_reporter_;
  std::map<std::string, FormFactory> factories_;
  KeyBindings bindings_;
  KeyboardBuffer buffer_;
  Key last_key_;
  std::unique_ptr<Menu> menu_;
  std::unique_ptr<Toolbar> toolbar_;
  LayoutStore layouts_;
  std::string status_text_;
  std::vector<std::string> errors_;
  int input_depth_ = 0;
  int busy_depth_ = 0;
  int modal_depth_ = 0;
  bool quitting_ = false;
  bool message_standing_ = false;
  std::function<void()> forms_listener_;
  std::function<void()> close_routine_;
};

}  // namespace ui
