/*
 * Runs the forms, keys, menu and toolbar of one program on top of a Host. forms_ is a stack of
 * plain pointers whose last entry is the active form, while owned_ holds the forms handed over to
 * the runtime. Input passes through handle_input(), which runs the action, then the buffered keys,
 * then the queued redraws. Owned forms that close move to graveyard_ and are destroyed when
 * busy_depth_ is back at 0, so a handler can release the form it belongs to. Once quitting_ is
 * set, keys, new forms and dialogs are turned away.
 */
#include "platform/ui/runtime.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "platform/ui/form.h"
#include "platform/ui/memory_data.h"

namespace ui {

using core::Status;
using core::Value;

std::optional<GridLayout> LayoutStore::get(std::string_view name) const {
  auto it = layouts_.find(name);
  if (it == layouts_.end()) return std::nullopt;
  return it->second;
}

void LayoutStore::put(std::string name, GridLayout layout) {
  layouts_[std::move(name)] = std::move(layout);
}

// Attached in the body, when the members have been initialised, as the host receives a reference
// to this object.
Runtime::Runtime(Host& host) : host_(host) { host_.attach(*this); }

Runtime::~Runtime() {
  // Forms still open are closed without events; forms owned by callers outlive us only
  // by mistake, so they are told to forget us.
  for (Form* f : forms_) f->state_ = FormState::kReleased;
  // The lists of plain pointers are emptied before the forms they point to are destroyed.
  forms_.clear();
  pending_redraws_.clear();
  graveyard_.clear();
  owned_.clear();
}

void Runtime::add_routine(std::string name, CheckedRoutine routine) {
  routines_[fold_name(name)] = std::move(routine);
}

void Runtime::report_failure(std::string_view name, const Status& status) {
  if (status.ok() || !failure_reporter_) return;
  // A copy: the reporter may show a box whose answer replaces the reporter.
  const FailureReporter reporter = failure_reporter_;
  reporter(name, status);
}

bool Runtime::has_routine(std::string_view name) const {
  return routines_.count(fold_name(name)) != 0;
}

Status Runtime::run_routine(std::string_view name) {
  auto it = routines_.find(fold_name(name));
  if (it == routines_.end()) {
    Status missing = Status::NotFound("routine \"" + std::string(name) + "\" not found");
    report_failure(name, missing);
    return missing;
  }
  // A copy: the routine may re-register itself or others while it runs.
  CheckedRoutine routine = it->second;
  Status s = routine();
  // Reported and also returned; without a reporter the caller still gets the status.
  report_failure(name, s);
  return s;
}

void Runtime::register_form(std::string name, FormFactory factory) {
  factories_[fold_name(name)] = std::move(factory);
}

bool Runtime::has_form(std::string_view name) const {
  return factories_.count(fold_name(name)) != 0;
}

// Yields a modal form's result. A modeless form gives an empty Value, and so does one that refuses
// to open, which is not an error here.
core::Result<Value> Runtime::open_form(std::string_view name) {
  auto it = factories_.find(fold_name(name));
  if (it == factories_.end()) {
    Status missing = Status::NotFound("form \"" + std::string(name) + "\" not found");
    report_failure(name, missing);
    return missing;
  }
  FormFactory factory = it->second;
  std::unique_ptr<Form> form = factory(*this);
  if (form == nullptr) {
    Status unmade = Status::NotFound("form \"" + std::string(name) + "\" not made");
    report_failure(name, unmade);
    return unmade;
  }
  return show(std::move(form));
}

Form* Runtime::active_form() const { return forms_.empty() ? nullptr : forms_.back(); }

void Runtime::bring_to_front(Form& form) {
  // While a modal form runs, the order of the forms stays as it is.
  if (quitting_ || modal_depth_ > 0 || !form.is_open() || active_form() == &form) return;
  auto it = std::find(forms_.begin(), forms_.end(), &form);
  if (it == forms_.end()) return;
  Form* top = active_form();
  forms_.erase(it);
  forms_.push_back(&form);
  // The stack is reordered first, so active_form() already names the new form when the old one's
  // deactivate runs.
  top->deactivate();
  form.activate();
  form.request_redraw();
  forms_changed();
}

Form* Runtime::find_form(std::string_view name) const {
  const std::string key = fold_name(name);
  // Searched from the top, so of several forms with one name the frontmost is found.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
    if (fold_name((*it)->name()) == key) return *it;
  }
  return nullptr;
}

Value Runtime::show(std::unique_ptr<Form> form) {
  Form& ref = *form;
  // Stored before showing, because release() looks in owned_ when the form closes during the call.
  owned_.push_back(std::move(form));
  Value result = show(ref);
  if (!ref.is_open()) {
    // Refused, or modal and already released: nothing refers to it any more.
    auto it =
        std::find_if(owned_.begin(), owned_.end(), [&](const auto& p) { return p.get() == &ref; });
    if (it != owned_.end()) {
      graveyard_.push_back(std::move(*it));
      owned_.erase(it);
    }
  }
  // At depth 0 the closed form is freed at once; inside a handler it waits for handle_input(). The
  // result was copied out before.
  if (busy_depth_ == 0) graveyard_.clear();
  return result;
}

// Takes a form through load, bindings and init, puts it on the stack and, if modal, blocks until
// it closes. The state must be kCreated, so a second show of the same form returns an empty Value.
Value Runtime::show(Form& form) {
  if (quitting_ || form.state_ != FormState::kCreated) return Value();
  // Forms released meanwhile are destroyed only once no show() or input is running.
  struct Busy {
    int& depth;
    explicit Busy(int& d) : depth(d) { ++depth; }
    // Runs on each way out, early returns and exceptions included.
    ~Busy() { --depth; }
  } busy(busy_depth_);
  form.state_ = FormState::kOpen;  // open while load and init run, so they may use it
  // The state is checked again because load() may release its own form and still return true.
  if (!form.load() || form.state_ != FormState::kOpen) {
    form.state_ = FormState::kRefused;
    return Value();
  }
  for (const auto& c : form.controls_) c->load_binding();
  if (!form.init() || form.state_ != FormState::kOpen) {
    // Pairs unload() with the load() that passed, unless init() itself released the form.
    if (form.state_ == FormState::kOpen) form.unload();
    form.state_ = FormState::kRefused;
    return Value();
  }
  // Taken before the push, after which active_form() would be the new form.
  Form* below = active_form();
  forms_.push_back(&form);
  if (below != nullptr) below->deactivate();
  host_.form_shown(form);
  form.activate();
  form.focus_first();
  form.request_redraw();
  forms_changed();
  if (!form.modal()) return Value();

  ++modal_depth_;
  // Keys already in the buffer are typed into the modal form; the screen is made
  // current before the nested loop waits.
  drain_keyboard();
  deliver_redraws();
  // One of the drained keys may already have closed the form or quit the program.
  if (form.is_open() && !quitting_) host_.run_modal(form);
  // The host's loop may return with the form still open; releasing it here hides it and activates
  // the one below.
  if (form.is_open()) release(form);
  --modal_depth_;
  // Read after release(), so a result set in unload() still counts.
  return form.result();
}

void Runtime::release(Form& form) {
  if (form.state_ != FormState::kOpen) return;
  if (std::find(forms_.begin(), forms_.end(), &form) == forms_.end()) {
    form.state_ = FormState::kReleased;  // released by its own load or init: never shown
    return;
  }
  // Noted now, since the form is gone from forms_ by the time the one below has to be activated.
  const bool was_active = active_form() == &form;
  if (was_active) form.deactivate();
  form.unload();
  form.state_ = FormState::kReleased;
  form.focused_ = nullptr;
  // Must precede the activation below, which relies on active_form() giving the next form down.
  std::erase(forms_, &form);
  std::erase(pending_redraws_, &form);
  host_.form_hidden(form);
  if (was_active && !quitting_) {
    if (Form* top = active_form()) {
      top->activate();
      top->request_redraw();
    }
  }
  forms_changed();
  auto it =
      std::find_if(owned_.begin(), owned_.end(), [&](const auto& p) { return p.get() == &form; });
  // A modal form stays in owned_, because the show() that is waiting for it still reads its result
  // and then moves it to the graveyard itself.
  if (it != owned_.end() && !form.modal()) {
    // A modeless form is destroyed once the action that released it has returned.
    graveyard_.push_back(std::move(*it));
    owned_.erase(it);
  }
}

// Drops the pointers to a form without the events of release(): no deactivate, no unload, and the
// form below is not activated.
void Runtime::forget(Form& form) {
  if (form.state_ == FormState::kOpen) {
    std::erase(forms_, &form);
    host_.form_hidden(form);
    form.state_ = FormState::kReleased;
  }
  std::erase(pending_redraws_, &form);
}

// Stops exceptions at the edge of one action, records them in errors_ and tells the host, so that
// later keys and redraws still run.
void Runtime::guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    errors_.push_back(e.what());
    host_.report_error(e.what());
  } catch (...) {
    errors_.push_back("unknown exception");
    host_.report_error("unknown exception");
  }
}

void Runtime::handle_input(const std::function<void()>& action) {
  ++input_depth_;
  // Example: a click makes this 1, the modal form it opens 2, a key in that form 3. Back at 2
  // nothing is destroyed; the graveyard is emptied when the click ends and the count is 0.
  ++busy_depth_;
  guarded(action);
  drain_keyboard();
  deliver_redraws();
  --input_depth_;
  --busy_depth_;
  if (busy_depth_ == 0) graveyard_.clear();
}

void Runtime::drain_keyboard() {
  while (!buffer_.empty() && !quitting_) {
    // Popped before it is dispatched, so if this key opens a modal form, the drain inside show()
    // goes on with the next key. Keys pushed by a routine meanwhile are taken in the same loop.
    const Key k = buffer_.pop();
    guarded([&] { dispatch_key(k, nullptr); });
  }
  // Drops keys that were pushed after quit() had cleared the buffer.
  if (quitting_) buffer_.clear();
}

void Runtime::press(const Key& key, Form* target) {
  handle_input([&] {
    // A real key press takes down a standing message; buffered keys skip this step.
    user_input();
    dispatch_key(key, target);
  });
}

void Runtime::close_main_window() {
  if (quitting_) return;
  if (close_routine_) {
    // The routine runs in place of quit(), so the program goes on unless the routine quits it.
    close_routine_();
  } else {
    quit();
  }
}

void Runtime::forms_changed() {
  if (forms_listener_ && !quitting_) forms_listener_();
}

void Runtime::user_input() {
  // Set by wait_window() for a window that does not wait for a key.
  if (!message_standing_) return;
  clear_wait_window();
}

void Runtime::clear_wait_window() {
  message_standing_ = false;
  host_.clear_wait_window();
}

// Offers the key in a fixed order, and the first taker ends it: key binding, access key of the
// form, hot key of a pad, hot key of a bar, then the form's ordinary key handling.
void Runtime::dispatch_key(const Key& key, Form* target) {
  if (quitting_) return;
  last_key_ = key;
  if (const KeyBindings::Binding* b = bindings_.find(key)) {
    const KeyBindings::Binding binding = *b;  // the routine may rebind the key
    if (binding.action) {
      binding.action();
    } else {
      Status s = run_routine(binding.routine);
      if (!s.ok()) errors_.push_back(s.to_string());
    }
    return;
  }
  // A target that has closed meanwhile gives way to the active form.
  Form* form = target != nullptr && target->is_open() ? target : active_form();
  // Asked before the menu, so a form's access key wins over a pad with the same hot key.
  if (form != nullptr && form->answers_access_key(key)) {
    form->key(key);
    return;
  }
  if (menu_ != nullptr) {
    if (Pad* pad = menu_->pad_for_hot_key(key)) {
      host_.drop_down_pad(*pad);
      return;
    }
    if (Bar* bar = menu_->bar_for_hot_key(key)) {
      Status s = run_bar(*bar);
      if (!s.ok()) errors_.push_back(s.to_string());
      return;
    }
  }
  if (form != nullptr) form->key(key);
}

Status Runtime::keyboard(std::string_view keys) {
  // Parsed as a whole first, so a bad text adds no keys. The keys wait in the buffer until the
  // current input ends or a modal form opens.
  INV_ASSIGN_OR_RETURN(std::vector<Key> parsed, parse_keys(keys));
  buffer_.push(parsed);
  return Status::Ok();
}

void Runtime::set_menu(std::unique_ptr<Menu> menu) {
  menu_ = std::move(menu);
  menu_changed();
}

void Runtime::menu_changed() {
  if (menu_ != nullptr) host_.menu_changed(*menu_);
}

Status Runtime::run_bar(const Bar& bar) {
  if (!bar.enabled())
    return Status::InvalidArgument("menu bar \"" + bar.prompt() + "\" is disabled");
  if (std::optional<Status> done = perform(bar.action())) return *done;
  // Choosing a bar that only opens a sub-menu succeeds with nothing run.
  if (bar.submenu() != nullptr) return Status::Ok();
  return Status::InvalidArgument("menu bar \"" + bar.prompt() + "\" has no action");
}

// nullopt means there was no action to run, which lets callers word their own error. For a form
// just the status is kept, so one that refuses to open counts as done.
std::optional<Status> Runtime::perform(const MenuAction& action) {
  switch (action.kind) {
    case MenuAction::Kind::kOpenForm: {
      auto r = open_form(action.target);
      return r.ok() ? Status::Ok() : r.status();
    }
    case MenuAction::Kind::kRunRoutine:
      return run_routine(action.target);
    case MenuAction::Kind::kCall:
      action.call();
      return Status::Ok();
    case MenuAction::Kind::kNone:
      break;
  }
  return std::nullopt;
}

void Runtime::set_toolbar(std::unique_ptr<Toolbar> toolbar) {
  toolbar_ = std::move(toolbar);
  toolbar_changed();
}

// A pointer, so that the host also hears when there is no toolbar.
void Runtime::toolbar_changed() { host_.toolbar_changed(toolbar_.get()); }

Status Runtime::click_tool(std::string_view name) {
  if (toolbar_ == nullptr) return Status::NotFound("no toolbar is set");
  const ToolButton* button = toolbar_->find(name);
  if (button == nullptr) {
    return Status::NotFound("toolbar button \"" + std::string(name) + "\" not found");
  }
  if (!toolbar_->visible()) return Status::InvalidArgument("the toolbar is hidden");
  if (!button->enabled()) {
    return Status::InvalidArgument("toolbar button \"" + button->name() + "\" is disabled");
  }
  if (std::optional<Status> done = perform(button->action())) return *done;
  return Status::InvalidArgument("toolbar button \"" + button->name() + "\" has no action");
}

Status Runtime::choose_menu(const std::vector<std::string>& path) {
  if (menu_ == nullptr) return Status::NotFound("no menu bar is set");
  Bar* bar = menu_->find_bar(path);
  std::string joined;
  // {"Reports", "Usage"} becomes "Reports > Usage" for the error text.
  for (const auto& p : path) joined += (joined.empty() ? "" : " > ") + p;
  if (bar == nullptr) return Status::NotFound("menu bar \"" + joined + "\" not found");
  // find_bar() succeeded, so the path has at least two entries and front() exists.
  Pad* pad = menu_->find_pad(path.front());
  if (pad != nullptr && !pad->enabled()) {
    return Status::InvalidArgument("menu pad \"" + pad->prompt() + "\" is disabled");
  }
  return run_bar(*bar);
}

void Runtime::highlight_menu(const std::vector<std::string>& path) {
  if (menu_ == nullptr || path.empty()) return;
  if (path.size() == 1) {
    // A pad or bar without a message sets an empty text; an unknown path leaves the old text
    // standing.
    if (Pad* pad = menu_->find_pad(path.front())) set_status_text(pad->message());
    return;
  }
  if (Bar* bar = menu_->find_bar(path)) set_status_text(bar->message());
}

void Runtime::request_redraw(Form& form) {
  // Only forms on screen are painted (not one still in its load or init).
  if (std::find(forms_.begin(), forms_.end(), &form) == forms_.end()) return;
  // Outside input the form is painted at once. During input it is queued once however often it
  // asks, so three requests give one redraw.
  if (input_depth_ == 0) {
    host_.redraw(form);
    return;
  }
  if (std::find(pending_redraws_.begin(), pending_redraws_.end(), &form) ==
      pending_redraws_.end()) {
    pending_redraws_.push_back(&form);
  }
}

void Runtime::deliver_redraws() {
  std::vector<Form*> pending;
  // Swapped out first, so requests made while painting go to a fresh list and do not disturb this
  // loop.
  pending.swap(pending_redraws_);
  for (Form* f : pending) {
    if (f->is_open()) host_.redraw(*f);
  }
}

std::optional<Key> Runtime::wait_window(const WaitWindow& window) {
  if (quitting_) return std::nullopt;
  // Brings the screen up to date before the host waits, as the other dialogs below do.
  deliver_redraws();
  message_standing_ = !window.wait;
  std::optional<Key> key = host_.wait_window(window);
  if (key) last_key_ = *key;
  return key;
}

Answer Runtime::message_box(const MessageBox& box) {
  // After quit() no box is shown, yet callers still need an answer.
  if (quitting_) return escape_answer(box);
  deliver_redraws();
  return host_.message_box(box);
}

std::optional<int> Runtime::shortcut_menu(const ShortcutMenu& menu) {
  if (quitting_) return std::nullopt;
  deliver_redraws();
  return host_.shortcut_menu(menu);
}

std::optional<std::string> Runtime::file_dialog(const FileDialog& dialog) {
  if (quitting_) return std::nullopt;
  deliver_redraws();
  return host_.file_dialog(dialog);
}

std::optional<std::string> Runtime::folder_dialog(const FolderDialog& dialog) {
  if (quitting_) return std::nullopt;
  deliver_redraws();
  return host_.folder_dialog(dialog);
}

std::optional<PrintSettings> Runtime::print_dialog(const PrintSettings& defaults) {
  if (quitting_) return std::nullopt;
  deliver_redraws();
  return host_.print_dialog(defaults);
}

Status Runtime::print(const Printable& pages, const PrintSettings& settings) {
  return host_.print(pages, settings);
}

void Runtime::preview(const Printable& pages) {
  if (quitting_) return;
  deliver_redraws();
  host_.preview(pages);
}

void Runtime::set_status_text(const std::string& text) {
  status_text_ = text;
  host_.set_status_text(text);
}

void Runtime::quit() {
  if (quitting_) return;
  // Set before the host is called, so calls that come back from it find the runtime quitting.
  quitting_ = true;
  buffer_.clear();
  // Loops over a copy, as forms_ may change during the host calls. Forms are hidden from the top
  // down without deactivate or unload.
  std::vector<Form*> open = forms_;
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    (*it)->state_ = FormState::kReleased;
    (*it)->focused_ = nullptr;
    host_.form_hidden(**it);
  }
  forms_.clear();
  pending_redraws_.clear();
  // Kept rather than destroyed, since quit() may have been called from a handler of one of these
  // forms.
  for (auto& f : owned_) graveyard_.push_back(std::move(f));
  owned_.clear();
  host_.quit();
}

}  // namespace ui
