// Joins of the query engine over fixture tables: a usage line matching two master
// records is selected twice, a line matching none keeps null master fields (not
// blank ones), deleted records take no part, key equality follows = and ==, chained
// left joins propagate the missing side, and every malformed ON condition is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/data/query.h"
#include "tests/platform/data/query_testing.h"
#include "tests/support/test_util.h"

namespace {

using core::Value;
using data::JoinKind;
using data::Query;
using data::QueryResult;
using namespace query_testing;

// Three small tables stand for usage lines, their master records and the types of those masters.
// Between them they give a line with one match, one with two, one with none and one whose master
// is blank, so a single join shows each outcome. Both rsal and raw also have a deleted A record,
// which would change the results if it were read.
class QueryJoinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing true marks a record as deleted. Its quantity of 9 and later date would make it
    // easy to recognize in a result.
    rsal_ = make_table(catalog_, dir_.file("rsal.dbf"),
                       {c_field("TAGNUM", 18), c_field("LOC", 10), d_field("RCVDATE"),
                        n_field("RCVQTY", 10, 3), c_field("CODE", 20)},
                       {
                           {{text("A"), text("01"), date(2024, 1, 5), num("2.5"), text("X")}},
                           {{text("B"), text("02"), date(2024, 1, 6), num(1), text("Y")}},
                           {{text("C"), text("03"), date(2024, 1, 7), num(3), text("Z")}},
                           {{text("D"), text("04"), date(2024, 1, 8), num(4), text("W")}},
                           {{text("A"), text("01"), date(2024, 1, 9), num(9), Value()}, true},
                       });
    // The two B masters are records 1 and 4, with others between them, so finding both takes more
    // than looking at neighbours. D has a master whose description and category are blank, which
    // must not be mistaken for a missing one.
    raw_ = make_table(catalog_, dir_.file("raw.dbf"),
                      {c_field("TAGNUM", 18), c_field("LOC", 10), c_field("DESC", 30),
                       c_field("CATAGORY", 3), c_field("TYPE", 10)},
                      {
                          {{text("B"), text("02"), text("BOLT FIRST"), text("HW"), text("BOLT")}},
                          {{text("A"), text("01"), text("ANCHOR"), text("HW"), text("ANCHOR")}},
                          {{text("A"), text("01"), text("ANCHOR OLD"), text("HW"), text("X")}, true},
                          {{text("B"), text("02"), text("BOLT SECOND"), text("HW"), text("BOLT")}},
                          {{text("D"), text("04"), Value(), Value(), text("SIGN")}},
                          // Item and location compared as 28 characters: "C"+"030" is not "C"+"03".
                          {{text("C"), text("030"), text("NEAR MISS"), text("HW"), text("BOLT")}},
                      });
    // ANCHOR has no entry, so line A finds a master but no type in the chained join.
    rawtype_ = make_table(catalog_, dir_.file("rawtype.dbf"),
                          {c_field("TYPE", 10), c_field("TDESC", 20)},
                          {{{text("SIGN"), text("ROAD SIGNS")}}, {{text("BOLT"), text("FASTENERS")}}});
    ASSERT_NE(rsal_, nullptr);
    ASSERT_NE(raw_, nullptr);
    ASSERT_NE(rawtype_, nullptr);
  }

  // rsal joined with its master records by item and location, as the usage reports do.
  Query usage_with_master(JoinKind kind) {
    Query q;
    q.from = {rsal_, ""};
    // The key joins two padded fields, 18 + 10 = 28 characters, so item and location keep fixed
    // places in it. An empty alias lets the condition call the table raw.
    q.join(kind, raw_, "", "rsal.tagnum + rsal.loc = raw.tagnum + raw.loc")
        .select("rsal.tagnum")
        .select("rsal.loc")
        .select("rsal.rcvdate")
        .select("raw.desc")
        .select("raw.catagory");
    return q;
  }

  // The tables and the catalog are declared after the folder object and so are destroyed before
  // it.
  testing_support::TempDir dir_;
  table::Catalog catalog_{*core::posix_env()};
  std::shared_ptr<table::Table> rsal_;
  std::shared_ptr<table::Table> raw_;
  std::shared_ptr<table::Table> rawtype_;
};

TEST_F(QueryJoinTest, LeftJoinSelectsALineOncePerMasterAndKeepsUnmatchedLinesWithNulls) {
  auto r = data::select_into_cursor(usage_with_master(JoinKind::kLeft), "mycursor");
  ASSERT_OK(r);
  EXPECT_EQ(field_names(*r->table), "TAGNUM|LOC|RCVDATE|DESC|CATAGORY");
  EXPECT_EQ(field_shapes(*r->table), "C(18)|C(10)|D|C(30)|C(3)");
  // Lines keep the order of rsal, and the two masters of B follow in their own record order. C
  // shows .NULL. for want of a master, D shows empty texts from a blank one.
  EXPECT_EQ(rows_of(*r), (std::vector<std::string>{
                             "A|01|20240105|ANCHOR|HW",
                             "B|02|20240106|BOLT FIRST|HW",
                             "B|02|20240106|BOLT SECOND|HW",
                             "C|03|20240107|.NULL.|.NULL.",
                             "D|04|20240108||",
                         }));
  EXPECT_EQ(r->rows, 5u);

  // Both the missing master (record 4) and the blank one (record 5) store blanks; only
  // the mask tells them apart.
  auto rec4 = r->table->read_record(4);
  auto rec5 = r->table->read_record(5);
  ASSERT_OK(rec4);
  ASSERT_OK(rec5);
  EXPECT_TRUE(r->table->is_blank(*rec4, 3));
  EXPECT_TRUE(r->table->is_blank(*rec5, 3));
  EXPECT_TRUE(r->nulls->is_null(4, 3));
  EXPECT_FALSE(r->nulls->is_null(5, 3));
  // TAGNUM comes from the left table, which is present in every row of a left join, so it is not
  // null even where the master is missing.
  EXPECT_FALSE(r->nulls->is_null(4, 0));
}

TEST_F(QueryJoinTest, InnerJoinDropsUnmatchedLines) {
  auto r = data::select_into_cursor(usage_with_master(JoinKind::kInner), "joined");
  ASSERT_OK(r);
  // Only C goes. D stays because its master exists, however blank its fields are.
  EXPECT_EQ(rows_of(*r), (std::vector<std::string>{
                             "A|01|20240105|ANCHOR|HW",
                             "B|02|20240106|BOLT FIRST|HW",
                             "B|02|20240106|BOLT SECOND|HW",
                             "D|04|20240108||",
                         }));
}

TEST_F(QueryJoinTest, SelectAllOverAJoinLettersTheNamesBothSourcesHave) {
  Query q;
  q.from = {rsal_, ""};
  // Two equalities take the place of the concatenated key and must find the same pairs.
  q.join(JoinKind::kLeft, raw_, "", "rsal.tagnum = raw.tagnum .AND. rsal.loc = raw.loc");
  auto r = data::select_into_cursor(q, "c");
  ASSERT_OK(r);
  // Only TAGNUM and LOC occur in both tables, so just these get _A for the first source and _B for
  // the second; the rest keep their names.
  EXPECT_EQ(field_names(*r->table),
            "TAGNUM_A|LOC_A|RCVDATE|RCVQTY|CODE|TAGNUM_B|LOC_B|DESC|CATAGORY|TYPE");
  const std::vector<std::string> rows = rows_of(*r);
  ASSERT_EQ(rows.size(), 5u);
  // The two B rows put C at index 3. Its five own fields have values and all five of the master's
  // are null, the key fields included.
  EXPECT_EQ(rows[3], "C|03|20240107|3|Z|.NULL.|.NULL.|.NULL.|.NULL.|.NULL.");
}

TEST_F(QueryJoinTest, WhereAndPredicatesSeeTheMissingSideAsNull) {
  struct Case {
    std::string where;
    std::vector<std::string> items;
  };
  // The filters run after the join, on rows whose master may be missing. C has null master fields
  // and D blank ones: ISNULL and NVL pick C alone, a comparison with 'HW' passes neither, and
  // EMPTY without ISNULL leaves D.
  const std::vector<Case> cases = {
      {"ISNULL(raw.desc)", {"C"}},
      {"raw.catagory = 'HW'", {"A", "B", "B"}},  // null and blank are not HW
      {"EMPTY(raw.catagory) .AND. .NOT. ISNULL(raw.catagory)", {"D"}},
      {"NVL(raw.desc, 'NOT IN INVENTORY') = 'NOT IN INVENTORY'", {"C"}},
  };
  for (const Case& c : cases) {
    Query q = usage_with_master(JoinKind::kLeft);
    q.filter(c.where);
    auto r = data::select_into_cursor(q, "c");
    ASSERT_OK(r) << c.where;
    std::vector<std::string> items;
    for (const std::string& row : rows_of(*r)) {
      // The text before the first bar is TAGNUM, enough to tell which line the row came from.
      items.push_back(row.substr(0, row.find('|')));
    }
    EXPECT_EQ(items, c.items) << c.where;
  }

  Query q = usage_with_master(JoinKind::kLeft);
  // The predicate asks whether a master was found instead of testing a field for null. It must
  // pick the same line C as ISNULL(raw.desc) does.
  q.predicate = [](const data::QueryRow& row) -> core::Result<bool> { return !row.matched("RAW"); };
  auto r = data::select_into_cursor(q, "c");
  ASSERT_OK(r);
  EXPECT_EQ(rows_of(*r), (std::vector<std::string>{"C|03|20240107|.NULL.|.NULL."}));
}

TEST_F(QueryJoinTest, ChainedLeftJoinsKeyOffTheMissingSideAsNull) {
  Query q = usage_with_master(JoinKind::kLeft);
  // The key of the second join comes from the first join's right side, so it is null for C and
  // "ANCHOR" for A. Neither finds a type, and both lines are kept.
  q.join(JoinKind::kLeft, rawtype_, "t", "raw.type = t.type").select("t.tdesc");
  auto r = data::select_into_cursor(q, "c");
  ASSERT_OK(r);
  // D has a blank description yet finds ROAD SIGNS, because its TYPE field is filled; one blank
  // field does not make the master missing.
  EXPECT_EQ(rows_of(*r), (std::vector<std::string>{
                             "A|01|20240105|ANCHOR|HW|.NULL.",
                             "B|02|20240106|BOLT FIRST|HW|FASTENERS",
                             "B|02|20240106|BOLT SECOND|HW|FASTENERS",
                             "C|03|20240107|.NULL.|.NULL.|.NULL.",
                             "D|04|20240108|||ROAD SIGNS",
                         }));
}

TEST_F(QueryJoinTest, ShowingDeletedRecordsLetsThemJoin) {
  data::QueryEnvironment env;
  // The setting covers both sides of the join, so the deleted line and the deleted master of A
  // take part. C still has no match and is dropped.
  env.show_deleted = true;
  auto r = data::select_into_cursor(usage_with_master(JoinKind::kInner), "c", env);
  ASSERT_OK(r);
  // Two A lines (one deleted) x two A masters (one deleted), then B twice and D.
  EXPECT_EQ(r->rows, 7u);
}

// Key equality: one left record against three right records.
class JoinKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The keys differ on purpose in width, 6 against 4, and the numbers in decimals, 1 against 2.
    // Equality must look at values and not at the stored form.
    left_ = make_table(catalog_, dir_.file("l.dbf"), {c_field("K", 6), n_field("N", 5, 1)},
                       {{{text("AB"), num("1.5")}}});
    // Each record fails in its own way: the first matches on all fields, the second has a longer
    // key and another number, and the third differs only in the case of its key.
    right_ = make_table(catalog_, dir_.file("r.dbf"),
                        {c_field("K", 4), n_field("N", 6, 2), d_field("D")},
                        {{{text("AB"), num("1.50"), date(2024, 3, 5)}},
                         {{text("ABC"), num(2), Value()}},
                         {{text("ab"), num("1.5"), Value()}}});
    ASSERT_NE(left_, nullptr);
    ASSERT_NE(right_, nullptr);
  }

  // Selects just the right key, so the rows of the result name the records that matched. An empty
  // where adds no filter.
  core::Result<QueryResult> run(const std::string& on, const std::string& where = "") {
    Query q;
    q.from = {left_, "l"};
    q.join(JoinKind::kInner, right_, "r", on).select("r.k");
    if (!where.empty()) {
      q.filter(where);
    }
    return data::select_into_cursor(q, "c");
  }

  testing_support::TempDir dir_;
  table::Catalog catalog_{*core::posix_env()};
  std::shared_ptr<table::Table> left_;
  std::shared_ptr<table::Table> right_;
};

TEST_F(JoinKeyTest, KeysCompareAsTheirOperatorDoes) {
  struct Case {
    std::string on;
    std::vector<std::string> matched;
  };
  // At least one equality between the tables has to be present; other tests joined by .AND. narrow
  // the pairs it gives. For example l.n = r.n pairs AB and ab, and r.k <> 'ab' then leaves AB.
  // With == the padding counts, so K matches only once both sides are trimmed.
  const std::vector<Case> cases = {
      {"l.k = r.k", {"AB"}},                      // trailing blanks ignored, whole texts
      {"r.k = l.k", {"AB"}},                      // either side may be the joined table
      {"l.k == r.k", {}},                         // bytes: "AB    " is not "AB  "
      {"TRIM(l.k) == TRIM(r.k)", {"AB"}},
      {"UPPER(l.k) = UPPER(r.k)", {"AB", "ab"}},
      {"l.n = r.n", {"AB", "ab"}},                // 1.5 equals 1.50
      {"l.k = r.k .AND. l.n = r.n", {"AB"}},
      {"l.n = r.n .AND. r.k <> 'ab'", {"AB"}},    // a test on each pair the keys give
      {"LEFT(r.k, 1) = 'A' .AND. l.n = r.n", {"AB"}},
      {"r.d = {^2024-03-05} .AND. l.n = r.n", {"AB"}},  // a constant key; empty dates differ
  };
  for (const Case& c : cases) {
    auto r = run(c.on);
    ASSERT_OK(r) << c.on;
    // Matches come in the record order of the right table, so AB is listed before ab.
    EXPECT_EQ(rows_of(*r), c.matched) << c.on;
  }
}

TEST_F(JoinKeyTest, MalformedQueriesAreRefused) {
  struct Case {
    std::string on;
    std::string where;
    core::StatusCode code;
  };
  // The code tells the kinds of mistake apart: a name that cannot be resolved is kNotFound, text
  // that does not parse is kSyntax, and a condition that reads well but cannot serve is
  // kInvalidArgument. An ambiguous name belongs to the last kind, since k does exist, in both
  // tables.
  const std::vector<Case> cases = {
      {"l.n > r.n", "", core::StatusCode::kInvalidArgument},            // no equality
      {"l.n = l.n", "", core::StatusCode::kInvalidArgument},            // joined table unused
      {"l.k = r.n", "", core::StatusCode::kInvalidArgument},            // text against number
      {"l.k = r.k .AND. x.k = r.k", "", core::StatusCode::kNotFound},   // unknown alias
      {"l.k = r.nosuch", "", core::StatusCode::kNotFound},
      {"l.k = r.k", "k = 'AB'", core::StatusCode::kInvalidArgument},   // ambiguous bare name
      {"l.k = r.k", "l.n", core::StatusCode::kInvalidArgument},        // not logical
      {"l.k = r.k +", "", core::StatusCode::kSyntax},
      {"", "", core::StatusCode::kInvalidArgument},
  };
  for (const Case& c : cases) {
    // The message shows both conditions, because several cases share the same ON text.
    EXPECT_TRUE(table_testing::has_code(run(c.on, c.where), c.code)) << c.on << " / " << c.where;
  }

  // "m." names variables, so no table may be called M.
  Query m_alias;
  m_alias.from = {left_, "m"};
  EXPECT_CODE(data::select_into_cursor(m_alias, "c"), kInvalidArgument);

  Query twice;
  // Aliases are compared without regard to case, so x and X clash. The ON text would be ambiguous
  // as well, since x.k could mean either table.
  twice.from = {left_, "x"};
  twice.join(JoinKind::kInner, right_, "X", "x.k = x.k");
  EXPECT_CODE(data::select_into_cursor(twice, "c"), kInvalidArgument);

  // A join may not read a table joined after it.
  Query later;
  later.from = {left_, "l"};
  // The same table may be joined twice under different aliases. The fault is that the first
  // condition reads z, which gets its rows one join later.
  later.join(JoinKind::kLeft, right_, "r", "l.k = r.k .AND. r.n = z.n")
      .join(JoinKind::kLeft, right_, "z", "z.k = r.k");
  // The code is kInvalidArgument and not the kNotFound of an unknown alias, because z is part of
  // the query and merely comes too late.
  EXPECT_CODE(data::select_into_cursor(later, "c"), kInvalidArgument);
}

}  // namespace
