// Date::parse_mdy and Date::from_dtos on arbitrary text: nothing may crash, and a date
// that parses shows and stores as text that reads back as the same day.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/date.h"

namespace {

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

void round_trip(const core::Date& d) {
  check(d.empty() || d.in_range());
  auto shown = core::Date::parse_mdy(d.mdy());
  check(shown.ok() && *shown == d);
  auto stored = core::Date::from_dtos(d.dtos());
  check(stored.ok() && *stored == d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first byte, when there is one, picks the century rollover.
  int rollover = 50;
  if (!text.empty()) {
    rollover = static_cast<unsigned char>(text.front()) % 100;
    text.remove_prefix(1);
  }
  auto typed = core::Date::parse_mdy(text, rollover);
  if (typed.ok()) {
    round_trip(*typed);
  } else {
    check(typed.status().code() == core::StatusCode::kSyntax);
  }
  auto stored = core::Date::from_dtos(text);
  if (stored.ok()) {
    round_trip(*stored);
  } else {
    check(stored.status().code() == core::StatusCode::kSyntax);
  }
  return 0;
}
