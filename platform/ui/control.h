// Controls: the parts of a form a user sees and works with.
//
// A Control belongs to one Form (and optionally to one Page of a page frame), made by
// Form::add<T>() in the form's constructor and owned by the form. It exposes what a host
// renders (geometry, caption, value text, visible and enabled state, focus) and the
// handler slots a form fills in. Every change that alters what is shown asks the form
// for a redraw, which the runtime delivers after the running handler returns.
//
// Bound controls name their binding ("alias.field" or a variable) and read it through
// the form's DataBinding when the form shows them, on Form::refresh() and when they get
// the focus; what the user typed is written back when the focus leaves the control and
// its valid handler accepted (see README.md for the event order). Controls without a
// binding keep their value themselves.
//
// Handler slots are std::function members: empty means "no handler". A key handler
// sets KeyEvent::handled to stop the key's default behaviour.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/ui/field_editor.h"
#include "platform/ui/geometry.h"
#include "platform/ui/keys.h"

namespace ui {

class ButtonGroup;
class Form;
class Page;
class Runtime;

enum class ControlKind {
  kLabel,
  kTextBox,
  kEditBox,
  kCheckBox,
  kComboBox,
  kOptionGroup,
  kSpinner,
  kCommandButton,
  kButtonGroup,
  kGrid,
  kPageFrame,
  kImage,
  kDocumentView,
  kBrowserView,
  kDatePicker,
};

const char* control_kind_name(ControlKind kind);

struct KeyEvent {
  Key key;
  bool handled = false;
};

struct MouseEvent {
  Point at;
  int row = 0;     // grids: the row under the mouse (0: none)
  int column = 0;  // grids: the display position of the column under the mouse
};

class Control {
 public:
  Control(Form& form, ControlKind kind, std::string name, Rect rect);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Form& form() const { return form_; }
  ControlKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  Page* page() const { return page_; }

  const Rect& rect() const { return rect_; }
  void set_rect(const Rect& rect);
  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption);
  bool visible() const { return visible_; }
  void set_visible(bool on);
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  bool read_only() const { return read_only_; }
  void set_read_only(bool on);
  const std::string& status_text() const { return status_text_; }
  void set_status_text(std::string text) { status_text_ = std::move(text); }
  const std::string& tooltip() const { return tooltip_; }
  void set_tooltip(std::string text) { tooltip_ = std::move(text); }
  // The background of a text box (white unless set).
  const Rgb& back_color() const { return back_color_; }
  void set_back_color(Rgb color) { back_color_ = color; }
  // Tab order: controls are visited by ascending tab index (creation order by default);
  // a control without a tab stop is skipped by Tab but can still be clicked.
  int tab_index() const { return tab_index_; }
  void set_tab_index(int index) { tab_index_ = index; }
  bool tab_stop() const { return tab_stop_; }
  void set_tab_stop(bool on) { tab_stop_ = on; }

  const std::string& binding() const { return binding_; }
  void set_binding(std::string binding);
  bool bound() const { return !binding_.empty(); }

  // The current value, what the user typed included.
  virtual core::Value value() const { return value_; }
  // Sets the value as a program does; a bound control also stores it into its
  // binding. A refused store leaves the control as it was and returns the status.
  core::Status set_value(const core::Value& value);
  // The text a host shows for the value (a text box: its masked, formatted text).
  virtual std::string value_text() const;
  // Re-reads the binding (bound controls) and asks for a redraw.
  void refresh();

  // Visible, enabled, of a kind that takes the focus, and on the active page of its
  // frame (or on no page).
  bool can_focus() const;
  bool has_focus() const;
  // Runs the click behaviour as a program does (a button's handler, a check box's
  // toggle), without moving the focus.
  void click();

  // Text editing for the Edit pad. Controls that edit text (text boxes, spinners, edit
  // boxes, unless read-only) answer true to edits_text(); the others answer false and
  // their put_text(), select_text() and set_text_cursor() change nothing.
  // edit_text() is the text shown (trailing blanks dropped). put_text() replaces the
  // whole value as if the user typed `text` over it: masks and upper case apply, and
  // the value is stored when the focus leaves, as typing is. select_text() selects the
  // whole value, so that the next key typed replaces it. set_text_cursor() puts the
  // cursor at `position` (clamped to the text).
  virtual bool edits_text() const { return false; }
  std::string edit_text() const;
  virtual bool put_text(std::string_view text) {
    (void)text;
    return false;
  }
  virtual bool select_text() { return false; }
  virtual void set_text_cursor(int position) { (void)position; }
  // Drops what was typed since the value was last stored and shows the bound value
  // again. False (nothing changes) for a control that is unbound or has nothing typed.
  // redo_typing() puts back the text the last undo dropped (once).
  bool undo_typing();
  bool redo_typing();

  // Handler slots.
  std::function<bool()> on_when;   // false: the control refuses the focus
  std::function<bool()> on_valid;  // false: the focus stays in the control
  std::function<void()> on_got_focus;
  std::function<void()> on_lost_focus;
  std::function<void()> on_click;
  std::function<void()> on_double_click;
  std::function<void(const MouseEvent&)> on_right_click;
  std::function<void(KeyEvent&)> on_key_press;
  std::function<void()> on_interactive_change;

 protected:
  friend class Form;
  friend class Runtime;

  virtual bool takes_focus() const { return true; }
  // Choice controls (check box, option group, drop-down list, date drop-down) store a
  // choice when it is made: the valid handler runs then (a refusal puts the previous
  // value back) and not again when the focus leaves. Text controls store on leaving.
  virtual bool commits_on_change() const { return false; }
  // The key's default behaviour when the control has the focus; sets ev.handled when
  // the key was used.
  virtual void handle_key(KeyEvent& ev) { (void)ev; }
  virtual void do_click();
  // Focus arrives (after the when handler accepted).
  virtual void entered() {}
  // Turns what was typed into the value; false refuses leaving (the control has shown
  // its message). Default: nothing to finish.
  virtual bool finish_edit() { return true; }
  // After a refusal the control stays; a text control selects its text so the next
  // key retypes it.
  virtual void refused() {}
  // Shows `value` as loaded (clean). Default: keeps it in value_.
  virtual void show_value(const core::Value& value);
  // Writes a changed value into the binding; false refuses leaving (after a message).
  virtual bool store();
  // Shows the binding's value again.
  virtual void load_binding();
  // An open form's control whose binding names nothing its form's data knows (or a
  // form without data): the host is told once per binding (Host::report_error; the
  // headless host fails the test), and the control keeps what it shows.
  void report_unresolved(const core::Status& why);

  // The user changed the value: marks it changed, fires the interactive change handler
  // and asks for a redraw.
  void user_changed();
  // The user chose `value`: shown, interactive change, then for a control that commits
  // on change its valid handler and the store. False when refused (the previous value
  // is shown again).
  bool choose_value(const core::Value& value);
  void changed();  // asks the form for a redraw
  Runtime& runtime() const;

  core::Value value_;
  bool dirty_ = false;

 private:
  friend class PageFrame;

  std::optional<std::string> redo_text_;

  Form& form_;
  ControlKind kind_;
  std::string name_;
  Page* page_ = nullptr;
  Rect rect_;
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  bool read_only_ = false;
  std::string status_text_;
  std::string tooltip_;
  Rgb back_color_;
  int tab_index_ = 0;
  bool tab_stop_ = true;
  std::string binding_;
  bool unresolved_reported_ = false;
};

class Label : public Control {
 public:
  Label(Form& form, std::string name, Rect rect);

 protected:
  bool takes_focus() const override { return false; }
};

// A one-line text box: text, numbers, dates and logicals through an input mask and
// format codes (field_editor.h). Typing the last position leaves the box (auto-
// advance); Enter, Tab and Down go to the next control, Up and BackTab to the previous.
class TextBox : public Control {
 public:
  TextBox(Form& form, std::string name, Rect rect);

  const std::string& input_mask() const { return input_mask_; }
  void set_input_mask(std::string mask);
  const std::string& format() const { return format_; }
  void set_format(std::string format);
  // The width in characters of a text value; 0 = the binding's width (or the value's).
  void set_max_length(int n);
  // The value's kind and size when unbound (bound boxes take them from the binding).
  void set_field_info(const FieldInfo& info);
  bool password() const { return password_; }
  void set_password(bool on) { password_ = on; }
  // The whole value is selected on entry, so the first key typed replaces it.
  void set_select_on_entry(bool on) { select_on_entry_ = on; }
  bool select_on_entry() const { return select_on_entry_; }

  core::Value value() const override;
  // The shown text; a password box shows one "*" per character typed.
  std::string value_text() const override;
  const FieldEditor& editor() const { return editor_; }

  bool edits_text() const override { return !read_only() && !password_; }
  bool put_text(std::string_view text) override;
  bool select_text() override;
  void set_text_cursor(int position) override;

 protected:
  void handle_key(KeyEvent& ev) override;
  void entered() override;
  bool finish_edit() override;
  void refused() override { editor_.select_all(); }
  void show_value(const core::Value& value) override;
  void load_binding() override;
  void configure();

  FieldEditor editor_;

 private:
  std::string input_mask_;
  std::string format_;
  int max_length_ = 0;
  std::optional<FieldInfo> info_;
  bool password_ = false;
  bool select_on_entry_ = false;
};

// A numeric text box with up and down steps (Up/Down keys or spin clicks), kept within
// its minimum and maximum.
class Spinner : public TextBox {
 public:
  Spinner(Form& form, std::string name, Rect rect);
  void set_range(core::Decimal minimum, core::Decimal maximum);
  void set_increment(core::Decimal step) { increment_ = step; }
  // A click on the up (+1) or down (-1) arrow.
  void spin(int direction);

 protected:
  void handle_key(KeyEvent& ev) override;

 private:
  core::Decimal increment_ = core::Decimal::from_int(1);
  std::optional<core::Decimal> minimum_;
  std::optional<core::Decimal> maximum_;
};

// A memo box: free text over several lines. Enter starts a new line (CR LF); Tab
// leaves the box.
class EditBox : public Control {
 public:
  EditBox(Form& form, std::string name, Rect rect);
  int cursor() const { return cursor_; }

  bool edits_text() const override { return !read_only(); }
  bool put_text(std::string_view text) override;
  bool select_text() override;
  void set_text_cursor(int position) override;

 protected:
  void handle_key(KeyEvent& ev) override;
  void entered() override;
  void show_value(const core::Value& value) override;

 private:
  std::string text() const;
  int cursor_ = 0;
};

// A check box: a logical value (or 0/1 when bound to a number); Space or a click
// toggles it.
class CheckBox : public Control {
 public:
  CheckBox(Form& form, std::string name, Rect rect);
  bool checked() const;
  std::string value_text() const override { return checked() ? "X" : " "; }

 protected:
  bool commits_on_change() const override { return true; }
  void handle_key(KeyEvent& ev) override;
  void do_click() override;
  void show_value(const core::Value& value) override;

 private:
  void toggle();
};

// A drop-down list (only its items can be chosen) or a drop-down combo (free text
// too). Items are fixed or read from a field of a row source when the control is
// refreshed. The value is the chosen item's text (or its 1-based index when bound to a
// number). Up/Down choose the previous/next item, a letter the next item starting with
// it (lists), Alt+Down opens the list and Enter or Esc closes it.
class ComboBox : public Control {
 public:
  enum class Style { kDropDownList, kDropDownCombo };
  ComboBox(Form& form, std::string name, Rect rect);

  void set_style(Style style) { style_ = style; }
  Style style() const { return style_; }
  void set_items(std::vector<std::string> items);
  // Items from `field` of the rows of `alias` in the form's data, read at refresh.
  void set_row_source(std::string alias, std::string field);
  // One column of the open list: a field of the row source and its width (logical
  // pixels; 0 leaves it to the host).
  struct Column {
    std::string field;
    int width = 0;
  };
  // Items from the first column's field; the other columns are read with them and
  // shown beside each item in the open list. `columns` must not be empty.
  void set_row_source(std::string alias, std::vector<Column> columns);
  const std::string& row_source() const { return rows_alias_; }
  const std::vector<Column>& columns() const { return columns_; }
  // The texts of item `index` (1-based), one per column, trailing blanks removed;
  // empty for no such item or items that do not come from a row source.
  std::vector<std::string> cells(int index) const;
  const std::vector<std::string>& items() const { return items_; }
  // The chosen item, 1-based; 0 when the value is not one of the items.
  int list_index() const;
  // The user chooses `index` (1-based) / the item `text`; false when there is none.
  bool choose(int index);
  bool choose(std::string_view text);
  bool dropped_down() const { return dropped_; }
  std::string value_text() const override;

 protected:
  bool commits_on_change() const override { return style_ == Style::kDropDownList; }
  void handle_key(KeyEvent& ev) override;
  void show_value(const core::Value& value) override;
  void load_binding() override;
  // Reads the items (and cells) from the row source again.
  void load_rows();

 private:
  Style style_ = Style::kDropDownList;
  std::vector<std::string> items_;
  std::vector<std::vector<std::string>> cells_;  // per item, when read from rows
  std::string rows_alias_;
  std::vector<Column> columns_;
  bool dropped_ = false;
  bool numeric_ = false;
};

// An option group: one of several captioned buttons. The value is the chosen button's
// number (1-based, 0 for none), or its caption when bound to text. Up/Left choose the
// previous button, Down/Right the next.
class OptionGroup : public Control {
 public:
  OptionGroup(Form& form, std::string name, Rect rect);
  void set_options(std::vector<std::string> captions);
  const std::vector<std::string>& options() const { return options_; }
  int chosen() const;
  // The user chooses button `index`; false outside 1..count.
  bool choose(int index);
  std::string value_text() const override;

 protected:
  bool commits_on_change() const override { return true; }
  void handle_key(KeyEvent& ev) override;
  void show_value(const core::Value& value) override;

 private:
  std::vector<std::string> options_;
  bool text_value_ = false;
};

// A command button. The caption may carry its access key as "\<" before the letter
// ("E\<xit" shows "Exit" and answers Alt+X); Enter or Space clicks the focused button;
// a cancel button is clicked by Esc anywhere on the form, a default button by Enter
// anywhere on the form but in an edit box or on another button.
class CommandButton : public Control {
 public:
  CommandButton(Form& form, std::string name, Rect rect);
  void set_caption_with_key(std::string caption);  // parses "\<"
  char access_key() const { return access_key_; }
  void set_access_key(char key) { access_key_ = key; }
  bool cancel() const { return cancel_; }
  void set_cancel(bool on) { cancel_ = on; }
  bool is_default() const { return default_; }
  void set_default(bool on) { default_ = on; }
  ButtonGroup* group() const { return group_; }

 protected:
  void handle_key(KeyEvent& ev) override;
  void do_click() override;

 private:
  friend class ButtonGroup;
  char access_key_ = 0;
  bool cancel_ = false;
  bool default_ = false;
  ButtonGroup* group_ = nullptr;
  int index_in_group_ = 0;
};

// A button group: buttons made by add_button() share one click handler that receives
// the button's number; the group's value is the number of the button clicked last.
class ButtonGroup : public Control {
 public:
  ButtonGroup(Form& form, std::string name, Rect rect);
  CommandButton& add_button(std::string name, std::string caption, Rect rect);
  const std::vector<CommandButton*>& buttons() const { return buttons_; }
  std::function<void(int)> on_button_click;

 protected:
  bool takes_focus() const override { return false; }

 private:
  friend class CommandButton;
  void button_clicked(int index);
  std::vector<CommandButton*> buttons_;
};

class Image : public Control {
 public:
  Image(Form& form, std::string name, Rect rect);
  const std::string& picture() const { return picture_; }
  void set_picture(std::string path);
  bool stretch() const { return stretch_; }
  void set_stretch(bool on) { stretch_ = on; }

 protected:
  bool takes_focus() const override { return false; }

 private:
  std::string picture_;
  bool stretch_ = false;
};

// A view of a local document the host renders: a PDF file (DocumentView) or an HTML
// page (BrowserView). navigate() replaces what is shown; it never waits for loading.
class DocumentView : public Control {
 public:
  DocumentView(Form& form, std::string name, Rect rect);
  const std::string& source() const { return source_; }
  void navigate(std::string path);
  int navigations() const { return navigations_; }

 protected:
  DocumentView(Form& form, ControlKind kind, std::string name, Rect rect);

 private:
  std::string source_;
  int navigations_ = 0;
};

class BrowserView : public DocumentView {
 public:
  BrowserView(Form& form, std::string name, Rect rect);
};

// A date drop-down: a date value with a calendar the host shows when dropped down.
// Closing the calendar fires on_drop_down_closed, whether or not a day was picked.
class DatePicker : public Control {
 public:
  DatePicker(Form& form, std::string name, Rect rect);
  core::Date date() const;
  void drop_down();
  bool dropped_down() const { return dropped_; }
  // The calendar closes; with a day, the user chose it (the value changes).
  void close_drop_down(std::optional<core::Date> picked);
  std::string value_text() const override { return date().mdy(); }
  std::function<void()> on_drop_down_closed;

 protected:
  bool commits_on_change() const override { return true; }
  void handle_key(KeyEvent& ev) override;
  void show_value(const core::Value& value) override;

 private:
  bool dropped_ = false;
};

}  // namespace ui
