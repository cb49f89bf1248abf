// Filters tested on record bytes: every answer equals the evaluator's over records with
// the awkward bytes of each field type, the filters with other parts keep the evaluator,
// and a view's rows stay what they were.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/data/raw_filter.h"
#include "platform/data/session.h"
#include "platform/expr/parser.h"
#include "platform/expr/program.h"
#include "platform/expr/record_keys.h"
#include "platform/table/bulk_writer.h"
#include "platform/table/table.h"
#include "tests/support/status_testing.h"
#include "tests/support/test_util.h"

namespace {

using data::RawFilter;
using table::FieldType;

constexpr auto ok = [](const auto& s) { return status_testing::is_ok(s); };

// One record of CODE C(4), QTY N(6,2), WHEN D, OK L from its field bytes (cut or
// blank-padded), the deleted flag first.
std::string row(char flag, std::string code, std::string qty, std::string when, char ok_byte) {
  code.resize(4, ' ');
  qty.insert(0, qty.size() < 6 ? 6 - qty.size() : 0, ' ');
  when.resize(8, ' ');
  return std::string(1, flag) + code + qty.substr(0, 6) + when + std::string(1, ok_byte);
}

// The odd but valid bytes of each type, and one damaged field of each decoded type.
const std::vector<std::string>& fixture_rows() {
  static const std::vector<std::string> v = {
      row(' ', "A", "1.50", "20240131", 'T'),
      row(' ', "A", "-2.00", "", 'f'),
      row(' ', "AB", "0.00", "00000000", ' '),
      row(' ', "a", "12.25", "19991231", 'y'),
      row(' ', "", "", std::string(8, '\0'), 'N'),
      row(' ', "B", "1x.0", "20240131", 'T'),     // a number that does not decode
      row(' ', "B", "3.00", "2024013x", 'T'),     // a date that does not decode
      row(' ', "B", "3.00", "20240131", 'X'),     // a logical that does not decode
      row('*', "A\xe9", "3.00", "20240131", '?'),
      row(' ', "A\xe9", "", "20240131", '\0'),
  };
  return v;
}

class RawFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<table::FieldSpec> fields = {{"CODE", FieldType::kCharacter, 4},
                                                  {"QTY", FieldType::kNumeric, 6, 2},
                                                  {"WHEN", FieldType::kDate, 0},
                                                  {"OK", FieldType::kLogical, 0}};
    auto specs = table::normalize_specs(fields);
    ASSERT_TRUE(ok(specs));
    auto file = core::posix_env()->open(path_, core::OpenMode::kReadWrite,
                                        core::CreateMode::kCreateOrTruncate);
    ASSERT_TRUE(ok(file));
    auto writer = table::BulkWriter::create(**file, *specs, 0x03, false);
    ASSERT_TRUE(ok(writer));
    for (const std::string& row : fixture_rows()) {
      ASSERT_EQ(row.size(), writer->layout().record_length());
      ASSERT_TRUE(ok(writer->add(row)));
    }
    ASSERT_TRUE(ok(writer->finish()));
    file->reset();
    auto t = catalog_.open(path_);
    ASSERT_TRUE(ok(t));
    table_ = *t;
  }

  testing_support::TempDir dir_;
  std::string path_ = dir_.file("parts.dbf");
  table::Catalog catalog_{*core::posix_env()};
  std::shared_ptr<table::Table> table_;
};

// Each filter's raw answer on each record is the evaluator's (.NULL. as kNull), and it
// is undecided exactly where the evaluator fails on the record's bytes.
TEST_F(RawFilterTest, AnswersAsTheEvaluator) {
  const std::vector<std::string> filters = {
      "ok",
      ".NOT. ok",
      "code = 'A'",
      "code = 'A  '",
      "code == 'A   '",
      "code == 'A'",
      "code <> 'A'",
      "code # 'AB'",
      "code < 'AB'",
      "code >= 'B'",
      "'B' > code",
      "code = ''",
      "code = 'A\xe9'",
      "parts.code = 'a'",
      "qty > 1",
      "qty = 1.5",
      "0 <= qty",
      "when = {^2024-01-31}",
      "when < {^2000-01-01}",
      "when = {}",
      "ok = .T.",
      "ok .AND. code = 'A'",
      "code = 'B' .AND. ok",
      "code = 'A' .OR. qty > 5",
      "qty > 5 .OR. code = 'A'",
      "!(ok .OR. when = {}) .AND. .NOT. code == 'B   '",
  };
  expr::RecordContext ctx(*table_);
  for (const std::string& text : filters) {
    SCOPED_TRACE(text);
    auto tree = expr::parse(text);
    ASSERT_TRUE(ok(tree));
    const auto raw = RawFilter::compile(
        **tree, table_->layout(),
        [&](std::string_view alias, std::string_view name) -> std::optional<size_t> {
          if (!alias.empty() && !expr::names_equal(alias, "PARTS")) {
            return std::nullopt;
          }
          return table_->field_index(name);
        });
    ASSERT_TRUE(raw.has_value());
    auto program = expr::Program::bind(**tree, ctx);
    ASSERT_TRUE(ok(program));
    for (uint32_t r = 1; r <= fixture_rows().size(); ++r) {
      SCOPED_TRACE("record " + std::to_string(r));
      const std::string& rec = fixture_rows()[r - 1];
      ctx.set_record(rec, r);
      const auto want = program->evaluate(ctx);
      const RawFilter::Answer got = raw->test(rec);
      if (!want.ok()) {
        EXPECT_EQ(got, RawFilter::Answer::kUndecided) << want.status().to_string();
      } else if (want->is_null()) {
        EXPECT_EQ(got, RawFilter::Answer::kNull);
      } else {
        ASSERT_EQ(want->kind(), core::ValueKind::kLogical);
        EXPECT_EQ(got, want->as_logical() ? RawFilter::Answer::kTrue : RawFilter::Answer::kFalse);
      }
    }
  }
}

// Anything but simple terms of the view's own fields stays with the evaluator.
TEST_F(RawFilterTest, OtherPartsHaveNoRawForm) {
  const std::vector<std::string> filters = {
      "code",                 // a text, not a logical
      "UPPER(code) = 'A'",    // a function
      "code = m.wanted",      // a variable
      "other.code = 'A'",     // another alias
      "code = 1",             // mixed families: the evaluator's type error
      "qty = 'A'",
      "ok = 1",
      "code = .NULL.",
      "'A' $ code",
      "qty + 1 > 2",
      "code = code",
  };
  for (const std::string& text : filters) {
    SCOPED_TRACE(text);
    auto tree = expr::parse(text);
    ASSERT_TRUE(ok(tree));
    EXPECT_FALSE(RawFilter::compile(**tree, table_->layout(),
                                    [&](std::string_view alias, std::string_view name)
                                        -> std::optional<size_t> {
                                      if (!alias.empty() && !expr::names_equal(alias, "PARTS")) {
                                        return std::nullopt;
                                      }
                                      return table_->field_index(name);
                                    })
                     .has_value());
  }
}

// Through a view: the rows of a raw filter, and the evaluator's damage report when a
// record's bytes need it.
TEST_F(RawFilterTest, ViewRowsAndDamage) {
  data::Session session(catalog_);
  auto c = session.use(path_);
  ASSERT_TRUE(ok(c));
  ASSERT_TRUE(ok((*c)->set_filter("code = 'A' .AND. ok")));
  auto n = (*c)->row_count();
  ASSERT_TRUE(ok(n));
  EXPECT_EQ(*n, 1u);  // record 1: "a" differs, record 9 is deleted
  ASSERT_TRUE(ok((*c)->set_filter("code = 'B' .AND. ok")));
  auto damaged = (*c)->row_count();
  ASSERT_FALSE(damaged.ok());
  EXPECT_EQ(damaged.status().code(), core::StatusCode::kCorruption);
}

}  // namespace
