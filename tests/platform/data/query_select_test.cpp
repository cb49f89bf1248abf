// Columns, WHERE and parameters of the query engine over a vendor fixture: result
// field names and types as the family derives them, bound values that stay values
// whatever they hold, native predicates, deleted records, and the refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/data/query.h"
#include "platform/data/variables.h"
#include "platform/expr/filter.h"
#include "tests/platform/data/query_testing.h"
#include "tests/support/test_util.h"

namespace {

using core::Value;
using data::Query;
using data::QueryColumn;
using namespace query_testing;

// Vendor names a bound must never turn into expression text.
const std::vector<std::string>& hostile_names() {
  // The static is built on the first call and shared by later ones. SetUp and the tests read the
  // same list, so a name added here gets its own record and its own check.
  static const std::vector<std::string> kNames = {
      "X\" .OR. .T. .OR. \"",
      "X' .OR. .T. .OR. 'X",
      "] .OR. .T. .OR. [",
      "\"'[]",
      ")) .OR. ((.T.",
      "&cmd",
      "O'NEIL \"BIG\" [SUPPLY]",
  };
  return kNames;
}

// Each test queries a freshly built vendor table: three ordinary live records, one deleted record,
// and one record for each hostile name. Most checks go through numbers(), which identifies the
// selected records by vendor number.
class QuerySelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Null values here leave their fields blank in the table. The second record therefore has a
    // blank ACODE, which passes a test such as acode <> 'N'. The last record is deleted after it
    // is appended.
    std::vector<Row> rows = {
        {{text("A"), text("43001"), text("ABBEY"), text("ACME SUPPLY"), num(17), text("Y"),
          text("net 30"), date(2024, 3, 5), logical(true)}},
        {{text("B"), text("43001-1234"), text("abbott"), text("BOLTS INC"), num(12345),
          Value(), Value(), empty_date(), logical(false)}},
        {{text("A"), text("44100"), text("ZED"), text("Acme Supply"), num(0), text("N"), Value(),
          date(2023, 12, 31), Value()}},
        {{text("C"), text("45000"), text("GONE"), text("OLD VENDOR"), num(99), text("Y"), Value(),
          Value(), Value()},
         true},
    };
    // Hostile vendors are numbered from 50000 up, so a test can leave them out with vendorno <
    // 50000. Ordinary vendors must stay below that.
    int vendorno = 50000;
    for (const std::string& n : hostile_names()) {
      rows.push_back(
          {{text("H"), text("0"), text("X"), text(n), num(vendorno++), text("Y"), Value(), Value(),
            Value()}});
    }
    name_ = make_table(catalog_, dir_.file("name.dbf"),
                       {c_field("MCODE", 1), c_field("ZIP", 10), c_field("CONTACT", 40),
                        c_field("SUPNAM", 40), n_field("VENDORNO", 7), c_field("ACODE", 1),
                        m_field("NOTES"), d_field("DUE"), l_field("TAXED")},
                       rows);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use name_
    // without checking it.
    ASSERT_NE(name_, nullptr);
  }

  Query from_name() {
    Query q;
    q.from = {name_, ""};
    return q;
  }

  // The vendor numbers a query selects, in result order.
  std::vector<std::string> numbers(Query q, const data::QueryEnvironment& env = {}) {
    // The query is a copy, so replacing its columns leaves the caller's query as it was.
    q.columns.clear();
    q.select("vendorno");
    auto r = data::select_into_cursor(q, "c", env);
    EXPECT_TRUE(r.ok()) << r.status().to_string();
    // The marker keeps a failed query from looking like an empty selection.
    return r.ok() ? rows_of(*r) : std::vector<std::string>{"failed"};
  }

  testing_support::TempDir dir_;
  table::Catalog catalog_{*core::posix_env()};
  std::shared_ptr<table::Table> name_;
};

TEST_F(QuerySelectTest, ColumnsTakeTheirNamesAndTypesFromFieldsAndFirstValues) {
  Query q = from_name();
  q.select("supnam", "company")
      .select("name.vendorno")
      .select("UPPER(contact)")
      .select("vendorno * 2.5")
      .select("DTOS(due)", "duetext")
      .select("due + 30", "later")
      .select("taxed .OR. .F.")
      .select("ALLTRIM(zip)")
      .select("notes")
      .filter("vendorno < 50000");
  auto r = data::select_into_cursor(q, "mycursor");
  ASSERT_OK(r);
  // The EXP_ counter moves only for expressions without a given name: plain fields keep their own
  // names, and DUETEXT and LATER do not use up a number.
  EXPECT_EQ(field_names(*r->table),
            "COMPANY|VENDORNO|EXP_1|EXP_2|DUETEXT|LATER|EXP_3|EXP_4|NOTES");
  // ALLTRIM(zip) takes the width of its first value ("43001"), so the longer zip of the
  // next row is cut to it, as the family does; wrap such columns in PADR() to fix a width.
  EXPECT_EQ(field_shapes(*r->table), "C(40)|N(7,0)|C(40)|N(20,1)|C(8)|D|L|C(5)|M");
  EXPECT_EQ(r->table->version(), 0xF5);
  // Traced for the first record: 17 * 2.5 is 42.5, and March 5 plus 30 days is April 4. The empty
  // date of the second record stays empty after adding 30, and the blank logical of the third
  // gives F.
  EXPECT_EQ(rows_of(*r), (std::vector<std::string>{
                             "ACME SUPPLY|17|ABBEY|42.5|20240305|20240404|T|43001|net 30",
                             "BOLTS INC|12345|ABBOTT|30862.5|||F|43001|",
                             "Acme Supply|0|ZED|0|20231231|20240130|F|44100|",
                         }));
}

TEST_F(QuerySelectTest, EveryHostileBoundSelectsExactlyTheVendorOfThatName) {
  for (const std::string& n : hostile_names()) {
    Query q = from_name();
    q.filter("supnam = m.wanted").parameter("wanted", text(n));
    // If the bound were read as expression text, a name holding .OR. .T. could make the condition
    // true for other vendors too, and the count would no longer be 1.
    EXPECT_EQ(numbers(q).size(), 1u) << n;

    // The same bound in a tree built by the filter builder.
    Query tree = from_name();
    auto f = expr::filter::equals(*expr::field_ref("name", "supnam"), text(n));
    ASSERT_OK(f);
    // The tree is moved out of f, so f must not be used after this.
    tree.filter(data::QueryExpr(std::move(*f)));
    EXPECT_EQ(numbers(tree).size(), 1u) << n;
  }
  // A bound that only looks like a condition selects nothing.
  Query q = from_name();
  // This text lacks the X of the first hostile name, so it equals no stored vendor name. A result
  // with rows would mean that the .T. inside it had been evaluated.
  q.filter("UPPER(supnam) = m.wanted").parameter("wanted", text("\" .OR. .T. .OR. \""));
  EXPECT_TRUE(numbers(q).empty());
}

TEST_F(QuerySelectTest, TypedParametersBoundRangesOfEveryKind) {
  Query q = from_name();
  q.filter(
       "BETWEEN(vendorno, m.lo, m.hi) .AND. due >= m.since .AND. UPPER(supnam) >= m.bsup "
       ".AND. UPPER(supnam) <= m.esup .AND. acode <> 'N'")
      .parameter("lo", num(0))
      .parameter("hi", num(20000))
      .parameter("since", empty_date())
      .parameter("bsup", text("A"))
      .parameter("esup", text(std::string(40, 'Z')));
  // The number range leaves 17, 12345 and 0, and the ACODE condition drops 0. Vendor 12345 has an
  // empty due date, which still passes because the lower bound is an empty date too.
  EXPECT_EQ(numbers(q), (std::vector<std::string>{"17", "12345"}));

  // A later parameter of the same name wins; names ignore case and a leading "m.".
  Query again = from_name();
  again.filter("vendorno = lo").parameter("LO", num(12345)).parameter("m.Lo", num(17));
  EXPECT_EQ(numbers(again), (std::vector<std::string>{"17"}));
}

TEST_F(QuerySelectTest, BareNamesAreFieldsFirstAndParametersThenVariables) {
  data::Variables vars;
  ASSERT_OK(vars.declare_public("cfminvend", num(100)));
  ASSERT_OK(vars.declare_public("vendorno", num(1)));
  data::QueryEnvironment env;
  // The environment holds a pointer to the variables, so vars must outlive the queries that use
  // env.
  env.variables = &vars;

  Query q = from_name();
  q.filter("vendorno >= cfminvend .AND. vendorno < 50000");
  EXPECT_EQ(numbers(q, env), (std::vector<std::string>{"12345"}));

  // A field hides a variable of its name; m. reaches the variable.
  Query field = from_name();
  // The variable is 1, so the right side is 17 and one vendor matches. Were both names read as the
  // field, no number could equal itself plus 16; were both the variable, 1 = 17 would fail as
  // well.
  field.filter("vendorno = m.vendorno + 16");
  EXPECT_EQ(numbers(field, env), (std::vector<std::string>{"17"}));

  // A parameter hides a variable of its name.
  Query shadow = from_name();
  // With the parameter, the range is 20000 up to 50000, which holds no vendor. The variable's 100
  // would have let 12345 through.
  shadow.filter("vendorno >= cfminvend .AND. vendorno < 50000").parameter("cfminvend", num(20000));
  EXPECT_TRUE(numbers(shadow, env).empty());

  Query missing = from_name();
  missing.filter("vendorno >= nosuchvar");
  EXPECT_CODE(data::select_into_cursor(missing, "c", env), kNotFound);
}

TEST_F(QuerySelectTest, NativePredicatesReadTypedValuesAndStopOnFailure) {
  const core::Decimal limit = core::Decimal::from_int(100);
  Query q = from_name();
  // The limit is captured by value because the function is stored in the query. The macros return
  // early with the error when the field is missing or its value is not a number.
  q.predicate = [limit](const data::QueryRow& row) -> core::Result<bool> {
    INV_ASSIGN_OR_RETURN(const Value v, row.value("name", "vendorno"));
    INV_ASSIGN_OR_RETURN(const core::Decimal d, v.to_decimal());
    return d < limit;
  };
  // The predicate alone would pass 17 and 0, and the filter alone would also pass 12345 and the
  // hostile vendors. Only 17 meets both.
  q.filter("acode <> 'N'");  // both must hold
  EXPECT_EQ(numbers(q), (std::vector<std::string>{"17"}));

  Query failing = from_name();
  failing.predicate = [](const data::QueryRow& row) -> core::Result<bool> {
    INV_ASSIGN_OR_RETURN(const Value v, row.value("name", "nosuch"));
    return !v.is_null();
  };
  // The error from the predicate becomes the status of the query; it is not taken as a false that
  // merely skips the row.
  EXPECT_CODE(data::select_into_cursor(failing, "c"), kNotFound);
}

TEST_F(QuerySelectTest, DeletedRecordsAreHiddenUnlessTheEnvironmentShowsThem) {
  EXPECT_EQ(numbers(from_name()).size(), 3u + hostile_names().size());
  data::QueryEnvironment env;
  env.show_deleted = true;
  Query deleted = from_name();
  // Showing deleted records adds them to the live ones, so this filter is needed to single out
  // vendor 99.
  deleted.filter("DELETED()");
  EXPECT_EQ(numbers(deleted, env), (std::vector<std::string>{"99"}));
}

TEST_F(QuerySelectTest, AnEmptySelectionKeepsTheStructureItsColumnsGive) {
  Query q = from_name();
  q.select("UPPER(contact)", "who").select("vendorno + 0.25", "amt").filter(".F.");
  auto r = data::select_into_cursor(q, "c");
  ASSERT_OK(r);
  EXPECT_EQ(r->rows, 0u);
  // No row supplies a first value here. The text keeps the width of CONTACT, and the number gets
  // the two decimals of 0.25.
  EXPECT_EQ(field_shapes(*r->table), "C(40)|N(20,2)");
}

TEST_F(QuerySelectTest, NullColumnsNeedAGivenType) {
  Query q = from_name();
  q.select("supnam").select(".NULL.", "nothing");
  EXPECT_CODE(data::select_into_cursor(q, "c"), kInvalidArgument);

  // A null has no type to derive a field from, so the same query succeeds once the column carries
  // its own specification.
  q.columns[1].spec = c_field("", 5);
  auto r = data::select_into_cursor(q, "c");
  ASSERT_OK(r);
  EXPECT_EQ(field_shapes(*r->table), "C(40)|C(5)");
  // Record numbers start at 1 but field indexes start at 0, so field 1 is the null column and
  // field 0 the vendor name.
  for (uint32_t n = 1; n <= r->rows; ++n) {
    EXPECT_TRUE(r->nulls->is_null(n, 1));
    EXPECT_FALSE(r->nulls->is_null(n, 0));
  }
}

TEST_F(QuerySelectTest, MalformedColumnsAndConditionsAreRefused) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> columns;
    std::string where;
    core::StatusCode code;
  };
  // The first four cases are about names: a leading digit, more than the ten characters a DBF
  // field name can hold, a duplicate that differs only in case, and a given name equal to that of
  // a plain field. The IIF case yields a number for vendor 17 and a text for 12345, so its column
  // has no single type.
  const std::vector<Case> cases = {
      {{{"supnam", "1BAD"}}, "", core::StatusCode::kInvalidArgument},
      {{{"supnam", "A_NAME_TOO_LONG"}}, "", core::StatusCode::kInvalidArgument},
      {{{"supnam", "x"}, {"contact", "X"}}, "", core::StatusCode::kInvalidArgument},
      {{{"supnam", ""}, {"zip", "supnam"}}, "", core::StatusCode::kInvalidArgument},
      {{{"nosuch.supnam", ""}}, "", core::StatusCode::kNotFound},
      {{{"name.nosuch", ""}}, "", core::StatusCode::kNotFound},
      {{{"supnam +", ""}}, "", core::StatusCode::kSyntax},
      {{{"NOSUCHFUNC(supnam)", ""}}, "", core::StatusCode::kUnsupported},
      {{{"supnam", ""}}, "vendorno", core::StatusCode::kInvalidArgument},
      {{{"supnam", ""}}, "supnam = 1", core::StatusCode::kInvalidArgument},
      {{{"IIF(vendorno > 20, supnam, vendorno)", ""}}, "", core::StatusCode::kInvalidArgument},
  };
  for (const Case& c : cases) {
    Query q = from_name();
    for (const auto& [e, as] : c.columns) {
      q.select(e, as);
    }
    if (!c.where.empty()) {
      q.filter(c.where);
    }
    EXPECT_TRUE(table_testing::has_code(data::select_into_cursor(q, "c"), c.code))
        << c.columns[0].first << " / " << c.where;
  }
  // A cursor name with a blank inside is refused although the table is valid; below, a query
  // without a table is refused although the cursor name is valid.
  EXPECT_CODE(data::select_into_cursor(from_name(), "my cursor"), kInvalidArgument);
  Query no_table;
  EXPECT_CODE(data::select_into_cursor(no_table, "c"), kInvalidArgument);
}

TEST_F(QuerySelectTest, ANumberTooWideForItsGivenFieldFailsTheWholeResult) {
  Query q = from_name();
  QueryColumn c;
  c.expression = "vendorno";
  // Three digits hold 17 but not 12345, so the failure comes from a value and not from the
  // column's definition.
  c.spec = n_field("", 3);
  q.columns.push_back(c);
  const std::string path = dir_.file("out.dbf");
  EXPECT_CODE(data::select_into_table(q, catalog_, path), kOverflow);
  // No file may be left behind, even though the first vendor's number fits the field.
  EXPECT_FALSE(core::posix_env()->exists(path));
}

}  // namespace
