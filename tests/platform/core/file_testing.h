// Helpers of the file-layer tests: Status assertions and whole-file access through an Env.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/env.h"

namespace file_testing {

inline ::testing::AssertionResult is_ok(const core::Status& status) {
  if (status.ok()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << status.to_string();
}

template <typename T>
::testing::AssertionResult is_ok(const core::Result<T>& result) {
  return is_ok(result.status());
}

inline ::testing::AssertionResult has_code(const core::Status& status, core::StatusCode code) {
  if (status.is(code)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected " << core::status_code_name(code) << ", got " << status.to_string();
}

template <typename T>
::testing::AssertionResult has_code(const core::Result<T>& result, core::StatusCode code) {
  if (result.ok()) {
    return ::testing::AssertionFailure()
           << "expected " << core::status_code_name(code) << ", got a value";
  }
  return has_code(result.status(), code);
}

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

#define EXPECT_OK(expr) EXPECT_TRUE(::file_testing::is_ok(expr))
#define ASSERT_OK(expr) ASSERT_TRUE(::file_testing::is_ok(expr))
#define EXPECT_CODE(expr, code) \
  EXPECT_TRUE(::file_testing::has_code((expr), ::core::StatusCode::code))
