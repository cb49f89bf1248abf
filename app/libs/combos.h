// libs/combos: the family's drop-down lists for coded fields of the sibling modules'
// records (the report records `oh1`, the culvert records `culvert`, the records
// `cr86`) and the township list.
//
// Each list shows the rows of an option table that belong to the field it is bound to:
// the option tables number their options by the box of the paper form (`box`). On
// getting the focus a list selects its option table in the form's session, limits it
// to the rows of its binding's box (a binding no rule names: no limit, every option
// shows) and goes to the first row; on losing the focus it removes the limit and
// selects the record table again. The first column's value is what the field
// receives. The lists live in a form whose data is a bind::SessionBinding (every
// libs::form's is); the form opens the tables they name (none of this module's forms
// places them).
//
// | class    | rows of                          | widths        | default binding  | record table |
// |----------|----------------------------------|---------------|------------------|--------------|
// | township | town: unit, tname                | 60, 200       | OH1.UNIT         | oh1          |
// | options  | oh1opt: option, desc             | 49, 350       | oh1.severe       | oh1          |
// | sqlopt   | as options                       | as options    | severeb          | oh1          |
// | account  | as options, and typed text       | as options    | oh1.severe       | oh1          |
// | cr87     | copts: option, desc, desc2       | 49, 250, 250  | culvert.roadid   | culvert      |
// | cr86     | cr86opts: option, desc, desc2    | 49, 250, 250  | cr86.one         | cr86         |
//
// township sets no limit. graphpreview is the modal chart preview window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/libs/form.h"
#include "platform/data/session.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"

namespace libs::combos {

// The box of a binding, by the rules of each class; nullopt for a binding no rule
// names. options and account compare whole texts (trailing blanks ignored); sqlopt
// tries the stems of the prefix order as beginnings of the binding, the first that
// begins it giving the box.
std::optional<int> options_box(std::string_view binding);
std::optional<int> sqlopt_box(std::string_view binding);
std::optional<int> cr87_box(std::string_view binding);
std::optional<int> cr86_box(std::string_view binding);

// What one list class is made of.
struct ListSpec {
  std::string option_table;  // the row source's alias
  std::string record_table;  // selected again on losing the focus
  std::vector<ui::ComboBox::Column> columns;
  std::string default_binding;
  std::optional<int> (*box_of)(std::string_view binding) = nullptr;  // null: no limit
};

// A drop-down list over an option table, limited to its binding's box while it has
// the focus (see the file comment).
class OptionList : public ui::ComboBox {
 public:
  OptionList(ui::Form& form, std::string name, ui::Rect rect, ListSpec spec);

  const ListSpec& spec() const { return spec_; }
  // The box of the control's binding now; nullopt when no rule names it.
  std::optional<int> box() const;

 protected:
  // The form's session, or nullptr when the form's data is not a session.
  data::Session* session() const;
  // The option table's view, or nullptr when it is not open.
  data::Cursor* option_view() const;

 private:
  void got_focus();
  void lost_focus();

  ListSpec spec_;
};

class township : public OptionList {
 public:
  township(ui::Form& form, std::string name, ui::Rect rect);
};

class options : public OptionList {
 public:
  options(ui::Form& form, std::string name, ui::Rect rect);
};

class sqlopt : public OptionList {
 public:
  sqlopt(ui::Form& form, std::string name, ui::Rect rect);
};

class cr87 : public OptionList {
 public:
  cr87(ui::Form& form, std::string name, ui::Rect rect);
};

class cr86 : public OptionList {
 public:
  cr86(ui::Form& form, std::string name, ui::Rect rect);
};

// options with typing. A printable character (codes 32 to 126) makes the list
// editable; the text before the cursor plus the character is matched, case ignored,
// against the beginnings of the items in list order: the first item that begins with it
// becomes the text, with the cursor after the typed part and the rest selected; without
// a match the typing stands. Backspace removes the selected rest and one character.
// On leaving, a text that is not empty and not one of the items brings the question
// kNotFoundQuestion (Yes/No, question icon, no title): Yes appends a record holding the
// text in the first column's field (and the list's box in `box`, so the new option is
// one of the box's rows), committed at once and forced when the table is buffered, and
// reads the list again; No empties the text, so the field receives blanks.
class account : public OptionList {
 public:
  static constexpr std::string_view kNotFoundQuestion =
      "This value was not found in the table,\nDo you want to save it in the table?";

  account(ui::Form& form, std::string name, ui::Rect rect);

  // The cursor's place in the text and the length of the selected rest after it.
  int cursor() const { return cursor_; }
  int selection_length() const { return selection_; }

 protected:
  void entered() override;
  void handle_key(ui::KeyEvent& ev) override;
  bool finish_edit() override;

 private:
  std::string text() const;
  void show_typed(const std::string& typed);
  // Appends the text as a new option; false (reported by the commit) when refused.
  bool add_option(const std::string& text);

  int cursor_ = 0;
  int selection_ = 0;
};

// The chart preview: modal, kept above other windows, titled "Graph Preview", not
// closable from its title bar; the chart shows in the image `oleGraph` (set_chart);
// "Return To Wizard" closes the window and returns to the caller. It runs in its
// caller's data session and binds nothing.
class graphpreview : public form {
 public:
  explicit graphpreview(Program& program, std::string name = "graphpreview");
  // The chart picture to show (a file path).
  void set_chart(std::string picture);
};

}  // namespace libs::combos
