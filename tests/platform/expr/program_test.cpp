// Binding: field references resolve once, bare names fall back to variables, and the
// context's failures reach the caller.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/expr/parser.h"
#include "platform/expr/program.h"
#include "tests/platform/expr/expr_test_util.h"

namespace {

using core::Status;
using core::StatusCode;
using core::Value;
using namespace expr_test;

// A MapContext that counts lookups by name and can fail on request.
class ProbeContext : public expr::MapContext {
 public:
  core::Result<int> field_slot(std::string_view alias, std::string_view name) override {
    // Counting comes before the failure check, so refused lookups are counted as well.
    ++slot_lookups;
    if (fail_slots) {
      return Status::IOError("table header unreadable");
    }
    return MapContext::field_slot(alias, name);
  }
  core::Result<Value> field_value(int slot) override {
    ++value_reads;
    if (fail_values) {
      return Status::Corruption("parts.dbf: record 3 field QTY bad digits (offset 1234)");
    }
    return MapContext::field_value(slot);
  }

  int slot_lookups = 0;
  int value_reads = 0;
  // Each flag breaks one stage: fail_slots the lookups made while binding, fail_values the reads
  // made while evaluating. Tests switch them between calls on the same context.
  bool fail_slots = false;
  bool fail_values = false;
};

TEST(Program, FieldsResolveAtBindTimeOnly) {
  ProbeContext ctx;
  ctx.set_field("", "name", T("Brake pad   "));
  ctx.set_field("", "qty", N("1"));
  auto p = expr::Program::compile("UPPER(name) + STR(qty, 3) + STR(qty * 2, 3)", ctx);
  ASSERT_TRUE(p.ok()) << p.status().to_string();
  // The expression names a field three times, and the second qty gets a lookup of its own.
  EXPECT_EQ(ctx.slot_lookups, 3);
  for (int i = 1; i <= 50; ++i) {
    // Setting the field again must leave it in the slot that was bound, or the program would read
    // a stale or different value.
    ctx.set_field("", "qty", N(std::to_string(i)));
    auto v = p->evaluate(ctx);
    ASSERT_TRUE(v.ok()) << v.status().to_string();
    char expected[32];
    // STR right-aligns in three places, so i = 7 gives "  7 14" after the name, whose trailing
    // spaces are kept. The largest value, 2 * 50 = 100, still fits the width.
    std::snprintf(expected, sizeof expected, "BRAKE PAD   %3d%3d", i, 2 * i);
    ASSERT_EQ(v->as_text(), expected);
  }
  EXPECT_EQ(ctx.slot_lookups, 3);
  // Fifty evaluations read three fields each, with no value kept from one evaluation to the next.
  EXPECT_EQ(ctx.value_reads, 150);
}

TEST(Program, BareNamesPreferFieldsThenVariables) {
  expr::MapContext ctx;
  ctx.set_field("", "code", T("field"));
  ctx.set_variable("code", T("variable"));
  ctx.set_variable("limit", N("3"));
  // The bare code takes the field, while the m. prefix goes straight to the variable of the same
  // name. Having no field called limit, the context makes that bare name a variable.
  auto p = expr::Program::compile("code + STR(limit, 1) + m.code", ctx);
  ASSERT_TRUE(p.ok()) << p.status().to_string();
  auto v = p->evaluate(ctx);
  ASSERT_TRUE(v.ok()) << v.status().to_string();
  EXPECT_EQ(v->as_text(), "field3variable");

  // Variables are read at evaluation: a released variable is the context's kNotFound.
  ctx.remove_variable("limit");
  auto gone = p->evaluate(ctx);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.status().code(), StatusCode::kNotFound);
  // The message gives the name in upper case although it was set and written in lower case.
  EXPECT_NE(gone.status().message().find("LIMIT"), std::string::npos);
}

TEST(Program, ResolutionIsKeptUntilBoundAgain) {
  expr::MapContext ctx;
  ctx.set_field("parts", "qty", N("1"));
  ctx.set_current_alias("parts");
  ctx.set_variable("who", T("variable"));
  auto tree = expr::parse("who");
  ASSERT_TRUE(tree.ok());
  auto before = expr::Program::bind(**tree, ctx);
  ASSERT_TRUE(before.ok());
  // The new field belongs to the current alias, so a bare who would now find it. The program bound
  // earlier still reads the variable, and only a second bind of the same tree sees the change.
  ctx.set_field("parts", "who", T("field"));
  EXPECT_EQ(before->evaluate(ctx)->as_text(), "variable");
  auto after = expr::Program::bind(**tree, ctx);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after->evaluate(ctx)->as_text(), "field");
}

TEST(Program, OutlivesItsTree) {
  auto ctx = parts_record();
  // The result starts as an error so that it can be declared outside the block and assigned within
  // it.
  core::Result<expr::Program> p = Status::NotFound("unset");
  {
    // The tree is destroyed at the end of this block, before the program is evaluated, so the
    // program must not point into it.
    auto tree = expr::parse("IIF(qty > 10, LEFT(name, 5), 'few') + vendor.name");
    ASSERT_TRUE(tree.ok());
    p = expr::Program::bind(**tree, ctx);
  }
  ASSERT_TRUE(p.ok());
  auto v = p->evaluate(ctx);
  ASSERT_TRUE(v.ok()) << v.status().to_string();
  EXPECT_EQ(v->as_text(), "BrakeAcme      ");
}

TEST(Program, ManyArguments) {
  auto ctx = parts_record();
  // The qty of this record is above 10, as the IIF in the test before shows, so the match comes
  // only near the end of the list and a limit on arguments would be noticed.
  auto v =
      expr::evaluate(std::string_view("INLIST(qty, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)"), ctx);
  ASSERT_TRUE(v.ok()) << v.status().to_string();
  EXPECT_TRUE(v->as_logical());
  auto m = expr::evaluate(std::string_view("MIN(9, 8, 7, 6, qty, 5, 4.5, 11)"), ctx);
  ASSERT_TRUE(m.ok()) << m.status().to_string();
  // The smallest value is the seventh of eight arguments, so every one up to it has to be
  // examined.
  EXPECT_TRUE(SameValue(N("4.5"), *m));
}

TEST(Program, ContextFailuresReachTheCaller) {
  ProbeContext ctx;
  ctx.set_field("", "qty", N("1"));
  ctx.fail_slots = true;
  // Only kNotFound makes a bare name a variable; other failures stop the bind.
  auto bad_bind = expr::Program::compile("qty + 1", ctx);
  ASSERT_FALSE(bad_bind.ok());
  EXPECT_EQ(bad_bind.status().code(), StatusCode::kIOError);

  // The same context binds once its lookups work again, so the failure left nothing behind.
  ctx.fail_slots = false;
  auto p = expr::Program::compile("qty + 1", ctx);
  ASSERT_TRUE(p.ok());
  // Binding has already succeeded, so the failure now comes from evaluate, with its code and
  // message passed on intact.
  ctx.fail_values = true;
  auto v = p->evaluate(ctx);
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.status().code(), StatusCode::kCorruption);
  EXPECT_NE(v.status().message().find("offset 1234"), std::string::npos);

  // An alias.field that is not there fails the bind.
  ctx.fail_values = false;
  // Unlike a bare name, a name with an alias has no variable to fall back on.
  auto missing = expr::Program::compile("other.qty", ctx);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().code(), StatusCode::kNotFound);
}

TEST(Program, ParseFailuresComeFromCompile) {
  expr::MapContext ctx;
  // The plus lacks its right operand, so compile reports the parser's kSyntax, not a failure to
  // find qty in the empty context.
  auto p = expr::Program::compile("qty +", ctx);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.status().code(), StatusCode::kSyntax);
}

}  // namespace
