// The small inventory the report tests run over, and helpers to build layouts from
// JSON text. Shared by the report tests and the Qt back-end tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/memory_env.h"
#include "platform/core/value.h"
#include "platform/report/layout.h"
#include "platform/report/memory_source.h"
#include "tests/support/test_util.h"

namespace report_test {

// A width above zero pads the text with blanks to the fixed width a character field reads back
// with: T("BP-100", 18) is 18 characters long. Width 0 keeps the string as it is.
inline core::Value T(std::string s, size_t width = 0) {
  return core::Value::text(width > 0 ? core::pad_right(s, width) : std::move(s));
}
// The parse result is taken without a check, so callers must pass a valid decimal literal.
inline core::Value N(std::string_view s) {
  return core::Value::number(core::Decimal::parse(s).value());
}
inline core::Value D(int y, int m, int d) {
  return core::Value::date(core::Date::from_ymd(y, m, d).value());
}

struct Item {
  std::string tagnum;
  std::string desc;
  std::string loc;
  std::string type;
  std::string qty;   // 3 decimals
  std::string cost;  // currency
};

// The order here is the order of the values in each row that item_table adds; change one and the
// other must follow.
inline std::vector<report::FieldInfo> item_fields() {
  using table::FieldType;
  return {{"TAGNUM", FieldType::kCharacter, 18, 0}, {"DESC", FieldType::kCharacter, 30, 0},
          {"LOC", FieldType::kCharacter, 10, 0},    {"TYPE", FieldType::kCharacter, 10, 0},
          {"QTYHAND", FieldType::kNumeric, 10, 3},  {"ACOST", FieldType::kCurrency, 8, 4},
          {"RCVDATE", FieldType::kDate, 8, 0}};
}

// Received dates are made up from the row's position: the first item gets 2024-03-01, the fifth
// 2024-03-05.
inline report::MemoryTable item_table(const std::vector<Item>& items,
                                      const std::string& alias = "WORKFILE") {
  report::MemoryTable t(alias, item_fields());
  int day = 1;
  for (const Item& i : items) {
    t.add_row({T(i.tagnum, 18), T(i.desc, 30), T(i.loc, 10), T(i.type, 10), N(i.qty),
               core::Value::currency(core::Decimal::parse(i.cost).value()), D(2024, 3, day)});
    // Runs 1 to 28 and then back to 1 (28 % 28 + 1), so a long item list still gives valid March
    // dates.
    day = day % 28 + 1;
  }
  return t;
}

// Two locations, two item types in the first: the two-level grouping fixture, in
// location and type order.
inline std::vector<Item> grouped_items() {
  // Tests rely on these sums: quantity is 46.5 for GARAGE and 5.25 for YARD, 51.75 together, and
  // the costs add up to 170.85.
  return {
      {"BP-100", "Brake pad", "GARAGE", "BRAKES", "12.500", "3.25"},
      {"BP-200", "Brake shoe", "GARAGE", "BRAKES", "4.000", "10.00"},
      {"FL-10", "Oil filter", "GARAGE", "FILTERS", "30.000", "2.10"},
      {"SN-5", "Snow chain", "YARD", "CHAINS", "2.000", "80.00"},
      {"SN-6", "Tire chain", "YARD", "CHAINS", "3.250", "75.50"},
  };
}

inline std::unique_ptr<report::MemorySource> item_source(const std::vector<Item>& items) {
  auto s = std::make_unique<report::MemorySource>(item_table(items));
  s->set_variable("cfcompany", T("Owl County Road Department"));
  s->set_variable("rname", T("R e p o r t   B y   L o c a t i o n"));
  return s;
}

// A layout from JSON text, as if read from "/layouts/<name>.json".
inline core::Result<report::Layout> try_layout(const std::string& json,
                                               const std::string& name = "test") {
  // The file system is empty; the path passed below only gives the layout its name, which error
  // messages then quote.
  core::MemoryEnv env;
  return report::parse_layout(json, "/layouts/" + name + ".json", env, "/layouts");
}

inline report::Layout layout_of(const std::string& json, const std::string& name = "test") {
  auto l = try_layout(json, name);
  // EXPECT rather than ASSERT, since ASSERT needs a function returning void. A bad layout fails
  // the test, which then goes on with an empty Layout.
  EXPECT_TRUE(l.ok()) << l.status().to_string();
  return l.ok() ? std::move(l).value() : report::Layout();
}

// The n-th (0-based) ```json block of platform/report/README.md.
inline std::string readme_example(int n) {
  const std::string text =
      testing_support::read_bytes(std::string(INV_SOURCE_DIR) + "/platform/report/README.md");
  size_t at = 0;
  // Runs n + 1 times, each search starting after the previous opening fence; too few blocks give
  // an empty string.
  for (int i = 0; i <= n; ++i) {
    at = text.find("```json\n", at);
    if (at == std::string::npos) {
      return {};
    }
    // Skips the 8 characters of the opening fence with its line break, so the result starts at the
    // JSON.
    at += 8;
  }
  return text.substr(at, text.find("```", at) - at);
}

}  // namespace report_test
