// In-memory data behind the binding interfaces, for tests and for forms that need no
// tables. A MemoryData holds named tables (views) and run-wide variables; bindings
// "alias.field" reach the current row of a table, other bindings a variable. Names of
// tables, fields and variables ignore case, as the family's names do.
//
// It keeps no files, no buffering and no locks: a set() is stored at once. Text values
// are padded or cut to their field's width when stored in a table.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/binding.h"

namespace ui {

struct MemoryField {
  std::string name;
  FieldInfo info;
};

class MemoryTable : public RowSource {
 public:
  explicit MemoryTable(std::vector<MemoryField> fields);

  // Appends a row: the named fields take the given values, the others their blank
  // value. kNotFound for an unknown field (nothing is appended). The new row becomes
  // current.
  core::Status add_row(const std::vector<std::pair<std::string, core::Value>>& values);
  // The field's blank value: blanks of its width, 0 at its decimals, the empty date, .F.
  core::Value blank(const FieldInfo& info) const;
  const std::vector<MemoryField>& fields() const { return fields_; }

  int row_count() override { return static_cast<int>(rows_.size()); }
  int current_row() override { return current_; }
  core::Status go_to(int row) override;
  // Makes no row current (as a view past its last record).
  void go_past_end() { current_ = 0; }
  core::Result<core::Value> get(int row, std::string_view field) override;
  core::Status set(int row, std::string_view field, const core::Value& value) override;
  core::Result<FieldInfo> info(std::string_view field) override;
  core::Status append() override;
  core::Result<bool> deleted(int row) override;
  core::Status set_deleted(int row, bool deleted) override;

 private:
  core::Result<size_t> field_index(std::string_view field) const;
  core::Status check_row(int row) const;
  core::Value fit(const FieldInfo& info, const core::Value& value) const;

  std::vector<MemoryField> fields_;
  std::vector<std::vector<core::Value>> rows_;
  std::vector<bool> deleted_;
  int current_ = 0;
};

class MemoryData : public DataBinding {
 public:
  // Opens a table under `alias`, replacing one of the same alias; the table is owned
  // here and stays valid until replaced or closed.
  MemoryTable& add_table(std::string alias, std::vector<MemoryField> fields);
  void close_table(std::string_view alias);
  MemoryTable* table(std::string_view alias);

  // Declares or replaces a variable. `info` defaults to the value's own kind, with the
  // width of a text value and the scale of a number.
  void set_variable(std::string name, core::Value value, std::optional<FieldInfo> info = {});
  void release_variable(std::string_view name);
  bool has_variable(std::string_view name) const;
  core::Result<core::Value> variable(std::string_view name) const;

  core::Result<core::Value> get(std::string_view binding) override;
  core::Status set(std::string_view binding, const core::Value& value) override;
  core::Result<FieldInfo> info(std::string_view binding) override;
  RowSource* rows(std::string_view alias) override { return table(alias); }

 private:
  struct Variable {
    core::Value value;
    FieldInfo info;
  };
  // Splits "alias.field"; nullopt for a variable name.
  static std::optional<std::pair<std::string_view, std::string_view>> split(std::string_view b);

  std::map<std::string, std::unique_ptr<MemoryTable>> tables_;
  std::map<std::string, Variable> variables_;
};

// Lower-case ASCII copy, the key under which names are kept.
std::string fold_name(std::string_view name);

}  // namespace ui
