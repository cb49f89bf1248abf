// EvalContext: what an expression may read while it is evaluated. The data layer
// implements it over a session's work areas (the current alias, the other open
// aliases, the run-wide variables); tests and one-off evaluations use MapContext.
//
// The evaluator is pure: besides these reads it only calls pure functions. It never
// writes through the context, moves a record pointer, opens a file or runs a command.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/date.h"
#include "platform/core/status.h"
#include "platform/core/value.h"

namespace expr {

class EvalContext {
 public:
  virtual ~EvalContext() = default;

  // Resolves field `name` of `alias` (empty: the current alias) to a slot number >= 0
  // that field_value() accepts. Program::bind() calls this once per field reference;
  // the slot must stay valid for as long as the context's set of aliases and their
  // structures are unchanged (a moved record pointer must not invalidate it).
  // kNotFound when the alias is not open or has no such field; a bare name of the
  // expression then falls back to a variable.
  virtual core::Result<int> field_slot(std::string_view alias, std::string_view name) = 0;
  // The value of the field behind `slot` in the alias's current record. Text fields
  // come at their full width (trailing blanks kept).
  virtual core::Result<core::Value> field_value(int slot) = 0;
  // The variable `name` (any case). kNotFound when there is none.
  virtual core::Result<core::Value> variable(std::string_view name) = 0;
  // DELETED() and RECNO() of `alias` (empty: the current alias).
  virtual core::Result<bool> deleted(std::string_view alias) = 0;
  virtual core::Result<int64_t> recno(std::string_view alias) = 0;
  // DATE() with no arguments.
  virtual core::Date today() = 0;
};

}  // namespace expr
