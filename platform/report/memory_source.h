// MemorySource: a ReportSource over rows held in memory: a driving table, related
// tables (one-to-one or one-to-many, by equal key fields), variables and objects. For
// tests, benchmarks and in-memory results.
//
// Rows are given in the order the report reads them. Key fields compare as the
// family's text comparison does (trailing blanks ignored); numbers and dates compare
// by their display form. A MemorySource owns its tables; it is not thread-safe.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/value.h"
#include "platform/report/source.h"

namespace report {

// Rows of named fields under one alias.
class MemoryTable {
 public:
  MemoryTable(std::string alias, std::vector<FieldInfo> fields);

  // Appends a row. Precondition: one value per field, in field order.
  void add_row(std::vector<core::Value> values);

  const std::string& alias() const { return alias_; }
  const std::vector<FieldInfo>& fields() const { return fields_; }
  size_t row_count() const { return rows_.size(); }
  const std::vector<core::Value>& row(size_t i) const { return rows_[i]; }
  // Index of field `name` (any case), or -1.
  int field_index(std::string_view name) const;

 private:
  std::string alias_;
  std::vector<FieldInfo> fields_;
  std::vector<std::vector<core::Value>> rows_;
};

// The value a field of `info`'s type holds when its alias is past its end: blanks of
// the width, zero at the field's decimals, the empty date, .F..
core::Value blank_value(const FieldInfo& info);

class MemorySource final : public ReportSource {
 public:
  explicit MemorySource(MemoryTable driving);
  ~MemorySource() override;
  MemorySource(const MemorySource&) = delete;
  MemorySource& operator=(const MemorySource&) = delete;

  // Relates `child` to the driving table: its rows whose `child_key` field equals the
  // `parent_key` field of the current driving row. One-to-one relations follow the
  // driving row (first matching row, or past the end); one-to-many ones are walked by
  // the engine. kInvalidArgument when either key field does not exist or the alias is
  // already in use; nothing changes then.
  core::Status relate(MemoryTable child, std::string_view parent_key, std::string_view child_key,
                      bool one_to_many);

  void set_variable(std::string_view name, core::Value value);
  void set_object(std::string_view name, data::ObjectRef object);
  void set_today(core::Date today) { today_ = today; }
  void set_code_page(std::optional<core::CodePage> cp) { code_page_ = cp; }

  std::string alias() const override;
  std::optional<FieldInfo> field_info(std::string_view alias, std::string_view name) const override;
  core::Status first() override;
  bool eof() const override;
  core::Status next() override;
  bool has_children(std::string_view alias) const override;
  core::Status first_child(std::string_view alias) override;
  bool child_eof(std::string_view alias) const override;
  core::Status next_child(std::string_view alias) override;
  expr::EvalContext& context() override;
  data::ObjectRef object(std::string_view name) const override;
  std::optional<core::CodePage> code_page() const override { return code_page_; }

 private:
  class Context;
  struct Table {
    MemoryTable rows;
    int parent_key = -1;  // field of the driving table (-1 for the driving table)
    int child_key = -1;
    bool one_to_many = false;
    std::multimap<std::string, size_t> by_key;
    std::vector<size_t> matches;  // rows related to the current driving row
    size_t position = 0;          // into matches (the driving table: the row)
  };

  Table* find_table(std::string_view alias);
  const Table* find_table(std::string_view alias) const;
  // The row index of `t`'s current row, or -1 past its end.
  long current_row(const Table& t) const;
  void follow_driving_row();

  std::vector<Table> tables_;                       // [0] is the driving table
  std::map<std::string, core::Value> variables_;    // by upper-case name
  std::map<std::string, data::ObjectRef> objects_;  // by upper-case name
  core::Date today_;
  std::optional<core::CodePage> code_page_;
  std::unique_ptr<Context> context_;

  friend class Context;
};

}  // namespace report
