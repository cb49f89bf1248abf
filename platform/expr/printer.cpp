/*
 * Writes a tree back as text that the parser reads, adding parentheses only where binding levels
 * or the folding of signed numbers call for them. print() hands an output string to Printer, whose
 * node() dispatches on the node kind and recurses through child(), appending as it goes. The key
 * style drops optional blanks and lower-cases names, so trees that differ only in the case of
 * names print alike. Text literals go through quote_text(), which picks delimiters the text does
 * not contain.
 */
#include "platform/expr/printer.h"

#include <cstdio>

namespace expr {
namespace {

// Binding strength; a child binds at least as tightly as its parent needs or gets
// parentheses. Operands of one level associate to the left.
constexpr int kOrLevel = 0;
// The order mirrors the parser's chain from expression() down to prefix(). A change of precedence
// has to be made in both places, or printed text would read back as a different tree.
constexpr int kAndLevel = 1;
constexpr int kNotLevel = 2;
constexpr int kCompareLevel = 3;
constexpr int kAddLevel = 4;
constexpr int kMulLevel = 5;
constexpr int kPowLevel = 6;
constexpr int kNegateLevel = 7;
// Literals, names and calls. Being above the operator levels, they get no parentheses from a level
// comparison.
constexpr int kPrimaryLevel = 9;

// The comparison operators and $ share one level through the default case, as they do in the
// parser.
int level_of(BinaryOp op) {
  switch (op) {
    case BinaryOp::kOr:
      return kOrLevel;
    case BinaryOp::kAnd:
      return kAndLevel;
    case BinaryOp::kAdd:
    case BinaryOp::kSub:
      return kAddLevel;
    case BinaryOp::kMul:
    case BinaryOp::kDiv:
    case BinaryOp::kMod:
      return kMulLevel;
    case BinaryOp::kPow:
      return kPowLevel;
    default:
      return kCompareLevel;
  }
}

int level_of(const Node& n) {
  switch (n.kind) {
    case NodeKind::kUnary:
      return n.unary_op == UnaryOp::kNot ? kNotLevel : kNegateLevel;
    case NodeKind::kBinary:
      return level_of(n.binary_op);
    default:
      return kPrimaryLevel;
  }
}

// One spelling per operator, so an expression written with # or != prints with <>, and ** prints
// as ^.
const char* op_text(BinaryOp op) {
  switch (op) {
    case BinaryOp::kAdd:
      return "+";
    case BinaryOp::kSub:
      return "-";
    case BinaryOp::kMul:
      return "*";
    case BinaryOp::kDiv:
      return "/";
    case BinaryOp::kMod:
      return "%";
    case BinaryOp::kPow:
      return "^";
    case BinaryOp::kEq:
      return "=";
    case BinaryOp::kExactEq:
      return "==";
    case BinaryOp::kNe:
      return "<>";
    case BinaryOp::kLt:
      return "<";
    case BinaryOp::kLe:
      return "<=";
    case BinaryOp::kGt:
      return ">";
    case BinaryOp::kGe:
      return ">=";
    case BinaryOp::kContains:
      return "$";
    case BinaryOp::kAnd:
      return ".AND.";
    case BinaryOp::kOr:
      return ".OR.";
  }
  return "?";
}

// A qualified name whose name is an operator word needs "->": "x.and.y" would read as
// x .AND. y.
bool needs_arrow(std::string_view name) {
  return names_equal(name, "AND") || names_equal(name, "OR") || names_equal(name, "NOT");
}

// A year below 1000 is padded, so year 24 prints as 0024, which the parser reads back as 24.
std::string date_text(const core::Date& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
  return buf;
}

// 52215000 ms gives hour 14, minute 870 % 60 = 30 and second 52215 % 60 = 15. Milliseconds need
// all three digits: 5 ms must print as ".005", since the parser reads ".5" as 500 ms.
std::string datetime_text(const core::DateTime& dt) {
  const int64_t ms = dt.millis();
  const int h = static_cast<int>(ms / 3'600'000);
  const int m = static_cast<int>(ms / 60'000 % 60);
  const int s = static_cast<int>(ms / 1000 % 60);
  const int f = static_cast<int>(ms % 1000);
  char buf[32];
  if (f != 0) {
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d.%03d", h, m, s, f);
  } else {
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", h, m, s);
  }
  return date_text(dt.date()) + buf;
}

// Keeps a reference to the caller's string, which must outlive the printer, and only appends to
// it.
class Printer {
 public:
  Printer(PrintStyle style, std::string& out) : key_(style == PrintStyle::kKey), out_(out) {}

  void node(const Node& n) {
    switch (n.kind) {
      case NodeKind::kLiteral:
        literal_value(n.value);
        return;
      case NodeKind::kName:
        name(n.name);
        return;
      case NodeKind::kField:
        name(n.alias);
        out_ += needs_arrow(n.name) ? "->" : ".";
        name(n.name);
        return;
      case NodeKind::kVariable:
        // Variables are written with the prefix m, under the same arrow rule as fields.
        out_ += 'm';
        out_ += needs_arrow(n.name) ? "->" : ".";
        name(n.name);
        return;
      case NodeKind::kUnary:
        unary_node(n);
        return;
      case NodeKind::kBinary:
        binary_node(n);
        return;
      case NodeKind::kCall:
        call_node(n);
        return;
    }
  }

 private:
  void name(std::string_view s) {
    if (!key_) {
      out_ += s;
      return;
    }
    // Only ASCII letters change; other bytes pass through as they are.
    for (char c : s) {
      out_ += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }

  void child(const Node& n, bool parens) {
    if (parens) {
      out_ += '(';
      node(n);
      out_ += ')';
    } else {
      node(n);
    }
  }

  void unary_node(const Node& n) {
    const Node& operand = *n.operands[0];
    if (n.unary_op == UnaryOp::kNot) {
      out_ += key_ ? ".NOT." : ".NOT. ";
      // A comparison binds tighter than .NOT. and stays bare, while .AND. and .OR. get
      // parentheses. A nested .NOT. is on the same level and needs none.
      child(operand, level_of(operand) < kNotLevel);
      return;
    }
    out_ += '-';
    // "-5" would read back as the literal -5, so a negated number literal keeps its
    // parentheses.
    const bool number_literal = operand.kind == NodeKind::kLiteral &&
                                operand.value.kind() == core::ValueKind::kNumber &&
                                operand.value.as_number().sign() >= 0;
    // A power also gets parentheses, 6 being less than 7: without them -(a^b) would read back as
    // (-a)^b. A negative literal stays bare, giving "--5", which the parser reads as a negation of
    // -5.
    child(operand, number_literal || level_of(operand) < kNegateLevel);
  }

  void binary_node(const Node& n) {
    const int level = level_of(n.binary_op);
    child(*n.operands[0], level_of(*n.operands[0]) < level);
    if (key_) {
      out_ += op_text(n.binary_op);
    } else {
      out_ += ' ';
      out_ += op_text(n.binary_op);
      out_ += ' ';
    }
    // Unlike on the left, an equal level gets parentheses here, because the parser groups to the
    // left: (a-b)-c prints as a - b - c, but a-(b-c) keeps its parentheses. This holds for + as
    // well, so the shape of the tree survives.
    child(*n.operands[1], level_of(*n.operands[1]) <= level);
  }

  void call_node(const Node& n) {
    out_ += function_info(n.function).name;
    out_ += '(';
    for (size_t i = 0; i < n.operands.size(); ++i) {
      if (i > 0) {
        out_ += key_ ? "," : ", ";
      }
      // Commas separate the arguments, so even the loosest operator needs no parentheses here.
      node(*n.operands[i]);
    }
    out_ += ')';
  }

  void literal_value(const core::Value& v) {
    switch (v.kind()) {
      case core::ValueKind::kNull:
        out_ += ".NULL.";
        return;
      case core::ValueKind::kText:
        out_ += quote_text(v.as_text());
        return;
      case core::ValueKind::kLogical:
        out_ += v.as_logical() ? ".T." : ".F.";
        return;
      case core::ValueKind::kDate:
        // Empty values have their own forms, and the colon in "{/:}" is what makes the parser read
        // a datetime instead of a date.
        out_ += v.as_date().empty() ? "{}" : "{^" + date_text(v.as_date()) + "}";
        return;
      case core::ValueKind::kDateTime:
        out_ += v.as_datetime().empty() ? "{/:}" : "{^" + datetime_text(v.as_datetime()) + "}";
        return;
      case core::ValueKind::kNumber:
        out_ += v.as_number().format(v.as_number().scale());
        return;
      case core::ValueKind::kInteger:
      case core::ValueKind::kDouble:
      case core::ValueKind::kCurrency: {
        // Not produced by literal(); printed by value for trees built by hand.
        auto d = v.to_decimal();
        out_ += d.ok() ? d->format(d->scale()) : "0";
        return;
      }
    }
  }

  bool key_;
  std::string& out_;
};

}  // namespace

// Tries the delimiters in a fixed order: double quotes, single quotes, then brackets. Only ']'
// rules out brackets, as '[' inside a text does not end it.
std::string quote_text(std::string_view text) {
  const auto has = [&](char c) { return text.find(c) != std::string_view::npos; };
  const auto quoted = [&](char open, char close) {
    std::string out;
    out.reserve(text.size() + 2);
    out += open;
    out.append(text);
    out += close;
    return out;
  };
  if (!has('"')) {
    return quoted('"', '"');
  }
  if (!has('\'')) {
    return quoted('\'', '\'');
  }
  if (!has(']')) {
    return quoted('[', ']');
  }
  // Pieces, each as long as one delimiter is still absent from it.
  std::string out = "((";
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    bool dq = false;
    bool sq = false;
    bool br = false;
    size_t end = start;
    for (; end < text.size(); ++end) {
      const char c = text[end];
      const bool ndq = dq || c == '"';
      const bool nsq = sq || c == '\'';
      const bool nbr = br || c == ']';
      // Stops before the character that would complete the set of three. For the text "']x the
      // first piece is "' and the second is ]x, printed as ((["']+"]x")). At least two characters
      // fit before a stop, so the outer loop advances.
      if (ndq && nsq && nbr) {
        break;
      }
      dq = ndq;
      sq = nsq;
      br = nbr;
    }
    if (!first) {
      out += '+';
    }
    first = false;
    // The piece lacks at least one delimiter, so this call returns a plain quoted text and does
    // not split again.
    out += quote_text(text.substr(start, end - start));
    start = end;
  }
  // The doubled parentheses make the parser join the pieces into one literal. With a single pair
  // they would read back as an addition.
  out += "))";
  return out;
}

std::string print(const Node& n, PrintStyle style) {
  std::string out;
  Printer(style, out).node(n);
  return out;
}

}  // namespace expr
