// Saved-variable files from arbitrary bytes: parsing must never crash, and a file that
// parses must serialize to a prefix-identical byte string that parses to the same
// variables (unchanged records are re-emitted as read).
#include <cstdint>
#include <string>

#include "platform/data/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = data::MemFile::parse(bytes, "fuzz.mem");
  if (!parsed.ok()) {
    return 0;
  }
  const std::string out = parsed->serialize();
  // Everything before the end mark (or the end) comes back unchanged.
  const std::string records = out.substr(0, out.size() - 1);
  if (bytes.compare(0, records.size(), records) != 0) {
    __builtin_trap();
  }
  // Changing every variable re-encodes it; the result must parse again with the
  // same names and values.
  for (auto& var : parsed->vars()) {
    if (var.type() != data::MemType::kArray) {
      const core::Value v = var.value();
      if (!var.set_value(v).ok()) {
        __builtin_trap();
      }
    }
  }
  auto again = data::MemFile::parse(parsed->serialize(), "fuzz.mem");
  if (!again.ok() || again->vars().size() != parsed->vars().size()) {
    __builtin_trap();
  }
  for (size_t i = 0; i < again->vars().size(); ++i) {
    const auto& a = parsed->vars()[i];
    const auto& b = again->vars()[i];
    if (a.name() != b.name() || a.type() != b.type() ||
        !core::values_identical(a.value(), b.value())) {
      __builtin_trap();
    }
  }
  return 0;
}
