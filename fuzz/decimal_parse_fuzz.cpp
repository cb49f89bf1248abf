// Decimal::parse and the formatting paths on arbitrary text: nothing may crash, and a
// parsed value's shortest text, its fixed formats and its field text read back as the
// same (or the rounded) value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/decimal.h"
#include "platform/core/value.h"

namespace {

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)core::leading_number(text);
  auto parsed = core::Decimal::parse(text);
  if (!parsed.ok()) {
    return 0;
  }
  const core::Decimal d = *parsed;
  auto back = core::Decimal::parse(d.to_string());
  check(back.ok() && *back == d);
  for (int decimals : {0, 2, d.scale(), core::Decimal::kMaxScale}) {
    const core::Decimal r = d.rounded(decimals);
    auto formatted = core::Decimal::parse(d.format(decimals));
    check(formatted.ok() && *formatted == r);
    auto field = d.format_field(20, decimals);
    if (field.ok()) {
      check(field->size() == 20);
      auto stored = core::Decimal::parse(*field);
      check(stored.ok() && *stored == r);
    } else {
      check(field.status().code() == core::StatusCode::kOverflow);
    }
  }
  (void)d.to_double();
  (void)d.to_int64();
  (void)core::Decimal::checked_mul(d, d);
  (void)core::Decimal::checked_add(d, d);
  if (!d.is_zero()) {
    (void)core::Decimal::divide(core::Decimal::from_int(1), d, 18);
    auto one = core::Decimal::divide(d, d, 2);
    check(one.ok() && *one == core::Decimal::from_int(1));
  }
  return 0;
}
