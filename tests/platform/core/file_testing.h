// Helpers of the file-layer tests: Status assertions (tests/support/status_testing.h) and
// whole-file access through an Env.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/env.h"
#include "tests/support/status_testing.h"

namespace file_testing {

using status_testing::has_code;
using status_testing::is_ok;

// Replaces the file's content directly (not through write_file_atomic, which is under test).
inline void put(core::Env& env, const std::string& path, const std::string& content) {
  auto file = env.open(path, core::OpenMode::kReadWrite, core::CreateMode::kCreateOrTruncate);
  ASSERT_TRUE(is_ok(file));
  ASSERT_TRUE(is_ok((*file)->write(0, content.data(), content.size())));
}

// The file's content, or "<missing>" when it cannot be read.
inline std::string get(core::Env& env, const std::string& path) {
  auto content = core::read_file(env, path);
  return content.ok() ? *content : "<missing>";
}

}  // namespace file_testing
