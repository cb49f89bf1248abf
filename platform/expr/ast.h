// The syntax tree of an expression: what parse() produces, print() writes back, the
// filter builder assembles and Program::bind() compiles.
//
// A Node owns its operands. Trees carry no parentheses: grouping is the tree's shape,
// and the printer puts parentheses back where precedence needs them. Names keep the
// spelling they were written with; xBase names are case-insensitive, so same_tree()
// compares them without regard to case.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace expr {

enum class NodeKind : uint8_t {
  kLiteral,   // value
  kName,      // bare name: a field of the current alias if it has one, else a variable
  kField,     // alias.field or alias->field (alias never empty, never "m")
  kVariable,  // m.name or m->name
  kUnary,
  kBinary,
  kCall,
};

enum class UnaryOp : uint8_t {
  kNegate,  // -x
  kNot,     // .NOT. x, !x
};

enum class BinaryOp : uint8_t {
  kAdd,       // +
  kSub,       // -
  kMul,       // *
  kDiv,       // /
  kMod,       // %
  kPow,       // ^ or **
  kEq,        // =   texts: whole texts, trailing blanks ignored
  kExactEq,   // ==  texts: byte for byte
  kNe,        // <> != #
  kLt,        // <
  kLe,        // <=
  kGt,        // >
  kGe,        // >=
  kContains,  // $   left is a substring of right
  kAnd,       // .AND.
  kOr,        // .OR.
};

// The comparison that reads `a op b` as `b op' a` (< and >, <= and >= swapped); any
// other operator as it is.
constexpr BinaryOp mirrored(BinaryOp op) {
  switch (op) {
    case BinaryOp::kLt:
      return BinaryOp::kGt;
    case BinaryOp::kLe:
      return BinaryOp::kGe;
    case BinaryOp::kGt:
      return BinaryOp::kLt;
    case BinaryOp::kGe:
      return BinaryOp::kLe;
    default:
      return op;
  }
}

enum class Function : uint8_t {
  kUpper,
  kLower,
  kTrim,
  kRtrim,
  kLtrim,
  kAlltrim,
  kSubstr,
  kLeft,
  kRight,
  kPadl,
  kPadr,
  kPadc,
  kSpace,
  kReplicate,
  kLen,
  kAt,
  kRat,
  kChr,
  kAsc,
  kStr,
  kVal,
  kRound,
  kInt,
  kAbs,
  kMin,
  kMax,
  kMod,
  kDtos,
  kDtoc,
  kCtod,
  kDate,
  kYear,
  kMonth,
  kDay,
  kIif,
  kEmpty,
  kBetween,
  kInlist,
  kIsnull,
  kNvl,
  kDeleted,
  kRecno,
  kTransform,
};

struct FunctionInfo {
  Function function;
  std::string_view name;  // upper case, as printed
  int min_args;
  int max_args;  // -1: no upper bound
};

const FunctionInfo& function_info(Function f);
// The function named `name` (any case): the exact name, or a prefix of at least four
// letters that only one function name starts with ("SUBS" -> SUBSTR, "DELE" ->
// DELETED), as xBase accepts abbreviated names. nullopt otherwise.
std::optional<Function> find_function(std::string_view name);
// True when `f` takes `count` arguments (DATE takes 0 or 3).
bool arity_ok(Function f, size_t count);

struct Node;
using NodePtr = std::unique_ptr<Node>;

struct Node {
  NodeKind kind = NodeKind::kLiteral;
  UnaryOp unary_op = UnaryOp::kNegate;   // kUnary
  BinaryOp binary_op = BinaryOp::kAdd;   // kBinary
  Function function = Function::kUpper;  // kCall
  core::Value value;                     // kLiteral
  std::string alias;                     // kField
  std::string name;                      // kName, kField, kVariable
  std::vector<NodePtr> operands;         // kUnary 1, kBinary 2 (left, right), kCall args
  int column = 0;  // 1-based column of the node's first character in the parsed text;
                   // 0 for nodes built in code. Not part of the tree's identity.
};

// True when `v` can be written as a literal that parses back to itself: null, text,
// logical, any number kind except a NaN or infinite double, the empty date and dates
// (and datetimes) within 0001-01-01 .. 9999-12-31.
bool has_literal_form(const core::Value& v);

// Node builders. literal() stores every numeric kind as a Decimal number (the only
// numeric kind the parser produces), so a built tree and its reparsed text agree; an
// empty datetime is stored with time 0. Precondition: has_literal_form(v).
NodePtr literal(core::Value v);
NodePtr name_ref(std::string name);
// Precondition: alias is not empty. Alias "m" (any case) gives a variable reference.
NodePtr field_ref(std::string alias, std::string name);
NodePtr variable_ref(std::string name);
NodePtr unary(UnaryOp op, NodePtr operand);
NodePtr binary(BinaryOp op, NodePtr left, NodePtr right);
// Precondition: arity_ok(f, args.size()).
NodePtr make_call(Function f, std::vector<NodePtr> args);
template <typename... Args>
NodePtr call(Function f, Args... args) {
  std::vector<NodePtr> v;
  v.reserve(sizeof...(Args));
  (v.push_back(std::move(args)), ...);
  return make_call(f, std::move(v));
}

// Structural equality: same kinds, operators and functions; names and aliases equal
// ignoring ASCII case; literals of the same kind with the same value (texts byte for
// byte, numbers by value and scale, so 1.5 and 1.50 differ). Columns are ignored.
bool same_tree(const Node& a, const Node& b);
NodePtr clone(const Node& n);
// Number of nodes on the longest path from `n` to a leaf (a leaf has height 1).
int tree_height(const Node& n);

// ASCII case-insensitive equality of names.
bool names_equal(std::string_view a, std::string_view b);

}  // namespace expr
