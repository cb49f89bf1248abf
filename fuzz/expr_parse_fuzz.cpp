// Parses arbitrary bytes as an expression; whatever parses must print, in both styles,
// to text that parses back to the same tree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/expr/parser.h"
#include "platform/expr/printer.h"

namespace {

void check_round_trip(const expr::Node& tree, expr::PrintStyle style) {
  const std::string text = expr::print(tree, style);
  auto back = expr::parse(text);
  if (!back.ok()) {
    std::fprintf(stderr, "printed text does not parse: [%s]: %s\n", text.c_str(),
                 back.status().to_string().c_str());
    std::abort();
  }
  if (!expr::same_tree(tree, **back)) {
    std::fprintf(stderr, "printed text reads back as another tree: [%s]\n", text.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = expr::parse(text);
  if (!tree.ok()) {
    return 0;
  }
  check_round_trip(**tree, expr::PrintStyle::kKey);
  check_round_trip(**tree, expr::PrintStyle::kReadable);
  return 0;
}
