// Helpers for the compound-index tests: building keys, dumping a tag in the form the
// independent reader prints, reading page fields of a file held in a MemoryEnv.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/table/cdx_file.h"
#include "platform/table/index_key.h"
#include "tests/support/status_testing.h"

namespace cdx_test {

inline std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') {
    s.pop_back();
  }
  return s;
}

// A character key padded to `len`.
inline std::string ck(const std::string& s, size_t len) { return table::character_key(s, len); }

// "key recno" lines as `index_dump -n --type=char` prints them (keys without trailing
// blanks), in the tag's physical order.
inline std::vector<std::string> dump_lines(const std::vector<table::IndexEntry>& entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const auto& e : entries) {
    out.push_back(rtrim(e.key) + " " + std::to_string(e.recno));
  }
  return out;
}

inline uint32_t le32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
}
inline uint32_t le16(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8);
}
inline uint32_t be32(const std::string& bytes, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}
inline void put_le32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  }
}
inline void put_le16(std::string& bytes, size_t at, uint32_t v) {
  bytes[at] = static_cast<char>(v);
  bytes[at + 1] = static_cast<char>(v >> 8);
}

// The tag spec most tests use: a character tag.
inline table::TagLayout char_tag(const std::string& name, uint32_t len,
                               table::TagKind kind = table::TagKind::kRegular,
                               bool descending = false) {
  table::TagLayout s;
  s.name = name;
  s.key_expression = "UPPER(" + name + ")";
  s.key_type = table::KeyType::kCharacter;
  s.key_length = len;
  s.kind = kind;
  s.descending = descending;
  return s;
}

inline table::TagLayout typed_tag(const std::string& name, table::KeyType type,
                                bool descending = false,
                                table::TagKind kind = table::TagKind::kRegular) {
  table::TagLayout s;
  s.name = name;
  s.key_expression = name;
  s.key_type = type;
  s.kind = kind;
  s.descending = descending;
  return s;
}

// Opens or creates, failing the test on error.
inline std::unique_ptr<table::CdxFile> must(core::Result<std::unique_ptr<table::CdxFile>> r) {
  EXPECT_TRUE(r.ok()) << r.status().to_string();
  return r.ok() ? std::move(r).value() : nullptr;
}

inline std::string file_bytes(core::Env& env, const std::string& path) {
  auto r = core::read_file(env, path);
  EXPECT_TRUE(r.ok()) << r.status().to_string();
  return r.ok() ? *r : std::string();
}

}  // namespace cdx_test
