// Text at the screen edge. The form model keeps text as bytes of the run's code page
// (keys, captions, values); Qt keeps UTF-16. These convert between them for one code
// page. Every code page we support is one byte per character, so character i of the
// QString is byte i of the model's text: cursor and selection offsets carry over as
// they are.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/core/codepage.h"

namespace qtui {

// Bytes of `cp` as a QString; never fails (every byte has a character).
QString to_qstring(std::string_view bytes, core::CodePage cp);
// A QString as bytes of `cp`; characters the code page lacks become '?'.
std::string from_qstring(const QString& text, core::CodePage cp);
// Paths and other UTF-8 text (file names from dialogs, report texts).
inline QString utf8(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace qtui
