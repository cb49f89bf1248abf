// The fixed-width text rules of value.h: blank padding, trims, ASCII case and the
// leading-number reading.
#include <algorithm>

#include "platform/core/value.h"

namespace core {
namespace {

constexpr char kBlank = ' ';

// Plain range tests do not depend on the locale and stay defined for bytes above 0x7F, where char
// may be negative.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

}  // namespace

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ignore_case(std::string_view a, std::string_view b) {
  // The sizes must be compared first, because std::equal reads as many bytes from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_upper(x) == ascii_upper(y);
         });
}

bool is_identifier(std::string_view text, size_t max_length) {
  // The empty test has to come before text[0] is read.
  if (text.empty() || text.size() > max_length || !is_name_start(text[0])) {
    return false;
  }
  return std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return is_name_start(c) || is_digit(c); });
}

std::string quoted_excerpt(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string out = "\"";
  out.append(text.substr(0, kShown));
  // A text of exactly 40 bytes is shown whole, without dots.
  if (text.size() > kShown) {
    out += "...";
  }
  out += '"';
  return out;
}

bool text_equal(std::string_view a, std::string_view b) { return trim_right(a) == trim_right(b); }

int text_compare(std::string_view a, std::string_view b) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // A position past the end reads as a blank, so "AB" sorts after "AB" followed by byte 0x01,
    // since 0x20 is the larger.
    const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : kBlank);
    const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : kBlank);
    if (ca != cb) {
      return ca < cb ? -1 : 1;
    }
  }
  return 0;
}

bool text_starts_with(std::string_view text, std::string_view prefix) {
  // substr stops at the end of a short text, which then compares unequal. A prefix of blanks alone
  // trims to nothing and matches any text.
  return text.substr(0, trim_right(prefix).size()) == trim_right(prefix);
}

Decimal leading_number(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
    ++pos;
  }
  // Marks the sign, if there is one, so that the slice passed to parse includes it.
  const size_t begin = pos;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    ++pos;
  }
  bool any_digit = false;
  bool point = false;
  for (; pos < text.size(); ++pos) {
    if (is_digit(text[pos])) {
      any_digit = true;
    } else if (text[pos] == '.' && !point) {
      point = true;
    } else {
      // A second point ends the number too: "1.2.3" is read as 1.2.
      break;
    }
  }
  if (!any_digit) {
    return Decimal();
  }
  const std::string_view number = text.substr(begin, pos - begin);
  // Any failure here ends in the saturation below, so Decimal::parse has to accept the shapes this
  // scan yields, such as "5.", ".5" and "+5".
  auto d = Decimal::parse(number);
  if (d.ok()) {
    return *d;
  }
  // The only failure left is 39 integer digits or more.
  constexpr Int128 kMaxUnits = [] {
    // Grows as 9, 99, 999 and so on, because the language has no 128-bit literal.
    Int128 v = 0;
    for (int i = 0; i < Decimal::kMaxDigits; ++i) {
      v = v * 10 + 9;
    }
    return v;
  }();
  return Decimal::from_units(number.front() == '-' ? -kMaxUnits : kMaxUnits, 0);
}

std::string pad_right(std::string_view text, size_t width) {
  // substr takes at most what the text holds, so one resize serves both the cut and the padding.
  std::string out(text.substr(0, width));
  out.resize(width, kBlank);
  return out;
}

std::string pad_left(std::string_view text, size_t width) {
  if (text.size() >= width) {
    return std::string(text.substr(0, width));
  }
  std::string out(width - text.size(), kBlank);
  out.append(text);
  return out;
}

// The result is a view into the caller's bytes, which must outlive it; a text of blanks alone
// gives an empty view. trim_left() and trim() work the same way.
std::string_view trim_right(std::string_view text) {
  const size_t end = text.find_last_not_of(kBlank);
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view trim_left(std::string_view text) {
  const size_t begin = text.find_first_not_of(kBlank);
  return begin == std::string_view::npos ? std::string_view() : text.substr(begin);
}

std::string_view trim(std::string_view text) { return trim_left(trim_right(text)); }

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_upper);
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

}  // namespace core
