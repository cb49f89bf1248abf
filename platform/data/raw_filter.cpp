/*
 * Flattens an expression tree into a vector of steps, then runs those steps on raw record bytes.
 * compile() walks the tree through add(), which hands comparisons to add_term(). Both push a step
 * and return its index, so operands sit before the step that uses them and the root comes last. A
 * nullopt from a node travels up and drops the whole filter. test() checks the record's size and
 * starts run() at root_, which follows the stored indices and changes no state.
 */
#include "platform/data/raw_filter.h"

namespace data {

namespace {

using expr::BinaryOp;
using table::FieldType;

// add() asks this before it builds a term, so the ops that reach holds() are the seven listed
// here.
bool is_comparison(BinaryOp op) {
  switch (op) {
    case BinaryOp::kEq:
    case BinaryOp::kExactEq:
    case BinaryOp::kNe:
    case BinaryOp::kLt:
    case BinaryOp::kLe:
    case BinaryOp::kGt:
    case BinaryOp::kGe:
      return true;
    default:
      return false;
  }
}

// Turns a three-way result c (negative, zero or positive for a field below, equal to or above the
// literal) into the truth of op. With c = -1, kLe gives true and kGt gives false. The default
// branch stands for kGe, so callers must pass a comparison.
bool holds(BinaryOp op, int c) {
  switch (op) {
    case BinaryOp::kEq:
    case BinaryOp::kExactEq:
      return c == 0;
    case BinaryOp::kNe:
      return c != 0;
    case BinaryOp::kLt:
      return c < 0;
    case BinaryOp::kLe:
      return c <= 0;
    case BinaryOp::kGt:
      return c > 0;
    default:
      return c >= 0;
  }
}

// Whether values of a field of `type` and the literal `v` are of one family.
bool same_family(FieldType type, const core::Value& v) {
  switch (type) {
    case FieldType::kNumeric:
    case FieldType::kFloat:
    case FieldType::kInteger:
      return v.is_numeric();
    case FieldType::kDate:
      return v.kind() == core::ValueKind::kDate || v.kind() == core::ValueKind::kDateTime;
    case FieldType::kLogical:
      return v.kind() == core::ValueKind::kLogical;
    default:
      return false;
  }
}

RawFilter::Answer answer(bool b) { return b ? RawFilter::Answer::kTrue : RawFilter::Answer::kFalse; }

}  // namespace

std::optional<RawFilter> RawFilter::compile(const expr::Node& tree,
                                            const table::RecordLayout& layout,
                                            const FieldOf& field_of) {
  RawFilter f(layout);
  const std::optional<uint32_t> root = f.add(tree, field_of);
  if (!root) {
    return std::nullopt;
  }
  f.root_ = *root;
  return f;
}

// Returns the step's index rather than a pointer, because steps_ may move its elements as it
// grows. For a .AND. b with two plain terms, step 0 is a, step 1 is b, and step 2 is the .AND.
// with left 0 and right 1.
std::optional<uint32_t> RawFilter::add(const expr::Node& n, const FieldOf& field_of) {
  using expr::NodeKind;
  if (n.kind == NodeKind::kName || n.kind == NodeKind::kField) {
    const auto field = field_of(n.kind == NodeKind::kField ? n.alias : "", n.name);
    if (!field) {
      return std::nullopt;
    }
    // field_of must give an index into this layout's own fields, as it is used directly here.
    const table::Field& f = layout_->fields()[*field];
    if (f.type != FieldType::kLogical || f.nullable()) {
      return std::nullopt;
    }
    Step s;
    s.kind = Kind::kLogicalField;
    s.field = *field;
    s.offset = f.offset;
    steps_.push_back(std::move(s));
    return static_cast<uint32_t>(steps_.size() - 1);
  }
  if (n.kind == NodeKind::kUnary && n.unary_op == expr::UnaryOp::kNot) {
    const auto inner = add(*n.operands[0], field_of);
    if (!inner) {
      return std::nullopt;
    }
    Step s;
    s.kind = Kind::kNot;
    s.left = *inner;
    steps_.push_back(std::move(s));
    return static_cast<uint32_t>(steps_.size() - 1);
  }
  if (n.kind != NodeKind::kBinary) {
    return std::nullopt;
  }
  const expr::Node& a = *n.operands[0];
  const expr::Node& b = *n.operands[1];
  if (n.binary_op == BinaryOp::kAnd || n.binary_op == BinaryOp::kOr) {
    const auto left = add(a, field_of);
    if (!left) {
      return std::nullopt;
    }
    const auto right = add(b, field_of);
    if (!right) {
      return std::nullopt;
    }
    Step s;
    s.kind = n.binary_op == BinaryOp::kAnd ? Kind::kAnd : Kind::kOr;
    s.left = *left;
    s.right = *right;
    steps_.push_back(std::move(s));
    return static_cast<uint32_t>(steps_.size() - 1);
  }
  if (!is_comparison(n.binary_op)) {
    return std::nullopt;
  }
  // Two literals also take this branch; add_term() then refuses the left one, so a constant
  // comparison gives no filter.
  if (b.kind == NodeKind::kLiteral) {
    return add_term(a, n.binary_op, b.value, field_of);
  }
  if (a.kind == NodeKind::kLiteral) {
    // A step is stored as field op literal, so the op must turn when the sides swap: 5 < qty has
    // to run as qty > 5.
    return add_term(b, mirrored(n.binary_op), a.value, field_of);
  }
  return std::nullopt;
}

std::optional<uint32_t> RawFilter::add_term(const expr::Node& field, BinaryOp op,
                                            const core::Value& literal,
                                            const FieldOf& field_of) {
  if (field.kind != expr::NodeKind::kName && field.kind != expr::NodeKind::kField) {
    return std::nullopt;
  }
  const auto index = field_of(field.kind == expr::NodeKind::kField ? field.alias : "", field.name);
  if (!index) {
    return std::nullopt;
  }
  const table::Field& f = layout_->fields()[*index];
  if (f.nullable() || literal.is_null()) {
    return std::nullopt;
  }
  Step s;
  s.op = op;
  s.field = *index;
  s.offset = f.offset;
  s.width = f.width;
  // Character fields get their own kind because run() compares their bytes in place, while kValue
  // steps go through the layout's decode(). A character field against a number fits neither branch
  // and is refused.
  if (f.type == FieldType::kCharacter && literal.kind() == core::ValueKind::kText) {
    s.kind = Kind::kText;
    s.text = literal.as_text();
  } else if (same_family(f.type, literal)) {
    s.kind = Kind::kValue;
    s.value = literal;
  } else {
    return std::nullopt;
  }
  steps_.push_back(std::move(s));
  return static_cast<uint32_t>(steps_.size() - 1);
}

RawFilter::Answer RawFilter::test(std::string_view record) const {
  // run() reads at offsets taken from the layout, so a record of another length is turned away
  // before the first read.
  if (record.size() != layout_->record_length()) {
    return Answer::kUndecided;
  }
  return run(root_, record);
}

RawFilter::Answer RawFilter::run(uint32_t at, std::string_view record) const {
  const Step& s = steps_[at];
  switch (s.kind) {
    case Kind::kLogicalField: {
      const std::optional<bool> v = table::logical_of(record[s.offset]);
      return v ? answer(*v) : Answer::kUndecided;
    }
    case Kind::kText: {
      const std::string_view bytes = record.substr(s.offset, s.width);
      // == sees the field's padding: a field of width 5 holding AB and three blanks differs from
      // the literal AB, while = accepts the pair.
      if (s.op == BinaryOp::kExactEq) {
        return answer(bytes == s.text);
      }
      return answer(holds(s.op, core::text_compare(bytes, s.text)));
    }
    case Kind::kValue: {
      const auto v = layout_->decode(record, s.field);
      if (!v.ok()) {
        return Answer::kUndecided;
      }
      const auto c = core::values_compare(*v, s.value);
      if (!c.ok()) {
        return Answer::kUndecided;
      }
      return answer(holds(s.op, *c));
    }
    case Kind::kNot: {
      const Answer a = run(s.left, record);
      switch (a) {
        case Answer::kTrue:
          return Answer::kFalse;
        case Answer::kFalse:
          return Answer::kTrue;
        // kNull and kUndecided have no opposite and pass through unchanged.
        default:
          return a;
      }
    }
    case Kind::kAnd:
    case Kind::kOr: {
      // Three-valued: .F. decides .AND., .T. decides .OR., even against .NULL.
      const Answer decider = s.kind == Kind::kOr ? Answer::kTrue : Answer::kFalse;
      const Answer a = run(s.left, record);
      // An undecided left side ends the step at once, even where the right side would have decided
      // it.
      if (a == decider || a == Answer::kUndecided) {
        return a;
      }
      const Answer b = run(s.right, record);
      if (b == decider || b == Answer::kUndecided) {
        return b;
      }
      // Neither side decided the result if control gets here. kTrue .AND. kNull gives kNull, while
      // kNull .AND. kFalse has already returned kFalse above.
      if (a == Answer::kNull || b == Answer::kNull) {
        return Answer::kNull;
      }
      return s.kind == Kind::kOr ? Answer::kFalse : Answer::kTrue;
    }
  }
  return Answer::kUndecided;
}

}  // namespace data
