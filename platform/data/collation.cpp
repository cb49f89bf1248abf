/*
 * Compares texts in byte order or in a dictionary order that ignores case and accents. The
 * dictionary order rests on one 256-entry weight table, built once and read by both
 * collation_key() and collate_compare(), so sorting by key and comparing directly agree.
 */
#include "platform/data/collation.h"

#include <array>
#include <cstdint>

#include "platform/core/value.h"

namespace data {

namespace {

// Weights of the dictionary collation, one per byte of code page 1252: letters fold to
// their unaccented capital; everything else is its own weight.
std::array<unsigned char, 256> make_general_weights() {
  std::array<unsigned char, 256> w{};
  for (int i = 0; i < 256; ++i) {
    // Identity comes first, so the later passes overwrite only the letters that fold; digits,
    // punctuation and the blank keep their own value.
    w[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
  }
  for (int c = 'a'; c <= 'z'; ++c) {
    w[static_cast<size_t>(c)] = static_cast<unsigned char>(c - 'a' + 'A');
  }
  struct Fold {
    unsigned char from;
    unsigned char to;
  };
  static constexpr Fold kFolds[] = {
      {0x8A, 'S'}, {0x9A, 'S'}, {0x8E, 'Z'}, {0x9E, 'Z'}, {0x9F, 'Y'}, {0xC0, 'A'}, {0xC1, 'A'},
      {0xC2, 'A'}, {0xC3, 'A'}, {0xC4, 'A'}, {0xC5, 'A'}, {0xC7, 'C'}, {0xC8, 'E'}, {0xC9, 'E'},
      {0xCA, 'E'}, {0xCB, 'E'}, {0xCC, 'I'}, {0xCD, 'I'}, {0xCE, 'I'}, {0xCF, 'I'}, {0xD1, 'N'},
      {0xD2, 'O'}, {0xD3, 'O'}, {0xD4, 'O'}, {0xD5, 'O'}, {0xD6, 'O'}, {0xD8, 'O'}, {0xD9, 'U'},
      {0xDA, 'U'}, {0xDB, 'U'}, {0xDC, 'U'}, {0xDD, 'Y'}, {0xE0, 'A'}, {0xE1, 'A'}, {0xE2, 'A'},
      {0xE3, 'A'}, {0xE4, 'A'}, {0xE5, 'A'}, {0xE7, 'C'}, {0xE8, 'E'}, {0xE9, 'E'}, {0xEA, 'E'},
      {0xEB, 'E'}, {0xEC, 'I'}, {0xED, 'I'}, {0xEE, 'I'}, {0xEF, 'I'}, {0xF1, 'N'}, {0xF2, 'O'},
      {0xF3, 'O'}, {0xF4, 'O'}, {0xF5, 'O'}, {0xF6, 'O'}, {0xF8, 'O'}, {0xF9, 'U'}, {0xFA, 'U'},
      {0xFB, 'U'}, {0xFC, 'U'}, {0xFD, 'Y'}, {0xFF, 'Y'},
  };
  for (const Fold& f : kFolds) {
    w[f.from] = f.to;
  }
  return w;
}

const std::array<unsigned char, 256>& general_weights() {
  // Built on the first call and shared afterwards; the language runs this initialisation once even
  // when threads race for it.
  static const std::array<unsigned char, 256> weights = make_general_weights();
  return weights;
}

std::string upper_trimmed(std::string_view name) {
  return core::upper(core::trim(name));
}

}  // namespace

bool collation_from_name(std::string_view name, Collation* out) {
  const std::string n = upper_trimmed(name);
  if (n == "MACHINE") {
    *out = Collation::kMachine;
    return true;
  }
  if (n == "GENERAL") {
    *out = Collation::kGeneral;
    return true;
  }
  return false;
}

const char* collation_name(Collation collation) {
  return collation == Collation::kGeneral ? "GENERAL" : "MACHINE";
}

std::string collation_key(Collation collation, std::string_view text) {
  std::string out(text);
  if (collation == Collation::kGeneral) {
    const auto& w = general_weights();
    for (char& c : out) {
      // The cast to unsigned char matters where char is signed: byte 0xE9 would otherwise give a
      // negative index. It becomes 'E', as 'e' does.
      c = static_cast<char>(w[static_cast<unsigned char>(c)]);
    }
  }
  return out;
}

int collate_compare(Collation collation, std::string_view a, std::string_view b) {
  if (collation == Collation::kMachine) {
    return core::text_compare(a, b);
  }
  const auto& w = general_weights();
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Past its end a text counts as blanks, so "AB" equals "ab ", while a tab (9) sorts below the
    // padding (32). "abbott" against "ABBEY" ties on three bytes, then 'O' (79) against 'E' (69)
    // returns 1.
    const unsigned char ca = i < a.size() ? w[static_cast<unsigned char>(a[i])] : ' ';
    const unsigned char cb = i < b.size() ? w[static_cast<unsigned char>(b[i])] : ' ';
    if (ca != cb) {
      return ca < cb ? -1 : 1;
    }
  }
  return 0;
}

}  // namespace data
