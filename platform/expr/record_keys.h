// Expressions over one table record: the evaluation context of index keys and FOR
// conditions, and the KeyCompiler the table layer's structural index uses
// (platform/table/key_compiler.h).
//
// What an index expression may read: the fields of its own table by name (a bare
// name, or alias.field / alias->field where the alias is the table's file stem, any
// case), DELETED() and RECNO() of the record, DATE(). Variables are not allowed (an
// index key must not change with the session), nor other aliases or memo fields; each
// is a compile error. In a native table a name longer than 10 characters that is no
// field names the field of its first 10 characters, as a database container's long
// field names are stored ("departmentname" -> DEPARTMENT).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/status.h"
#include "platform/expr/ast.h"
#include "platform/expr/eval_context.h"
#include "platform/table/key_compiler.h"
#include "platform/table/table.h"

namespace expr {

// An EvalContext over one raw record of one table. Slots are field indexes. The
// record given to set_record() must stay alive while expressions are evaluated.
class RecordContext : public EvalContext {
 public:
  explicit RecordContext(const table::Table& table);

  void set_record(std::string_view record, uint32_t recno) {
    record_ = record;
    recno_ = recno;
  }

  // The field index of `name` for alias "" or the table's stem; kNotFound for a name
  // that is no field (a bare name then falls back to a variable, which variable()
  // refuses); kInvalidArgument for another alias or a memo field.
  core::Result<int> field_slot(std::string_view alias, std::string_view name) override;
  // The field's value decoded from the record; kCorruption naming table, record, field.
  core::Result<core::Value> field_value(int slot) override;
  // Always kInvalidArgument: records carry no variables.
  core::Result<core::Value> variable(std::string_view name) override;
  core::Result<bool> deleted(std::string_view alias) override;
  core::Result<int64_t> recno(std::string_view alias) override;
  core::Date today() override { return core::Date::today(); }

  // The table's alias in expressions: the file name without folder and extension,
  // upper case.
  const std::string& alias() const { return alias_; }

 private:
  core::Status check_alias(std::string_view alias) const;

  const table::Table& table_;
  std::string alias_;
  std::string_view record_;
  uint32_t recno_ = 0;
};

// Checks that `root` reads only what an index expression may (see above) for `table`:
// kInvalidArgument naming the first variable, foreign alias or memo field (with its
// column), kNotFound for a name that is no field of the table.
core::Status check_record_expression(const Node& root, const table::Table& table);

// The KeyCompiler of the structural index: parse(), check_record_expression(),
// Program::bind() over a RecordContext. Stateless; one object serves every table.
class RecordKeyCompiler : public table::KeyCompiler {
 public:
  core::Result<std::unique_ptr<table::KeyFunction>> compile(const table::Table& table,
                                                            std::string_view expr_text) override;
  // print(parse(text), PrintStyle::kKey).
  core::Result<std::string> normalize(std::string_view expr_text) override;
};

}  // namespace expr
