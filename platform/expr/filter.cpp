/*
 * Builds filter expression trees out of typed values. Comparison builders turn each value into a
 * literal through bound(), so a value without literal form fails the whole build, and they clone
 * the subject, which the caller keeps. The combiners instead take ownership of finished parts and
 * join them with one operator.
 */
#include "platform/expr/filter.h"

namespace expr::filter {

using core::Result;
using core::Status;
using core::Value;

namespace {

// Most parts one left-deep chain may hold, which caps the nesting that a long list adds to the
// tree.
constexpr size_t kMaxChain = 256;

// Joins parts[begin, end) in their original order, moving each node out of the vector. The range
// must not be empty, since parts[begin] is read unconditionally; join() ensures that. With 600
// parts the first split is 300 and 300, each half splits again, and four chains of 150 result.
NodePtr chain(BinaryOp op, std::vector<NodePtr>& parts, size_t begin, size_t end) {
  if (end - begin > kMaxChain) {
    const size_t mid = begin + (end - begin) / 2;
    NodePtr left = chain(op, parts, begin, mid);
    return binary(op, std::move(left), chain(op, parts, mid, end));
  }
  NodePtr n = std::move(parts[begin]);
  for (size_t i = begin + 1; i < end; ++i) {
    n = binary(op, std::move(n), std::move(parts[i]));
  }
  return n;
}

// if_none is the neutral value of op, so an empty list neither restricts an .AND. nor satisfies an
// .OR.
NodePtr join(BinaryOp op, std::vector<NodePtr> parts, bool if_none) {
  if (parts.empty()) {
    return literal(Value::logical(if_none));
  }
  return chain(op, parts, 0, parts.size());
}

}  // namespace

NodePtr field(std::string_view alias, std::string_view name) {
  if (alias.empty()) {
    return name_ref(std::string(name));
  }
  return field_ref(std::string(alias), std::string(name));
}

Result<NodePtr> bound(const Value& value) {
  if (!has_literal_form(value)) {
    return Status::InvalidArgument("filter bound " + value.display() + " has no literal form");
  }
  return literal(value);
}

Result<NodePtr> compare(const Node& subject, BinaryOp op, const Value& value) {
  switch (op) {
    case BinaryOp::kEq:
    case BinaryOp::kExactEq:
    case BinaryOp::kNe:
    case BinaryOp::kLt:
    case BinaryOp::kLe:
    case BinaryOp::kGt:
    case BinaryOp::kGe:
    case BinaryOp::kContains:
      break;
    default:
      return Status::InvalidArgument("a filter bound needs a comparison operator");
  }
  INV_ASSIGN_OR_RETURN(NodePtr b, bound(value));
  // The bound becomes the left operand here, because $ looks for its left side inside its right
  // side.
  if (op == BinaryOp::kContains) {
    return binary(op, std::move(b), clone(subject));
  }
  return binary(op, clone(subject), std::move(b));
}

Result<NodePtr> equals(const Node& subject, const Value& value) {
  return compare(subject, BinaryOp::kEq, value);
}

Result<NodePtr> between(const Node& subject, const Value& lo, const Value& hi) {
  INV_ASSIGN_OR_RETURN(NodePtr l, bound(lo));
  INV_ASSIGN_OR_RETURN(NodePtr h, bound(hi));
  return call(Function::kBetween, clone(subject), std::move(l), std::move(h));
}

Result<NodePtr> range(const Node& subject, const std::optional<Value>& lo,
                      const std::optional<Value>& hi) {
  std::vector<NodePtr> parts;
  if (lo) {
    INV_ASSIGN_OR_RETURN(NodePtr p, compare(subject, BinaryOp::kGe, *lo));
    parts.push_back(std::move(p));
  }
  if (hi) {
    INV_ASSIGN_OR_RETURN(NodePtr p, compare(subject, BinaryOp::kLe, *hi));
    parts.push_back(std::move(p));
  }
  // With neither bound present, parts is empty and all_of() yields the .T. literal.
  return all_of(std::move(parts));
}

Result<NodePtr> in_list(const Node& subject, const std::vector<Value>& values) {
  // Returns before the subject is cloned, so no INLIST call without candidates is ever built.
  if (values.empty()) {
    return literal(Value::logical(false));
  }
  std::vector<NodePtr> args;
  args.reserve(values.size() + 1);
  args.push_back(clone(subject));
  for (const auto& v : values) {
    INV_ASSIGN_OR_RETURN(NodePtr b, bound(v));
    args.push_back(std::move(b));
  }
  return make_call(Function::kInlist, std::move(args));
}

NodePtr all_of(std::vector<NodePtr> parts) { return join(BinaryOp::kAnd, std::move(parts), true); }

NodePtr any_of(std::vector<NodePtr> parts) { return join(BinaryOp::kOr, std::move(parts), false); }

NodePtr negate(NodePtr part) { return unary(UnaryOp::kNot, std::move(part)); }

}  // namespace expr::filter
