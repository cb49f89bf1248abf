// PadDialog: the small modal dialog of the framework's pads (Go to, Locate, Sort, Set
// Filter, Find, Replace, Print Setup): a column of labelled fields, then OK (the
// default button: Enter) and Cancel (the cancel button: Esc).
//
// A field is a text box (text of a width, or a whole number) or a drop-down list. ask()
// shows the dialog and returns the values when OK was pressed, none when it was
// cancelled or closed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/form.h"

namespace framework {

struct DialogField {
  enum class Kind { kText, kNumber, kChoice };
  std::string name;   // the control's name ("txtRecord")
  std::string label;  // shown to its left
  Kind kind = Kind::kText;
  std::string initial;             // the text, the number's digits, or the item chosen
  std::vector<std::string> items;  // kChoice
  int width = 40;                  // kText: characters

  static DialogField text(std::string name, std::string label, std::string initial,
                          int width = 40) {
    return {std::move(name), std::move(label), Kind::kText, std::move(initial), {}, width};
  }
  static DialogField number(std::string name, std::string label, std::string initial) {
    return {std::move(name), std::move(label), Kind::kNumber, std::move(initial), {}, 10};
  }
  static DialogField choice(std::string name, std::string label, std::string initial,
                            std::vector<std::string> items) {
    return {std::move(name), std::move(label), Kind::kChoice, std::move(initial),
            std::move(items), 0};
  }
};

// What OK returned: each field's text (trailing blanks dropped; a number's digits; the
// item chosen) and, for drop-down lists, the 1-based index of the item (0: none).
struct DialogValues {
  std::map<std::string, std::string, std::less<>> text;
  std::map<std::string, int, std::less<>> index;
  const std::string& operator[](std::string_view name) const;
};

class PadDialog final : public ui::Form {
 public:
  PadDialog(ui::Runtime& runtime, std::string name, std::string caption,
            std::vector<DialogField> fields, std::string ok_caption = "OK");

  // Shows the dialog modally (see the file comment).
  static std::optional<DialogValues> ask(ui::Runtime& runtime, std::string name,
                                         std::string caption, std::vector<DialogField> fields,
                                         std::string ok_caption = "OK");

 private:
  void ok();

  std::vector<DialogField> fields_;
  std::optional<DialogValues> values_;
};

}  // namespace framework
