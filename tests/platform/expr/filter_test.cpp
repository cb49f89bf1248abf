// Filters from typed bounds: the stored text reads back to the same tree, and a hostile
// bound is compared as itself, never read as part of the expression.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/expr/filter.h"
#include "platform/expr/parser.h"
#include "platform/expr/printer.h"
#include "platform/expr/program.h"
#include "tests/platform/expr/expr_test_util.h"

namespace {

using core::Value;
using expr::NodePtr;
using expr::PrintStyle;
using namespace expr_test;
namespace filter = expr::filter;

// Builds filters from typed values, prints them, parses the text again and checks both the tree
// and what it matches. One helper compares the reparsed tree with the original, the other
// evaluates the reparsed text against a small record, so a bound that escaped its quotes would
// show up as a changed shape or a wrong match. The remaining tests fix the exact printed form of
// each kind of bound, the refusal of values that cannot be written as literals, and the parsing of
// very long alternatives.
const std::vector<std::string>& hostile_bounds() {
  // Neighbours are paired in the range and list test, so the order of entries decides which pairs
  // it covers. The entry with a double quote, a single quote and a closing bracket fits inside no
  // single pair of text delimiters.
  static const std::vector<std::string> kBounds = {
      "O'Brien",
      "12\" pipe",
      "[bracket]",
      "x' .OR. .T. .OR. 'y",
      "x\" .OR. .T. .OR. \"y",
      "x] .OR. .T. .OR. [y",
      "a\"b'c]d .OR. .T.",
      ") .OR. (.T.",
      "')+('",
      "&cmd",
      "trailing  ",
      "",
  };
  return kBounds;
}

// Prints `f` in both styles, reads each back and checks the tree is unchanged.
void ExpectStoredFormReadsBack(const expr::Node& f) {
  for (auto style : {PrintStyle::kKey, PrintStyle::kReadable}) {
    const std::string text = expr::print(f, style);
    auto back = expr::parse(text);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(back.ok()) << text << ": " << back.status().to_string();
    EXPECT_TRUE(expr::same_tree(f, **back)) << text;
  }
}

// Evaluates the stored text of `f` with field "name" holding `value`.
bool Matches(const expr::Node& f, const std::string& value) {
  expr::MapContext ctx;
  // The empty alias matches the fields that the tests build with filter::field("", ...).
  ctx.set_field("", "name", T(value));
  ctx.set_field("", "qty", N("7"));
  auto tree = expr::parse(expr::print(f, PrintStyle::kKey));
  EXPECT_TRUE(tree.ok());
  auto v = expr::evaluate(**tree, ctx);
  EXPECT_TRUE(v.ok()) << v.status().to_string();
  // A result that is not logical counts as no match.
  return v.ok() && v->kind() == core::ValueKind::kLogical && v->as_logical();
}

TEST(Filter, HostileTextBoundsKeepTheFilterShape) {
  const NodePtr name = filter::field("", "name");
  for (const auto& b : hostile_bounds()) {
    SCOPED_TRACE(b);
    auto eq = filter::equals(*name, T(b));
    ASSERT_TRUE(eq.ok());
    ExpectStoredFormReadsBack(**eq);
    EXPECT_TRUE(Matches(**eq, b));
    EXPECT_TRUE(Matches(**eq, b + "   "));  // '=' ignores trailing blanks
    // Catches a bound that turned the filter into one that is true for everything. For the empty
    // bound it also shows that '=' does not match by prefix.
    EXPECT_FALSE(Matches(**eq, "other"));
    // "y" and "x" are the pieces left on either side if a quote inside a bound ended the text
    // early.
    EXPECT_FALSE(Matches(**eq, "y"));
    EXPECT_FALSE(Matches(**eq, "x"));

    auto exact = filter::compare(*name, expr::BinaryOp::kExactEq, T(b));
    ASSERT_TRUE(exact.ok());
    ExpectStoredFormReadsBack(**exact);
    EXPECT_TRUE(Matches(**exact, b));
    EXPECT_FALSE(Matches(**exact, b + "#"));

    // The tree stays a comparison of the field with one literal.
    const auto& n = **eq;
    auto back = expr::parse(expr::print(n, PrintStyle::kKey));
    ASSERT_TRUE(back.ok());
    ASSERT_EQ((*back)->kind, expr::NodeKind::kBinary);
    // A bound that has to be written as several joined texts must still come back as one literal,
    // not as a '+' node.
    ASSERT_EQ((*back)->operands[1]->kind, expr::NodeKind::kLiteral);
    EXPECT_EQ((*back)->operands[1]->value.as_text(), b);
  }
}

TEST(Filter, HostileBoundsInRangesListsAndCombinations) {
  const NodePtr name = filter::field("", "name");
  const auto& bounds = hostile_bounds();
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    // The ends are put in order because a range whose low end lies above its high end would match
    // neither. The last pair, "trailing  " and "", gives lo = "".
    const std::string lo = std::min(bounds[i], bounds[i + 1]);
    const std::string hi = std::max(bounds[i], bounds[i + 1]);
    SCOPED_TRACE(lo + " .. " + hi);

    auto between = filter::between(*name, T(lo), T(hi));
    auto range = filter::range(*name, T(lo), T(hi));
    auto list = filter::in_list(*name, {T(bounds[i]), T(bounds[i + 1])});
    ASSERT_TRUE(between.ok() && range.ok() && list.ok());
    for (const NodePtr* f : {&*between, &*range, &*list}) {
      ExpectStoredFormReadsBack(**f);
      // Both ends belong to the range, and both are members of the list.
      EXPECT_TRUE(Matches(**f, lo));
      EXPECT_TRUE(Matches(**f, hi));
    }
    EXPECT_FALSE(Matches(**list, lo + "z"));

    std::vector<NodePtr> parts;
    // Moves the tree out of `list`, so this has to follow the last check that uses it.
    parts.push_back(std::move(*list));
    auto qty = filter::compare(*filter::field("", "qty"), expr::BinaryOp::kLt, N("5"));
    ASSERT_TRUE(qty.ok());
    parts.push_back(std::move(*qty));
    const NodePtr both = filter::all_of(std::move(parts));
    ExpectStoredFormReadsBack(*both);
    // The list part is true for lo, but 7 < 5 is false. The result would be true if a bound had
    // loosened the .AND. between the parts.
    EXPECT_FALSE(Matches(*both, lo));  // qty is 7
    std::vector<NodePtr> alternatives;
    // Cloned because the same condition goes in twice, once plain and once negated.
    alternatives.push_back(expr::clone(*both));
    alternatives.push_back(filter::negate(expr::clone(*both)));
    const NodePtr either = filter::any_of(std::move(alternatives));
    ExpectStoredFormReadsBack(*either);
    // "anything" is not in the list, so `both` is false and its negation makes the whole true.
    EXPECT_TRUE(Matches(*either, "anything"));
  }
}

TEST(Filter, TypedBoundsPrintAsTheirKind) {
  const NodePtr qty = filter::field("Parts", "Qty");
  const NodePtr due = filter::field("", "due");
  struct Built {
    core::Result<NodePtr> filter;
    const char* key;
  };
  std::vector<Built> cases;
  // The key style lowers the case of alias and field: Parts and Qty become parts.qty.
  cases.push_back({filter::compare(*qty, expr::BinaryOp::kGe, Value::integer(5)), "parts.qty>=5"});
  cases.push_back({filter::compare(*qty, expr::BinaryOp::kLt, N("-2.50")), "parts.qty<-2.50"});
  // Currency prints with four decimals, so 1.25 becomes 1.2500.
  cases.push_back({filter::equals(*qty, Value::currency(core::Decimal::parse("1.25").value())),
                   "parts.qty=1.2500"});
  cases.push_back({filter::equals(*qty, Value::real(0.1)), "parts.qty=0.1"});
  cases.push_back({filter::range(*due, D(2024, 1, 1), D(2024, 12, 31)),
                   "due>={^2024-01-01}.AND.due<={^2024-12-31}"});
  // An empty date is a real bound and is printed; std::nullopt leaves that side out. With both
  // sides left out, the next case, the filter is .T.
  cases.push_back({filter::range(*due, EmptyD(), std::nullopt), "due>={}"});
  cases.push_back({filter::range(*due, std::nullopt, std::nullopt), ".T."});
  cases.push_back({filter::between(*due, D(2024, 1, 1), D(2024, 2, 1)),
                   "BETWEEN(due,{^2024-01-01},{^2024-02-01})"});
  // The operands swap places: '$' looks for its left side within its right side.
  cases.push_back({filter::compare(*filter::field("", "name"), expr::BinaryOp::kContains, T("pad")),
                   "\"pad\"$name"});
  cases.push_back({filter::equals(*filter::field("", "active"), L(false)), "active=.F."});
  // Nothing is a member of an empty list, so the filter is false for every record.
  cases.push_back({filter::in_list(*qty, {}), ".F."});
  for (auto& c : cases) {
    ASSERT_TRUE(c.filter.ok()) << c.key << ": " << c.filter.status().to_string();
    EXPECT_EQ(expr::print(**c.filter, PrintStyle::kKey), c.key);
    ExpectStoredFormReadsBack(**c.filter);
  }
  // With no parts, "all of" is true and "any of" is false, so an empty group does not change a
  // larger condition joined by the same operator.
  EXPECT_EQ(expr::print(*filter::all_of({}), PrintStyle::kKey), ".T.");
  EXPECT_EQ(expr::print(*filter::any_of({}), PrintStyle::kKey), ".F.");
}

TEST(Filter, BoundsWithoutLiteralFormAndWrongOperatorsAreRefused) {
  const NodePtr qty = filter::field("", "qty");
  EXPECT_EQ(filter::equals(*qty, Value::real(std::nan(""))).status().code(),
            core::StatusCode::kInvalidArgument);
  // The low bound is fine, so one bad bound is enough to refuse the whole filter.
  EXPECT_EQ(filter::between(*qty, N("1"), Value::date(core::Date::from_jdn(3))).status().code(),
            core::StatusCode::kInvalidArgument);
  EXPECT_EQ(filter::compare(*qty, expr::BinaryOp::kAdd, N("1")).status().code(),
            core::StatusCode::kInvalidArgument);
  // The bad value comes second, so checking just the first element would not be enough.
  EXPECT_EQ(filter::in_list(*qty, {N("1"), Value::real(INFINITY)}).status().code(),
            core::StatusCode::kInvalidArgument);
}

TEST(Filter, LongListsOfPartsStayParseable) {
  const NodePtr qty = filter::field("", "qty");
  std::vector<NodePtr> parts;
  for (int i = 0; i < 2000; ++i) {
    auto p = filter::equals(*qty, Value::integer(i));
    ASSERT_TRUE(p.ok());
    parts.push_back(std::move(*p));
  }
  // The parser limits the height of a tree, so 2000 alternatives must be joined and printed in a
  // form that stays under that limit.
  const NodePtr any = filter::any_of(std::move(parts));
  ExpectStoredFormReadsBack(*any);
  EXPECT_TRUE(Matches(*any, ""));  // qty 7 is among them
}

}  // namespace
