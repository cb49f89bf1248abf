// Operators and functions of the evaluator (program.h states their semantics). Used
// by program.cpp only.
#pragma once

#include <cstddef>
#include <span>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/expr/ast.h"
#include "platform/expr/eval_context.h"

namespace expr::builtins {

// The longest text an expression may build.
inline constexpr size_t kMaxTextLength = 16'777'184;

core::Status type_mismatch();

// -x for numbers (null stays null).
core::Result<core::Value> negate(const core::Value& v);
// .NOT. x for logicals (null stays null).
core::Result<core::Value> logical_not(const core::Value& v);
// Checks an operand of .AND./.OR.: logical or null.
core::Status check_logical(const core::Value& v);
// Every binary operator except .AND. and .OR.
core::Result<core::Value> binary(BinaryOp op, const core::Value& a, const core::Value& b);
// Every function except IIF, on evaluated arguments (which it may move from).
core::Result<core::Value> call(Function f, std::span<core::Value> args, EvalContext& ctx);

}  // namespace expr::builtins
