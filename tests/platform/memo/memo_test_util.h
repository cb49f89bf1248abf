// Helpers of the memo tests: the memo pointers of a sample table (a decoder just big
// enough for that) and hand-built memo file bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace memo_test {

// The memo block numbers of field `field` in every record of the .dbf bytes, in
// record order; 0 for an empty memo. Handles 10-wide ASCII pointers (0x83, 0x8B,
// 0xF5) and 4-wide uint32 pointers (native tables). Fails the calling test (and
// returns what it has) when the field is missing.
std::vector<uint32_t> memo_pointers(const std::string& dbf, const std::string& field);

inline void put_be32(std::string& s, size_t at, uint32_t v) {
  if (s.size() < at + 4) {
    s.resize(at + 4, '\0');
  }
  for (int i = 0; i < 4; ++i) {
    s[at + i] = static_cast<char>(v >> (24 - 8 * i));
  }
}

inline void put_le32(std::string& s, size_t at, uint32_t v) {
  if (s.size() < at + 4) {
    s.resize(at + 4, '\0');
  }
  for (int i = 0; i < 4; ++i) {
    s[at + i] = static_cast<char>(v >> (8 * i));
  }
}

inline uint32_t get_be32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  }
  return v;
}

// A 512-byte FPT header.
inline std::string fpt_header(uint32_t next_free, uint16_t block_size) {
  std::string h(512, '\0');
  put_be32(h, 0, next_free);
  h[6] = static_cast<char>(block_size >> 8);
  h[7] = static_cast<char>(block_size & 0xFF);
  return h;
}

// Writes an FPT memo at `block`; the file then ends right after its data (unpadded).
inline void fpt_memo(std::string& file, uint32_t block, uint32_t block_size, uint32_t type,
                     const std::string& data) {
  const size_t at = size_t{block} * block_size;
  put_be32(file, at, type);
  put_be32(file, at + 4, static_cast<uint32_t>(data.size()));
  file.replace(at + 8, std::string::npos, data);
}

}  // namespace memo_test
