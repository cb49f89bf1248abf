// GoogleTest assertions on core::Status and core::Result<T>, shared by the test
// binaries: is_ok / has_code give an AssertionResult that prints the status on failure,
// and the macros below wrap them.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/status.h"

namespace status_testing {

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

// Success when the status carries `code`; a Result holding a value fails.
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

}  // namespace status_testing

// `expr` is a core::Status or core::Result<T>; `code` a StatusCode enumerator name
// (kNotFound, kCorruption, ...).
#define EXPECT_OK(expr) EXPECT_TRUE(::status_testing::is_ok(expr))
#define ASSERT_OK(expr) ASSERT_TRUE(::status_testing::is_ok(expr))
#define EXPECT_CODE(expr, code) \
  EXPECT_TRUE(::status_testing::has_code((expr), ::core::StatusCode::code))
#define ASSERT_CODE(expr, code) \
  ASSERT_TRUE(::status_testing::has_code((expr), ::core::StatusCode::code))
