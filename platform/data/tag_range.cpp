#include "platform/data/tag_range.h"

#include <utility>

#include "platform/expr/parser.h"

namespace data {

namespace {

using expr::BinaryOp;
using expr::Node;
using expr::NodeKind;

// The conjuncts of a chain of .AND. (the node itself when it is no .AND.).
void conjuncts(const Node& n, std::vector<const Node*>& out) {
  if (n.kind == NodeKind::kBinary && n.binary_op == BinaryOp::kAnd) {
    conjuncts(*n.operands[0], out);
    conjuncts(*n.operands[1], out);
    return;
  }
  out.push_back(&n);
}

// `literal op subject` read as `subject op' literal`.
BinaryOp mirrored(BinaryOp op) {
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

bool ranged(BinaryOp op) {
  switch (op) {
    case BinaryOp::kEq:
    case BinaryOp::kExactEq:
    case BinaryOp::kLt:
    case BinaryOp::kLe:
    case BinaryOp::kGt:
    case BinaryOp::kGe:
      return true;
    default:
      return false;
  }
}

struct Candidate {
  std::string tag;
  expr::NodePtr key;
};

}  // namespace

std::vector<KeyRange> key_ranges(const Node& filter, const table::StructuralIndex& index) {
  std::vector<Candidate> tags;
  for (const std::string& name : index.tag_names()) {
    const core::Result<table::TagInfo> info = index.tag(name);
    if (!info.ok() || info->descending || !info->for_expression.empty() ||
        (info->key_type != table::KeyType::kDate && info->key_type != table::KeyType::kNumeric) ||
        !index.tag_status(name).ok()) {
      continue;
    }
    core::Result<expr::NodePtr> key = expr::parse(info->key_expression);
    if (key.ok()) tags.push_back({name, std::move(*key)});
  }
  std::vector<KeyRange> out;
  if (tags.empty()) return out;

  std::vector<const Node*> terms;
  conjuncts(filter, terms);
  for (const Candidate& t : tags) {
    KeyRange range{.tag = t.tag};
    bool any = false;
    for (const Node* term : terms) {
      if (term->kind != NodeKind::kBinary || !ranged(term->binary_op)) continue;
      const Node& left = *term->operands[0];
      const Node& right = *term->operands[1];
      const Node* literal = nullptr;
      BinaryOp op = term->binary_op;
      if (right.kind == NodeKind::kLiteral && expr::same_tree(left, *t.key)) {
        literal = &right;
      } else if (left.kind == NodeKind::kLiteral && expr::same_tree(right, *t.key)) {
        literal = &left;
        op = mirrored(op);
      }
      if (literal == nullptr || literal->value.is_null()) continue;
      core::Result<std::string> key = index.seek_key(t.tag, literal->value, true);
      if (!key.ok()) continue;
      const bool lower = op != BinaryOp::kLt && op != BinaryOp::kLe;
      const bool upper = op != BinaryOp::kGt && op != BinaryOp::kGe;
      if (lower && (!range.low || *key > *range.low)) range.low = *key;
      if (upper && (!range.high || *key < *range.high)) range.high = *key;
      any = true;
    }
    if (any) out.push_back(std::move(range));
  }
  return out;
}

}  // namespace data
