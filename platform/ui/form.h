// Form: one window of the program, with its controls, focus, events and data.
//
// A form of the program is a class derived from Form: its constructor makes the
// controls with add<T>() and fills their handler slots; it overrides the event methods
// below to extend (call the base) or replace them. The Runtime opens it (show), fires
// its events in the order of README.md, routes keys to it, and releases it. A modal form
// holds its opener: Runtime::show() returns only when the form is released, with the
// form's result.
//
// Data: a form works on a DataBinding, its own or its caller's (pass the caller's
// data_ptr() to share it, as pickers and editors do). Bound controls read and write
// through it; the form does not know what it is.
//
// Key preview: the form's key_press() sees every key before the focused control;
// setting KeyEvent::handled stops the key there.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/value.h"
#include "platform/ui/binding.h"
#include "platform/ui/control.h"
#include "platform/ui/geometry.h"
#include "platform/ui/page_frame.h"

namespace ui {

class Runtime;

enum class FormState {
  kCreated,   // made, never shown
  kOpen,      // shown (or, while load/init run, being opened)
  kReleased,  // closed by release(), the close box or the end of the run
  kRefused,   // load() or init() said no; never shown
};

enum class WindowState { kNormal, kMaximized, kMinimized };

class Form {
 public:
  Form(Runtime& runtime, std::string name, std::shared_ptr<DataBinding> data = nullptr);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Runtime& runtime() const { return runtime_; }
  const std::string& name() const { return name_; }
  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption);
  const Rect& rect() const { return rect_; }
  void set_rect(const Rect& rect);
  bool modal() const { return modal_; }
  void set_modal(bool on) { modal_ = on; }
  WindowState window_state() const { return window_state_; }
  void set_window_state(WindowState state);
  bool always_on_top() const { return always_on_top_; }
  void set_always_on_top(bool on) { always_on_top_ = on; }
  // Esc releases the form when no control or handler used it and no cancel button
  // exists.
  bool escape_closes() const { return escape_closes_; }
  void set_escape_closes(bool on) { escape_closes_ = on; }
  bool closable() const { return closable_; }
  void set_closable(bool on) { closable_ = on; }

  DataBinding* data() const { return data_.get(); }
  const std::shared_ptr<DataBinding>& data_ptr() const { return data_; }
  void set_data(std::shared_ptr<DataBinding> data) { data_ = std::move(data); }

  // Makes a control owned by the form, placed on `page` when given.
  template <typename T>
  T& add(std::string name, Rect rect, Page* page = nullptr) {
    static_assert(std::is_base_of_v<Control, T>);
    auto control = std::make_unique<T>(*this, std::move(name), rect);
    T& ref = *control;
    adopt(std::move(control), page);
    return ref;
  }
  Control* find(std::string_view name) const;
  template <typename T>
  T* find_as(std::string_view name) const {
    return dynamic_cast<T*>(find(name));
  }
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

  FormState state() const { return state_; }
  bool is_open() const { return state_ == FormState::kOpen; }
  bool is_active() const;
  Control* focused() const { return focused_; }

  // Moves the focus to `control` as a program does (valid of the control left, when of
  // `control`, then lost and got focus); false when refused or not focusable.
  bool set_focus(Control& control);
  // Tab and BackTab: the next/previous control in tab order that accepts the focus
  // (refusing controls are skipped); false when the control left refused or none
  // accepted.
  bool focus_next();
  bool focus_previous();
  // Re-reads every bound control and asks for a redraw.
  void refresh();
  // Asks the host to paint the form again, after the running handler returns.
  void request_redraw();

  // Closes the form (deactivate, unload, hidden); a modal form's show() then returns
  // with result(). Nothing happens to a form that is not open.
  void release();
  void release(core::Value result) {
    set_result(std::move(result));
    release();
  }
  const core::Value& result() const { return result_; }
  void set_result(core::Value result) { result_ = std::move(result); }

  // Input as the user gives it; hosts call these inside Runtime::handle_input.
  // key() routes a key through this form (key preview, the focused control, the form's
  // default keys); run-wide bindings are the runtime's, before this.
  void key(const Key& key);
  // Mouse on a control: the focus moves to it (when it takes the focus) and the click
  // runs; nothing happens when the focus move is refused.
  void mouse_click(Control& control);
  void mouse_double_click(Control& control);
  void mouse_right_click(Control& control, const MouseEvent& ev);
  // Right click on the form (or on `page`) outside any control.
  void mouse_right_click_form(const MouseEvent& ev, Page* page = nullptr);
  // The window's close box: query_unload(), then release() when it agrees.
  void close_box();

  // Whether `key` (Alt+letter) presses one of this form's visible, enabled buttons:
  // such a key goes to the form before the menu bar's hot keys.
  bool answers_access_key(const Key& key) const { return access_key_button(key) != nullptr; }

 protected:
  // Events. Derived forms extend (calling the base) or replace these.
  // load: before the controls show their values; false refuses opening.
  virtual bool load() { return true; }
  // init: after the controls show their values; false refuses opening (unload runs).
  virtual bool init() { return true; }
  virtual void activate() {}
  virtual void deactivate() {}
  virtual void unload() {}
  // The close box asks; false keeps the form open.
  virtual bool query_unload() { return true; }
  // Key preview: every key, before the focused control.
  virtual void key_press(KeyEvent& ev) { (void)ev; }
  virtual void resize() {}
  // Right click on the form outside its controls.
  virtual void right_click(const MouseEvent& ev) { (void)ev; }

 private:
  friend class Runtime;
  friend class Control;
  friend class PageFrame;

  void adopt(std::unique_ptr<Control> control, Page* page);
  std::vector<Control*> tab_order() const;
  bool leave_focused();
  bool enter_allowed(Control& control);
  void move_focus_to(Control* control);
  bool step_focus(int direction);
  bool focus_first(const Page* page = nullptr);
  bool switch_page(PageFrame& frame, int number);
  void default_key(KeyEvent& ev);
  CommandButton* access_key_button(const Key& key) const;
  CommandButton* default_button() const;

  Runtime& runtime_;
  std::string name_;
  std::string caption_;
  Rect rect_{0, 0, 640, 480};
  bool modal_ = false;
  WindowState window_state_ = WindowState::kNormal;
  bool always_on_top_ = false;
  bool escape_closes_ = false;
  bool closable_ = true;
  std::shared_ptr<DataBinding> data_;
  std::vector<std::unique_ptr<Control>> controls_;
  Control* focused_ = nullptr;
  FormState state_ = FormState::kCreated;
  core::Value result_;
};

// Places rows of a label and a field below each other, for forms built in code:
//   RowBuilder rows(form, {.left = 8, .top = 40});
//   auto& item = rows.field<TextBox>("Inventory Item:", "tagnum1", 150);
class RowBuilder {
 public:
  struct Options {
    int left = 8;
    int top = 8;
    int label_width = 120;
    int row_height = 24;
    int gap = 4;
  };
  RowBuilder(Form& form, Options options, Page* page = nullptr)
      : form_(form), options_(options), page_(page), top_(options.top) {}

  // A label with `caption` and a control of `width` on the next row.
  template <typename T>
  T& field(std::string caption, std::string name, int width) {
    Label& label = form_.add<Label>(
        name + "_label", Rect{options_.left, top_, options_.label_width, options_.row_height},
        page_);
    label.set_caption(std::move(caption));
    T& control = form_.add<T>(
        std::move(name),
        Rect{options_.left + options_.label_width + options_.gap, top_, width, options_.row_height},
        page_);
    top_ += options_.row_height + options_.gap;
    return control;
  }
  int top() const { return top_; }
  void skip(int pixels) { top_ += pixels; }

 private:
  Form& form_;
  Options options_;
  Page* page_;
  int top_;
};

}  // namespace ui
