// Helpers of the query and work-table tests: fixture tables built in a test's own
// folder from rows of values, and a compact text form of a result (one line per
// record, fields joined by '|', texts without trailing blanks, nulls as .NULL. read
// from the result's null mask).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "platform/data/query.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/platform/table/table_testing.h"

namespace query_testing {

using core::Value;

inline Value text(std::string s) { return Value::text(std::move(s)); }
inline Value num(std::string_view s) { return Value::number(*core::Decimal::parse(s)); }
inline Value num(int64_t i) { return Value::number(core::Decimal::from_int(i)); }
inline Value date(int y, int m, int d) { return Value::date(*core::Date::from_ymd(y, m, d)); }
inline Value empty_date() { return Value::date(core::Date()); }
inline Value logical(bool b) { return Value::logical(b); }

inline table::FieldSpec c_field(std::string name, uint16_t width) {
  return {std::move(name), table::FieldType::kCharacter, width, 0};
}
inline table::FieldSpec n_field(std::string name, uint16_t width, uint8_t decimals = 0) {
  return {std::move(name), table::FieldType::kNumeric, width, decimals};
}
inline table::FieldSpec d_field(std::string name) {
  return {std::move(name), table::FieldType::kDate, 0, 0};
}
inline table::FieldSpec l_field(std::string name) {
  return {std::move(name), table::FieldType::kLogical, 0, 0};
}
inline table::FieldSpec m_field(std::string name) {
  return {std::move(name), table::FieldType::kMemo, 0, 0};
}

// One record of a fixture: a value per field in field order (null: leave the field
// blank), and whether to delete it after the append.
struct Row {
  std::vector<Value> values;
  bool deleted = false;
};

// Creates the table at `path`, appends `rows` and returns it open shared through
// `catalog`. Fails the test on any error (returns nullptr then).
inline std::shared_ptr<table::Table> make_table(table::Catalog& catalog, const std::string& path,
                                                std::vector<table::FieldSpec> fields,
                                                const std::vector<Row>& rows) {
  const core::Status created = table::create_table(catalog, path, std::move(fields));
  EXPECT_TRUE(created.ok()) << created.to_string();
  auto t = catalog.open(path);
  EXPECT_TRUE(t.ok()) << t.status().to_string();
  if (!created.ok() || !t.ok()) {
    return nullptr;
  }
  for (const Row& row : rows) {
    std::vector<table::FieldValue> values;
    for (size_t i = 0; i < row.values.size(); ++i) {
      if (!row.values[i].is_null()) {
        values.push_back(table::FieldValue{i, row.values[i], false});
      }
    }
    auto recno = (*t)->append(values);
    EXPECT_TRUE(recno.ok()) << recno.status().to_string();
    if (recno.ok() && row.deleted) {
      EXPECT_TRUE((*t)->delete_record(*recno).ok());
    }
  }
  return *t;
}

// The result's field names, joined by '|'.
inline std::string field_names(const table::Table& t) {
  std::string out;
  for (const table::Field& f : t.fields()) {
    out += (out.empty() ? "" : "|") + f.name;
  }
  return out;
}

// "C(18)|N(20,2)|D" for the result's fields.
inline std::string field_shapes(const table::Table& t) {
  std::string out;
  for (const table::Field& f : t.fields()) {
    out += (out.empty() ? "" : "|") + table::field_shape(f);
  }
  return out;
}

// The records of a result, one string each. Numbers shortest ("12.5"), dates
// YYYYMMDD ("" when empty), logicals T/F, memos their text, nulls ".NULL.", texts
// without trailing blanks.
inline std::vector<std::string> rows_of(const data::QueryResult& r) {
  std::vector<std::string> out;
  table::Table& t = *r.table;
  for (uint32_t n = 1; n <= t.record_count(); ++n) {
    auto rec = t.read_record(n);
    if (!rec.ok()) {
      out.push_back("read failed: " + rec.status().to_string());
      continue;
    }
    std::string line;
    for (size_t i = 0; i < t.fields().size(); ++i) {
      std::string cell;
      if (r.nulls->is_null(n, i)) {
        cell = ".NULL.";
      } else {
        auto v = t.value(*rec, i, n);
        if (!v.ok()) {
          cell = "error " + v.status().to_string();
        } else if (v->kind() == core::ValueKind::kText) {
          cell = std::string(core::trim_right(v->as_text()));
        } else if (v->kind() == core::ValueKind::kDate) {
          cell = std::string(core::trim(v->as_date().dtos()));
        } else if (v->kind() == core::ValueKind::kLogical) {
          cell = v->as_logical() ? "T" : "F";
        } else {
          cell = v->display();
        }
      }
      line += (i == 0 ? "" : "|") + cell;
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace query_testing
