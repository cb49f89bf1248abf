/*
 * Turns expression text into a tree in two passes. Lexer first cuts the whole text into tokens,
 * closed by a kEnd token. Parser then walks them by recursive descent, with one method per
 * precedence level, each calling the next tighter one and looping over its own operators, which
 * makes them associate to the left. Tokens are views into the caller's text, while names and texts
 * are copied on their way into the tree. Two separate limits apply: nesting bounds the parser's
 * own recursion, and height bounds trees that grow in loops without recursing. The first failure
 * ends the parse and is returned with its column.
 */
#include "platform/expr/parser.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace expr {
namespace {

using core::Result;
using core::Status;
using core::Value;

// Kinds stand for meanings, not spellings: "#", "<>" and "!=" all become kNe, "**" and "^" become
// kCaret, and "!" and .NOT. become kNot, so the parser needs one case for each.
enum class Tok : uint8_t {
  kEnd,
  // Kept apart from kLiteral because prefix() folds a minus sign into a number but not into other
  // literals.
  kNumber,
  kLiteral,
  kIdent,
  kArrow,
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kPercent,
  kCaret,
  kEq,
  kExactEq,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kDollar,
  kAnd,
  kOr,
  kNot,
  kLParen,
  kRParen,
  kComma,
};

// The views point into the text given to the Lexer, so a token must not outlive that text. Which
// of the later members are filled depends on the kind.
struct Token {
  Tok kind = Tok::kEnd;
  // Counted from 1 in bytes, so a tab counts as one and a multi-byte character as several.
  int column = 0;
  std::string_view text;       // the token's source text
  std::string_view qualifier;  // kIdent written alias.name: the alias
  std::string_view name;       // kIdent: the name
  Value value;                 // kNumber, kLiteral
};

Status syntax_error(int column, const std::string& what) {
  return Status::Syntax("syntax error at column " + std::to_string(column) + ": " + what);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ident_start(char c) { return is_letter(c) || c == '_'; }
bool is_ident_char(char c) { return is_ident_start(c) || is_digit(c); }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Printable ASCII is shown quoted, anything else as hex. The cast to unsigned char matters where
// char is signed: byte 0xE9 would otherwise be widened to a negative int and printed as
// 0xFFFFFFE9.
std::string shown_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x21 && u < 0x7F) {
    return std::string("'") + c + "'";
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "byte 0x%02X", u);
  return buf;
}

// The keywords written between dots.
enum class Dotted { kNone, kTrue, kFalse, kNull, kAnd, kOr, kNot };

// The result of dotted_at(). When the letters do not form a closed word, length stays 0 and
// well_formed stays false, which lets dotted() choose between its two error messages.
struct DottedWord {
  Dotted word = Dotted::kNone;
  size_t length = 0;         // including both dots
  bool well_formed = false;  // ".letters." even when the word is unknown
};

// `pos` must be the index of the opening dot. For ".AND." at 0 the scan stops at j = 4, giving
// length 5 and the word "AND". Only letters are scanned, so ".x1." is not well formed.
DottedWord dotted_at(std::string_view s, size_t pos) {
  DottedWord d;
  size_t j = pos + 1;
  while (j < s.size() && is_letter(s[j])) {
    ++j;
  }
  if (j == pos + 1 || j >= s.size() || s[j] != '.') {
    return d;
  }
  d.well_formed = true;
  d.length = j + 1 - pos;
  const std::string_view w = s.substr(pos + 1, j - pos - 1);
  if (names_equal(w, "T") || names_equal(w, "Y")) {
    d.word = Dotted::kTrue;
  } else if (names_equal(w, "F") || names_equal(w, "N")) {
    d.word = Dotted::kFalse;
  } else if (names_equal(w, "NULL")) {
    d.word = Dotted::kNull;
  } else if (names_equal(w, "AND")) {
    d.word = Dotted::kAnd;
  } else if (names_equal(w, "OR")) {
    d.word = Dotted::kOr;
  } else if (names_equal(w, "NOT")) {
    d.word = Dotted::kNot;
  }
  return d;
}

// Reads up to `max` digits at `pos`; nullopt when there are fewer than `min`.
std::optional<int> read_digits(std::string_view s, size_t& pos, size_t min, size_t max) {
  // `pos` moves past the digits read even when there are too few, so a caller has to give up on
  // nullopt rather than try another form from there. Callers ask for at most four digits, which
  // keeps `v` far from overflow.
  size_t n = 0;
  int v = 0;
  while (pos < s.size() && is_digit(s[pos]) && n < max) {
    v = v * 10 + (s[pos] - '0');
    ++pos;
    ++n;
  }
  if (n < min) {
    return std::nullopt;
  }
  return v;
}

// Inside a date literal only the space counts as a blank; tabs and line ends, which the lexer
// skips between tokens, do not.
void skip_blanks(std::string_view s, size_t& pos) {
  while (pos < s.size() && s[pos] == ' ') {
    ++pos;
  }
}

// "HH:MM[:SS[.mmm]] [AM|PM]" -> milliseconds of the day.
std::optional<int64_t> parse_time(std::string_view s) {
  // A two-digit read for minutes and seconds means "9:5" fails while "9:05" and "09:05" both pass.
  size_t pos = 0;
  skip_blanks(s, pos);
  auto h = read_digits(s, pos, 1, 2);
  if (!h || pos >= s.size() || s[pos] != ':') {
    return std::nullopt;
  }
  ++pos;
  auto m = read_digits(s, pos, 2, 2);
  if (!m) {
    return std::nullopt;
  }
  int sec = 0;
  int ms = 0;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    auto sv = read_digits(s, pos, 2, 2);
    if (!sv) {
      return std::nullopt;
    }
    sec = *sv;
    if (pos < s.size() && s[pos] == '.') {
      ++pos;
      const size_t start = pos;
      auto f = read_digits(s, pos, 1, 3);
      if (!f) {
        return std::nullopt;
      }
      ms = *f;
      // The fraction is scaled by the digits it lacks: ".5" gives 5, then 50, then 500 ms, and
      // ".05" reads two digits and gives 50 ms.
      for (size_t k = pos - start; k < 3; ++k) {
        ms *= 10;
      }
    }
  }
  skip_blanks(s, pos);
  int hour = *h;
  // Anything left after the time must be exactly an AM or PM mark, so trailing text fails here.
  // With a mark the hour must be 1 to 12, so "0:30 AM" and "14:30 PM" are refused.
  if (pos < s.size()) {
    const std::string_view rest = s.substr(pos);
    const bool am = names_equal(rest, "AM") || names_equal(rest, "A");
    const bool pm = names_equal(rest, "PM") || names_equal(rest, "P");
    if ((!am && !pm) || hour < 1 || hour > 12) {
      return std::nullopt;
    }
    // The remainder turns 12 into 0 before the half day is added: 12 AM becomes 0, 12 PM becomes
    // 12 and 1 PM becomes 13.
    hour = hour % 12 + (pm ? 12 : 0);
  }
  if (hour > 23 || *m > 59 || sec > 59) {
    return std::nullopt;
  }
  // 14:30:15 gives (14 * 60 + 30) * 60 + 15 = 52215 seconds, so 52215000 ms. The checks above keep
  // the result at 86399999 or less.
  return ((hour * 60 + *m) * 60 + sec) * int64_t{1000} + ms;
}

// The value between '{' and '}'.
std::optional<Value> parse_date_literal(std::string_view body) {
  body = core::trim(body);
  // all_of() is true for an empty range, so "{}" is taken here too; the call to body.front() below
  // relies on that. Separators without digits, such as "{  /  /  }", are also an empty date, and a
  // colon among them makes it an empty datetime.
  if (std::all_of(body.begin(), body.end(), [](char c) {
        return c == ' ' || c == '/' || c == '-' || c == '.' || c == ':';
      })) {
    if (body.find(':') != std::string_view::npos) {
      return Value::datetime(core::DateTime());
    }
    return Value::date(core::Date());
  }
  core::Date date;
  std::string_view time_part;
  if (body.front() == '^') {
    size_t pos = 1;
    skip_blanks(body, pos);
    auto y = read_digits(body, pos, 1, 4);
    if (!y || pos >= body.size()) {
      return std::nullopt;
    }
    const char sep = body[pos];
    if (sep != '-' && sep != '/' && sep != '.') {
      return std::nullopt;
    }
    ++pos;
    auto mo = read_digits(body, pos, 1, 2);
    // The second separator has to repeat the first: 2024-03-05 and 2024/03/05 pass, 2024-03/05
    // does not.
    if (!mo || pos >= body.size() || body[pos] != sep) {
      return std::nullopt;
    }
    ++pos;
    auto d = read_digits(body, pos, 1, 2);
    if (!d) {
      return std::nullopt;
    }
    auto ymd = core::Date::from_ymd(*y, *mo, *d);
    if (!ymd.ok()) {
      return std::nullopt;
    }
    date = *ymd;
    if (pos < body.size()) {
      if (body[pos] != ' ' && body[pos] != 'T' && body[pos] != 't' && body[pos] != ',') {
        return std::nullopt;
      }
      time_part = body.substr(pos + 1);
    }
  } else {
    // With no blank, find() returns npos and substr(0, npos) is the whole body. An empty date from
    // parse_mdy() is refused because blank dates were already dealt with above.
    const size_t blank = body.find(' ');
    auto d = core::Date::parse_mdy(body.substr(0, blank));
    if (!d.ok() || d->empty()) {
      return std::nullopt;
    }
    date = *d;
    if (blank != std::string_view::npos) {
      time_part = body.substr(blank + 1);
    }
  }
  if (time_part.empty()) {
    return Value::date(date);
  }
  auto ms = parse_time(time_part);
  if (!ms) {
    return std::nullopt;
  }
  return Value::datetime(core::DateTime(date, *ms));
}

// Used for one run() only, since pos_ is not reset. Each scanning method starts with pos_ on the
// token's first character and, on success, leaves it just past the last one.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  Result<std::vector<Token>> run() {
    std::vector<Token> out;
    for (;;) {
      while (pos_ < s_.size() && is_blank(s_[pos_])) {
        ++pos_;
      }
      Token t;
      // Taken after the blanks are skipped, so an error at the end of the text points just past
      // its last character, trailing blanks included.
      t.column = static_cast<int>(pos_) + 1;
      if (pos_ >= s_.size()) {
        t.kind = Tok::kEnd;
        out.push_back(std::move(t));
        return out;
      }
      const size_t start = pos_;
      // On success next() has moved pos_ by at least one character, which is what lets this loop
      // finish. The token's text can be cut only afterwards, when its end is known.
      INV_RETURN_IF_ERROR(next(t));
      t.text = s_.substr(start, pos_ - start);
      out.push_back(std::move(t));
    }
  }

 private:
  // Returning '\0' past the end lets the scanners look ahead without a length check, because '\0'
  // is neither a digit, a name character nor part of an operator.
  char at(size_t p) const { return p < s_.size() ? s_[p] : '\0'; }

  Status op(Token& t, Tok kind, size_t length) {
    t.kind = kind;
    pos_ += length;
    return Status::Ok();
  }

  // Picks the scanner from the first character, with one more of lookahead so that the longer
  // operator wins: "->" is an arrow rather than a minus and a greater-than.
  Status next(Token& t) {
    const char c = s_[pos_];
    const char c1 = at(pos_ + 1);
    switch (c) {
      case '+':
        return op(t, Tok::kPlus, 1);
      case '-':
        return c1 == '>' ? op(t, Tok::kArrow, 2) : op(t, Tok::kMinus, 1);
      case '*':
        return c1 == '*' ? op(t, Tok::kCaret, 2) : op(t, Tok::kStar, 1);
      case '/':
        return op(t, Tok::kSlash, 1);
      case '%':
        return op(t, Tok::kPercent, 1);
      case '^':
        return op(t, Tok::kCaret, 1);
      case '=':
        return c1 == '=' ? op(t, Tok::kExactEq, 2) : op(t, Tok::kEq, 1);
      case '#':
        return op(t, Tok::kNe, 1);
      case '!':
        return c1 == '=' ? op(t, Tok::kNe, 2) : op(t, Tok::kNot, 1);
      case '<':
        if (c1 == '>') {
          return op(t, Tok::kNe, 2);
        }
        return c1 == '=' ? op(t, Tok::kLe, 2) : op(t, Tok::kLt, 1);
      case '>':
        return c1 == '=' ? op(t, Tok::kGe, 2) : op(t, Tok::kGt, 1);
      case '$':
        return op(t, Tok::kDollar, 1);
      case '(':
        return op(t, Tok::kLParen, 1);
      case ')':
        return op(t, Tok::kRParen, 1);
      case ',':
        return op(t, Tok::kComma, 1);
      case '"':
      case '\'':
        return text(t, c);
      case '[':
        return text(t, ']');
      case '{':
        return date(t);
      case '&':
        return syntax_error(t.column, "macro substitution '&' is not supported");
      case '.':
        // A digit after the dot decides for a number, so ".5" goes to number() and ".T." to
        // dotted().
        if (is_digit(c1)) {
          return number(t);
        }
        return dotted(t);
      default:
        break;
    }
    if (is_digit(c)) {
      return number(t);
    }
    if (is_ident_start(c)) {
      return ident(t);
    }
    return syntax_error(t.column, "unexpected " + shown_char(c));
  }

  // For '[' the caller passes ']' as `close`; the quotes close themselves. An empty text such as
  // "" is allowed: `end` is then pos_ + 1 and the cut has length 0.
  Status text(Token& t, char close) {
    const size_t end = s_.find(close, pos_ + 1);
    if (end == std::string_view::npos) {
      return syntax_error(t.column, "text is not closed (expected " + shown_char(close) + ")");
    }
    t.kind = Tok::kLiteral;
    t.value = Value::text(std::string(s_.substr(pos_ + 1, end - pos_ - 1)));
    pos_ = end + 1;
    return Status::Ok();
  }

  Status date(Token& t) {
    const size_t end = s_.find('}', pos_ + 1);
    if (end == std::string_view::npos) {
      return syntax_error(t.column, "date is not closed (expected '}')");
    }
    auto v = parse_date_literal(s_.substr(pos_ + 1, end - pos_ - 1));
    if (!v) {
      return syntax_error(t.column, "invalid date or datetime literal");
    }
    t.kind = Tok::kLiteral;
    t.value = std::move(*v);
    pos_ = end + 1;
    return Status::Ok();
  }

  Status number(Token& t) {
    const size_t start = pos_;
    while (is_digit(at(pos_))) {
      ++pos_;
    }
    // The dot is taken only when a digit follows, so "5.AND.x" reads as 5, .AND. and x. For ".5"
    // the loop above reads nothing and this branch takes the dot and the digits.
    if (at(pos_) == '.' && is_digit(at(pos_ + 1))) {
      ++pos_;
      while (is_digit(at(pos_))) {
        ++pos_;
      }
    }
    auto d = core::Decimal::parse(s_.substr(start, pos_ - start));
    if (!d.ok()) {
      return syntax_error(t.column, "number has too many digits");
    }
    t.kind = Tok::kNumber;
    t.value = Value::number(*d);
    return Status::Ok();
  }

  // Besides the literals .T., .F. and .NULL. it yields the three logical operators. pos_ moves
  // only for a known word, so d.length is at least 3 there.
  Status dotted(Token& t) {
    const DottedWord d = dotted_at(s_, pos_);
    switch (d.word) {
      case Dotted::kTrue:
      case Dotted::kFalse:
        t.kind = Tok::kLiteral;
        t.value = Value::logical(d.word == Dotted::kTrue);
        break;
      case Dotted::kNull:
        t.kind = Tok::kLiteral;
        t.value = Value::null();
        break;
      case Dotted::kAnd:
        t.kind = Tok::kAnd;
        break;
      case Dotted::kOr:
        t.kind = Tok::kOr;
        break;
      case Dotted::kNot:
        t.kind = Tok::kNot;
        break;
      case Dotted::kNone:
        if (d.well_formed) {
          return syntax_error(t.column,
                              "unknown keyword " + std::string(s_.substr(pos_, d.length)));
        }
        return syntax_error(t.column, "unexpected '.'");
    }
    pos_ += d.length;
    return Status::Ok();
  }

  size_t ident_end(size_t p) const {
    while (is_ident_char(at(p))) {
      ++p;
    }
    return p;
  }

  // Takes at most one qualifier, so in "a.b.c" the token is "a.b" and the second dot is left to
  // fail in dotted(). In "a.AND.b" the name stops at "a", but "x.and" without a closing dot is the
  // field "and" of x.
  Status ident(Token& t) {
    const size_t start = pos_;
    size_t end = ident_end(pos_);
    t.kind = Tok::kIdent;
    t.name = s_.substr(start, end - start);
    if (at(end) == '.' && is_ident_start(at(end + 1))) {
      // alias.name, unless the dot starts an operator (a.AND.b). A logical or null
      // keyword cannot follow a name, so "x.t.AND.y" is the field t of alias x.
      const Dotted d = dotted_at(s_, end).word;
      if (d != Dotted::kAnd && d != Dotted::kOr && d != Dotted::kNot) {
        t.qualifier = t.name;
        const size_t name_end = ident_end(end + 1);
        t.name = s_.substr(end + 1, name_end - end - 1);
        end = name_end;
      }
    }
    pos_ = end;
    return Status::Ok();
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// Names a token in error messages. Literals are cut to 40 bytes so that a long text does not flood
// the message.
std::string describe(const Token& t) {
  switch (t.kind) {
    case Tok::kEnd:
      return "the end of the expression";
    case Tok::kIdent:
      return "name '" + std::string(t.text) + "'";
    case Tok::kNumber:
      return "number " + std::string(t.text);
    case Tok::kLiteral:
      return "literal " + std::string(t.text.substr(0, 40));
    default:
      return "'" + std::string(t.text) + "'";
  }
}

// What each level hands up: the subtree, its height counted in nodes (a leaf is 1), and whether it
// was just a group. Levels that find no operator pass it on unchanged, so the group mark survives
// up to an enclosing group(); combine() and wrap_unary() clear it.
struct Parsed {
  NodePtr node;
  int height = 1;
  bool group = false;  // the whole of it is one parenthesised group
};

// Appends the texts of a '+' chain of text literals; false when `n` is not one.
bool join_text_chain(const Node& n, std::string& out) {
  if (n.kind == NodeKind::kLiteral) {
    if (n.value.kind() != core::ValueKind::kText) {
      return false;
    }
    out += n.value.as_text();
    return true;
  }
  if (n.kind != NodeKind::kBinary || n.binary_op != BinaryOp::kAdd) {
    return false;
  }
  // The right side must be a plain text literal and only the left side is followed, which is the
  // shape a left-associative chain has. "a"+("b"+"c") therefore does not count. Checking before
  // recursing also means `out` is unchanged whenever the result is false.
  const Node& right = *n.operands[1];
  if (right.kind != NodeKind::kLiteral || right.value.kind() != core::ValueKind::kText) {
    return false;
  }
  if (!join_text_chain(*n.operands[0], out)) {
    return false;
  }
  out += right.value.as_text();
  return true;
}

// Each method starts at the first token of its construct and, on success, leaves cur() on the
// first token after it. The token list must end in kEnd, because cur(), peek() and advance() rely
// on it.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : toks_(std::move(tokens)) {}

  Result<NodePtr> run() {
    INV_ASSIGN_OR_RETURN(Parsed p, expression());
    // A complete expression may be followed by leftovers, as in "a b" or "a)"; without this check
    // they would be silently dropped.
    if (cur().kind != Tok::kEnd) {
      return syntax_error(cur().column, "expected an operator, found " + describe(cur()));
    }
    return std::move(p.node);
  }

 private:
  // Counts recursion so that hostile text cannot exhaust the stack.
  class Nest {
   public:
    // The destructor takes the level back on early error returns too, so depth_ matches the live
    // recursion.
    explicit Nest(Parser& p) : p_(p) { ++p_.depth_; }
    ~Nest() { --p_.depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
    bool too_deep() const { return p_.depth_ > kMaxNesting; }

   private:
    Parser& p_;
  };

  const Token& cur() const { return toks_[i_]; }
  const Token& peek() const { return toks_[std::min(i_ + 1, toks_.size() - 1)]; }
  // Stays on the final kEnd instead of running off the list, so further calls at the end do no
  // harm.
  void advance() {
    if (i_ + 1 < toks_.size()) {
      ++i_;
    }
  }

  Status too_deep(int column) const {
    return syntax_error(column, "expression is nested too deeply");
  }

  // A chain such as a+b+c grows the tree in a loop without adding to depth_: its height goes 1, 2,
  // 3. The height limit is therefore what bounds code that later recurses over the tree. A chain
  // of 1000 plain operands fits and one of 1001 fails.
  Result<Parsed> combine(BinaryOp op, Parsed left, Parsed right, int op_column) {
    const int h = 1 + std::max(left.height, right.height);
    if (h > kMaxHeight) {
      return syntax_error(op_column, "expression is too long");
    }
    // Read before left.node is moved away. The node takes the column of its leftmost operand,
    // while the error above points at the operator.
    const int column = left.node->column;
    Parsed p{binary(op, std::move(left.node), std::move(right.node)), h, false};
    p.node->column = column;
    return p;
  }

  Result<Parsed> wrap_unary(UnaryOp op, Parsed operand, int column) {
    if (operand.height + 1 > kMaxHeight) {
      return syntax_error(column, "expression is too long");
    }
    Parsed p{unary(op, std::move(operand.node)), operand.height + 1, false};
    p.node->column = column;
    return p;
  }

  // The entry for the whole text, for the inside of a group and for each argument, so each of
  // these counts one nesting level.
  Result<Parsed> expression() {
    Nest nest(*this);
    if (nest.too_deep()) {
      return too_deep(cur().column);
    }
    INV_ASSIGN_OR_RETURN(Parsed left, and_level());
    while (cur().kind == Tok::kOr) {
      const int col = cur().column;
      advance();
      INV_ASSIGN_OR_RETURN(Parsed right, and_level());
      INV_ASSIGN_OR_RETURN(left, combine(BinaryOp::kOr, std::move(left), std::move(right), col));
    }
    return left;
  }

  Result<Parsed> and_level() {
    INV_ASSIGN_OR_RETURN(Parsed left, not_level());
    while (cur().kind == Tok::kAnd) {
      const int col = cur().column;
      advance();
      INV_ASSIGN_OR_RETURN(Parsed right, not_level());
      INV_ASSIGN_OR_RETURN(left, combine(BinaryOp::kAnd, std::move(left), std::move(right), col));
    }
    return left;
  }

  // Sits above comparison(), so ".NOT. a = b" negates the comparison. As an operand of a tighter
  // operator it needs parentheses: "a = .NOT. b" fails in primary(). Repeated .NOT. recurses,
  // hence the depth check.
  Result<Parsed> not_level() {
    if (cur().kind != Tok::kNot) {
      return comparison();
    }
    Nest nest(*this);
    const int col = cur().column;
    if (nest.too_deep()) {
      return too_deep(col);
    }
    advance();
    INV_ASSIGN_OR_RETURN(Parsed operand, not_level());
    return wrap_unary(UnaryOp::kNot, std::move(operand), col);
  }

  static std::optional<BinaryOp> comparison_op(Tok t) {
    switch (t) {
      case Tok::kEq:
        return BinaryOp::kEq;
      case Tok::kExactEq:
        return BinaryOp::kExactEq;
      case Tok::kNe:
        return BinaryOp::kNe;
      case Tok::kLt:
        return BinaryOp::kLt;
      case Tok::kLe:
        return BinaryOp::kLe;
      case Tok::kGt:
        return BinaryOp::kGt;
      case Tok::kGe:
        return BinaryOp::kGe;
      case Tok::kDollar:
        return BinaryOp::kContains;
      default:
        return std::nullopt;
    }
  }

  // Comparisons chain to the left like the other levels: a = b = c is read as (a = b) = c.
  Result<Parsed> comparison() {
    INV_ASSIGN_OR_RETURN(Parsed left, additive());
    while (auto op = comparison_op(cur().kind)) {
      const int col = cur().column;
      advance();
      INV_ASSIGN_OR_RETURN(Parsed right, additive());
      INV_ASSIGN_OR_RETURN(left, combine(*op, std::move(left), std::move(right), col));
    }
    return left;
  }

  Result<Parsed> additive() {
    INV_ASSIGN_OR_RETURN(Parsed left, multiplicative());
    while (cur().kind == Tok::kPlus || cur().kind == Tok::kMinus) {
      const BinaryOp op = cur().kind == Tok::kPlus ? BinaryOp::kAdd : BinaryOp::kSub;
      const int col = cur().column;
      advance();
      INV_ASSIGN_OR_RETURN(Parsed right, multiplicative());
      INV_ASSIGN_OR_RETURN(left, combine(op, std::move(left), std::move(right), col));
    }
    return left;
  }

  Result<Parsed> multiplicative() {
    INV_ASSIGN_OR_RETURN(Parsed left, power());
    for (;;) {
      BinaryOp op;
      if (cur().kind == Tok::kStar) {
        op = BinaryOp::kMul;
      } else if (cur().kind == Tok::kSlash) {
        op = BinaryOp::kDiv;
      } else if (cur().kind == Tok::kPercent) {
        op = BinaryOp::kMod;
      } else {
        return left;
      }
      const int col = cur().column;
      advance();
      INV_ASSIGN_OR_RETURN(Parsed right, power());
      INV_ASSIGN_OR_RETURN(left, combine(op, std::move(left), std::move(right), col));
    }
  }

  // Both operands come from prefix(), so 2^-1 needs no parentheses and -2^2 is (-2)^2. Powers
  // group to the left: 2^3^2 is (2^3)^2.
  Result<Parsed> power() {
    INV_ASSIGN_OR_RETURN(Parsed left, prefix());
    while (cur().kind == Tok::kCaret) {
      const int col = cur().column;
      advance();
      INV_ASSIGN_OR_RETURN(Parsed right, prefix());
      INV_ASSIGN_OR_RETURN(left, combine(BinaryOp::kPow, std::move(left), std::move(right), col));
    }
    return left;
  }

  Result<Parsed> prefix() {
    if (cur().kind != Tok::kMinus && cur().kind != Tok::kPlus) {
      return primary();
    }
    Nest nest(*this);
    const int col = cur().column;
    if (nest.too_deep()) {
      return too_deep(col);
    }
    const bool minus = cur().kind == Tok::kMinus;
    advance();
    // Folds the sign into the number, giving one literal instead of a negation over a literal. The
    // lexer drops blanks, so "- 5" folds too. In "--5" only the inner minus folds and the outer
    // one becomes a kNegate node. In "a-5" additive() has already taken the minus as a
    // subtraction.
    if (minus && cur().kind == Tok::kNumber) {
      Parsed p{literal(Value::number(-cur().value.as_number())), 1, false};
      p.node->column = col;
      advance();
      return p;
    }
    INV_ASSIGN_OR_RETURN(Parsed operand, prefix());
    // A unary plus leaves no node. The group mark is cleared because +("a"+"b") is no longer a
    // bare group, and an enclosing pair of parentheses would otherwise join the texts.
    if (!minus) {
      operand.group = false;
      return operand;
    }
    return wrap_unary(UnaryOp::kNegate, std::move(operand), col);
  }

  Result<Parsed> primary() {
    const Token& t = cur();
    const int col = t.column;
    switch (t.kind) {
      case Tok::kNumber:
      case Tok::kLiteral: {
        Parsed p{literal(t.value), 1, false};
        p.node->column = col;
        advance();
        return p;
      }
      case Tok::kLParen:
        return group();
      case Tok::kIdent:
        return reference();
      default:
        return syntax_error(col, "expected an operand, found " + describe(t));
    }
  }

  Result<Parsed> group() {
    const int col = cur().column;
    advance();
    INV_ASSIGN_OR_RETURN(Parsed inner, expression());
    if (cur().kind != Tok::kRParen) {
      return syntax_error(cur().column, "expected ')', found " + describe(cur()));
    }
    advance();
    // inner.group still tells of the inner parentheses here; it is set for this pair only below.
    // So ("a"+"b") stays an addition, while (("a"+"b")) becomes the literal "ab", a leaf of height
    // 1.
    if (inner.group && inner.node->kind == NodeKind::kBinary) {
      std::string joined;
      if (join_text_chain(*inner.node, joined)) {
        inner.node = literal(Value::text(std::move(joined)));
        inner.height = 1;
      }
    }
    inner.node->column = col;
    inner.group = true;
    return inner;
  }

  Result<Parsed> reference() {
    const Token& t = cur();
    const int col = t.column;
    // Only an unqualified name can be called. In "a.b(" the field is read and the parenthesis is
    // then reported by the caller.
    if (t.qualifier.empty() && peek().kind == Tok::kLParen) {
      return function_call();
    }
    Parsed p;
    if (!t.qualifier.empty()) {
      p.node = field_ref(std::string(t.qualifier), std::string(t.name));
      advance();
    } else if (peek().kind == Tok::kArrow) {
      const std::string alias(t.name);
      advance();
      advance();
      // A qualified token is refused because "a->b.c" would name two qualifiers for one field.
      if (cur().kind != Tok::kIdent || !cur().qualifier.empty()) {
        return syntax_error(cur().column,
                            "expected a field name after '->', found " + describe(cur()));
      }
      p.node = field_ref(alias, std::string(cur().name));
      advance();
    } else {
      p.node = name_ref(std::string(t.name));
      advance();
    }
    p.node->column = col;
    return p;
  }

  Result<Parsed> function_call() {
    const Token& t = cur();
    const int col = t.column;
    const std::string written(t.name);
    // Looked up before the arguments are read, so an unknown function is reported as such even
    // when its arguments are malformed.
    const auto f = find_function(written);
    if (!f) {
      return Status::Unsupported("unknown function " + written + " at column " +
                                 std::to_string(col));
    }
    // A call used as an argument takes two nesting levels, this one and the one expression() adds
    // for the argument.
    Nest nest(*this);
    if (nest.too_deep()) {
      return too_deep(col);
    }
    advance();  // name
    advance();  // '('
    std::vector<NodePtr> args;
    // Starting from 0 gives a call without arguments the height of a leaf, 1.
    int height = 0;
    if (cur().kind != Tok::kRParen) {
      for (;;) {
        INV_ASSIGN_OR_RETURN(Parsed arg, expression());
        height = std::max(height, arg.height);
        args.push_back(std::move(arg.node));
        if (cur().kind == Tok::kComma) {
          // After a comma another argument must follow, so "f(a,)" fails in primary() with
          // "expected an operand".
          advance();
          continue;
        }
        if (cur().kind != Tok::kRParen) {
          return syntax_error(cur().column, "expected ',' or ')', found " + describe(cur()));
        }
        break;
      }
    }
    advance();  // ')'
    const auto& info = function_info(*f);
    // Checked once the closing parenthesis is read, since the message gives the number found.
    // Errors inside the arguments therefore come first.
    if (!arity_ok(*f, args.size())) {
      std::string takes;
      // Its two allowed counts are not a range, so min_args and max_args cannot describe them. In
      // the next case a negative max_args means there is no upper limit.
      if (*f == Function::kDate) {
        takes = "0 or 3 arguments";
      } else if (info.max_args < 0) {
        takes = "at least " + std::to_string(info.min_args) + " arguments";
      } else if (info.min_args == info.max_args) {
        takes = std::to_string(info.min_args) + (info.min_args == 1 ? " argument" : " arguments");
      } else {
        takes =
            std::to_string(info.min_args) + " to " + std::to_string(info.max_args) + " arguments";
      }
      return syntax_error(col, std::string(info.name) + " takes " + takes + ", found " +
                                   std::to_string(args.size()));
    }
    if (height + 1 > kMaxHeight) {
      return syntax_error(col, "expression is too long");
    }
    Parsed p{make_call(*f, std::move(args)), height + 1, false};
    p.node->column = col;
    return p;
  }

  std::vector<Token> toks_;
  size_t i_ = 0;
  int depth_ = 0;
};

}  // namespace

// `text` has to stay alive only for the duration of the call, because the tree holds copies of the
// names and texts.
Result<NodePtr> parse(std::string_view text) {
  INV_ASSIGN_OR_RETURN(std::vector<Token> tokens, Lexer(text).run());
  return Parser(std::move(tokens)).run();
}

}  // namespace expr
