/*
 * Turns an expression tree into a flat list of instructions and evaluates that list by recursion
 * over indexes. emit() works in post-order, so operands get lower indexes than the instruction
 * using them and the root comes last. run() starts at the root and fetches operand values through
 * operand(), handing the actual operators and functions to builtins. Field slots are fixed while
 * binding, so the context given to evaluate() must number its fields as the binding context did.
 */
#include "platform/expr/program.h"

#include <array>

#include "platform/expr/builtins.h"
#include "platform/expr/parser.h"

namespace expr {

using core::Result;
using core::Status;
using core::Value;

// Appends the instructions of `n` and returns the index of its own. For qty + 1, with qty a field,
// the field lands at 0, the literal at 1 and the addition at 2, with operands_ = {0, 1}, first = 0
// and count = 2.
Result<uint32_t> Program::emit(const Node& n, EvalContext& ctx) {
  Instr in;
  switch (n.kind) {
    case NodeKind::kLiteral:
      in.op = Op::kLiteral;
      in.value = n.value;
      break;
    case NodeKind::kName: {
      auto slot = ctx.field_slot("", n.name);
      if (slot.ok()) {
        // Only kNotFound turns a bare name into a variable. Other failures end the bind, so a memo
        // field refused by the context is reported as such and not looked up as a variable.
        in.op = Op::kField;
        in.slot = *slot;
      } else if (slot.status().is(core::StatusCode::kNotFound)) {
        in.op = Op::kVariable;
        in.name = n.name;
      } else {
        return slot.status();
      }
      break;
    }
    case NodeKind::kField: {
      INV_ASSIGN_OR_RETURN(in.slot, ctx.field_slot(n.alias, n.name));
      in.op = Op::kField;
      break;
    }
    case NodeKind::kVariable:
      in.op = Op::kVariable;
      in.name = n.name;
      break;
    case NodeKind::kUnary:
      in.op = n.unary_op == UnaryOp::kNot ? Op::kNot : Op::kNegate;
      break;
    case NodeKind::kBinary:
      in.binary_op = n.binary_op;
      in.op = n.binary_op == BinaryOp::kAnd  ? Op::kAnd
              : n.binary_op == BinaryOp::kOr ? Op::kOr
                                             : Op::kBinary;
      break;
    case NodeKind::kCall:
      in.function = n.function;
      in.op = n.function == Function::kIif ? Op::kIif : Op::kCall;
      break;
  }
  // Operands first; their indices are then stored contiguously.
  std::array<uint32_t, 4> local{};
  // Used only for more than four operands; shorter lists stay in the stack array.
  std::vector<uint32_t> many;
  const size_t count = n.operands.size();
  uint32_t* children = local.data();
  if (count > local.size()) {
    many.resize(count);
    children = many.data();
  }
  for (size_t i = 0; i < count; ++i) {
    INV_ASSIGN_OR_RETURN(children[i], emit(*n.operands[i], ctx));
  }
  // Read after the operands were emitted, because nested calls append their own entries to
  // operands_. Taken earlier, it would point at a grandchild's index.
  in.first = static_cast<uint32_t>(operands_.size());
  in.count = static_cast<uint32_t>(count);
  operands_.insert(operands_.end(), children, children + count);
  code_.push_back(std::move(in));
  return static_cast<uint32_t>(code_.size() - 1);
}

Result<Program> Program::bind(const Node& root, EvalContext& ctx) {
  Program p;
  INV_ASSIGN_OR_RETURN(p.root_, p.emit(root, ctx));
  return p;
}

Result<Program> Program::compile(std::string_view text, EvalContext& ctx) {
  INV_ASSIGN_OR_RETURN(NodePtr root, parse(text));
  return bind(*root, ctx);
}

Result<Value> Program::evaluate(EvalContext& ctx) const { return run(root_, ctx); }

Result<Value> Program::run(uint32_t index, EvalContext& ctx) const {
  const Instr& in = code_[index];
  switch (in.op) {
    case Op::kLiteral:
      return in.value;
    case Op::kField:
      return ctx.field_value(in.slot);
    case Op::kVariable:
      return ctx.variable(in.name);
    case Op::kNegate: {
      INV_ASSIGN_OR_RETURN(const Value v, run(operand(in, 0), ctx));
      return builtins::negate(v);
    }
    case Op::kNot: {
      INV_ASSIGN_OR_RETURN(const Value v, run(operand(in, 0), ctx));
      return builtins::logical_not(v);
    }
    case Op::kAnd:
    case Op::kOr: {
      // Three-valued: .F. decides .AND., .T. decides .OR., even against .NULL.
      const bool decider = in.op == Op::kOr;
      // The right operand is not run once the left decides, so .F. .AND. x gives .F. even where x
      // would fail.
      INV_ASSIGN_OR_RETURN(Value a, run(operand(in, 0), ctx));
      INV_RETURN_IF_ERROR(builtins::check_logical(a));
      if (!a.is_null() && a.as_logical() == decider) {
        return a;
      }
      INV_ASSIGN_OR_RETURN(Value b, run(operand(in, 1), ctx));
      INV_RETURN_IF_ERROR(builtins::check_logical(b));
      if (!b.is_null() && b.as_logical() == decider) {
        return b;
      }
      // Neither side decided, so each is .NULL. or the opposite of decider: .T. .AND. .NULL. is
      // .NULL., .T. .AND. .T. is .T.
      if (a.is_null() || b.is_null()) {
        return Value::null();
      }
      return Value::logical(!decider);
    }
    case Op::kBinary: {
      INV_ASSIGN_OR_RETURN(const Value a, run(operand(in, 0), ctx));
      INV_ASSIGN_OR_RETURN(const Value b, run(operand(in, 1), ctx));
      return builtins::binary(in.binary_op, a, b);
    }
    case Op::kIif: {
      INV_ASSIGN_OR_RETURN(const Value c, run(operand(in, 0), ctx));
      if (!c.is_null() && c.kind() != core::ValueKind::kLogical) {
        return Status::InvalidArgument("Function argument value, type, or count is invalid (IIF)");
      }
      // A .NULL. condition selects the third operand, as .F. does. Only the selected branch runs,
      // so a failure in the other one does not surface.
      const bool yes = !c.is_null() && c.as_logical();
      return run(operand(in, yes ? 1 : 2), ctx);
    }
    case Op::kCall:
      return run_call(in, ctx);
  }
  return Value::null();
}

Result<Value> Program::run_call(const Instr& in, EvalContext& ctx) const {
  std::array<Value, 4> local;
  std::vector<Value> many;
  Value* args = local.data();
  if (in.count > local.size()) {
    many.resize(in.count);
    args = many.data();
  }
  // Arguments are evaluated left to right before the call, and the first failure ends it.
  for (uint32_t i = 0; i < in.count; ++i) {
    INV_ASSIGN_OR_RETURN(args[i], run(operand(in, i), ctx));
  }
  return builtins::call(in.function, std::span<Value>(args, in.count), ctx);
}

Result<Value> evaluate(const Node& root, EvalContext& ctx) {
  INV_ASSIGN_OR_RETURN(const Program p, Program::bind(root, ctx));
  return p.evaluate(ctx);
}

Result<Value> evaluate(std::string_view text, EvalContext& ctx) {
  INV_ASSIGN_OR_RETURN(const Program p, Program::compile(text, ctx));
  return p.evaluate(ctx);
}

}  // namespace expr
