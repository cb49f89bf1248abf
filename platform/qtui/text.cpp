#include "platform/qtui/text.h"

namespace qtui {

QString to_qstring(std::string_view bytes, core::CodePage cp) {
  return utf8(core::to_utf8(bytes, cp));
}

std::string from_qstring(const QString& text, core::CodePage cp) {
  auto bytes = core::from_utf8(utf8(text), cp);
  // A QString always converts to well-formed UTF-8, so this cannot fail; keep the
  // length regardless.
  return bytes.ok() ? *bytes : std::string(static_cast<size_t>(text.size()), '?');
}

}  // namespace qtui
