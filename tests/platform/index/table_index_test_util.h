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
#include "tests/support/status_testing.h"
#include "tests/support/test_util.h"

namespace tix {

// ok(status_or_result) and fails_with(status_or_result, code): status_testing's is_ok
// and has_code under the names these tests use.
inline constexpr auto ok = [](const auto& s) { return status_testing::is_ok(s); };
inline constexpr auto fails_with = [](const auto& s, core::StatusCode code) {
  return status_testing::has_code(s, code);
};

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

using testing_support::CommandOutput;
inline CommandOutput run(const std::string& command) {
  return testing_support::run_command(command);
}

using testing_support::have_index_dump;

}  // namespace tix
