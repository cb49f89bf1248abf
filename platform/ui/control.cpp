/*
 * Holds what a form's controls show and moves it to and from the form's DataBinding. Typing marks
 * a control dirty through user_changed(), and store() later writes value() to the binding and
 * reads it back; single picks, such as a list item or a tick, go through choose_value(), which can
 * store at once. Data coming in passes through load_binding() to the virtual show_value(), where a
 * subclass turns it into a kind it can hold. A TextBox keeps typed text in editor_, so its value_
 * lags behind until the text is stored.
 */
#include "platform/ui/control.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/form.h"
#include "platform/ui/page_frame.h"
#include "platform/ui/runtime.h"

namespace ui {

using core::Decimal;
using core::Status;
using core::Value;
using core::ValueKind;

const char* control_kind_name(ControlKind kind) {
  // With no default case a compiler can warn when a new kind is not listed; the return after the
  // switch covers values outside the enumeration.
  switch (kind) {
    case ControlKind::kLabel:
      return "label";
    case ControlKind::kTextBox:
      return "text box";
    case ControlKind::kEditBox:
      return "edit box";
    case ControlKind::kCheckBox:
      return "check box";
    case ControlKind::kComboBox:
      return "drop-down list";
    case ControlKind::kOptionGroup:
      return "option group";
    case ControlKind::kSpinner:
      return "spinner";
    case ControlKind::kCommandButton:
      return "command button";
    case ControlKind::kButtonGroup:
      return "button group";
    case ControlKind::kGrid:
      return "grid";
    case ControlKind::kPageFrame:
      return "page frame";
    case ControlKind::kImage:
      return "image";
    case ControlKind::kDocumentView:
      return "document view";
    case ControlKind::kBrowserView:
      return "browser view";
    case ControlKind::kDatePicker:
      return "date drop-down";
  }
  return "control";
}

// ---------------------------------------------------------------------------- Control

Control::Control(Form& form, ControlKind kind, std::string name, Rect rect)
    : form_(form), kind_(kind), name_(std::move(name)), rect_(rect) {}

void Control::set_rect(const Rect& rect) {
  rect_ = rect;
  changed();
}

void Control::set_caption(std::string caption) {
  caption_ = std::move(caption);
  changed();
}

void Control::set_visible(bool on) {
  visible_ = on;
  changed();
}

void Control::set_enabled(bool on) {
  enabled_ = on;
  changed();
}

void Control::set_read_only(bool on) {
  read_only_ = on;
  changed();
}

// A new binding may be reported as unresolved again, so the flag is cleared before the refresh. On
// a form that is not open yet nothing is loaded here.
void Control::set_binding(std::string binding) {
  binding_ = std::move(binding);
  unresolved_reported_ = false;
  if (form_.is_open()) refresh();
}

// Sets the value from code. A bound control writes to the data first and then shows what the data
// gives back; if the write fails, the shown value and dirty_ stay as they were and the caller gets
// the status. Without a binding or form data the value is only shown.
Status Control::set_value(const Value& value) {
  if (bound() && form_.data() != nullptr) {
    INV_RETURN_IF_ERROR(form_.data()->set(binding_, value));
    dirty_ = false;
    load_binding();
  } else {
    show_value(value);
    dirty_ = false;
  }
  changed();
  return Status::Ok();
}

std::string Control::value_text() const {
  if (value_.is_null()) return "";
  // Text is taken as it is, with its trailing blanks; other kinds use their display form.
  return value_.kind() == ValueKind::kText ? value_.as_text() : value_.display();
}

void Control::refresh() {
  load_binding();
  changed();
}

bool Control::can_focus() const {
  if (!takes_focus() || !visible_ || !enabled_) return false;
  // A control on a page can be focused only while that page is the active one and its frame is
  // itself visible and enabled.
  if (page_ != nullptr) {
    const PageFrame& frame = page_->frame();
    if (!page_->active() || !frame.visible() || !frame.enabled()) return false;
  }
  return true;
}

bool Control::has_focus() const { return form_.focused() == this; }

void Control::click() { do_click(); }

void Control::do_click() {
  if (on_click) on_click();
}

void Control::show_value(const Value& value) { value_ = value; }

// Reads the bound value and drops any unsaved edit by clearing dirty_. On failure the old value
// and dirty_ remain, and only kNotFound is reported.
void Control::load_binding() {
  if (!bound()) return;
  if (form_.data() == nullptr) {
    report_unresolved(Status::NotFound("the form has no data binding"));
    return;
  }
  auto v = form_.data()->get(binding_);
  if (!v.ok()) {
    if (v.status().is(core::StatusCode::kNotFound)) report_unresolved(v.status());
    return;
  }
  show_value(*v);
  dirty_ = false;
}

void Control::report_unresolved(const Status& why) {
  // Reports once per binding. While the form is not open it returns before setting the flag, so
  // the report can still come after opening.
  if (unresolved_reported_ || !form_.is_open()) return;
  unresolved_reported_ = true;
  runtime().host().report_error(form_.name() + ": " + name() + " is bound to \"" + binding_ +
                                "\", which names nothing: " + why.message());
}

// Writes a pending edit to the data. A refusal shows the data layer's message and returns false
// with dirty_ still set, so the edit is kept and can be stored again.
bool Control::store() {
  if (!dirty_) return true;
  const Value v = value();
  if (bound() && form_.data() != nullptr) {
    Status s = form_.data()->set(binding_, v);
    if (!s.ok()) {
      runtime().wait_message(s.message());
      return false;
    }
    // Cleared here because load_binding() clears it only when the read succeeds. The read shows
    // the value as the data now holds it, which may differ from what was typed.
    dirty_ = false;
    load_binding();
    return true;
  }
  show_value(v);
  dirty_ = false;
  return true;
}

void Control::user_changed() {
  // Set before the handler runs, so a handler that calls store() finds something to write.
  dirty_ = true;
  if (on_interactive_change) on_interactive_change();
  changed();
}

// Applies a complete choice, as opposed to typing. The new value is shown before the handlers run,
// so on_interactive_change and on_valid both see it. When on_valid refuses, the previous value
// returns, and on_interactive_change is not called a second time.
bool Control::choose_value(const Value& value) {
  const Value before = value_;
  show_value(value);
  dirty_ = true;
  if (on_interactive_change) on_interactive_change();
  changed();
  // The choice then stays dirty, waiting for a later store().
  if (!commits_on_change()) return true;
  if (on_valid && !on_valid()) {
    show_value(before);
    dirty_ = false;
    return false;
  }
  return store();
}

void Control::changed() { form_.request_redraw(); }

std::string Control::edit_text() const {
  std::string text = value_text();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool Control::undo_typing() {
  if (!dirty_ || !bound() || form_.data() == nullptr) return false;
  // The typed text must be saved before load_binding() overwrites it. Only one text is kept, so a
  // second undo replaces the first.
  redo_text_ = edit_text();
  load_binding();
  changed();
  return true;
}

bool Control::redo_typing() {
  if (!redo_text_) return false;
  // Taken out of the slot first: put_text() gets a view, which must not point into a string that
  // reset() destroys. A redo therefore works once per undo.
  const std::string text = std::move(*redo_text_);
  redo_text_.reset();
  return put_text(text);
}

Runtime& Control::runtime() const { return form_.runtime(); }

// ------------------------------------------------------------------------------ Label

Label::Label(Form& form, std::string name, Rect rect)
    : Control(form, ControlKind::kLabel, std::move(name), rect) {}

// ---------------------------------------------------------------------------- TextBox

TextBox::TextBox(Form& form, std::string name, Rect rect)
    : Control(form, ControlKind::kTextBox, std::move(name), rect) {
  configure();
  value_ = *editor_.value();  // the blank value of a fresh editor
}

void TextBox::set_input_mask(std::string mask) {
  input_mask_ = std::move(mask);
  configure();
}

void TextBox::set_format(std::string format) {
  format_ = std::move(format);
  configure();
}

void TextBox::set_max_length(int n) {
  max_length_ = n;
  configure();
}

void TextBox::set_field_info(const FieldInfo& info) {
  info_ = info;
  configure();
}

// Picks the editor's type and size: set_field_info() comes first, then what the binding says, then
// the kind and size of the current value. A maximum length replaces the width for text only.
// Reloading value_ at the end discards text typed but not stored, because typing lives only in the
// editor.
void TextBox::configure() {
  FieldInfo fi;
  if (info_) {
    fi = *info_;
  } else if (bound() && form().data() != nullptr && form().data()->info(binding()).ok()) {
    fi = *form().data()->info(binding());
  } else if (!value_.is_null()) {
    fi.kind = value_.kind();
    if (value_.kind() == ValueKind::kText) fi.width = static_cast<int>(value_.as_text().size());
    if (value_.kind() == ValueKind::kNumber) fi.decimals = value_.as_number().scale();
  }
  if (max_length_ > 0 && fi.kind == ValueKind::kText) fi.width = max_length_;
  editor_.configure(fi, input_mask_, format_);
  if (!value_.is_null()) editor_.load(value_);
  changed();
}

void TextBox::show_value(const Value& value) {
  value_ = value;
  editor_.load(value);
}

void TextBox::load_binding() {
  if (!bound()) return;
  // The editor is laid out for the field before the value goes in, because the field's type or
  // width may have changed since the last load.
  if (form().data() != nullptr) configure();
  Control::load_binding();
}

// When the typed text does not form a value, the last loaded one is returned; finish_edit() is
// where the user hears of the failure.
Value TextBox::value() const {
  auto v = editor_.value();
  return v.ok() ? *v : value_;
}

std::string TextBox::value_text() const {
  const std::string& shown = editor_.text();
  if (!password_) return shown;
  // Only the part before the trailing blanks is starred, and the length stays the same: "ab   "
  // gives "**   ".
  const size_t typed = core::trim_right(shown).size();
  return std::string(typed, '*') + std::string(shown.size() - typed, ' ');
}

void TextBox::entered() {
  // Text still waiting to be stored is kept; otherwise the field is read afresh, so that editing
  // starts from current data.
  if (!dirty_) load_binding();
  editor_.begin(select_on_entry_);
  changed();
}

bool TextBox::finish_edit() {
  auto v = editor_.value();
  if (!v.ok()) {
    runtime().wait_message(v.status().message());
    return false;
  }
  return true;
}

void TextBox::handle_key(KeyEvent& ev) {
  const Key& k = ev.key;
  // Tested before read_only(), so Up and Down also leave a read-only box.
  if (!k.ctrl() && !k.alt() && (k.code() == KeyCode::kUp || k.code() == KeyCode::kDown)) {
    k.code() == KeyCode::kDown ? form().focus_next() : form().focus_previous();
    ev.handled = true;
    return;
  }
  // The cursor may still move through read-only text. Other keys stay unhandled.
  if (read_only()) {
    switch (k.code()) {
      case KeyCode::kLeft:
      case KeyCode::kRight:
      case KeyCode::kHome:
      case KeyCode::kEnd:
        editor_.key(k);
        ev.handled = true;
        changed();
        break;
      default:
        break;
    }
    return;
  }
  switch (editor_.key(k)) {
    case FieldEditor::KeyResult::kIgnored:
      return;
    case FieldEditor::KeyResult::kMoved:
      ev.handled = true;
      changed();
      return;
    case FieldEditor::KeyResult::kChanged:
      ev.handled = true;
      user_changed();
      return;
    case FieldEditor::KeyResult::kFull:
      ev.handled = true;
      // The edit is marked before the focus moves, so that it is already dirty when the box is
      // left.
      user_changed();
      form().focus_next();
      return;
  }
}

// Replaces the whole text by feeding it to the editor key by key, so the mask and width apply as
// they do to typing. Line breaks are skipped and the rest is dropped once the editor is full.
bool TextBox::put_text(std::string_view text) {
  if (!edits_text()) return false;
  editor_.select_all();
  // With no characters to overwrite the selection, it has to be deleted explicitly.
  if (text.empty()) {
    editor_.key(Key(KeyCode::kDelete));
  }
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    if (editor_.key(Key::character(c)) == FieldEditor::KeyResult::kFull) break;
  }
  user_changed();
  return true;
}

bool TextBox::select_text() {
  if (!edits_text()) return false;
  editor_.select_all();
  changed();
  return true;
}

void TextBox::set_text_cursor(int position) {
  editor_.set_cursor(position);
  changed();
}

// ---------------------------------------------------------------------------- Spinner

Spinner::Spinner(Form& form, std::string name, Rect rect) : TextBox(form, std::move(name), rect) {
  // A numeric value must be in place before configure(), which takes the editor's kind from it
  // when no field information is known.
  value_ = Value::number(Decimal());
  configure();
}

void Spinner::set_range(Decimal minimum, Decimal maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
}

// Any direction above 0 adds the increment, anything else subtracts it. Text that is not a number
// counts as 0. The limits apply after the step: 9.5 plus 1 with a maximum of 10 gives 10. The
// result is left dirty for store().
void Spinner::spin(int direction) {
  if (read_only() || !enabled()) return;
  auto current = value().to_decimal();
  Decimal v = current.ok() ? *current : Decimal();
  v = direction > 0 ? v + increment_ : v - increment_;
  if (minimum_ && v < *minimum_) v = *minimum_;
  if (maximum_ && v > *maximum_) v = *maximum_;
  const FieldInfo& fi = editor_.info();
  // The value keeps the field's kind: an integer field gets an integer, or 0 if the conversion
  // fails, and other fields are rounded to their decimals.
  if (fi.kind == ValueKind::kInteger) {
    auto i = v.to_int64();
    show_value(Value::integer(i.ok() ? *i : 0));
  } else {
    show_value(Value::number(v.rounded(fi.decimals)));
  }
  user_changed();
}

void Spinner::handle_key(KeyEvent& ev) {
  const Key& k = ev.key;
  // Must come before the TextBox handling, which would move the focus on these keys.
  if (!k.ctrl() && !k.alt() && (k.code() == KeyCode::kUp || k.code() == KeyCode::kDown)) {
    spin(k.code() == KeyCode::kUp ? 1 : -1);
    ev.handled = true;
    return;
  }
  TextBox::handle_key(ev);
}

// ---------------------------------------------------------------------------- EditBox

EditBox::EditBox(Form& form, std::string name, Rect rect)
    : Control(form, ControlKind::kEditBox, std::move(name), rect) {
  value_ = Value::text("");
}

std::string EditBox::text() const {
  return value_.kind() == ValueKind::kText ? value_.as_text() : std::string();
}

void EditBox::show_value(const Value& value) {
  // Other kinds are turned into text so that editing can work on a string. The cursor returns to
  // the start because the old position may lie beyond the new text.
  value_ = value.kind() == ValueKind::kText ? value : Value::text(value.display());
  cursor_ = 0;
}

void EditBox::entered() {
  if (!dirty_) load_binding();
  cursor_ = 0;
}

// Edits a copy of the text and puts it back only when something changed. A line break is the two
// characters "\r\n": Enter at position 3 moves the cursor to 5, and Backspace at 5 removes both
// and returns to 3.
void EditBox::handle_key(KeyEvent& ev) {
  const Key& k = ev.key;
  if (k.ctrl() || k.alt()) return;
  std::string s = text();
  // Limits the position to the text's length, since insert() throws for a position past the end.
  const size_t at = static_cast<size_t>(std::min<int>(cursor_, static_cast<int>(s.size())));
  bool edited = false;
  switch (k.code()) {
    case KeyCode::kChar:
      if (read_only()) return;
      s.insert(at, 1, k.ch());
      cursor_ = static_cast<int>(at) + 1;
      edited = true;
      break;
    case KeyCode::kEnter:
      if (read_only()) return;
      s.insert(at, "\r\n");
      cursor_ = static_cast<int>(at) + 2;
      edited = true;
      break;
    case KeyCode::kBackspace:
      if (read_only() || at == 0) break;
      if (at >= 2 && s.compare(at - 2, 2, "\r\n") == 0) {
        s.erase(at - 2, 2);
        cursor_ = static_cast<int>(at) - 2;
      } else {
        s.erase(at - 1, 1);
        cursor_ = static_cast<int>(at) - 1;
      }
      edited = true;
      break;
    case KeyCode::kDelete:
      if (read_only() || at >= s.size()) break;
      // Near the end compare() looks at the characters that are left, so a lone last character is
      // simply erased.
      s.erase(at, s.compare(at, 2, "\r\n") == 0 ? 2 : 1);
      edited = true;
      break;
    case KeyCode::kLeft:
      if (cursor_ > 0) --cursor_;
      break;
    case KeyCode::kRight:
      if (cursor_ < static_cast<int>(s.size())) ++cursor_;
      break;
    case KeyCode::kHome:
      cursor_ = 0;
      break;
    case KeyCode::kEnd:
      cursor_ = static_cast<int>(s.size());
      break;
    default:
      return;
  }
  ev.handled = true;
  if (edited) {
    value_ = Value::text(s);
    user_changed();
  } else {
    changed();
  }
}

bool EditBox::put_text(std::string_view text) {
  if (!edits_text()) return false;
  value_ = Value::text(std::string(text));
  cursor_ = static_cast<int>(text.size());
  user_changed();
  return true;
}

bool EditBox::select_text() {
  if (!edits_text()) return false;
  cursor_ = 0;
  changed();
  return true;
}

void EditBox::set_text_cursor(int position) {
  cursor_ = std::clamp(position, 0, static_cast<int>(text().size()));
  changed();
}

// --------------------------------------------------------------------------- CheckBox

CheckBox::CheckBox(Form& form, std::string name, Rect rect)
    : Control(form, ControlKind::kCheckBox, std::move(name), rect) {
  value_ = Value::logical(false);
}

bool CheckBox::checked() const {
  if (value_.kind() == ValueKind::kLogical) return value_.as_logical();
  if (value_.is_numeric()) {
    // A numeric field counts as checked for any value but 0.
    auto d = value_.to_decimal();
    return d.ok() && !d->is_zero();
  }
  return false;
}

void CheckBox::show_value(const Value& value) {
  value_ = value.is_null() ? Value::logical(false) : value;
}

void CheckBox::toggle() {
  if (read_only()) return;
  const bool on = !checked();
  // Keeps the kind of the bound value, so a numeric field gets 1 or 0 and not a logical.
  choose_value(value_.is_numeric() ? Value::number(Decimal::from_int(on ? 1 : 0))
                                   : Value::logical(on));
}

void CheckBox::handle_key(KeyEvent& ev) {
  if (ev.key.is_text() && ev.key.ch() == ' ') {
    toggle();
    // Called after toggle(), as in do_click(), so the handler sees the new state.
    if (on_click) on_click();
    ev.handled = true;
  }
}

void CheckBox::do_click() {
  toggle();
  Control::do_click();
}

// --------------------------------------------------------------------------- ComboBox

ComboBox::ComboBox(Form& form, std::string name, Rect rect)
    : Control(form, ControlKind::kComboBox, std::move(name), rect) {
  value_ = Value::text("");
}

void ComboBox::set_items(std::vector<std::string> items) {
  items_ = std::move(items);
  // Forgetting the row source keeps the next load_rows() from replacing these items.
  cells_.clear();
  rows_alias_.clear();
  columns_.clear();
  changed();
}

void ComboBox::set_row_source(std::string alias, std::string field) {
  set_row_source(std::move(alias), std::vector<Column>{{std::move(field), 0}});
}

void ComboBox::set_row_source(std::string alias, std::vector<Column> columns) {
  rows_alias_ = std::move(alias);
  columns_ = std::move(columns);
  if (form().is_open()) load_rows();
}

std::vector<std::string> ComboBox::cells(int index) const {
  if (index < 1 || index > static_cast<int>(cells_.size())) return {};
  return cells_[static_cast<size_t>(index - 1)];
}

// Rebuilds items_ and cells_ from the view, with the first column as the item's text. Without a
// source, columns, form data or an open view, the old list stays.
void ComboBox::load_rows() {
  if (rows_alias_.empty() || columns_.empty() || form().data() == nullptr) return;
  RowSource* rows = form().data()->rows(rows_alias_);
  if (rows == nullptr) return;
  items_.clear();
  cells_.clear();
  for (int r = 1; r <= rows->row_count(); ++r) {
    std::vector<std::string> texts;
    for (const Column& column : columns_) {
      auto v = rows->get(r, column.field);
      if (!v.ok()) break;
      const std::string text = v->kind() == ValueKind::kText ? v->as_text() : v->display();
      texts.emplace_back(core::trim_right(text));
    }
    // A row with an unreadable column is left out entirely, so items_ and cells_ keep matching
    // positions.
    if (texts.size() != columns_.size()) continue;
    items_.push_back(texts.front());
    cells_.push_back(std::move(texts));
  }
  changed();
}

void ComboBox::load_binding() {
  // Loaded even when the combo has no binding. As store() ends in load_binding(), storing a choice
  // to a binding also rebuilds the list.
  load_rows();
  Control::load_binding();
}

void ComboBox::show_value(const Value& value) {
  // A numeric binding holds the item's position and a text binding the item itself; list_index(),
  // choose() and value_text() all depend on this flag.
  numeric_ = value.is_numeric();
  value_ = value.is_null() ? Value::text("") : value;
}

int ComboBox::list_index() const {
  if (numeric_) {
    auto d = value_.to_decimal();
    auto i = d.ok() ? d->to_int64() : core::Result<int64_t>(0);
    // A number that cannot be converted or lies outside the list chooses nothing: with 3 items, 4
    // gives 0.
    const int64_t n = i.ok() ? *i : 0;
    return n >= 1 && n <= static_cast<int64_t>(items_.size()) ? static_cast<int>(n) : 0;
  }
  const std::string current = value_.kind() == ValueKind::kText ? value_.as_text() : "";
  for (size_t i = 0; i < items_.size(); ++i) {
    if (core::text_equal(items_[i], current)) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Positions start at 1. A valid choice also closes the list, even if on_valid or the data then
// refuses the value.
bool ComboBox::choose(int index) {
  if (index < 1 || index > static_cast<int>(items_.size()) || read_only()) return false;
  dropped_ = false;
  return choose_value(numeric_ ? Value::number(Decimal::from_int(index))
                               : Value::text(items_[static_cast<size_t>(index - 1)]));
}

bool ComboBox::choose(std::string_view text) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (core::text_equal(items_[i], text)) return choose(static_cast<int>(i) + 1);
  }
  return false;
}

std::string ComboBox::value_text() const {
  if (numeric_) {
    const int i = list_index();
    return i == 0 ? "" : items_[static_cast<size_t>(i - 1)];
  }
  return Control::value_text();
}

void ComboBox::handle_key(KeyEvent& ev) {
  const Key& k = ev.key;
  if (k.alt() && k.code() == KeyCode::kDown) {
    dropped_ = true;
    changed();
    ev.handled = true;
    return;
  }
  if (k.ctrl() || k.alt()) return;
  // Closing needs no further choice, since Up and Down have already made theirs with the list
  // open.
  if (dropped_ && (k.code() == KeyCode::kEnter || k.code() == KeyCode::kEsc)) {
    dropped_ = false;
    changed();
    ev.handled = true;
    return;
  }
  const int n = static_cast<int>(items_.size());
  const int at = list_index();
  if (k.code() == KeyCode::kUp) {
    if (at > 1) choose(at - 1);
    ev.handled = true;
    return;
  }
  if (k.code() == KeyCode::kDown) {
    // With nothing chosen `at` is 0, so Down takes the first item. At the last item the key is
    // handled without effect.
    if (at < n) choose(at + 1);
    ev.handled = true;
    return;
  }
  if (read_only()) return;
  if (style_ == Style::kDropDownCombo) {
    std::string s = value_.kind() == ValueKind::kText ? value_.as_text() : "";
    if (k.is_text()) {
      s += k.ch();
    } else if (k.code() == KeyCode::kBackspace && !s.empty()) {
      s.pop_back();
    } else {
      return;
    }
    value_ = Value::text(s);
    // Typed text is matched as text from here on, even if the value was a position before.
    numeric_ = false;
    user_changed();
    ev.handled = true;
    return;
  }
  if (k.is_text() && n > 0) {
    // The next item after the chosen one that starts with the letter, round the list.
    const char want = static_cast<char>(std::toupper(static_cast<unsigned char>(k.ch())));
    for (int step = 1; step <= n; ++step) {
      // Starts just after the chosen item and tries that item last. With 3 items and the 2nd
      // chosen, the steps visit the 3rd, the 1st and then the 2nd.
      const int i = (at + step - 1) % n;
      const std::string& item = items_[static_cast<size_t>(i)];
      if (!item.empty() && std::toupper(static_cast<unsigned char>(item[0])) == want) {
        choose(i + 1);
        break;
      }
    }
    ev.handled = true;
  }
}

// ------------------------------------------------------------------------ OptionGroup

OptionGroup::OptionGroup(Form& form, std::string name, Rect rect)
    : Control(form, ControlKind::kOptionGroup, std::move(name), rect) {
  value_ = Value::number(Decimal::from_int(1));
}

void OptionGroup::set_options(std::vector<std::string> captions) {
  options_ = std::move(captions);
  changed();
}

void OptionGroup::show_value(const Value& value) {
  text_value_ = value.kind() == ValueKind::kText;
  // Null becomes 0, which no option matches, so none is chosen.
  value_ = value.is_null() ? Value::number(Decimal()) : value;
}

// Finds the 1-based option for the value, by caption when it is text and by number otherwise; 0
// means no option fits.
int OptionGroup::chosen() const {
  if (text_value_) {
    for (size_t i = 0; i < options_.size(); ++i) {
      if (core::text_equal(options_[i], value_.as_text())) return static_cast<int>(i) + 1;
    }
    return 0;
  }
  auto d = value_.to_decimal();
  auto i = d.ok() ? d->to_int64() : core::Result<int64_t>(0);
  const int64_t n = i.ok() ? *i : 0;
  return n >= 1 && n <= static_cast<int64_t>(options_.size()) ? static_cast<int>(n) : 0;
}

bool OptionGroup::choose(int index) {
  if (index < 1 || index > static_cast<int>(options_.size()) || read_only()) return false;
  // Stores the caption or the number, whichever kind the value last shown had.
  return choose_value(text_value_ ? Value::text(options_[static_cast<size_t>(index - 1)])
                                  : Value::number(Decimal::from_int(index)));
}

std::string OptionGroup::value_text() const {
  const int i = chosen();
  return i == 0 ? "" : options_[static_cast<size_t>(i - 1)];
}

void OptionGroup::handle_key(KeyEvent& ev) {
  const Key& k = ev.key;
  if (k.ctrl() || k.alt()) return;
  const int at = chosen();
  if (k.code() == KeyCode::kUp || k.code() == KeyCode::kLeft) {
    // The choice stops at either end and does not wrap; with nothing chosen, only Down or Right
    // has an effect.
    if (at > 1) choose(at - 1);
    ev.handled = true;
  } else if (k.code() == KeyCode::kDown || k.code() == KeyCode::kRight) {
    if (at < static_cast<int>(options_.size())) choose(at + 1);
    ev.handled = true;
  }
}

// ---------------------------------------------------------------------- CommandButton

CommandButton::CommandButton(Form& form, std::string name, Rect rect)
    : Control(form, ControlKind::kCommandButton, std::move(name), rect) {}

void CommandButton::set_caption_with_key(std::string caption) {
  const size_t at = caption.find("\\<");
  // The character after the marker becomes the access key and the marker is removed: "E\<xit"
  // gives the key x and the caption "Exit". A marker with nothing after it stays in the caption.
  if (at != std::string::npos && at + 2 < caption.size()) {
    access_key_ = caption[at + 2];
    caption.erase(at, 2);
  }
  set_caption(std::move(caption));
}

void CommandButton::handle_key(KeyEvent& ev) {
  const Key& k = ev.key;
  if (k.ctrl() || k.alt()) return;
  if (k.code() == KeyCode::kEnter || (k.is_text() && k.ch() == ' ')) {
    do_click();
    ev.handled = true;
  }
}

void CommandButton::do_click() {
  Control::do_click();
  // The button's own handler runs before the group's. group_ is read after that handler, so the
  // handler must not destroy the button.
  if (group_ != nullptr) group_->button_clicked(index_in_group_);
}

ButtonGroup::ButtonGroup(Form& form, std::string name, Rect rect)
    : Control(form, ControlKind::kButtonGroup, std::move(name), rect) {
  value_ = Value::number(Decimal());
}

CommandButton& ButtonGroup::add_button(std::string name, std::string caption, Rect rect) {
  // The button is a control of the form, placed on the page the group has at this moment; the
  // group keeps only a pointer to it.
  CommandButton& b = form().add<CommandButton>(std::move(name), rect, page());
  b.set_caption_with_key(std::move(caption));
  b.group_ = this;
  // Counted before the button is added to the list, so the first one gets 1.
  b.index_in_group_ = static_cast<int>(buttons_.size()) + 1;
  buttons_.push_back(&b);
  return b;
}

void ButtonGroup::button_clicked(int index) {
  // Set before the handler, which can then read the clicked button's number as the group's value.
  value_ = Value::number(Decimal::from_int(index));
  if (on_button_click) on_button_click(index);
  changed();
}

// ------------------------------------------------------------------ Image and viewers

Image::Image(Form& form, std::string name, Rect rect)
    : Control(form, ControlKind::kImage, std::move(name), rect) {}

void Image::set_picture(std::string path) {
  picture_ = std::move(path);
  changed();
}

DocumentView::DocumentView(Form& form, std::string name, Rect rect)
    : DocumentView(form, ControlKind::kDocumentView, std::move(name), rect) {}

DocumentView::DocumentView(Form& form, ControlKind kind, std::string name, Rect rect)
    : Control(form, kind, std::move(name), rect) {}

void DocumentView::navigate(std::string path) {
  source_ = std::move(path);
  // Rises even when the path is the same, so a repeated request for one document can be told from
  // no request.
  ++navigations_;
  changed();
}

BrowserView::BrowserView(Form& form, std::string name, Rect rect)
    : DocumentView(form, ControlKind::kBrowserView, std::move(name), rect) {}

// ------------------------------------------------------------------------- DatePicker

DatePicker::DatePicker(Form& form, std::string name, Rect rect)
    : Control(form, ControlKind::kDatePicker, std::move(name), rect) {
  value_ = Value::date(core::Date());
}

core::Date DatePicker::date() const {
  return value_.kind() == ValueKind::kDate ? value_.as_date() : core::Date();
}

void DatePicker::show_value(const Value& value) {
  // Anything that is not a date, null included, becomes the empty date, so value_ always holds a
  // date here.
  value_ = value.kind() == ValueKind::kDate ? value : Value::date(core::Date());
}

void DatePicker::drop_down() {
  dropped_ = true;
  changed();
}

void DatePicker::close_drop_down(std::optional<core::Date> picked) {
  dropped_ = false;
  // The picked date goes through choose_value() before on_drop_down_closed runs, so that handler
  // finds the outcome settled. Without a pick the value is untouched, but the handler still runs.
  if (picked) choose_value(Value::date(*picked));
  if (on_drop_down_closed) on_drop_down_closed();
  changed();
}

void DatePicker::handle_key(KeyEvent& ev) {
  const Key& k = ev.key;
  if (k.alt() && k.code() == KeyCode::kDown) {
    drop_down();
    ev.handled = true;
  } else if (dropped_ && !k.ctrl() && !k.alt() &&
             (k.code() == KeyCode::kEsc || k.code() == KeyCode::kEnter)) {
    // Enter and Esc both close without picking; a date arrives only through a caller of
    // close_drop_down().
    close_drop_down(std::nullopt);
    ev.handled = true;
  }
}

}  // namespace ui
