// MapContext: an EvalContext over values held in memory: one record per alias, a
// current alias, variables, deleted flags, record numbers and a fixed today. For tests
// and for evaluations that need no open table (report variables, prompts).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expr/eval_context.h"

namespace expr {

class MapContext : public EvalContext {
 public:
  // Sets field `name` of `alias` (any case; "" is an alias like any other and is the
  // current alias until set_current_alias() names another). Setting a field again
  // keeps its slot, so a Program bound earlier reads the new value.
  void set_field(std::string_view alias, std::string_view name, core::Value value);
  void set_variable(std::string_view name, core::Value value);
  void remove_variable(std::string_view name);
  void set_current_alias(std::string_view alias);
  void set_deleted(std::string_view alias, bool deleted);
  void set_recno(std::string_view alias, int64_t recno);
  void set_today(core::Date today) { today_ = today; }

  // kNotFound "Alias 'X' is not found" for an alias with no fields, "Variable 'X' is
  // not found" for a missing field or variable (the family's wording).
  core::Result<int> field_slot(std::string_view alias, std::string_view name) override;
  core::Result<core::Value> field_value(int slot) override;
  core::Result<core::Value> variable(std::string_view name) override;
  // Record 1, not deleted, unless set otherwise; kNotFound for an alias with no fields.
  core::Result<bool> deleted(std::string_view alias) override;
  core::Result<int64_t> recno(std::string_view alias) override;
  core::Date today() override { return today_; }

 private:
  struct Field {
    std::string alias;  // upper case
    std::string name;   // upper case
    core::Value value;
  };
  core::Result<std::string> known_alias(std::string_view alias) const;

  std::vector<Field> fields_;
  std::map<std::string, core::Value> variables_;  // by upper-case name
  std::map<std::string, bool> deleted_;
  std::map<std::string, int64_t> recno_;
  std::string current_;
  core::Date today_;
};

}  // namespace expr
