// Parsing: the tree's shape (shown through the normalised printer, whose parentheses
// follow the tree), and every kind of error with its column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/expr/parser.h"
#include "platform/expr/printer.h"

namespace {

using core::StatusCode;

// Runs source texts through the parser and checks either the tree or the error that comes back.
// Accepted texts are rows of input and expected normalised text; one parameterised test prints
// each tree, parses that output again and requires the same tree and the same text. Refused texts
// are rows with a status code, a column and a piece of the message, checked by a second
// parameterised test. Separate tests cover node columns, name spelling, function abbreviations and
// the limits on nesting and on long operator chains.
struct Shape {
  std::string text;
  std::string key;  // print(parse(text), kKey)
};

class ParseShape : public ::testing::TestWithParam<Shape> {};

TEST_P(ParseShape, NormalisedText) {
  const Shape& c = GetParam();
  auto tree = expr::parse(c.text);
  ASSERT_TRUE(tree.ok()) << tree.status().to_string();
  const std::string key = expr::print(**tree, expr::PrintStyle::kKey);
  EXPECT_EQ(key, c.key);
  // The normalised text is a fixed point and reads back to the same tree.
  auto again = expr::parse(key);
  ASSERT_TRUE(again.ok()) << again.status().to_string();
  // Comparing trees catches a printed text that looks right but groups its operands differently
  // when read back.
  EXPECT_TRUE(expr::same_tree(**tree, **again));
  EXPECT_EQ(expr::print(**again, expr::PrintStyle::kKey), key);
}

// Different spellings must end in one text. Field and alias names go to lower case, function names
// to upper case and full length (subs becomes SUBSTR), and blanks between tokens disappear.
// Alternative operators share one form: '!' becomes .NOT., '#' and '!=' become '<>', '**' becomes
// '^', and '->' becomes a dot.
INSTANTIATE_TEST_SUITE_P(Keys, ParseShape,
                         ::testing::ValuesIn(std::vector<Shape>{
                             {"STR( ParentId ) + ObjectType + lower(ObjectName)",
                              "STR(parentid)+objecttype+LOWER(objectname)"},
                             {"!deleted()", ".NOT.DELETED()"},
                             {".not. Deleted()", ".NOT.DELETED()"},
                             {"call_id", "call_id"},
                             {"Parts->Qty > 5 .and. m.Limit # 3", "parts.qty>5.AND.m.limit<>3"},
                             {"M->Limit", "m.limit"},
                             {"a != b", "a<>b"},
                             {"subs(name,1,5)+dtos(due)", "SUBSTR(name,1,5)+DTOS(due)"},
                             {"upper ( name )", "UPPER(name)"},
                             {"2**3", "2^3"},
                         }));

// Parentheses survive only where the tree needs them: a+(b*c) loses them, a-(b-c) keeps them.
// Operators of equal rank group to the left, and that includes '^', so (a^b)^c prints as a^b^c.
// Unary minus binds tighter than '^': -2^2 means (-2)^2, and the negated power has to be written
// -(2^2). Likewise -(5) stays apart from -5. The arrow is kept in x->and, where a dot would put
// the name in the place of a keyword. Slashed dates are read month first.
INSTANTIATE_TEST_SUITE_P(Grouping, ParseShape,
                         ::testing::ValuesIn(std::vector<Shape>{
                             {"(a + b) * c", "(a+b)*c"},
                             {"a + (b * c)", "a+b*c"},
                             {"a - (b - c)", "a-(b-c)"},
                             {"(a - b) - c", "a-b-c"},
                             {"((a))", "a"},
                             {"a ^ (b ^ c)", "a^(b^c)"},
                             {"(a ^ b) ^ c", "a^b^c"},
                             {"-(2 ^ 2)", "-(2^2)"},
                             {"(-2) ^ 2", "-2^2"},
                             {"-(5)", "-(5)"},
                             {"- 5", "-5"},
                             {"--5", "--5"},
                             {"-(-5)", "--5"},
                             {"a - -5", "a--5"},
                             {"-a ^ 2", "-a^2"},
                             {"+a", "a"},
                             {".NOT. (a .AND. b)", ".NOT.(a.AND.b)"},
                             {"(.NOT. a) .AND. b", ".NOT.a.AND.b"},
                             {"a = (.NOT. b)", "a=(.NOT.b)"},
                             {".NOT. a = b", ".NOT.a=b"},
                             {"(a = b) = c", "a=b=c"},
                             {"a = (b = c)", "a=(b=c)"},
                             {"a .OR. (b .AND. c)", "a.OR.b.AND.c"},
                             {"(a .OR. b) .AND. c", "(a.OR.b).AND.c"},
                             {"1.50 + .5", "1.50+0.5"},
                             {"x.t .AND. y", "x.t.AND.y"},
                             {"x.t.AND.y", "x.t.AND.y"},
                             {"x.y.OR.z", "x.y.OR.z"},
                             {"x->and", "x->and"},
                             {"a.AND.b", "a.AND.b"},
                             {"5.AND.x", "5.AND.x"},
                             {"{^2024-3-5}", "{^2024-03-05}"},
                             {"{^2024-03-05 7:05}", "{^2024-03-05 07:05:00}"},
                             {"{03/05/2024}", "{^2024-03-05}"},
                             {"{ }", "{}"},
                             {"{:}", "{/:}"},
                             {".y. .OR. .N.", ".T..OR..F."},
                             // Only a doubled group of a text chain is the printer's literal form.
                             {"((\"a\" + 'b'))", "\"ab\""},
                             {"(\"a\" + 'b')", "\"a\"+\"b\""},
                             {"x + (\"a\" + \"b\")", "x+(\"a\"+\"b\")"},
                         }));

TEST(Parse, ColumnsOfNodes) {
  auto tree = expr::parse("  qty + UPPER(name)");
  ASSERT_TRUE(tree.ok());
  const expr::Node& add = **tree;
  // Columns count from 1 and include leading blanks. A binary node reports where its left operand
  // starts, 3, not the column of its '+', 7.
  EXPECT_EQ(add.column, 3);
  EXPECT_EQ(add.operands[0]->column, 3);
  EXPECT_EQ(add.operands[1]->column, 9);
  EXPECT_EQ(add.operands[1]->operands[0]->column, 15);
}

TEST(Parse, NamesKeepTheirSpellingAndCompareWithoutCase) {
  auto a = expr::parse("Parts.Qty + Name");
  auto b = expr::parse("PARTS->QTY+name");
  ASSERT_TRUE(a.ok() && b.ok());
  // The tree stores names as written; lower case appears only when the key style prints them.
  EXPECT_EQ((*a)->operands[0]->alias, "Parts");
  EXPECT_EQ((*a)->operands[1]->name, "Name");
  // The last name starts at column 13 in one text and 12 in the other, so neither column nor case
  // nor the choice of '.' or '->' counts in the comparison.
  EXPECT_TRUE(expr::same_tree(**a, **b));
  EXPECT_EQ(expr::print(**a), "Parts.Qty + Name");
}

TEST(Parse, FunctionAbbreviations) {
  struct Abbrev {
    const char* written;
    expr::Function function;
  };
  // Four letters are enough for a longer name, in either case. The three letters of "str" work
  // because they are the whole name.
  for (const auto& c : std::vector<Abbrev>{{"subs", expr::Function::kSubstr},
                                           {"DELE", expr::Function::kDeleted},
                                           {"Tran", expr::Function::kTransform},
                                           {"str", expr::Function::kStr},
                                           {"rtri", expr::Function::kRtrim},
                                           {"date", expr::Function::kDate}}) {
    EXPECT_EQ(expr::find_function(c.written), c.function) << c.written;
  }
  // Too short, unknown, or longer than the name.
  EXPECT_FALSE(expr::find_function("sub").has_value());
  EXPECT_FALSE(expr::find_function("foo").has_value());
  // Begins with the full name SUBSTR, yet the extra letters are not ignored.
  EXPECT_FALSE(expr::find_function("substring").has_value());
}

struct Bad {
  std::string text;
  StatusCode code;
  // Counted from 1; for input that ends too soon, it is one past the last character.
  int column;
  std::string what;  // part of the message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Bad.
// Failures then show the row's text instead of its raw bytes.
void PrintTo(const Bad& c, std::ostream* os) { *os << c.text; }

class ParseError : public ::testing::TestWithParam<Bad> {};

TEST_P(ParseError, CodeColumnAndMessage) {
  const Bad& c = GetParam();
  auto tree = expr::parse(c.text);
  // The streamed text is evaluated only when the assertion fails, which means a tree exists to
  // print.
  ASSERT_FALSE(tree.ok()) << expr::print(**tree);
  EXPECT_EQ(tree.status().code(), c.code) << tree.status().to_string();
  const std::string& m = tree.status().message();
  EXPECT_NE(m.find("column " + std::to_string(c.column)), std::string::npos) << m;
  EXPECT_NE(m.find(c.what), std::string::npos) << m;
}

// The column shows which place gets the blame. Missing input points past the end: "1 +" has three
// characters and reports 4. An unclosed text or date points at its opening mark, and a wrong
// argument count at the function name, so x + SUBSTR('a') reports 5. A doubled quote is no escape:
// 'it''s' is the text 'it' followed at column 5 by another text. A name after an alias is a field,
// so the '(' in x.upper(1) is refused. Unknown functions give kUnsupported; the other rows give
// kSyntax.
INSTANTIATE_TEST_SUITE_P(
    Syntax, ParseError,
    ::testing::ValuesIn(std::vector<Bad>{
        {"", StatusCode::kSyntax, 1, "expected an operand"},
        {"1 +", StatusCode::kSyntax, 4, "end of the expression"},
        {"(1 + 2", StatusCode::kSyntax, 7, "expected ')'"},
        {"1 + 2)", StatusCode::kSyntax, 6, "expected an operator"},
        {"1 2", StatusCode::kSyntax, 3, "number 2"},
        {"1 + * 2", StatusCode::kSyntax, 5, "'*'"},
        {"a = = b", StatusCode::kSyntax, 5, "'='"},
        {"a ! b", StatusCode::kSyntax, 3, "'!'"},
        {"a = !b", StatusCode::kSyntax, 5, "'!'"},
        {"'abc", StatusCode::kSyntax, 1, "not closed"},
        {"'it''s'", StatusCode::kSyntax, 5, "expected an operator"},
        {"x + [abc", StatusCode::kSyntax, 5, "not closed"},
        {"\"abc'", StatusCode::kSyntax, 1, "not closed"},
        {"{^2024-03-05", StatusCode::kSyntax, 1, "not closed"},
        {"{^2024-02-30}", StatusCode::kSyntax, 1, "invalid date"},
        {"d > {^2024-13-01}", StatusCode::kSyntax, 5, "invalid date"},
        {"{^2024-03-05 25:00}", StatusCode::kSyntax, 1, "invalid date"},
        {"{hello}", StatusCode::kSyntax, 1, "invalid date"},
        {"a & b", StatusCode::kSyntax, 3, "macro"},
        {"&cFilter", StatusCode::kSyntax, 1, "macro"},
        {"@x", StatusCode::kSyntax, 1, "unexpected '@'"},
        {"a + \x01", StatusCode::kSyntax, 5, "byte 0x01"},
        {".X.", StatusCode::kSyntax, 1, "unknown keyword .X."},
        {"a .ANDX. b", StatusCode::kSyntax, 3, "unknown keyword"},
        {"a.x.y", StatusCode::kSyntax, 4, "unexpected '.'"},
        {"x->", StatusCode::kSyntax, 4, "after '->'"},
        {"x->y.z", StatusCode::kSyntax, 4, "after '->'"},
        {"x.upper(1)", StatusCode::kSyntax, 8, "'('"},
        {"LEFT('a')", StatusCode::kSyntax, 1, "LEFT takes 2 arguments, found 1"},
        {"x + SUBSTR('a')", StatusCode::kSyntax, 5, "SUBSTR takes 2 to 3 arguments"},
        {"DATE(1)", StatusCode::kSyntax, 1, "DATE takes 0 or 3 arguments"},
        {"MIN(1)", StatusCode::kSyntax, 1, "at least 2 arguments"},
        {"IIF(.T., 1)", StatusCode::kSyntax, 1, "IIF takes 3 arguments"},
        {"UPPER()", StatusCode::kSyntax, 1, "UPPER takes 1 argument,"},
        {"LEFT('a',)", StatusCode::kSyntax, 10, "expected an operand"},
        {"LEFT('a' 1)", StatusCode::kSyntax, 10, "expected ',' or ')'"},
        {"99999999999999999999999999999999999999999", StatusCode::kSyntax, 1, "too many digits"},
        {"FOO(1)", StatusCode::kUnsupported, 1, "unknown function FOO"},
        {"1 + mystery(2)", StatusCode::kUnsupported, 5, "unknown function mystery"},
    }));

TEST(Parse, NestingIsBounded) {
  const int deep = expr::kMaxNesting + 10;
  // Parentheses, the two prefix operators and function calls each nest in their own way, so each
  // has to run into the limit.
  for (const std::string& open :
       {std::string("("), std::string("-"), std::string(".NOT."), std::string("ABS(")}) {
    std::string text;
    for (int i = 0; i < deep; ++i) {
      text += open;
    }
    text += "1";
    // The prefix operators need no closing. Closing the other two leaves depth as the only thing
    // wrong with the text.
    if (open == "(" || open == "ABS(") {
      text += std::string(deep, ')');
    }
    auto tree = expr::parse(text);
    ASSERT_FALSE(tree.ok()) << open;
    EXPECT_EQ(tree.status().code(), StatusCode::kSyntax);
    EXPECT_NE(tree.status().message().find("nested too deeply"), std::string::npos);
  }
  // Within the limit it parses.
  std::string ok = std::string(50, '(') + "1" + std::string(50, ')');
  // Fifty levels must still parse, whatever value expr::kMaxNesting has.
  EXPECT_TRUE(expr::parse(ok).ok());
}

TEST(Parse, LongOperatorChainsAreBounded) {
  std::string text = "1";
  // Nothing is nested in the text, but grouping to the left puts each earlier sum one level
  // deeper: 1+1+1 is (1+1)+1. The tree's height therefore grows with the number of operators.
  for (int i = 0; i < expr::kMaxHeight + 5; ++i) {
    text += "+1";
  }
  auto tree = expr::parse(text);
  ASSERT_FALSE(tree.ok());
  EXPECT_EQ(tree.status().code(), StatusCode::kSyntax);
  // A different message from the nesting error, so the two limits can be told apart.
  EXPECT_NE(tree.status().message().find("too long"), std::string::npos);

  std::string fits = "1";
  // Five hundred operators must fit, so lowering expr::kMaxHeight too far fails here.
  for (int i = 0; i < 500; ++i) {
    fits += "+1";
  }
  EXPECT_TRUE(expr::parse(fits).ok());
}

}  // namespace
