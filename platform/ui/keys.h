// Keys: what a user presses, the run-wide key bindings and the keyboard buffer.
//
// A Key is one key press: a named key (function keys, Esc, Enter, Tab, arrows, ...) or a
// character, with Shift, Ctrl and Alt modifiers. Characters are bytes of the run's code
// page (a host converts from its own text at the screen edge). Letters pressed with Ctrl
// or Alt are kept in upper case, so "CTRL+W" and "ctrl+w" name the same key.
//
// Key names follow the family's labels: "F1".."F12", "ESC", "ENTER", "TAB", "BACKTAB",
// "BACKSPACE", "DEL", "INS", "HOME", "END", "PGUP", "PGDN", "LEFTARROW", "RIGHTARROW",
// "UPARROW", "DNARROW", "SPACEBAR", a single character, each optionally prefixed by
// "SHIFT+", "CTRL+" and "ALT+" ("ALT+F1", "CTRL+W"). Parsing ignores case and also takes
// the short aliases "LEFT", "RIGHT", "UP", "DOWN", "DNARROW", "DELETE", "INSERT", "PAGEUP",
// "PAGEDOWN", "RETURN", "ESCAPE", "SPACE".
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"

namespace ui {

enum class KeyCode : uint8_t {
  kNone,
  kChar,  // a character; Key::ch holds it
  kEnter,
  kTab,
  kEsc,
  kBackspace,
  kDelete,
  kInsert,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kLeft,
  kRight,
  kUp,
  kDown,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

struct Modifiers {
  static constexpr uint8_t kNone = 0;
  static constexpr uint8_t kShift = 1;
  static constexpr uint8_t kCtrl = 2;
  static constexpr uint8_t kAlt = 4;
};

class Key {
 public:
  Key() = default;
  Key(KeyCode code, uint8_t mods = Modifiers::kNone);  // NOLINT: a named key is a key
  // A character key. A plain character keeps its case; with Ctrl or Alt a letter is
  // stored in upper case. Shift is not recorded for characters (the byte says it).
  static Key character(char ch, uint8_t mods = Modifiers::kNone);
  static Key function(int n, uint8_t mods = Modifiers::kNone);  // F1..F12; n outside: none
  static Key ctrl(char letter) { return character(letter, Modifiers::kCtrl); }
  static Key alt(char letter) { return character(letter, Modifiers::kAlt); }
  static Key alt(KeyCode code) { return Key(code, Modifiers::kAlt); }

  // Parses one key name (see the file comment). kSyntax for an unknown name.
  static core::Result<Key> parse(std::string_view name);

  KeyCode code() const { return code_; }
  char ch() const { return ch_; }
  uint8_t mods() const { return mods_; }
  bool none() const { return code_ == KeyCode::kNone; }
  bool is_char() const { return code_ == KeyCode::kChar; }
  // A character typed without Ctrl or Alt: the keys that edit text.
  bool is_text() const { return is_char() && (mods_ & (Modifiers::kCtrl | Modifiers::kAlt)) == 0; }
  bool shift() const { return (mods_ & Modifiers::kShift) != 0; }
  bool ctrl() const { return (mods_ & Modifiers::kCtrl) != 0; }
  bool alt() const { return (mods_ & Modifiers::kAlt) != 0; }
  // Shift+Tab (the family's BACKTAB).
  bool is_backtab() const { return code_ == KeyCode::kTab && shift(); }

  // The canonical name: "ALT+F1", "CTRL+W", "F10", "BACKTAB", "a", "SPACEBAR".
  std::string name() const;

  friend bool operator==(const Key& a, const Key& b) {
    return a.code_ == b.code_ && a.ch_ == b.ch_ && a.mods_ == b.mods_;
  }
  friend bool operator<(const Key& a, const Key& b) {
    if (a.code_ != b.code_) return a.code_ < b.code_;
    if (a.ch_ != b.ch_)
      return static_cast<unsigned char>(a.ch_) < static_cast<unsigned char>(b.ch_);
    return a.mods_ < b.mods_;
  }

 private:
  KeyCode code_ = KeyCode::kNone;
  char ch_ = 0;
  uint8_t mods_ = Modifiers::kNone;
};

// Parses a typed key sequence: plain characters stand for themselves and a key name in
// braces for that key ("ABC{TAB}12{F10}", "{CTRL+W}"). "{{}" types "{". kSyntax for an
// unknown name or an unclosed brace.
core::Result<std::vector<Key>> parse_keys(std::string_view text);

// The run-wide key bindings ("on this key, run that routine"): a key bound here is taken
// before any form sees it, in every form, modal ones included, for as long as it stays
// bound. A binding names the routine it runs; the routine is looked up by name when the
// key is pressed, unless the binding carries its own action.
class KeyBindings {
 public:
  using Action = std::function<void()>;
  struct Binding {
    std::string routine;  // the name shown by queries
    Action action;        // empty: run the routine by name
  };
  using Snapshot = std::map<Key, Binding>;

  // Binds `key` to the routine `routine`, replacing an earlier binding of the key.
  void set(const Key& key, std::string routine);
  // Binds `key` to `action`, shown under `routine` by queries.
  void set(const Key& key, std::string routine, Action action);
  // Removes the binding of `key`; a key without one is left as it is.
  void clear(const Key& key);
  void clear_all() { bindings_.clear(); }
  // The binding of `key`, or nullptr.
  const Binding* find(const Key& key) const;
  // The routine name bound to `key`, or nullopt.
  std::optional<std::string> routine(const Key& key) const;
  bool bound(const Key& key) const { return find(key) != nullptr; }

  // Every binding as it stands, and putting a saved set back exactly (keys bound since
  // are cleared, keys cleared since are bound again).
  Snapshot save() const { return bindings_; }
  void restore(Snapshot snapshot) { bindings_ = std::move(snapshot); }

 private:
  Snapshot bindings_;
};

// Saves the bindings when made and restores them when destroyed: a nested view that
// clears or rebinds keys for its own duration leaves them as it found them.
class ScopedKeyBindings {
 public:
  explicit ScopedKeyBindings(KeyBindings& bindings)
      : bindings_(bindings), saved_(bindings.save()) {}
  ~ScopedKeyBindings() { bindings_.restore(std::move(saved_)); }
  ScopedKeyBindings(const ScopedKeyBindings&) = delete;
  ScopedKeyBindings& operator=(const ScopedKeyBindings&) = delete;

 private:
  KeyBindings& bindings_;
  KeyBindings::Snapshot saved_;
};

// The keyboard buffer: keys put here by a handler are handled, in order, after the
// handler that put them returns (before any further input).
class KeyboardBuffer {
 public:
  void push(const Key& key) { keys_.push_back(key); }
  void push(const std::vector<Key>& keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  bool empty() const { return keys_.empty(); }
  size_t size() const { return keys_.size(); }
  Key pop() {
    Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void clear() { keys_.clear(); }

 private:
  std::deque<Key> keys_;
};

}  // namespace ui
