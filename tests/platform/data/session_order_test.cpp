// A buffered view's orders against a model: random replaces, appends, deletes,
// recalls, commits and reverts on a table with three tags (one with duplicates, one
// descending, one with a FOR condition), and after each step every order walked
// forward and backward, materialised and sought must equal the model's sorted records.
// A second, unbuffered view of the table must show the committed records only.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/core/memory_env.h"
#include "tests/platform/data/session_test_util.h"

namespace {

using session_test::num;
using session_test::ok;
using session_test::text;

// A record of the model; its number is its index in the vector plus 1.
struct Rec {
  std::string k;
  int n = 0;
  bool deleted = false;
};

// An order to check: the tag's name, and whether the filter "n % 2 = 0" is set on top of it.
struct Order {
  const char* tag;
  bool filtered;
};

class OrderModel : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    catalog_.set_key_compiler(&compiler_);
    ASSERT_TRUE(ok(table::create_table(catalog_, "/t.dbf",
                                       {{"K", table::FieldType::kCharacter, 3},
                                        {"N", table::FieldType::kNumeric, 5}})));
    table::OpenOptions exclusive;
    exclusive.mode = table::ShareMode::kExclusive;
    auto t = catalog_.open("/t.dbf", exclusive);
    ASSERT_TRUE(ok(t));
    for (int i = 0; i < 12; ++i) {
      // A braced list is evaluated from left to right, so the key is drawn before the number and a
      // seed always gives the same table. Twelve records over five letters guarantee duplicate
      // keys.
      Rec r{key(), number()};
      ASSERT_TRUE(ok((*t)->append(std::vector<table::FieldValue>{{0, text(r.k), false},
                                                                  {1, num(r.n), false}})));
      disk_.push_back(r);
    }
    ASSERT_TRUE(ok(table::create_tags(**t, compiler_,
                                      {{"KT", "k"},
                                       {"ND", "n", "", table::TagKind::kRegular, true},
                                       {"KF", "k", "n > 5"}})));
    view_ = disk_;
  }

  std::string key() { return std::string(1, static_cast<char>('A' + rng_() % 5)); }
  int number() { return static_cast<int>(rng_() % 12); }

  // The model's records of `recs` in the order of `o`, as a view hides and sorts them.
  static std::vector<uint32_t> expected(const std::vector<Rec>& recs, const Order& o) {
    std::vector<uint32_t> out;
    for (uint32_t r = 1; r <= recs.size(); ++r) {
      const Rec& x = recs[r - 1];
      // These three conditions must match the view's hiding of deleted records, the filter text in
      // check and the FOR condition of KF in SetUp. Change one side and the other has to follow.
      if (x.deleted || (o.filtered && x.n % 2 != 0) ||
          (std::string(o.tag) == "KF" && x.n <= 5)) {
        continue;
      }
      out.push_back(r);
    }
    const bool by_n = std::string(o.tag) == "ND";
    std::stable_sort(out.begin(), out.end(), [&](uint32_t a, uint32_t b) {
      const Rec& x = recs[a - 1];
      const Rec& y = recs[b - 1];
      if (by_n) {
        // A descending tag also reverses equal keys: if records 2 and 5 both hold 7, record 5
        // comes first. The ascending tags list equal keys by rising record number.
        return x.n != y.n ? x.n > y.n : a > b;
      }
      return x.k != y.k ? x.k < y.k : a < b;
    });
    return out;
  }

  static std::vector<uint32_t> walk(data::Cursor& c, bool forward) {
    std::vector<uint32_t> out;
    EXPECT_TRUE(ok(forward ? c.top() : c.bottom()));
    // The limit only stops a walk that never ends. Twelve records and at most 40 appends make 52,
    // so a correct walk is never cut short.
    while (c.on_record() && out.size() < 100) {
      out.push_back(c.recno());
      EXPECT_TRUE(ok(c.skip(forward ? 1 : -1)));
    }
    if (!forward) {
      // Reversed so that both directions compare with the same expected list.
      std::reverse(out.begin(), out.end());
    }
    return out;
  }

  // Forward, stepping back and on again at every record: each turn of direction must
  // come back to the record it left.
  static std::vector<uint32_t> zigzag(data::Cursor& c) {
    std::vector<uint32_t> out;
    EXPECT_TRUE(ok(c.top()));
    while (c.on_record() && out.size() < 100) {
      out.push_back(c.recno());
      EXPECT_TRUE(ok(c.skip(1)));
      // On the last record this step goes past the end, so the turn back is tested from there too.
      const uint32_t next = c.recno();
      EXPECT_TRUE(ok(c.skip(-1)));
      EXPECT_EQ(c.recno(), out.back());
      EXPECT_TRUE(ok(c.skip(1)));
      EXPECT_EQ(c.recno(), next);
    }
    return out;
  }

  void check(data::Cursor& c, const std::vector<Rec>& recs, const std::string& step) {
    for (const Order& o : {Order{"KT", false}, Order{"ND", false}, Order{"KF", false},
                           Order{"KT", true}, Order{"ND", true}}) {
      SCOPED_TRACE(step + ", order " + o.tag + (o.filtered ? " filtered" : ""));
      ASSERT_TRUE(ok(c.set_order(o.tag)));
      ASSERT_TRUE(ok(c.set_filter(o.filtered ? "n % 2 = 0" : "")));
      const std::vector<uint32_t> want = expected(recs, o);
      EXPECT_EQ(walk(c, true), want);
      EXPECT_EQ(walk(c, false), want);
      EXPECT_EQ(zigzag(c), want);
      std::vector<uint32_t> got;
      const size_t n = *c.row_count();
      for (size_t i = 1; i <= n; ++i) {
        got.push_back(*c.row_recno(i));
      }
      EXPECT_EQ(got, want);
      // An exact seek lands on the first record of the key in the order, or past the end.
      const bool by_n = std::string(o.tag) == "ND";
      // Both values are drawn whichever the order needs, and they may match no visible record, so
      // misses are tested as well as hits.
      const Rec probe{key(), number()};
      const auto hit = by_n ? c.seek(num(probe.n)) : c.seek(text(probe.k));
      ASSERT_TRUE(ok(hit));
      // Searches the expected rows and not all records: a key held only by deleted or filtered
      // records must count as not found.
      const auto first = std::find_if(want.begin(), want.end(), [&](uint32_t r) {
        return by_n ? recs[r - 1].n == probe.n : recs[r - 1].k == probe.k;
      });
      EXPECT_EQ(*hit, first != want.end());
      EXPECT_EQ(c.recno(), first != want.end() ? *first : 0u);
    }
    // Leaves no filter behind for the next step's changes.
    ASSERT_TRUE(ok(c.set_filter("")));
  }

  std::mt19937 rng_{GetParam()};
  core::MemoryEnv mem_;
  expr::RecordKeyCompiler compiler_;
  table::Catalog catalog_{mem_};
  std::vector<Rec> disk_;  // what is committed
  std::vector<Rec> view_;  // what the buffered view shows
};

TEST_P(OrderModel, OrdersSeePendingChangesAndOnlyTheirOwn) {
  data::Session session(catalog_);
  data::UseOptions o;
  o.buffering = data::Buffering::kOptimisticTable;
  auto c = session.use("/t.dbf", o);
  ASSERT_TRUE(ok(c));
  // The same table is opened twice in one session, so the second view needs an alias of its own.
  o.alias = "other";
  o.buffering = data::Buffering::kNone;
  auto other = session.use("/t.dbf", o);
  ASSERT_TRUE(ok(other));
  session_script::ScriptedUi ui;

  for (int step = 0; step < 40; ++step) {
    const unsigned op = rng_() % 10;
    // Drawn from the view's size, so records appended but not yet committed, and deleted ones, are
    // changed too.
    const uint32_t r = 1 + rng_() % static_cast<uint32_t>(view_.size());
    std::string what;
    if (op < 3) {
      const std::string k = key();
      what = "replace k of " + std::to_string(r) + " with " + k;
      ASSERT_TRUE(ok((*c)->go_to(r)));
      ASSERT_TRUE(ok((*c)->replace("k", text(k))));
      view_[r - 1].k = k;
    } else if (op < 5) {
      const int n = number();
      what = "replace n of " + std::to_string(r) + " with " + std::to_string(n);
      ASSERT_TRUE(ok((*c)->go_to(r)));
      ASSERT_TRUE(ok((*c)->replace("n", num(n))));
      view_[r - 1].n = n;
    } else if (op < 7) {
      const Rec a{key(), number()};
      what = "append " + a.k + " " + std::to_string(a.n);
      const data::Assignment values[] = {{"k", text(a.k)}, {"n", num(a.n)}};
      ASSERT_TRUE(ok((*c)->append(values)));
      view_.push_back(a);
      // A pending append already takes the next record number, and the pointer moves to it.
      EXPECT_EQ((*c)->recno(), view_.size());
    } else if (op < 8) {
      what = "delete or recall " + std::to_string(r);
      ASSERT_TRUE(ok((*c)->go_to(r)));
      const bool del = !view_[r - 1].deleted;
      ASSERT_TRUE(ok(del ? (*c)->delete_record() : (*c)->recall()));
      view_[r - 1].deleted = del;
    } else if (op < 9) {
      what = "commit";
      ASSERT_TRUE((*c)->commit(ui));
      disk_ = view_;
    } else {
      what = "revert";
      (*c)->revert();
      // A revert also drops the pending appends, so the view may shrink and later appends use
      // those numbers again.
      view_ = disk_;
    }
    check(**c, view_, "step " + std::to_string(step) + " (" + what + ")");
    // Until a commit, this view must not change, whatever the buffered one holds.
    check(**other, disk_, "other view, step " + std::to_string(step));
    // A failed ASSERT inside check only leaves check, so the loop is ended here, at the first step
    // that went wrong.
    ASSERT_FALSE(::testing::Test::HasFailure());
  }
  // The other view never writes, so no commit has a conflict to ask about.
  EXPECT_TRUE(ui.events.empty());
}

// Fixed seeds make a failure repeatable: each one gives the same 40 steps on every run with the
// same library.
INSTANTIATE_TEST_SUITE_P(Seeds, OrderModel, ::testing::Values(1u, 7u, 20240305u, 99u));

}  // namespace
