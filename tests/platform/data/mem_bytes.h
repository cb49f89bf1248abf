// Hand-built bytes of saved-variable files for the data tests: one 32-byte header per
// variable (name field at 0, type at 11, bytes 16 and 17) followed by its value.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

namespace mem_bytes {

// Day number (JDN) of 2000-01-01, as date records store it.
constexpr double kJan1st2000 = 2451545;

inline std::string le_double(double d) {
  const auto bits = std::bit_cast<uint64_t>(d);
  std::string out;
  for (int i = 0; i < 8; ++i) {
    out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  }
  return out;
}

// A 32-byte header: name field, type byte, bytes 16 and 17; the rest zero.
inline std::string header(const std::string& name, unsigned char type, unsigned char b16,
                          unsigned char b17) {
  std::string h(32, '\0');
  h.replace(0, name.size(), name);
  h[11] = static_cast<char>(type);
  h[16] = static_cast<char>(b16);
  h[17] = static_cast<char>(b17);
  return h;
}

inline std::string text_rec(const std::string& name, const std::string& text,
                            unsigned char type = 'C') {
  const size_t n = text.size() + 1;
  return header(name, type, n & 0xFF, n >> 8) + text + std::string(1, '\0');
}
inline std::string number_rec(const std::string& name, double d, unsigned char width = 10,
                              unsigned char decimals = 2) {
  return header(name, 'N', width, decimals) + le_double(d);
}
inline std::string date_rec(const std::string& name, double jdn) {
  return header(name, 'D', 1, 0) + le_double(jdn);
}
inline std::string logical_rec(const std::string& name, bool b) {
  return header(name, 'L', 1, 0) + std::string(1, b ? '\1' : '\0');
}
// A long-name record: empty name field, lower-case type, uint16 length + name.
inline std::string long_text_rec(const std::string& name, const std::string& text) {
  const size_t n = text.size() + 1;
  std::string r = header("", 'c', n & 0xFF, n >> 8);
  r.push_back(static_cast<char>(name.size() & 0xFF));
  r.push_back(static_cast<char>(name.size() >> 8));
  return r + name + text + std::string(1, '\0');
}

}  // namespace mem_bytes
