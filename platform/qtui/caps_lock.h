// The keyboard's Caps Lock on the display the program uses. Only the X11 (xcb)
// platform can switch it, through XKB (XkbLockModifiers on the core keyboard); on
// other platforms, and in builds without libX11, both calls answer none and the host
// keeps recording the wish.
#pragma once

#include <optional>

namespace qtui {

// Locks (or unlocks) Caps Lock; the state read back afterwards, or none when this
// platform cannot switch it.
std::optional<bool> switch_caps_lock(bool on);
// The state of Caps Lock, or none when it cannot be read here.
std::optional<bool> read_caps_lock();

}  // namespace qtui
