/*
 * Moves the focus between the controls a form owns and routes keys, clicks and page switches to
 * them. A focus move has three steps: leave_focused() validates and stores the old control,
 * enter_allowed() asks the new one, and move_focus_to() makes the change. The first two may
 * refuse, and then the focus stays put. Handlers run inside these steps and may release the form
 * or move the focus themselves, which is why is_open() and focused_ are tested again after such
 * calls. Default keys and button shortcuts end in the same click and focus methods as the mouse.
 */
#include "platform/ui/form.h"

#include <algorithm>

#include "platform/ui/editing.h"
#include "platform/ui/memory_data.h"
#include "platform/ui/runtime.h"

namespace ui {

Form::Form(Runtime& runtime, std::string name, std::shared_ptr<DataBinding> data)
    : runtime_(runtime), name_(std::move(name)), caption_(name_), data_(std::move(data)) {}

// The runtime is held by reference and called here, so it must outlive the form.
Form::~Form() { runtime_.forget(*this); }

void Form::set_caption(std::string caption) {
  caption_ = std::move(caption);
  request_redraw();
}

void Form::set_rect(const Rect& rect) {
  // Compared before rect_ is overwritten. A pure move does not call resize(), and resize() already
  // sees the new size.
  const bool resized = rect.width != rect_.width || rect.height != rect_.height;
  rect_ = rect;
  if (resized && is_open()) resize();
  request_redraw();
}

void Form::set_window_state(WindowState state) {
  window_state_ = state;
  request_redraw();
}

void Form::adopt(std::unique_ptr<Control> control, Page* page) {
  // The index is the number of controls already held (0 for the first, 1 for the second), so the
  // default tab order is creation order. It must be read before the push_back below.
  control->set_tab_index(static_cast<int>(controls_.size()));
  if (page != nullptr) page->frame().place(*control, *page);
  controls_.push_back(std::move(control));
}

// Both names are folded before comparing. With duplicate names the control added first wins.
Control* Form::find(std::string_view name) const {
  const std::string key = fold_name(name);
  for (const auto& c : controls_) {
    if (fold_name(c->name()) == key) return c.get();
  }
  return nullptr;
}

bool Form::is_active() const { return runtime_.active_form() == this; }

std::vector<Control*> Form::tab_order() const {
  std::vector<Control*> order;
  for (const auto& c : controls_) {
    if (c->can_focus() && c->tab_stop()) order.push_back(c.get());
  }
  // The sort is stable, so controls sharing a tab index keep their creation order.
  std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
    return a->tab_index() < b->tab_index();
  });
  return order;
}

// Asks the focused control to finish its edit, validate and store, in that order. True means the
// focus may leave, but focused_ itself is not changed here; that is the caller's step.
bool Form::leave_focused() {
  Control* c = focused_;
  if (c == nullptr) return true;
  if (!c->finish_edit()) {
    c->refused();
    request_redraw();
    return false;
  }
  if (c->on_valid && !c->commits_on_change() && !c->on_valid()) {
    // The valid handler may have moved the focus before refusing; the control is told of the
    // refusal only if it still has it.
    if (focused_ == c) c->refused();
    request_redraw();
    return false;
  }
  if (!is_open() || focused_ != c) return false;  // the valid handler closed or moved on
  // Storing comes last, so a value that on_valid turned down above is not written.
  if (!c->store()) {
    c->refused();
    request_redraw();
    return false;
  }
  return true;
}

bool Form::enter_allowed(Control& control) {
  if (!control.on_when) return true;
  return control.on_when() && is_open();
}

// Does no checking of its own: the old control must already have agreed to leave and the new one
// to be entered. The lost-focus handler still sees the old control in focused_, the got-focus
// handler the new one. Null simply clears the focus.
void Form::move_focus_to(Control* control) {
  Control* old = focused_;
  if (old != nullptr && old->on_lost_focus) old->on_lost_focus();
  focused_ = control;
  if (control != nullptr) {
    control->entered();
    runtime_.set_status_text(control->status_text());
    if (control->on_got_focus) control->on_got_focus();
  }
  request_redraw();
}

bool Form::set_focus(Control& control) {
  if (!is_open()) return false;
  // Focusing the control that already has the focus succeeds without running its valid or when
  // handlers.
  if (focused_ == &control) return true;
  if (!control.can_focus()) return false;
  if (!leave_focused()) return false;
  if (!enter_allowed(control)) return false;
  move_focus_to(&control);
  return true;
}

bool Form::step_focus(int direction) {
  if (!is_open()) return false;
  // The order is fixed before the valid handler runs, so tab stops that handler changes count from
  // the next step on.
  const std::vector<Control*> order = tab_order();
  if (order.empty()) return false;
  if (!leave_focused()) return false;
  const int n = static_cast<int>(order.size());
  // Used when the focused control is not in the order. Going forward, -1 + 1 gives index 0; going
  // back with 4 controls, 0 - 1 wraps to index 3.
  int start = direction > 0 ? -1 : 0;
  if (auto it = std::find(order.begin(), order.end(), focused_); it != order.end()) {
    start = static_cast<int>(it - order.begin());
  }
  for (int i = 1; i <= n; ++i) {
    // C++ remainders can be negative, hence the second "+ n) % n": with n = 4, -1 % 4 is -1, which
    // becomes 3.
    Control* c = order[static_cast<size_t>(((start + direction * i) % n + n) % n)];
    if (c == focused_) break;  // round the whole order: the focus stays
    if (enter_allowed(*c)) {
      move_focus_to(c);
      return true;
    }
    if (!is_open()) return false;
  }
  return false;
}

bool Form::focus_next() { return step_focus(+1); }
bool Form::focus_previous() { return step_focus(-1); }

// Does not call leave_focused(), so the caller must have dealt with the old focus first, as
// switch_page() does.
bool Form::focus_first(const Page* page) {
  for (Control* c : tab_order()) {
    if (page != nullptr && c->page() != page) continue;
    if (enter_allowed(*c)) {
      move_focus_to(c);
      return true;
    }
    if (!is_open()) return false;
  }
  return false;
}

void Form::refresh() {
  for (const auto& c : controls_) c->load_binding();
  request_redraw();
}

void Form::request_redraw() { runtime_.request_redraw(*this); }

void Form::release() { runtime_.release(*this); }

void Form::key(const Key& key) {
  if (!is_open()) return;
  KeyEvent ev{key};
  key_press(ev);
  if (ev.handled || !is_open()) return;
  if (Control* c = focused_) {
    if (c->on_key_press) {
      c->on_key_press(ev);
      if (ev.handled || !is_open()) return;
    }
    // If the handler moved the focus, the old control no longer gets the key, but the form's
    // default keys still do.
    if (c == focused_) {
      c->handle_key(ev);
      if (ev.handled || !is_open()) return;
    }
  }
  default_key(ev);
}

void Form::default_key(KeyEvent& ev) {
  const Key& k = ev.key;
  if (const std::optional<EditCommand> command = edit_command_for(k)) {
    // An edit command ends here even when the focused control edits no text, so it is not tried as
    // a button shortcut.
    if (focused_ != nullptr && focused_->edits_text()) run_edit_command(*focused_, *command);
    return;
  }
  if (k.code() == KeyCode::kTab && !k.alt()) {
    k.shift() ? focus_previous() : focus_next();
    return;
  }
  if (k.code() == KeyCode::kEnter && !k.ctrl() && !k.alt()) {
    if (CommandButton* b = default_button()) {
      // Going through mouse_click() means a button that takes the focus first makes the current
      // control validate and store; a refusal there also stops the click.
      mouse_click(*b);
      return;
    }
    focus_next();
    return;
  }
  if ((k.code() == KeyCode::kPageDown || k.code() == KeyCode::kPageUp) && k.ctrl() &&
      focused_ != nullptr && focused_->page() != nullptr) {
    PageFrame& frame = focused_->page()->frame();
    // Pages do not wrap: Ctrl+PageUp on page 1 asks for page 0, which switch_page() rejects.
    switch_page(frame, frame.active_page() + (k.code() == KeyCode::kPageDown ? 1 : -1));
    return;
  }
  if (k.code() == KeyCode::kEsc && !k.ctrl() && !k.alt()) {
    for (const auto& c : controls_) {
      auto* b = dynamic_cast<CommandButton*>(c.get());
      if (b != nullptr && b->cancel() && b->visible() && b->enabled()) {
        mouse_click(*b);
        return;
      }
    }
    if (escape_closes_) release();
    return;
  }
  if (CommandButton* b = access_key_button(k)) mouse_click(*b);
}

CommandButton* Form::access_key_button(const Key& key) const {
  if (!key.is_char() || !key.alt()) return nullptr;
  for (const auto& c : controls_) {
    auto* b = dynamic_cast<CommandButton*>(c.get());
    // An access key of 0 means the button has none. A button on a page must also be able to take
    // the focus.
    if (b != nullptr && b->access_key() != 0 && b->visible() && b->enabled() &&
        (b->page() == nullptr || b->can_focus()) && Key::alt(b->access_key()) == key) {
      return b;
    }
  }
  return nullptr;
}

CommandButton* Form::default_button() const {
  for (const auto& c : controls_) {
    auto* b = dynamic_cast<CommandButton*>(c.get());
    if (b != nullptr && b->is_default() && b->visible() && b->enabled()) return b;
  }
  return nullptr;
}

void Form::mouse_click(Control& control) {
  runtime_.user_input();
  if (!is_open() || !control.visible() || !control.enabled()) return;
  // A refused focus move drops the click. Controls that do not take the focus are clicked without
  // validating the focused one.
  if (control.takes_focus()) {
    if (!control.can_focus() || !set_focus(control)) return;
  }
  control.do_click();
}

void Form::mouse_double_click(Control& control) {
  runtime_.user_input();
  if (!is_open() || !control.visible() || !control.enabled()) return;
  if (control.takes_focus()) {
    if (!control.can_focus() || !set_focus(control)) return;
  }
  if (control.on_double_click) control.on_double_click();
}

void Form::mouse_right_click(Control& control, const MouseEvent& ev) {
  runtime_.user_input();
  if (!is_open() || !control.visible() || !control.enabled()) return;
  if (control.on_right_click) control.on_right_click(ev);
}

void Form::mouse_right_click_form(const MouseEvent& ev, Page* page) {
  runtime_.user_input();
  if (!is_open()) return;
  if (page != nullptr && page->on_right_click) {
    page->on_right_click(ev);
    return;
  }
  right_click(ev);
}

void Form::close_box() {
  if (!is_open() || !closable_) return;
  if (query_unload()) release();
}

bool Form::switch_page(PageFrame& frame, int number) {
  // The range is tested before frame.page(number) is called, so the page lookup gets a valid
  // number.
  if (!is_open() || number < 1 || number > frame.page_count() || number == frame.active_ ||
      !frame.page(number).enabled()) {
    return false;
  }
  // Having no focus counts as being in the frame, so the new page's first willing control gets it.
  // A focus outside the frame is left alone.
  const bool focus_in_frame =
      focused_ == nullptr || (focused_->page() != nullptr && &focused_->page()->frame() == &frame);
  if (focused_ != nullptr && focus_in_frame) {
    if (!leave_focused()) return false;
    Control* old = focused_;
    if (old->on_lost_focus) old->on_lost_focus();
    // Cleared after the old control has been left, so that focus_first() does not run its
    // lost-focus handler a second time.
    focused_ = nullptr;
  }
  if (frame.active_ >= 1) {
    Page& old_page = frame.page(frame.active_);
    if (old_page.on_deactivate) old_page.on_deactivate();
  }
  // The deactivate handler still sees the old page as active; the activate handler sees the new
  // one.
  frame.active_ = number;
  Page& new_page = frame.page(number);
  if (new_page.on_activate) new_page.on_activate();
  if (focus_in_frame && is_open()) focus_first(&new_page);
  request_redraw();
  return true;
}

}  // namespace ui
