/*
 * Maps editing commands to Ctrl keys and back through one table, and carries the commands out on a
 * control. The Form overload finds the focused control and hands it to the Control overload, which
 * moves text between the control and the host's clipboard and leaves the actual change to the
 * control's own methods.
 */
#include "platform/ui/editing.h"

#include <algorithm>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/form.h"
#include "platform/ui/host.h"
#include "platform/ui/runtime.h"

namespace ui {

namespace {

// kClear has no entry, so edit_command_key() returns a default Key for it.
constexpr struct {
  EditCommand command;
  char letter;
} kKeys[] = {
    {EditCommand::kUndo, 'Z'}, {EditCommand::kRedo, 'R'},  {EditCommand::kCut, 'X'},
    {EditCommand::kCopy, 'C'}, {EditCommand::kPaste, 'V'}, {EditCommand::kSelectAll, 'A'},
};

}  // namespace

std::optional<EditCommand> edit_command_for(const Key& key) {
  for (const auto& k : kKeys) {
    if (key == Key::ctrl(k.letter)) return k.command;
  }
  return std::nullopt;
}

Key edit_command_key(EditCommand command) {
  for (const auto& k : kKeys) {
    if (k.command == command) return Key::ctrl(k.letter);
  }
  return Key();
}

bool run_edit_command(Control& control, EditCommand command) {
  Host& host = control.form().runtime().host();
  switch (command) {
    case EditCommand::kUndo:
      return control.undo_typing();
    case EditCommand::kRedo:
      return control.redo_typing();
    case EditCommand::kCopy:
      host.set_clipboard_text(control.edit_text());
      return true;
    case EditCommand::kCut:
      // Tested before the clipboard is touched, so a refused Cut leaves the clipboard as it was.
      if (!control.edits_text()) return false;
      host.set_clipboard_text(control.edit_text());
      return control.put_text("");
    case EditCommand::kClear:
      return control.put_text("");
    case EditCommand::kPaste: {
      if (!control.edits_text()) return false;
      const std::string pasted = host.clipboard_text();
      if (control.kind() == ControlKind::kEditBox) {
        const auto* box = dynamic_cast<const EditBox*>(&control);
        std::string text = control.value().kind() == core::ValueKind::kText
                               ? control.value().as_text()
                               : std::string();
        // The cursor may lie past the end of the stored text, and insert() would throw there. With
        // "abcd", cursor 2 and "XY" pasted, the text becomes "abXYcd" and the cursor goes to 4.
        const size_t at = std::min(text.size(), static_cast<size_t>(box->cursor()));
        text.insert(at, pasted);
        const bool done = control.put_text(text);
        // Set after put_text(), because the new position counts the pasted characters.
        control.set_text_cursor(static_cast<int>(at + pasted.size()));
        return done;
      }
      return control.put_text(pasted);
    }
    case EditCommand::kSelectAll:
      return control.select_text();
  }
  return false;
}

bool run_edit_command(Form& form, EditCommand command) {
  Control* c = form.focused();
  return c != nullptr && run_edit_command(*c, command);
}

}  // namespace ui
