/*
 * Keeps the table of built-in functions with the lookups on it, and builds, compares, copies and
 * measures expression trees. The lookups share one constant array, indexed directly by enum value
 * and scanned when the key is a name. Each builder returns a newly owned node and takes over the
 * operands passed to it; preconditions are checked with assert alone, so a build without asserts
 * relies on the caller. Comparison, copying and height recurse through the operands, so their
 * stack use grows with the height of the tree.
 */
#include "platform/expr/ast.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace expr {
namespace {

// The rows must stand in the order of the Function enum, because function_info() uses the enum
// value as the index. A new function needs its row at the matching position and a larger array
// size.
constexpr std::array<FunctionInfo, 43> kFunctions = {{
    {Function::kUpper, "UPPER", 1, 1},
    {Function::kLower, "LOWER", 1, 1},
    {Function::kTrim, "TRIM", 1, 1},
    {Function::kRtrim, "RTRIM", 1, 1},
    {Function::kLtrim, "LTRIM", 1, 1},
    {Function::kAlltrim, "ALLTRIM", 1, 1},
    {Function::kSubstr, "SUBSTR", 2, 3},
    {Function::kLeft, "LEFT", 2, 2},
    {Function::kRight, "RIGHT", 2, 2},
    {Function::kPadl, "PADL", 2, 3},
    {Function::kPadr, "PADR", 2, 3},
    {Function::kPadc, "PADC", 2, 3},
    {Function::kSpace, "SPACE", 1, 1},
    {Function::kReplicate, "REPLICATE", 2, 2},
    {Function::kLen, "LEN", 1, 1},
    {Function::kAt, "AT", 2, 3},
    {Function::kRat, "RAT", 2, 3},
    {Function::kChr, "CHR", 1, 1},
    {Function::kAsc, "ASC", 1, 1},
    {Function::kStr, "STR", 1, 3},
    {Function::kVal, "VAL", 1, 1},
    {Function::kRound, "ROUND", 2, 2},
    {Function::kInt, "INT", 1, 1},
    {Function::kAbs, "ABS", 1, 1},
    {Function::kMin, "MIN", 2, -1},
    {Function::kMax, "MAX", 2, -1},
    {Function::kMod, "MOD", 2, 2},
    {Function::kDtos, "DTOS", 1, 1},
    {Function::kDtoc, "DTOC", 1, 2},
    {Function::kCtod, "CTOD", 1, 1},
    {Function::kDate, "DATE", 0, 3},
    {Function::kYear, "YEAR", 1, 1},
    {Function::kMonth, "MONTH", 1, 1},
    {Function::kDay, "DAY", 1, 1},
    {Function::kIif, "IIF", 3, 3},
    {Function::kEmpty, "EMPTY", 1, 1},
    {Function::kBetween, "BETWEEN", 3, 3},
    {Function::kInlist, "INLIST", 2, -1},
    {Function::kIsnull, "ISNULL", 1, 1},
    {Function::kNvl, "NVL", 2, 2},
    {Function::kDeleted, "DELETED", 0, 1},
    {Function::kRecno, "RECNO", 0, 1},
    {Function::kTransform, "TRANSFORM", 1, 2},
}};

// Applies to prefixes only: "SUB" finds nothing although just SUBSTR starts with it, while short
// full names such as "AT" still match exactly.
constexpr size_t kMinAbbreviation = 4;

bool literals_equal(const core::Value& a, const core::Value& b) {
  if (a.kind() != b.kind()) {
    return false;
  }
  if (a.kind() == core::ValueKind::kNumber) {
    // The scale is compared as well because the value comparison does not tell 1.5 from 1.50, and
    // the two print differently.
    return a.as_number() == b.as_number() && a.as_number().scale() == b.as_number().scale();
  }
  return core::values_identical(a, b);
}

}  // namespace

const FunctionInfo& function_info(Function f) {
  const auto& info = kFunctions[static_cast<size_t>(f)];
  // Catches a table row that has slipped out of enum order.
  assert(info.function == f);
  return info;
}

std::optional<Function> find_function(std::string_view name) {
  std::optional<Function> prefix_match;
  int prefix_matches = 0;
  for (const auto& info : kFunctions) {
    // An exact match returns at once, whatever prefix matches were counted before it.
    if (names_equal(info.name, name)) {
      return info.function;
    }
    if (name.size() >= kMinAbbreviation && name.size() < info.name.size() &&
        names_equal(info.name.substr(0, name.size()), name)) {
      prefix_match = info.function;
      ++prefix_matches;
    }
  }
  // Two or more candidates make the name ambiguous and give nullopt. No two names in the present
  // table share their first four letters, so the count matters when names are added.
  if (prefix_matches == 1) {
    return prefix_match;
  }
  return std::nullopt;
}

bool arity_ok(Function f, size_t count) {
  const auto& info = function_info(f);
  // The table can only say 0 to 3 for DATE, so counts 1 and 2 have to be refused here.
  if (f == Function::kDate) {
    return count == 0 || count == 3;
  }
  return count >= static_cast<size_t>(info.min_args) &&
         (info.max_args < 0 || count <= static_cast<size_t>(info.max_args));
}

bool has_literal_form(const core::Value& v) {
  switch (v.kind()) {
    case core::ValueKind::kDouble:
      // A double that has no Decimal equivalent, such as a NaN, cannot be written as digits.
      return v.to_decimal().ok();
    case core::ValueKind::kDate:
      return v.as_date().empty() || v.as_date().in_range();
    case core::ValueKind::kDateTime:
      return v.as_datetime().empty() ||
             (v.as_datetime().date().in_range() && v.as_datetime().millis() >= 0 &&
              v.as_datetime().millis() < core::DateTime::kMillisPerDay);
    default:
      return true;
  }
}

NodePtr literal(core::Value v) {
  assert(has_literal_form(v));
  auto n = std::make_unique<Node>();
  n->kind = NodeKind::kLiteral;
  // After this step a numeric literal has kind kNumber, which literals_equal() needs, since it
  // treats different kinds as different literals.
  if (v.is_numeric() && v.kind() != core::ValueKind::kNumber) {
    auto d = v.to_decimal();
    v = core::Value::number(d.ok() ? *d : core::Decimal());
  } else if (v.kind() == core::ValueKind::kDateTime && v.as_datetime().empty()) {
    // Any time left in an empty datetime is dropped, so that two empty ones compare as identical.
    v = core::Value::datetime(core::DateTime());
  }
  n->value = std::move(v);
  return n;
}

NodePtr name_ref(std::string name) {
  auto n = std::make_unique<Node>();
  n->kind = NodeKind::kName;
  n->name = std::move(name);
  return n;
}

NodePtr field_ref(std::string alias, std::string name) {
  assert(!alias.empty());
  // Sending "m" to variable_ref() keeps the rule that a kField node never has that alias.
  if (names_equal(alias, "m")) {
    return variable_ref(std::move(name));
  }
  auto n = std::make_unique<Node>();
  n->kind = NodeKind::kField;
  n->alias = std::move(alias);
  n->name = std::move(name);
  return n;
}

NodePtr variable_ref(std::string name) {
  auto n = std::make_unique<Node>();
  n->kind = NodeKind::kVariable;
  n->name = std::move(name);
  return n;
}

NodePtr unary(UnaryOp op, NodePtr operand) {
  auto n = std::make_unique<Node>();
  n->kind = NodeKind::kUnary;
  n->unary_op = op;
  n->operands.push_back(std::move(operand));
  return n;
}

NodePtr binary(BinaryOp op, NodePtr left, NodePtr right) {
  auto n = std::make_unique<Node>();
  n->kind = NodeKind::kBinary;
  n->binary_op = op;
  n->operands.push_back(std::move(left));
  n->operands.push_back(std::move(right));
  return n;
}

NodePtr make_call(Function f, std::vector<NodePtr> args) {
  assert(arity_ok(f, args.size()));
  auto n = std::make_unique<Node>();
  n->kind = NodeKind::kCall;
  n->function = f;
  n->operands = std::move(args);
  return n;
}

bool same_tree(const Node& a, const Node& b) {
  // Equal operand counts are established here, so the loop below can index both lists with one
  // counter.
  if (a.kind != b.kind || a.operands.size() != b.operands.size()) {
    return false;
  }
  switch (a.kind) {
    case NodeKind::kLiteral:
      return literals_equal(a.value, b.value);
    // The kinds are already known to be equal, so a bare x never matches m.x here.
    case NodeKind::kName:
    case NodeKind::kVariable:
      return names_equal(a.name, b.name);
    case NodeKind::kField:
      return names_equal(a.alias, b.alias) && names_equal(a.name, b.name);
    case NodeKind::kUnary:
      if (a.unary_op != b.unary_op) {
        return false;
      }
      break;
    case NodeKind::kBinary:
      if (a.binary_op != b.binary_op) {
        return false;
      }
      break;
    case NodeKind::kCall:
      if (a.function != b.function) {
        return false;
      }
      break;
  }
  for (size_t i = 0; i < a.operands.size(); ++i) {
    if (!same_tree(*a.operands[i], *b.operands[i])) {
      return false;
    }
  }
  return true;
}

// Copies every member, including those the node's kind does not use and the source column. A
// member added to Node must be added here too, or copies will silently lose it.
NodePtr clone(const Node& n) {
  auto c = std::make_unique<Node>();
  c->kind = n.kind;
  c->unary_op = n.unary_op;
  c->binary_op = n.binary_op;
  c->function = n.function;
  c->value = n.value;
  c->alias = n.alias;
  c->name = n.name;
  c->column = n.column;
  c->operands.reserve(n.operands.size());
  for (const auto& op : n.operands) {
    c->operands.push_back(clone(*op));
  }
  return c;
}

// A leaf skips the loop and gives 1; a + b * c gives 3.
int tree_height(const Node& n) {
  int h = 0;
  for (const auto& op : n.operands) {
    h = std::max(h, tree_height(*op));
  }
  return h + 1;
}

bool names_equal(std::string_view a, std::string_view b) { return core::equals_ignore_case(a, b); }

}  // namespace expr
