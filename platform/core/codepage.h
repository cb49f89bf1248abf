// Code pages. Table text stays in its code page's bytes everywhere below the screen;
// these functions convert at the edge. Supported: 1252 (Windows ANSI), 437 and 850
// (DOS), and 1250 for the samples' central-European table. The DBF code-page mark
// (header byte 29) maps to and from a code page number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/status.h"

namespace core {

enum class CodePage : int {
  kCp437 = 437,
  kCp850 = 850,
  kCp1250 = 1250,
  kCp1252 = 1252,
};

// The code page of a DBF mark (0x01 -> 437, 0x02 -> 850, 0x03 -> 1252, 0xC8 -> 1250);
// nullopt for 0x00 (no mark) and marks we do not convert.
std::optional<CodePage> codepage_from_mark(uint8_t mark);
uint8_t mark_from_codepage(CodePage cp);

// Bytes of `cp` to UTF-8. Every byte has a character (undefined 1252 bytes map to the
// C1 controls, as the platform's conversion does), so this never fails.
std::string to_utf8(std::string_view bytes, CodePage cp);
// UTF-8 to bytes of `cp`; characters the code page lacks become '?'. kInvalidArgument
// for malformed UTF-8.
Result<std::string> from_utf8(std::string_view utf8, CodePage cp);

}  // namespace core
