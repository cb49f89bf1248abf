/*
 * Reads and sets Caps Lock through XKB in builds with X11, and answers none in the others.
 */
#include "platform/qtui/caps_lock.h"

#include <QGuiApplication>

#if defined(INV_HAVE_X11)
#include <X11/XKBlib.h>
#endif

namespace qtui {

#if defined(INV_HAVE_X11)
namespace {

Display* x11_display() {
  auto* app = qGuiApp;
  if (app == nullptr) return nullptr;
  // Null when Qt runs on a platform other than xcb, such as Wayland.
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->display() : nullptr;
}

}  // namespace

std::optional<bool> read_caps_lock() {
  Display* dpy = x11_display();
  if (dpy == nullptr) return std::nullopt;
  XkbStateRec state;
  if (XkbGetState(dpy, XkbUseCoreKbd, &state) != Success) return std::nullopt;
  return (state.locked_mods & LockMask) != 0;
}

std::optional<bool> switch_caps_lock(bool on) {
  Display* dpy = x11_display();
  if (dpy == nullptr) return std::nullopt;
  if (!XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, on ? LockMask : 0)) return std::nullopt;
  // The lock request is only queued; XSync waits until the server has handled it, so the read
  // below sees the new state.
  XSync(dpy, False);
  return read_caps_lock();
}

#else

std::optional<bool> read_caps_lock() { return std::nullopt; }
std::optional<bool> switch_caps_lock(bool on) {
  (void)on;
  return std::nullopt;
}

#endif

}  // namespace qtui
