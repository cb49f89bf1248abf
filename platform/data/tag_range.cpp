/*
 * Derives key bounds for a table's tags from a filter tree, so that a caller can read part of a
 * tag instead of every record. key_ranges() first collects the usable tags with the expression
 * each one can be compared on, then splits the filter into its .AND. terms and lets each fitting
 * term tighten the tag's range. A term that cannot be used is passed over, which leaves the range
 * wider but still correct.
 */
#include "platform/data/tag_range.h"

#include <cstdio>
#include <utility>

#include "platform/core/date.h"

#include "platform/expr/parser.h"

namespace data {

namespace {

using expr::BinaryOp;
using expr::Node;
using expr::NodeKind;

// The conjuncts of a chain of .AND. (the node itself when it is no .AND.).
void conjuncts(const Node& n, std::vector<const Node*>& out) {
  // Only .AND. is taken apart: `a .AND. (b .OR. c)` gives the two terms `a` and `b .OR. c`, and
  // the second, being no comparison, bounds nothing.
  if (n.kind == NodeKind::kBinary && n.binary_op == BinaryOp::kAnd) {
    conjuncts(*n.operands[0], out);
    conjuncts(*n.operands[1], out);
    return;
  }
  out.push_back(&n);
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
  expr::NodePtr key;            // the compared subject: the key, or D of DTOS(D)
  bool date_prefix = false;     // the key begins with DTOS(D)
};

// D when `key` is DTOS(D) or DTOS(D) + ... with D a name.
const Node* dtos_subject(const Node& key) {
  // Follows the left operands down, since only the leftmost part of a concatenation decides the
  // first bytes of the key.
  const Node* n = &key;
  while (n->kind == NodeKind::kBinary && n->binary_op == BinaryOp::kAdd) {
    n = n->operands[0].get();
  }
  if (n->kind == NodeKind::kCall && n->function == expr::Function::kDtos &&
      n->operands.size() == 1 && n->operands[0]->kind == NodeKind::kName) {
    return n->operands[0].get();
  }
  return nullptr;
}

constexpr size_t kDtosLength = 8;

// DTOS() of a date literal: YYYYMMDD, 8 blanks for the empty date.
std::optional<std::string> dtos_key(const core::Value& v) {
  if (v.kind() != core::ValueKind::kDate) return std::nullopt;
  const core::Date d = v.as_date();
  if (d.empty()) return std::string(kDtosLength, ' ');
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
  return std::string(buf, kDtosLength);
}

}  // namespace

std::vector<KeyRange> key_ranges(const Node& filter, const table::StructuralIndex& index) {
  std::vector<Candidate> tags;
  for (const std::string& name : index.tag_names()) {
    const core::Result<table::TagInfo> info = index.tag(name);
    // A tag with a FOR condition has no entries for records outside it, so a range on it could
    // miss records that pass the filter.
    if (!info.ok() || info->descending || !info->for_expression.empty() ||
        !index.tag_status(name).ok()) {
      continue;
    }
    core::Result<expr::NodePtr> key = expr::parse(info->key_expression);
    if (!key.ok()) continue;
    if (info->key_type == table::KeyType::kDate || info->key_type == table::KeyType::kNumeric) {
      tags.push_back({name, std::move(*key)});
    } else if (info->key_type == table::KeyType::kCharacter && info->collation.empty() &&
               info->key_length >= kDtosLength) {
      // The subject is cloned because it points into `key`, which is destroyed at the end of this
      // pass.
      if (const Node* d = dtos_subject(**key)) tags.push_back({name, expr::clone(*d), true});
    }
  }
  std::vector<KeyRange> out;
  if (tags.empty()) return out;

  std::vector<const Node*> terms;
  conjuncts(filter, terms);
  for (const Candidate& t : tags) {
    KeyRange range{.tag = t.tag, .prefix = t.date_prefix ? kDtosLength : 0};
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
        // The literal stands on the left, so the operator is turned round: `5 < K` is handled as
        // `K > 5`.
        op = mirrored(op);
      }
      if (literal == nullptr || literal->value.is_null()) continue;
      std::optional<std::string> key;
      if (t.date_prefix) {
        key = dtos_key(literal->value);
      } else if (core::Result<std::string> k = index.seek_key(t.tag, literal->value, true);
                 k.ok()) {
        key = std::move(*k);
      }
      if (!key) continue;
      // An equality sets both bounds. `K >= 5 .AND. K < 9` gives low 5 and high 9, with 9 still
      // inside the range.
      const bool lower = op != BinaryOp::kLt && op != BinaryOp::kLe;
      const bool upper = op != BinaryOp::kGt && op != BinaryOp::kGe;
      // Contradictory terms are kept as they come: `K = 3 .AND. K = 5` ends with low 5 above high
      // 3, a range that holds no key.
      if (lower && (!range.low || *key > *range.low)) range.low = *key;
      if (upper && (!range.high || *key < *range.high)) range.high = *key;
      any = true;
    }
    if (any) out.push_back(std::move(range));
  }
  return out;
}

}  // namespace data
