// The editing operations of the Edit pad on the focused control of a form: undo and
// redo of typing, cut, copy, paste, clear and select all, through the host's clipboard.
//
// Text controls keep their Ctrl keys: Ctrl+Z, Ctrl+R, Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+A
// reach the focused control (after the form's key preview) and do what the bar does;
// the menu shows them beside its bars without taking them (Bar::set_shown_key).
//
// The platform's text controls select their whole value or nothing, so Cut and Copy
// take the field's whole text (trailing blanks dropped), Clear blanks it, and Paste
// replaces it with the clipboard's text (an edit box inserts it at its cursor), typed
// in as keys are: masks and upper case apply, and the value is stored when the focus
// leaves. Undo drops what was typed since the value was last stored; Redo puts it back.
#pragma once

#include <optional>

#include "platform/ui/keys.h"

namespace ui {

class Control;
class Form;

enum class EditCommand { kUndo, kRedo, kCut, kCopy, kPaste, kClear, kSelectAll };

// The command a Ctrl key stands for in a text control, or none.
std::optional<EditCommand> edit_command_for(const Key& key);
// The Ctrl key of `command`.
Key edit_command_key(EditCommand command);

// Runs `command` on `control`; false (nothing changes) when the control does not edit
// text, or for Undo/Redo when there is nothing to undo or redo. Copy works on any
// control that shows text.
bool run_edit_command(Control& control, EditCommand command);
// The same on `form`'s focused control; false when none has the focus.
bool run_edit_command(Form& form, EditCommand command);

}  // namespace ui
