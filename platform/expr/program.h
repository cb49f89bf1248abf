// Program: an expression compiled against an evaluation context, ready to be
// evaluated many times (an index key per record, a filter per row).
//
// bind() walks the tree once: every field reference is resolved to the context's slot
// (EvalContext::field_slot), a bare name that is not a field of the current alias
// becomes a variable reference, and the tree is laid out flat. evaluate() then reads
// slots and variables and applies the operators and functions; it allocates only for
// the values it builds (texts), never for the program.
//
// A Program does not refer to the tree it came from and may outlive it. It keeps the
// resolution made at bind time: bind again after the context's aliases or structures
// change (a moved record pointer needs no new bind). evaluate() is const and may run
// on several threads at once with different contexts.
//
// Semantics (xBase, with the run's text environment):
//   text + text joins full widths (trailing blanks kept); text - text moves the left
//     text's trailing blanks to the end; = compares whole texts ignoring trailing
//     blanks ("AB " = "AB", "AB" <> "ABC"), == compares bytes, < > order bytes with the
//     shorter text padded with blanks, a $ b is true when a (not empty) occurs in b;
//   numbers are exact Decimals: + - * exact (products keep at most 18 decimals,
//     rounded half away), / to 18 decimals with trailing zeros dropped down to the
//     larger operand scale, % and MOD take the sign of the divisor, ^ exact for whole
//     exponents; overflow past 38 digits is kOverflow "Numeric overflow", a zero
//     divisor kInvalidArgument "Division by zero";
//   date + n and date - n move by whole days, date - date is a number of days;
//     datetime +/- n moves by seconds, datetime - datetime is seconds;
//   .NULL. propagates through operators, comparisons and most functions; .AND. and
//     .OR. use three-valued logic and skip their right operand when the left decides;
//   operands of kinds an operator does not take give kInvalidArgument
//     "Operator/operand type mismatch"; bad function arguments give kInvalidArgument
//     "Function argument value, type, or count is invalid (NAME)"; texts longer than
//     16'777'184 bytes are kOverflow "String is too long to fit".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/expr/ast.h"
#include "platform/expr/eval_context.h"

namespace expr {

class Program {
 public:
  // Compiles `root`. Fails with the context's status (kNotFound for an alias.field
  // whose alias is not open or has no such field) or any other failure of
  // field_slot(); nothing is kept on failure.
  static core::Result<Program> bind(const Node& root, EvalContext& ctx);
  // parse() then bind(); the failures of both.
  static core::Result<Program> compile(std::string_view text, EvalContext& ctx);

  // The value of the expression for the context's current records and variables.
  // Failures: the statuses listed above, and the context's own (a variable that does
  // not exist is the context's kNotFound).
  core::Result<core::Value> evaluate(EvalContext& ctx) const;

 private:
  enum class Op : uint8_t {
    kLiteral,
    kField,
    kVariable,
    kNegate,
    kNot,
    kAnd,
    kOr,
    kBinary,
    kIif,
    kCall
  };
  struct Instr {
    Op op = Op::kLiteral;
    BinaryOp binary_op = BinaryOp::kAdd;
    Function function = Function::kUpper;
    uint32_t first = 0;  // index of the first operand in operands_
    uint32_t count = 0;
    int slot = -1;
    core::Value value;
    std::string name;
  };

  Program() = default;
  core::Result<uint32_t> emit(const Node& n, EvalContext& ctx);
  core::Result<core::Value> run(uint32_t index, EvalContext& ctx) const;
  core::Result<core::Value> run_call(const Instr& in, EvalContext& ctx) const;
  uint32_t operand(const Instr& in, uint32_t i) const { return operands_[in.first + i]; }

  std::vector<Instr> code_;
  std::vector<uint32_t> operands_;
  uint32_t root_ = 0;
};

// One-off evaluation: bind() then evaluate().
core::Result<core::Value> evaluate(const Node& root, EvalContext& ctx);
// One-off evaluation of text: parse(), bind(), evaluate().
core::Result<core::Value> evaluate(std::string_view text, EvalContext& ctx);

}  // namespace expr
