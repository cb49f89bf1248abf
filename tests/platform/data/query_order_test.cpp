// ORDER BY of the query engine: three keys in both directions under the machine and
// the dictionary collation (checked against a sort written out here), nulls and empty
// dates, result column names as keys, and keys of mixed kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/data/collation.h"
#include "platform/data/query.h"
#include "tests/platform/data/query_testing.h"
#include "tests/support/test_util.h"

namespace {

using core::Value;
using data::Collation;
using data::JoinKind;
using data::Query;
using data::SortDirection;
using namespace query_testing;

// Shared ground for the ORDER BY tests. Tables are built in a temporary folder, a query runs
// through select_into_cursor, and firsts() reduces the result to its leading column, so a test
// checks order by comparing one list of strings.
class QueryOrderTest : public ::testing::Test {
 protected:
  // IDs count up from 1 in the order of the contacts given, so an ID in a result tells which
  // argument it came from: {"b", "C", "a"} gives 1, 2 and 3.
  std::shared_ptr<table::Table> vendors(const std::vector<std::string>& contacts) {
    std::vector<Row> rows;
    int id = 1;
    for (const std::string& c : contacts) {
      rows.push_back({{num(id++), text(c)}});
    }
    // The counter is raised before use, giving v1.dbf, v2.dbf and so on, so that a second call in
    // one test gets a file of its own.
    return make_table(catalog_, dir_.file("v" + std::to_string(++tables_) + ".dbf"),
                      {n_field("ID", 5), c_field("CONTACT", 20)}, rows);
  }

  // The first field of every result row.
  static std::vector<std::string> firsts(const data::QueryResult& r) {
    std::vector<std::string> out;
    for (const std::string& row : rows_of(r)) {
      // A row with a single column has no '|'; find() then returns npos and substr() keeps the
      // whole row. A first value that itself held a '|' would be cut there.
      out.push_back(row.substr(0, row.find('|')));
    }
    return out;
  }

  // Declared before the catalog, so it is destroyed after it: the catalog goes first, while the
  // folder still exists.
  testing_support::TempDir dir_;
  table::Catalog catalog_{*core::posix_env()};
  int tables_ = 0;
};

TEST_F(QueryOrderTest, TheDictionaryCollationSortsCaseAndAccentsTogether) {
  // "\xC9" is E with an acute accent in code page 1252.
  auto t = vendors({"abbott", "ACME", "Zed", "ABBEY", "\xC9" "clair", "aaron", "eagle"});
  ASSERT_NE(t, nullptr);
  Query q;
  q.from = {t, ""};
  q.select("contact").order("contact");

  // Without an environment the order is by unsigned byte: capitals (0x41 to 0x5A), then small
  // letters (from 0x61), then 0xC9. That is why "Zed" comes before "aaron" and the accented name
  // comes last.
  auto machine = data::select_into_cursor(q, "c");
  ASSERT_OK(machine);
  EXPECT_EQ(firsts(*machine), (std::vector<std::string>{"ABBEY", "ACME", "Zed", "aaron", "abbott",
                                                        "eagle", "\xC9" "clair"}));
  data::QueryEnvironment env;
  env.collation = Collation::kGeneral;
  auto general = data::select_into_cursor(q, "c", env);
  ASSERT_OK(general);
  // Case no longer separates names, and the accented E counts as an E: "eagle" precedes it because
  // 'a' is less than 'c' in the second letter, and "Zed" moves to the end.
  EXPECT_EQ(firsts(*general), (std::vector<std::string>{"aaron", "ABBEY", "abbott", "ACME", "eagle",
                                                        "\xC9" "clair", "Zed"}));
  Collation parsed = Collation::kMachine;
  // The name is accepted in small letters and with a trailing blank; an unknown name returns
  // false.
  EXPECT_TRUE(data::collation_from_name("general ", &parsed));
  EXPECT_EQ(parsed, Collation::kGeneral);
  EXPECT_FALSE(data::collation_from_name("SPANISH", &parsed));
}

// Three keys (zip ascending, contact descending, amount ascending) over rows with many
// ties, against a reference sort written out here: texts compared in capitals (for
// the dictionary order) or as bytes, blank padded; numbers by value; ties kept in
// record order.
class QueryThreeKeyTest : public QueryOrderTest, public ::testing::WithParamInterface<Collation> {};

TEST_P(QueryThreeKeyTest, MatchesAReferenceSort) {
  struct Rec {
    int id;
    std::string zip;
    std::string contact;
    int64_t cents;
  };
  // Values that are prefixes of one another, differ only in case or differ only in trailing blanks
  // are where padding and collation decide the order. "b" and "B " tie under the dictionary order
  // but not under the machine order.
  const std::vector<std::string> zips = {"43001", "43001-12", "4300", "44100", ""};
  const std::vector<std::string> contacts = {"abbey", "ABBEY", "Abbot", "b", "B ", "", "zz", "Z"};
  std::vector<Rec> recs;
  uint64_t seed = 12345;
  // A fixed seed and wrapping 64-bit arithmetic give the same rows on each run, so a failure can
  // be repeated. The shift drops the low bits, which repeat with short periods in a generator of
  // this form.
  const auto next = [&seed](uint64_t n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<size_t>((seed >> 33) % n);
  };
  for (int i = 1; i <= 400; ++i) {
    // Amounts run from -300 to 450 cents in steps of 125, so negative numbers are sorted too. With
    // 5 zips, 8 contacts and 7 amounts there are 280 combinations for 400 rows, which guarantees
    // full ties.
    recs.push_back({i, zips[next(zips.size())], contacts[next(contacts.size())],
                    static_cast<int64_t>(next(7)) * 125 - 300});
  }
  std::vector<Row> rows;
  for (const Rec& r : recs) {
    rows.push_back({{num(r.id), text(r.zip), text(r.contact),
                     num(core::Decimal::from_units(r.cents, 2).to_string())}});
  }
  auto t = make_table(catalog_, dir_.file("three.dbf"),
                      {n_field("ID", 5), c_field("ZIP", 10), c_field("CONTACT", 20),
                       n_field("AMOUNT", 8, 2)},
                      rows);
  ASSERT_NE(t, nullptr);

  const bool general = GetParam() == Collation::kGeneral;
  const auto text_cmp = [general](std::string a, std::string b) {
    if (general) {
      a = core::upper(a);
      b = core::upper(b);
    }
    // The first resize brings a to the longer length and the second brings b to that same length,
    // so the order of the two matters. "43001" then sorts before "43001-12", as a blank is less
    // than '-'.
    a.resize(std::max(a.size(), b.size()), ' ');
    b.resize(a.size(), ' ');
    return a.compare(b);
  };
  std::vector<Rec> expected = recs;
  // The sort has to be stable: records equal in the three keys keep their ID order, and the query
  // is held to the same rule.
  std::stable_sort(expected.begin(), expected.end(), [&](const Rec& a, const Rec& b) {
    if (const int c = text_cmp(a.zip, b.zip); c != 0) {
      return c < 0;
    }
    if (const int c = text_cmp(a.contact, b.contact); c != 0) {
      // Only this key is reversed. Equal contacts fall through to the amount instead of returning
      // true, which std::stable_sort needs for a valid ordering.
      return c > 0;
    }
    return a.cents < b.cents;
  });
  std::vector<std::string> want;
  for (const Rec& r : expected) {
    want.push_back(std::to_string(r.id));
  }

  Query q;
  q.from = {t, ""};
  // Only the ID is selected, so the sort keys are fields that do not appear in the result.
  q.select("id").order("zip").order("contact", SortDirection::kDescending).order("amount");
  data::QueryEnvironment env;
  env.collation = GetParam();
  auto r = data::select_into_cursor(q, "c", env);
  ASSERT_OK(r);
  EXPECT_EQ(firsts(*r), want);
}

INSTANTIATE_TEST_SUITE_P(Collations, QueryThreeKeyTest,
                         ::testing::Values(Collation::kMachine, Collation::kGeneral),
                         [](const ::testing::TestParamInfo<Collation>& p) {
                           // The collation's name becomes part of the test name, so it must be
                           // unique and hold only characters that the test framework accepts.
                           return std::string(data::collation_name(p.param));
                         });

TEST_F(QueryOrderTest, NullsSortFirstAndEmptyDatesBeforeEveryDate) {
  auto lines = make_table(catalog_, dir_.file("lines.dbf"), {c_field("K", 3), d_field("D")},
                          {{{text("A"), date(2024, 1, 2)}},
                           {{text("B"), empty_date()}},
                           {{text("C"), date(1999, 12, 31)}},
                           {{text("D"), date(2024, 1, 2)}}});
  // There is no master for B, so the left join gives it a null M. D has a master whose M was
  // passed as null, which make_table stores as a blank, so the two cases differ.
  auto masters = make_table(catalog_, dir_.file("masters.dbf"), {c_field("K", 3), c_field("M", 5)},
                            {{{text("A"), text("ZZ")}}, {{text("C"), text("AA")}},
                             {{text("D"), Value()}}});
  ASSERT_NE(lines, nullptr);
  ASSERT_NE(masters, nullptr);
  Query q;
  q.from = {lines, "l"};
  q.join(JoinKind::kLeft, masters, "ms", "l.k = ms.k").select("l.k").select("ms.m");

  Query by_master = q;
  by_master.order("ms.m");
  auto asc = data::select_into_cursor(by_master, "c");
  ASSERT_OK(asc);
  EXPECT_EQ(firsts(*asc), (std::vector<std::string>{"B", "D", "C", "A"}));  // null, blank, AA, ZZ
  // The key is changed in place rather than added with order(), which would leave the ascending
  // key in front.
  by_master.order_by[0].direction = SortDirection::kDescending;
  auto desc = data::select_into_cursor(by_master, "c");
  ASSERT_OK(desc);
  EXPECT_EQ(firsts(*desc), (std::vector<std::string>{"A", "C", "D", "B"}));

  Query by_date = q;
  by_date.order("l.d").order("l.k", SortDirection::kDescending);
  auto dated = data::select_into_cursor(by_date, "c");
  ASSERT_OK(dated);
  // B has the empty date and C the year 1999. A and D share 2024-01-02, so the second key,
  // descending, puts D before A.
  EXPECT_EQ(firsts(*dated), (std::vector<std::string>{"B", "C", "D", "A"}));
}

TEST_F(QueryOrderTest, KeysMayNameResultColumnsAndMustKeepOneKind) {
  auto t = vendors({"b", "C", "a"});
  ASSERT_NE(t, nullptr);
  Query q;
  q.from = {t, ""};
  // The key uses the capitals of the result column. Sorting the stored contacts downwards by byte
  // would give b, a, C instead of C, B, A.
  q.select("UPPER(contact)", "who").select("id", "num").order("who", SortDirection::kDescending);
  auto r = data::select_into_cursor(q, "c");
  ASSERT_OK(r);
  EXPECT_EQ(firsts(*r), (std::vector<std::string>{"C", "B", "A"}));

  Query by_alias = q;
  by_alias.order_by = {{"num", SortDirection::kDescending}};
  auto n = data::select_into_cursor(by_alias, "c");
  ASSERT_OK(n);
  // The IDs 3, 2 and 1 belong to "a", "C" and "b", shown here in capitals.
  EXPECT_EQ(firsts(*n), (std::vector<std::string>{"A", "C", "B"}));

  Query mixed = q;
  // The key is a number for ID 1 and a text for IDs 2 and 3. Such values have no common order, so
  // the query is refused.
  mixed.order_by = {{"IIF(id > 1, contact, id)", SortDirection::kAscending}};
  EXPECT_CODE(data::select_into_cursor(mixed, "c"), kInvalidArgument);
  Query unknown = q;
  unknown.order_by = {{"nosuch.contact", SortDirection::kAscending}};
  EXPECT_CODE(data::select_into_cursor(unknown, "c"), kNotFound);
}

}  // namespace
