// Private to the structural index: the tag state the observer, the key code and the
// tag helpers share, and the key-shape rules they all apply.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/status.h"
#include "platform/table/cdx_file.h"
#include "platform/table/index_key.h"
#include "platform/table/key_compiler.h"
#include "platform/table/structural_index.h"
#include "platform/table/table.h"

namespace table {

inline core::Status in_context(const std::string& context, const core::Status& cause) {
  return {cause.code(), context + ": " + cause.message()};
}

struct Shape {
  KeyType type = KeyType::kCharacter;
  uint32_t length = 0;
};

// The key type and length a key expression gives on the blank record. An integer
// result makes an integer key unless the tag at hand stores 8-byte keys.
core::Result<Shape> learn_shape(KeyFunction& key, const Table& table, uint32_t stored_length);

// A FOR expression must give a logical value; one that fails on the blank record is
// left to fail (or not) on the records themselves.
core::Status check_for_type(KeyFunction& filter, const Table& table);

struct StructuralIndex::Tag {
  TagInfo info;
  std::unique_ptr<KeyFunction> key;
  std::unique_ptr<KeyFunction> filter;  // null without FOR
  KeyType type = KeyType::kCharacter;
  uint32_t key_length = 0;
  core::Status problem;  // not ok: writes are refused

  // A tag about to be created as `spec`, its expressions compiled.
  static core::Result<std::unique_ptr<Tag>> from_layout(Table& table, KeyCompiler& compiler,
                                                        const TagLayout& spec);
};

struct StructuralIndex::Pending {
  size_t tag = 0;
  std::optional<std::string> old_key;
  std::optional<std::string> new_key;
  // Unique tags: the record that takes over old_key when this record held it.
  std::optional<uint32_t> successor;
};

}  // namespace table
