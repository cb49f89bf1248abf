// print -> parse round trips: on seeded random trees, on hostile text literals, and the
// readable and normalised styles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/expr/parser.h"
#include "platform/expr/printer.h"
#include "tests/platform/expr/expr_test_util.h"

namespace {

using core::Value;
using expr::NodePtr;
using expr::PrintStyle;

// Random trees over every node kind, every operator and function, and literals chosen
// to stress the printer: texts with every delimiter, negative numbers, all scales,
// names that look like keywords (t, y, null, and, not).
class TreeGen {
 public:
  // One seed gives one sequence of draws, so a failing tree number comes back when the same build
  // runs again.
  explicit TreeGen(uint32_t seed) : rng_(seed) {}

  NodePtr tree(int depth) {
    // At depth 0 or less only 0 to 3 can be drawn, and those are all leaves, so the recursion
    // ends. Above that, 4 to 8 add operators and calls, each of which builds its children one
    // level lower.
    const uint32_t pick = below(depth <= 0 ? 4 : 10);
    switch (pick) {
      case 0:
      case 1:
        return expr::literal(literal_value());
      case 2:
        return reference();
      case 3:
        return expr::literal(literal_value());
      case 4:
      case 5:
        // The cast turns 0 to 15 into operators, so an operator added to the enum past 15 is not
        // drawn until this number grows with it.
        return expr::binary(static_cast<expr::BinaryOp>(below(16)), tree(depth - 1),
                            tree(depth - 1));
      case 6:
        return expr::unary(below(2) ? expr::UnaryOp::kNot : expr::UnaryOp::kNegate,
                           tree(depth - 1));
      case 7:
      case 8:
        return function(depth);
      default:
        return reference();
    }
  }

  // Builds 0 to 11 bytes, plus three more in one text out of four. The bytes need not form valid
  // UTF-8, so the printer and parser have to carry them through unchanged.
  std::string text() {
    static const std::string kAlphabet = "aZ09 .\"'[](){}+-*/^$#!=<>&,;:\t\n@_\\";
    const uint32_t length = below(12);
    std::string s;
    for (uint32_t i = 0; i < length; ++i) {
      if (below(10) == 0) {
        // About one byte in ten falls in 0x80 to 0xFF, where a plain char may be negative.
        s += static_cast<char>(0x80 + below(128));
      } else {
        s += kAlphabet[below(static_cast<uint32_t>(kAlphabet.size()))];
      }
    }
    if (below(4) == 0) {
      s += "\"']";  // forces the pieces form
    }
    return s;
  }

 private:
  // The result runs from 0 to n - 1, so n must not be 0. The slight bias of the remainder does not
  // matter for choosing test cases.
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

  // Texts and numbers get two chances in eight each; dates, datetimes, logicals and null get one
  // each.
  Value literal_value() {
    switch (below(8)) {
      case 0:
      case 1:
        return Value::text(text());
      case 2:
      case 3: {
        // The remainder is unsigned, at most 2000000, and is cast to a signed type before the
        // subtraction. Without the cast a draw of 5 would wrap round to a huge value instead of
        // giving -999995.
        core::Int128 units = static_cast<int64_t>(rng_() % 2000001) - 1000000;
        // One number in four becomes a product of factors below 2^63 and 10^18, hence below about
        // 9.3e36, which fits 128 bits. Widening the first factor before multiplying keeps the
        // product from overflowing 64 bits.
        if (below(4) == 0) {
          // Up to 37 digits.
          units = static_cast<core::Int128>(static_cast<int64_t>(rng_() >> 1)) *
                  static_cast<int64_t>(rng_() % 1000000000000000000ULL);
          // Both factors are zero or more, so the sign has to be drawn separately.
          if (below(2)) {
            units = -units;
          }
        }
        return Value::number(core::Decimal::from_units(units, static_cast<int>(below(19))));
      }
      case 4: {
        if (below(5) == 0) {
          return Value::date(core::Date());
        }
        // The + 1 counts both ends: offsets run from 0 to span - 1, so kMinJdn and kMaxJdn can
        // both be drawn.
        const int64_t span = core::Date::kMaxJdn - core::Date::kMinJdn + 1;
        return Value::date(
            core::Date::from_jdn(core::Date::kMinJdn + static_cast<int64_t>(rng_() % span)));
      }
      case 5: {
        // One datetime in five is the default-constructed one, which prints in a form of its own,
        // {/:}.
        if (below(5) == 0) {
          return Value::datetime(core::DateTime());
        }
        const int64_t span = core::Date::kMaxJdn - core::Date::kMinJdn + 1;
        const auto date =
            core::Date::from_jdn(core::Date::kMinJdn + static_cast<int64_t>(rng_() % span));
        // Half the times are whole seconds and half are arbitrary milliseconds of the day, up to
        // 86399999. This exercises the literal both without and with its fraction, as in 14:30:00
        // and 00:00:01.250.
        const int64_t ms = below(2) ? (rng_() % 86400) * 1000 : rng_() % 86'400'000;
        return Value::datetime(core::DateTime(date, ms));
      }
      case 6:
        return Value::logical(below(2) == 0);
      default:
        return Value::null();
    }
  }

  std::string name() {
    static const std::vector<std::string> kNames = {"qty", "Name", "t",     "y",  "f",
                                                    "n",   "null", "and",   "or", "not",
                                                    "_x1", "date", "upper", "m_x"};
    return kNames[below(static_cast<uint32_t>(kNames.size()))];
  }

  // Aliases can look like keywords too, so a reference such as t.and or null.null can come up and
  // must not be read as an operator or a constant.
  NodePtr reference() {
    static const std::vector<std::string> kAliases = {"parts", "X", "t", "and", "null"};
    switch (below(3)) {
      case 0:
        return expr::name_ref(name());
      case 1:
        return expr::field_ref(kAliases[below(static_cast<uint32_t>(kAliases.size()))], name());
      default:
        return expr::variable_ref(name());
    }
  }

  NodePtr function(int depth) {
    // The range ends at kTransform itself, so a function placed after it in the enum would never
    // be drawn.
    const auto f =
        static_cast<expr::Function>(below(static_cast<uint32_t>(expr::Function::kTransform) + 1));
    const auto& info = expr::function_info(f);
    size_t count;
    // DATE gets either no arguments or three. Drawing from a plain range would also give one or
    // two.
    if (f == expr::Function::kDate) {
      count = below(2) ? 0 : 3;
    } else {
      // A negative max_args stands for no upper limit, and here the count then stops three above
      // the minimum: with min_args 2, calls get 2 to 5 arguments.
      const int max = info.max_args < 0 ? info.min_args + 3 : info.max_args;
      count = static_cast<size_t>(
          info.min_args + static_cast<int>(below(static_cast<uint32_t>(max - info.min_args + 1))));
    }
    std::vector<NodePtr> args;
    for (size_t i = 0; i < count; ++i) {
      args.push_back(tree(depth - 1));
    }
    return expr::make_call(f, std::move(args));
  }

  std::mt19937_64 rng_;
};

::testing::AssertionResult RoundTrips(const expr::Node& tree, PrintStyle style) {
  const std::string text = expr::print(tree, style);
  auto back = expr::parse(text);
  if (!back.ok()) {
    return ::testing::AssertionFailure() << "[" << text << "]: " << back.status().to_string();
  }
  // Trees are compared because equal-looking text can hide a changed grouping: a - (b - c) printed
  // without its parentheses would read back as (a - b) - c. The key style prints Name as name, so
  // the comparison has to ignore the case of names.
  if (!expr::same_tree(tree, **back)) {
    return ::testing::AssertionFailure()
           << "[" << text << "] reads back as [" << expr::print(**back, style) << "]";
  }
  // Printing the tree that was read back must give the same bytes, so print and parse settle after
  // one pass.
  if (expr::print(**back, style) != text) {
    return ::testing::AssertionFailure() << "[" << text << "] prints differently the second time";
  }
  return ::testing::AssertionSuccess();
}

// Depths run from 1 to 6, with 500 trees for each. Both styles get the same tree, and the first
// failure stops the test with the tree's number.
TEST(PrintRoundTrip, RandomTreesInBothStyles) {
  TreeGen gen(20240305);
  for (int i = 0; i < 3000; ++i) {
    const NodePtr tree = gen.tree(1 + i % 6);
    ASSERT_TRUE(RoundTrips(*tree, PrintStyle::kKey)) << "tree " << i;
    ASSERT_TRUE(RoundTrips(*tree, PrintStyle::kReadable)) << "tree " << i;
  }
}

TEST(PrintRoundTrip, HostileTextLiterals) {
  TreeGen gen(7);
  // The entry that starts with a zero byte is built with an explicit length, since a plain C
  // string would end there and leave an empty text.
  std::vector<std::string> texts = {
      "",
      "plain",
      "it's",
      "say \"hi\"",
      "both \" and '",
      "]",
      "[nested]",
      "\"']",
      "]]]\"\"\"'''",
      "a\"b'c]d\"e'f]",
      "x' .OR. .T. .OR. 'y",
      "\" .OR. .T. .OR. \"",
      "] .OR. [",
      "(a) .OR. (b)",
      ")) + ((",
      "'+'\"+\"]+[",
      "&macro",
      "{^2024-01-01}",
      ".NULL.",
      std::string("\0\n\t\r", 4),
      "\xff\xfe\x80",
      "trailing   ",
      "   ",
  };
  for (int i = 0; i < 200; ++i) {
    texts.push_back(gen.text());
  }
  for (const auto& t : texts) {
    SCOPED_TRACE(::testing::PrintToString(t));
    const std::string quoted = expr::quote_text(t);
    auto back = expr::parse(quoted);
    ASSERT_TRUE(back.ok()) << quoted << ": " << back.status().to_string();
    // A text holding all three closing delimiters is printed as a sum of pieces, yet it must come
    // back as one literal node, not as an addition.
    ASSERT_EQ((*back)->kind, expr::NodeKind::kLiteral) << quoted;
    EXPECT_EQ((*back)->value.as_text(), t) << quoted;

    // Inside an expression, as an operand, an argument and a negated operand.
    const NodePtr in_compare =
        expr::binary(expr::BinaryOp::kEq, expr::name_ref("name"), expr::literal(Value::text(t)));
    const NodePtr in_call =
        expr::call(expr::Function::kInlist, expr::name_ref("name"), expr::literal(Value::text(t)),
                   expr::literal(Value::text(t + "x")));
    // The inner sum is the right operand, a + (t + -t), so its grouping must survive as well as
    // the text.
    const NodePtr in_sum = expr::binary(
        expr::BinaryOp::kAdd, expr::name_ref("a"),
        expr::binary(expr::BinaryOp::kAdd, expr::literal(Value::text(t)),
                     expr::unary(expr::UnaryOp::kNegate, expr::literal(Value::text(t)))));
    // The raw pointers are borrowed from the three trees above, which live until the end of this
    // pass.
    for (const expr::Node* n : {in_compare.get(), in_call.get(), in_sum.get()}) {
      EXPECT_TRUE(RoundTrips(*n, PrintStyle::kKey));
      EXPECT_TRUE(RoundTrips(*n, PrintStyle::kReadable));
    }
  }
}

TEST(Print, DelimiterChoice) {
  EXPECT_EQ(expr::quote_text("abc"), "\"abc\"");
  EXPECT_EQ(expr::quote_text("it's \"x\""), "[it's \"x\"]");
  EXPECT_EQ(expr::quote_text("say \"x\""), "'say \"x\"'");
  // No single delimiter fits here, so the text is cut before the bracket: a"b'c goes into [ ] and
  // ]d into double quotes. The doubled parentheses set the pieces apart from an ordinary sum in
  // parentheses.
  EXPECT_EQ(expr::quote_text("a\"b'c]d"), "(([a\"b'c]+\"]d\"))");
}

TEST(Print, ReadableStyle) {
  auto tree = expr::parse("str(qty,5)+' '+Name.and.!deleted()");
  ASSERT_TRUE(tree.ok()) << tree.status().to_string();
  // With no style given, print uses the readable one, which keeps the spelling of Name. The key
  // style below drops the spaces and lowers the name, so .AND. and .NOT. end up touching.
  EXPECT_EQ(expr::print(**tree), "STR(qty, 5) + \" \" + Name .AND. .NOT. DELETED()");
  EXPECT_EQ(expr::print(**tree, PrintStyle::kKey), "STR(qty,5)+\" \"+name.AND..NOT.DELETED()");
}

TEST(Print, LiteralsOfEveryKind) {
  using namespace expr_test;
  struct Lit {
    Value value;
    const char* text;
  };
  // Trailing zeros are part of a number's text, so 12.50 and 0.00 keep theirs, and currency shows
  // four decimals. A datetime shows milliseconds only when there are some.
  const std::vector<Lit> cases = {
      {N("12.50"), "12.50"},
      {N("-0.001"), "-0.001"},
      {N("0.00"), "0.00"},
      {Value::integer(-7), "-7"},
      {Value::currency(core::Decimal::parse("1.5").value()), "1.5000"},
      {Value::real(0.1), "0.1"},
      {D(2024, 3, 5), "{^2024-03-05}"},
      {D(1, 1, 1), "{^0001-01-01}"},
      {EmptyD(), "{}"},
      {DT(2024, 3, 5, 14, 30, 0), "{^2024-03-05 14:30:00}"},
      {DT(2024, 3, 5, 0, 0, 1, 250), "{^2024-03-05 00:00:01.250}"},
      {Value::datetime(core::DateTime()), "{/:}"},
      {L(true), ".T."},
      {Null(), ".NULL."},
  };
  for (const auto& c : cases) {
    const NodePtr n = expr::literal(c.value);
    EXPECT_EQ(expr::print(*n), c.text);
    EXPECT_TRUE(RoundTrips(*n, PrintStyle::kKey)) << c.text;
  }
}

TEST(Print, LiteralFormOfValues) {
  EXPECT_FALSE(expr::has_literal_form(Value::real(std::nan(""))));
  EXPECT_FALSE(expr::has_literal_form(Value::real(std::numeric_limits<double>::infinity())));
  // Day number 10 makes a date that cannot be written as a literal, while the default-constructed
  // date below can, as {}.
  EXPECT_FALSE(expr::has_literal_form(Value::date(core::Date::from_jdn(10))));
  EXPECT_TRUE(expr::has_literal_form(Value::date(core::Date())));
  EXPECT_TRUE(expr::has_literal_form(Value::text(std::string("\0", 1))));
}

}  // namespace
