// Keys at the screen edge: a Qt key press as the form model's ui::Key.
#pragma once

#include <optional>

#include "platform/core/codepage.h"
#include "platform/ui/keys.h"

class QKeyEvent;

namespace qtui {

// The model's key for a Qt key press: named keys by their Qt key code (keypad keys
// as their main-block twins), letters pressed with Ctrl or Alt by the key code (Qt's
// text for them is a control character or nothing), other characters by their text in
// `cp`. Shift+Tab is BACKTAB. None for keys the model has no name for (modifier keys
// alone, media keys, characters the code page lacks).
std::optional<ui::Key> key_from_event(const QKeyEvent& event, core::CodePage cp);

// The keys the host takes at application level, before any widget, the menu bar or
// the window manager can use them: F1 to F4, F10, F11 and ALT+F1 (with any other
// modifiers). The program binds pop-ups, help and the emergency exit to them.
bool is_application_key(const ui::Key& key);

}  // namespace qtui
