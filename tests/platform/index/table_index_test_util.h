// Helpers of the tests of tags on tables: a folder with a catalog that attaches
// structural indexes through the expression layer's key compiler, Status assertions,
// values, tag walks and the independent index reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/decimal.h"
#include "platform/core/env.h"
#include "platform/core/value.h"
#include "platform/expr/record_keys.h"
#include "platform/table/structural_index.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/support/test_util.h"

namespace tix {

inline ::testing::AssertionResult ok(const core::Status& status) {
  if (status.ok()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << status.to_string();
}

template <typename T>
::testing::AssertionResult ok(const core::Result<T>& result) {
  return ok(result.status());
}

inline ::testing::AssertionResult fails_with(const core::Status& status, core::StatusCode code) {
  if (status.is(code)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected " << core::status_code_name(code) << ", got " << status.to_string();
}

template <typename T>
::testing::AssertionResult fails_with(const core::Result<T>& result, core::StatusCode code) {
  if (result.ok()) {
    return ::testing::AssertionFailure()
           << "expected " << core::status_code_name(code) << ", got a value";
  }
  return fails_with(result.status(), code);
}

inline core::Value text(std::string s) { return core::Value::text(std::move(s)); }
inline core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }
inline core::Value num(int64_t i) { return core::Value::number(core::Decimal::from_int(i)); }
inline core::Value date(int y, int m, int d) {
  return core::Value::date(*core::Date::from_ymd(y, m, d));
}

// A field list for append() and replace() (a span cannot bind a braced list).
inline std::vector<table::FieldValue> values(std::initializer_list<table::FieldValue> v) {
  return v;
}

inline std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') {
    s.pop_back();
  }
  return s;
}

using Entries = std::vector<std::pair<std::string, uint32_t>>;

// Every entry of the cursor's tag, in the tag's order (forward) or reversed.
inline core::Result<Entries> walk(table::TagCursor& c, bool forward = true) {
  Entries out;
  INV_ASSIGN_OR_RETURN(bool on, forward ? c.first() : c.last());
  while (on) {
    out.emplace_back(c.key(), c.recno());
    INV_ASSIGN_OR_RETURN(on, forward ? c.next() : c.prev());
  }
  return out;
}

inline core::Result<std::vector<uint32_t>> recnos_in_order(table::Table& t,
                                                           const std::string& tag) {
  INV_ASSIGN_OR_RETURN(table::TagCursor c, table::TagCursor::open(t, tag));
  INV_ASSIGN_OR_RETURN(const Entries e, walk(c));
  std::vector<uint32_t> out;
  for (const auto& [key, recno] : e) {
    out.push_back(recno);
  }
  return out;
}

// A temporary folder with a catalog whose tables get their structural index.
class IndexFolder {
 public:
  IndexFolder() : catalog_(*core::posix_env()) { catalog_.set_key_compiler(&compiler_); }

  std::string file(const std::string& name) const { return dir_.file(name); }
  table::Catalog& catalog() { return catalog_; }
  expr::RecordKeyCompiler& compiler() { return compiler_; }

  core::Result<std::shared_ptr<table::Table>> open(const std::string& path, bool exclusive) {
    table::OpenOptions o;
    o.mode = exclusive ? table::ShareMode::kExclusive : table::ShareMode::kShared;
    return catalog_.open(path, o);
  }

 private:
  testing_support::TempDir dir_;
  expr::RecordKeyCompiler compiler_;
  table::Catalog catalog_;
};

struct CommandOutput {
  int exit_code = -1;
  std::string output;
};

inline CommandOutput run(const std::string& command) {
  CommandOutput r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return r;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
    r.output.append(buf, n);
  }
  r.exit_code = ::pclose(pipe);
  return r;
}

inline bool have_index_dump() {
  return run("command -v index_dump >/dev/null 2>&1").exit_code == 0;
}

}  // namespace tix
