/*
 * Turns a Qt key press into the model's key by a fixed order of attempts, of which the first that
 * fits decides: keys known by their code, then space, then letters and digits held with Ctrl or
 * Alt, and last the text Qt made of the key. The host's key filter calls key_from_event for a
 * press and then asks is_application_key about the result.
 */
#include "platform/qtui/key_map.h"

#include <QKeyEvent>

#include "platform/qtui/text.h"

namespace qtui {

using ui::Key;
using ui::KeyCode;
using ui::Modifiers;

namespace {

std::optional<KeyCode> named_code(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return KeyCode::kEnter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return KeyCode::kTab;
    case Qt::Key_Escape:
      return KeyCode::kEsc;
    case Qt::Key_Backspace:
      return KeyCode::kBackspace;
    case Qt::Key_Delete:
      return KeyCode::kDelete;
    case Qt::Key_Insert:
      return KeyCode::kInsert;
    case Qt::Key_Home:
      return KeyCode::kHome;
    case Qt::Key_End:
      return KeyCode::kEnd;
    case Qt::Key_PageUp:
      return KeyCode::kPageUp;
    case Qt::Key_PageDown:
      return KeyCode::kPageDown;
    case Qt::Key_Left:
      return KeyCode::kLeft;
    case Qt::Key_Right:
      return KeyCode::kRight;
    case Qt::Key_Up:
      return KeyCode::kUp;
    case Qt::Key_Down:
      return KeyCode::kDown;
    default:
      break;
  }
  // Mapped by offset, so KeyCode must keep kF1 to kF12 in one unbroken run: Key_F3 is two past
  // Key_F1 and gives kF1 + 2.
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::kF1) + (qt_key - Qt::Key_F1));
  }
  return std::nullopt;
}

}  // namespace

std::optional<Key> key_from_event(const QKeyEvent& event, core::CodePage cp) {
  const Qt::KeyboardModifiers qm = event.modifiers();
  uint8_t mods = Modifiers::kNone;
  if (qm & Qt::ShiftModifier) mods |= Modifiers::kShift;
  if (qm & Qt::ControlModifier) mods |= Modifiers::kCtrl;
  if (qm & Qt::AltModifier) mods |= Modifiers::kAlt;
  const int qt_key = event.key();
  // Qt has a key code of its own for Shift+Tab. named_code folds it into kTab, so the Shift has to
  // be added here or it would read as a plain Tab.
  if (qt_key == Qt::Key_Backtab) mods |= Modifiers::kShift;
  if (auto code = named_code(qt_key)) return Key(*code, mods);
  if (qt_key == Qt::Key_Space) return Key::character(' ', mods);

  const bool chord = (mods & (Modifiers::kCtrl | Modifiers::kAlt)) != 0;
  if (chord && qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) {
    return Key::character(static_cast<char>('A' + (qt_key - Qt::Key_A)), mods);
  }
  if (chord && qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
    return Key::character(static_cast<char>('0' + (qt_key - Qt::Key_0)), mods);
  }
  const QString text = event.text();
  if (text.size() != 1 || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7f) {
    return std::nullopt;
  }
  const std::string bytes = from_qstring(text, cp);
  // A '?' in the bytes counts as a character the code page lacks, unless the user really typed
  // '?'.
  if (bytes.size() != 1 || (bytes[0] == '?' && text.at(0) != u'?')) return std::nullopt;
  return Key::character(bytes[0], mods);
}

bool is_application_key(const Key& key) {
  switch (key.code()) {
    case KeyCode::kF1:
      return true;  // ALT+F1 included
    case KeyCode::kF2:
    case KeyCode::kF3:
    case KeyCode::kF4:
    case KeyCode::kF10:
    case KeyCode::kF11:
      return true;
    default:
      return false;
  }
}

}  // namespace qtui
