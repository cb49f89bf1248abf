// Filters answered from a tag: a view whose filter bounds a date or numeric tag's key
// takes its rows from that tag's key range. The rows must be exactly those of the same
// condition tested on every record, in every order, with the view's pending changes;
// and records outside the range must never be tested.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/memory_env.h"
#include "tests/platform/data/session_test_util.h"

namespace {

using session_test::num;
using session_test::ok;
using session_test::text;

core::Value day(int offset) {
  return core::Value::date(core::Date::from_ymd(2024, 1, 1)->plus_days(offset));
}

class TagRangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog_.set_key_compiler(&compiler_);
    ASSERT_TRUE(ok(table::create_table(catalog_, "/t.dbf",
                                       {{"K", table::FieldType::kCharacter, 3},
                                        {"N", table::FieldType::kNumeric, 5},
                                        {"D", table::FieldType::kDate, 8}})));
    table::OpenOptions exclusive;
    exclusive.mode = table::ShareMode::kExclusive;
    auto t = catalog_.open("/t.dbf", exclusive);
    ASSERT_TRUE(ok(t));
    for (int i = 0; i < 300; ++i) {
      const core::Value d = i % 9 == 0 ? core::Value::date(core::Date()) : day(i * 7 % 60);
      ASSERT_TRUE(ok((*t)->append(std::vector<table::FieldValue>{
          {0, text(std::string(1, static_cast<char>('A' + i * 3 % 5))), false},
          {1, num(i * 13 % 50), false},
          {2, d, false}})));
    }
    ASSERT_TRUE(ok(table::create_tags(**t, compiler_,
                                      {{"KT", "k"},
                                       {"NT", "n"},
                                       {"DT", "d"},
                                       {"ND", "n", "", table::TagKind::kRegular, true},
                                       {"NF", "n", "k > 'B'"},
                                       {"KD", "k+DTOS(d)"},
                                       {"DK", "DTOS(d)+k"}})));
    t->reset();
    data::UseOptions buffered;
    buffered.buffering = data::Buffering::kOptimisticTable;
    auto c = session_.use("/t.dbf", buffered);
    ASSERT_TRUE(ok(c));
    view_ = *c;
    // Pending changes: a key moved into the ranges, an emptied date, a deletion and an
    // append.
    ASSERT_TRUE(ok(view_->go_to(3)));
    ASSERT_TRUE(ok(view_->replace("n", num(15))));
    ASSERT_TRUE(ok(view_->go_to(5)));
    ASSERT_TRUE(ok(view_->replace("d", core::Value::date(core::Date()))));
    ASSERT_TRUE(ok(view_->go_to(11)));
    ASSERT_TRUE(ok(view_->delete_record()));
    const data::Assignment added[] = {{"k", text("C")}, {"n", num(11)}, {"d", day(20)}};
    ASSERT_TRUE(ok(view_->append(added)));
  }

  // The rows found one at a time, as a grid scrolling down finds them.
  std::vector<uint32_t> lazy_rows(const std::string& where) {
    std::vector<uint32_t> out;
    for (size_t r = 1;; ++r) {
      auto known = view_->known_rows(r);
      EXPECT_TRUE(ok(known)) << where;
      if (!known.ok() || known->rows < r) {
        EXPECT_TRUE(!known.ok() || known->all) << where << ": fewer rows, yet not all";
        break;
      }
      out.push_back(*view_->row_recno(r));
    }
    return out;
  }

  std::vector<uint32_t> rows(const std::string& order, const std::string& filter) {
    EXPECT_TRUE(ok(view_->set_order(order))) << order;
    EXPECT_TRUE(ok(view_->set_filter(filter))) << filter;
    const std::string where = order + ": " + filter;
    const std::vector<uint32_t> lazy = lazy_rows(where);
    view_->drop_rows();
    std::vector<uint32_t> out;
    auto n = view_->row_count();
    EXPECT_TRUE(ok(n)) << filter;
    for (size_t r = 1; n.ok() && r <= *n; ++r) out.push_back(*view_->row_recno(r));
    EXPECT_EQ(lazy, out) << where;
    // A record's row is found from scratch, also past rows already found.
    for (const size_t row : {out.size(), out.size() / 2 + 1}) {
      if (row == 0) continue;
      view_->drop_rows();
      EXPECT_TRUE(ok(view_->go_to(out[row - 1])));
      auto at = view_->current_row();
      EXPECT_TRUE(ok(at));
      EXPECT_EQ(at.ok() ? *at : 0, row) << where;
    }
    // top() and bottom() land on the first and the last row.
    EXPECT_TRUE(ok(view_->top()));
    EXPECT_EQ(view_->recno(), out.empty() ? 0 : out.front()) << order << ": " << filter;
    EXPECT_TRUE(ok(view_->bottom()));
    EXPECT_EQ(view_->recno(), out.empty() ? 0 : out.back()) << order << ": " << filter;
    return out;
  }

  core::MemoryEnv env_;
  expr::RecordKeyCompiler compiler_;
  table::Catalog catalog_{env_};
  data::Session session_{catalog_};
  data::Cursor* view_ = nullptr;
};

TEST_F(TagRangeTest, RowsEqualThoseOfTestingEveryRecordInEveryOrder) {
  const char* filters[] = {
      "n >= 10 .AND. n <= 20",
      "n = 7",
      "10 < n .AND. n < 12",
      "d >= {^2024-01-15} .AND. d <= {^2024-02-10} .AND. k <> 'C'",
      "d <= {^2024-01-10}",
      "d >= {}",
      "n >= 10 .AND. d >= {^2024-01-20} .AND. n <= 30",
      "n >= 45 .OR. d <= {^2024-01-03}",
  };
  for (const char* order : {"", "KT", "NT", "DT", "ND", "NF", "KD", "DK"}) {
    for (const char* f : filters) {
      // Under .OR. .F. no tag answers the condition: every record is tested.
      const std::vector<uint32_t> everyone = rows(order, std::string("(") + f + ") .OR. .F.");
      EXPECT_FALSE(everyone.empty()) << order << ": " << f;
      EXPECT_EQ(rows(order, f), everyone) << order << ": " << f;
    }
  }
}

TEST_F(TagRangeTest, RecordsOutsideTheRangeAreNeverTested) {
  // 100 / (n - 5) fails on the records whose n is 5, which lie outside n >= 40.
  const std::string filter = "100 / (n - 5) > 0 .AND. n >= 40";
  ASSERT_TRUE(ok(view_->set_filter("(" + filter + ") .OR. .F.")));
  EXPECT_FALSE(view_->row_count().ok()) << "testing every record meets n = 5";
  for (const char* order : {"", "KT", "NT", "DK"}) {
    ASSERT_TRUE(ok(view_->set_order(order)));
    ASSERT_TRUE(ok(view_->set_filter(filter)));
    auto n = view_->row_count();
    ASSERT_TRUE(ok(n)) << order;
    EXPECT_GT(*n, 0u);
  }
}

}  // namespace

namespace {

TEST_F(TagRangeTest, TheFirstRowsAreFoundWithoutTestingTheRest) {
  // Each filter fails on records that come late in the view's order (n = 45 near the
  // end of NT, record 299 inside DK's range, record 290 in record order): the first
  // rows are found without meeting them, the whole count meets them.
  struct Case {
    const char* order;
    const char* filter;
  };
  const Case cases[] = {
      {"NT", "n >= 10 .AND. n <= 45 .AND. 100 / (n - 45) > -1000"},
      {"NT", "100 / (n - 45) > -1000"},
      {"DK", "d >= {^2024-01-01} .AND. 100 / (RECNO() - 299) > -1000"},
      {"", "100 / (RECNO() - 290) > -1000"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ok(view_->set_order(c.order)));
    ASSERT_TRUE(ok(view_->set_filter(c.filter)));
    ASSERT_TRUE(ok(view_->top())) << c.order << ": " << c.filter;
    auto known = view_->known_rows(3);
    ASSERT_TRUE(ok(known)) << c.order << ": " << c.filter;
    EXPECT_GE(known->rows, 3u);
    EXPECT_FALSE(known->all);
    auto first = view_->row_recno(1);
    ASSERT_TRUE(ok(first));
    EXPECT_EQ(view_->recno(), *first);
    auto row = view_->current_row();
    ASSERT_TRUE(ok(row));
    EXPECT_EQ(*row, 1u);
    EXPECT_FALSE(view_->row_count().ok()) << c.order << ": counting meets the failing record";
  }
}

}  // namespace

namespace {

TEST_F(TagRangeTest, RowsFoundLaterSeeAnotherWorkstationsChange) {
  // The first rows are found, another workstation changes a record the order meets
  // later (its neighbours were read with the first rows), then more rows are found:
  // they see the change.
  ASSERT_TRUE(ok(view_->set_order("NT")));
  ASSERT_TRUE(ok(view_->set_filter("k = 'A'")));
  auto n = view_->row_count();
  ASSERT_TRUE(ok(n));
  ASSERT_GE(*n, 5u);
  std::vector<uint32_t> all;
  for (size_t r = 1; r <= *n; ++r) all.push_back(*view_->row_recno(r));
  const uint32_t fourth = all[3];
  ASSERT_LE(fourth, 300u) << "a record on disk, not the pending append";

  view_->drop_rows();
  ASSERT_TRUE(ok(view_->top()));
  auto known = view_->known_rows(2);
  ASSERT_TRUE(ok(known));
  ASSERT_FALSE(known->all);
  table::Catalog other(env_);  // another workstation
  auto t = other.open("/t.dbf");
  ASSERT_TRUE(ok(t));
  ASSERT_TRUE(ok((*t)->replace(fourth, 0, text("B"))));

  known = view_->known_rows(4);
  ASSERT_TRUE(ok(known));
  ASSERT_GE(known->rows, 4u);
  EXPECT_EQ(*view_->row_recno(3), all[2]);
  EXPECT_EQ(*view_->row_recno(4), all[4]);
}

}  // namespace
