/*
 * Turns key names into Key values and back, and keeps the map from keys to routines. Key::parse
 * strips modifier prefixes, then builds the key through Key::character or the name table, which
 * Key::name reads in the other direction. parse_keys splits typed text and hands each braced name
 * to Key::parse. Lookups in KeyBindings compare code, character and modifiers exactly, so they
 * depend on Key::character storing equal presses in one form.
 */
#include "platform/ui/keys.h"

#include <cctype>
#include <utility>

#include "platform/core/value.h"

namespace ui {
namespace {

// Names must be in upper case, because Key::parse compares them with upper-cased input.
struct NamedKey {
  std::string_view name;
  KeyCode code;
};

// The first name of each code is its canonical name.
constexpr NamedKey kNames[] = {
    {"ENTER", KeyCode::kEnter},
    {"RETURN", KeyCode::kEnter},
    {"TAB", KeyCode::kTab},
    {"ESC", KeyCode::kEsc},
    {"ESCAPE", KeyCode::kEsc},
    {"BACKSPACE", KeyCode::kBackspace},
    {"DEL", KeyCode::kDelete},
    {"DELETE", KeyCode::kDelete},
    {"INS", KeyCode::kInsert},
    {"INSERT", KeyCode::kInsert},
    {"HOME", KeyCode::kHome},
    {"END", KeyCode::kEnd},
    {"PGUP", KeyCode::kPageUp},
    {"PAGEUP", KeyCode::kPageUp},
    {"PGDN", KeyCode::kPageDown},
    {"PAGEDOWN", KeyCode::kPageDown},
    {"LEFTARROW", KeyCode::kLeft},
    {"LEFT", KeyCode::kLeft},
    {"RIGHTARROW", KeyCode::kRight},
    {"RIGHT", KeyCode::kRight},
    {"UPARROW", KeyCode::kUp},
    {"UP", KeyCode::kUp},
    {"DNARROW", KeyCode::kDown},
    {"DOWNARROW", KeyCode::kDown},
    {"DOWN", KeyCode::kDown},
    {"F1", KeyCode::kF1},
    {"F2", KeyCode::kF2},
    {"F3", KeyCode::kF3},
    {"F4", KeyCode::kF4},
    {"F5", KeyCode::kF5},
    {"F6", KeyCode::kF6},
    {"F7", KeyCode::kF7},
    {"F8", KeyCode::kF8},
    {"F9", KeyCode::kF9},
    {"F10", KeyCode::kF10},
    {"F11", KeyCode::kF11},
    {"F12", KeyCode::kF12},
};

}  // namespace

Key::Key(KeyCode code, uint8_t mods) : code_(code), mods_(mods) {}

Key Key::character(char ch, uint8_t mods) {
  Key k;
  k.code_ = KeyCode::kChar;
  // Shift is dropped so that an "A" typed with Shift equals the "A" parsed from text; keeping the
  // bit would make them different map keys.
  k.mods_ = static_cast<uint8_t>(mods & ~Modifiers::kShift);
  // The cast to unsigned char is required: toupper is undefined for negative values, which bytes
  // above 127 can be.
  k.ch_ = (k.mods_ & (Modifiers::kCtrl | Modifiers::kAlt)) != 0
              ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch)))
              : ch;
  return k;
}

Key Key::function(int n, uint8_t mods) {
  if (n < 1 || n > 12) return Key();
  // Relies on kF1 to kF12 being consecutive in KeyCode: n = 3 gives kF1 + 2, which is kF3.
  return Key(static_cast<KeyCode>(static_cast<int>(KeyCode::kF1) + n - 1), mods);
}

core::Result<Key> Key::parse(std::string_view name) {
  if (name.empty()) return core::Status::Syntax("empty key name");
  uint8_t mods = Modifiers::kNone;
  std::string_view rest = name;
  // A name of one character is that character, even "+".
  while (rest.size() > 1) {
    // Six characters cover the longest prefix, "SHIFT+". Prefixes may come in any order, and
    // repeating one sets the same bit again. "CTRL++" loses "CTRL+" and stops at "+", which
    // becomes the character; a bare "CTRL+" leaves nothing and ends as an unknown name.
    const std::string head = core::upper(rest.substr(0, 6));
    if (head.starts_with("SHIFT+")) {
      mods |= Modifiers::kShift;
      rest.remove_prefix(6);
    } else if (head.starts_with("CTRL+")) {
      mods |= Modifiers::kCtrl;
      rest.remove_prefix(5);
    } else if (head.starts_with("ALT+")) {
      mods |= Modifiers::kAlt;
      rest.remove_prefix(4);
    } else {
      break;
    }
  }
  if (rest.size() == 1) return character(rest[0], mods);
  const std::string up = core::upper(rest);
  if (up == "SPACEBAR" || up == "SPACE") return character(' ', mods);
  if (up == "BACKTAB") return Key(KeyCode::kTab, static_cast<uint8_t>(mods | Modifiers::kShift));
  for (const NamedKey& k : kNames) {
    if (k.name == up) return Key(k.code, mods);
  }
  return core::Status::Syntax("unknown key name \"" + std::string(name) + "\"");
}

std::string Key::name() const {
  if (code_ == KeyCode::kNone) return "";
  std::string out;
  uint8_t mods = mods_;
  // Shift+Tab has its own name, so Shift must not be printed as well. Ctrl+Shift+Tab becomes
  // "CTRL+BACKTAB", which Key::parse reads back to the same key.
  const bool backtab = code_ == KeyCode::kTab && (mods & Modifiers::kShift) != 0;
  if (backtab) mods = static_cast<uint8_t>(mods & ~Modifiers::kShift);
  if (mods & Modifiers::kShift) out += "SHIFT+";
  if (mods & Modifiers::kCtrl) out += "CTRL+";
  if (mods & Modifiers::kAlt) out += "ALT+";
  if (backtab) return out + "BACKTAB";
  if (code_ == KeyCode::kChar) {
    if (ch_ == ' ') return out + "SPACEBAR";
    return out + std::string(1, ch_);
  }
  for (const NamedKey& k : kNames) {
    if (k.code == code_) return out + std::string(k.name);
  }
  return out;
}

core::Result<std::vector<Key>> parse_keys(std::string_view text) {
  std::vector<Key> keys;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '{') {
      keys.push_back(Key::character(text[i]));
      ++i;
      continue;
    }
    // "{{}" is a literal brace: the name inside is "{".
    const size_t close = text.find('}', i + 2);
    // The search began two places after the opening brace, so a name has at least one character:
    // "{}}" types a closing brace, while "{}" at the end of the text counts as unclosed.
    if (close == std::string_view::npos) {
      return core::Status::Syntax("unclosed brace in key text at offset " + std::to_string(i));
    }
    // A bad name ends the whole parse, and the keys read before it are not returned.
    INV_ASSIGN_OR_RETURN(Key k, Key::parse(text.substr(i + 1, close - i - 1)));
    keys.push_back(k);
    i = close + 1;
  }
  return keys;
}

void KeyBindings::set(const Key& key, std::string routine) {
  // The null action marks a binding that is run by its routine name.
  bindings_[key] = Binding{std::move(routine), nullptr};
}

void KeyBindings::set(const Key& key, std::string routine, Action action) {
  bindings_[key] = Binding{std::move(routine), std::move(action)};
}

void KeyBindings::clear(const Key& key) { bindings_.erase(key); }

// The pointer leads into the map and stays good until this key is cleared or the whole set is
// cleared or restored.
const KeyBindings::Binding* KeyBindings::find(const Key& key) const {
  auto it = bindings_.find(key);
  return it == bindings_.end() ? nullptr : &it->second;
}

std::optional<std::string> KeyBindings::routine(const Key& key) const {
  const Binding* b = find(key);
  if (b == nullptr) return std::nullopt;
  return b->routine;
}

}  // namespace ui
