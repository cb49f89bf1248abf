// Session and Cursor through their C++ interface: what the scripts cannot state
// (native predicates, null masks over in-memory tables, expression contexts, the
// materialised rows, memo fields, direct writes) and the commit's fault loop.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "tests/platform/data/session_test_util.h"

namespace {

using session_test::num;
using session_test::ok;
using session_test::text;

// Turns a result into one string, so a failed read or evaluation appears as "error ..." in the
// mismatch instead of being dereferenced. Text loses its trailing blanks, so a padded field
// compares with a short literal; other kinds keep their display form, such as ".T." or "43".
std::string shown(const core::Result<core::Value>& v) {
  if (!v.ok()) {
    return "error " + v.status().to_string();
  }
  return v->kind() == core::ValueKind::kText ? std::string(core::trim_right(v->as_text()))
                                             : v->display();
}

// Row numbers start at 1. The n.ok() in the loop condition keeps a failed count from being
// dereferenced: the failure is recorded and the list comes back empty.
std::vector<uint32_t> rows(data::Cursor& c) {
  std::vector<uint32_t> out;
  auto n = c.row_count();
  EXPECT_TRUE(ok(n));
  for (size_t i = 1; n.ok() && i <= *n; ++i) {
    out.push_back(*c.row_recno(i));
  }
  return out;
}

class SessionApi : public ::testing::Test {
 protected:
  void SetUp() override { fixture_.build(); }
  // Returns a pointer, so it cannot use the ASSERT macros, which need a void function. A failed
  // open is recorded here and gives nullptr, which a caller stops on with ASSERT_NE before using
  // the cursor.
  data::Cursor* use(data::Session& s, const std::string& file, data::UseOptions o = {}) {
    auto c = s.use(fixture_.path(file), o);
    EXPECT_TRUE(ok(c));
    return c.ok() ? *c : nullptr;
  }
  session_test::Fixture fixture_;
};

// The nulls of a left join's missing side, as the query layer hands them over.
class SetMask : public data::NullMask {
 public:
  // Each pair is a record number counted from 1 and a field index counted from 0, so {3, 1} below
  // makes SUPNAME of record 3 null.
  explicit SetMask(std::set<std::pair<uint32_t, size_t>> nulls) : nulls_(std::move(nulls)) {}
  bool is_null(uint32_t recno, size_t field) const override {
    return nulls_.count({recno, field}) > 0;
  }

 private:
  std::set<std::pair<uint32_t, size_t>> nulls_;
};

TEST(SessionMemoryTable, AnInMemoryCursorReadsNullsFromItsMaskAndTakesAnOrder) {
  core::MemoryEnv mem;
  expr::RecordKeyCompiler compiler;
  table::Catalog catalog(mem);
  catalog.set_key_compiler(&compiler);
  ASSERT_TRUE(ok(table::create_table(catalog, "/mycursor.dbf",
                                     {{"TAGNUM", table::FieldType::kCharacter, 6},
                                      {"SUPNAME", table::FieldType::kCharacter, 8}})));
  table::OpenOptions exclusive;
  exclusive.mode = table::ShareMode::kExclusive;
  auto t = catalog.open("/mycursor.dbf", exclusive);
  ASSERT_TRUE(ok(t));
  // The tag values are stored out of order on purpose: A1 is record 2, B1 record 1 and C1 record
  // 3, so the tag order 2, 1, 3 cannot be mistaken for record order.
  for (const auto& [tag, sup] : std::vector<std::pair<std::string, std::string>>{
           {"B1", "ACME"}, {"A1", ""}, {"C1", ""}}) {
    ASSERT_TRUE(ok((*t)->append(std::vector<table::FieldValue>{{0, text(tag), false},
                                                                {1, text(sup), false}})));
  }
  ASSERT_TRUE(ok(table::create_tag(**t, compiler, {"TAGNUM", "tagnum"})));

  data::Session session(catalog);
  // Record 3 found no vendor: its SUPNAME is null; record 2's is a blank text.
  auto c = session.use_table(*t, "mycursor", std::make_shared<SetMask>(std::set<std::pair<uint32_t, size_t>>{{3, 1}}));
  ASSERT_TRUE(ok(c));
  EXPECT_EQ(session.selected_alias(), "MYCURSOR");
  ASSERT_TRUE(ok((*c)->go_to(2)));
  // Records 2 and 3 were stored with the same blank SUPNAME. Only the mask tells them apart, so
  // record 2 must read as empty text and record 3 as null.
  EXPECT_EQ(shown((*c)->get("supname")), "");
  ASSERT_TRUE(ok((*c)->go_to(3)));
  EXPECT_TRUE((*c)->get("supname")->is_null());
  EXPECT_EQ(shown(session.evaluate("ISNULL(supname)")), ".T.");
  EXPECT_EQ(shown(session.evaluate("NVL(supname, 'none')")), "none");

  // The filter goes through the mask as well: a test on the stored bytes alone could not pick
  // record 3 without record 2.
  ASSERT_TRUE(ok((*c)->set_filter("ISNULL(supname)")));
  EXPECT_EQ(rows(**c), (std::vector<uint32_t>{3}));
  ASSERT_TRUE(ok((*c)->set_filter("")));
  ASSERT_TRUE(ok((*c)->set_order("tagnum")));
  EXPECT_EQ(rows(**c), (std::vector<uint32_t>{2, 1, 3}));
  EXPECT_EQ(shown(session.get("mycursor.tagnum")), "C1");  // the pointer stayed on 3
  // The seek uses the tag order set above, where B1 is the second row but record 1.
  auto hit = (*c)->seek(text("B1"));
  ASSERT_TRUE(ok(hit));
  EXPECT_TRUE(*hit);
  EXPECT_EQ((*c)->recno(), 1u);
  EXPECT_EQ(session.use_table(*t, "mycursor").status().code(), core::StatusCode::kExists);
  EXPECT_EQ(session.use_table(nullptr, "other").status().code(),
            core::StatusCode::kInvalidArgument);
}

TEST_F(SessionApi, ANativePredicateFiltersWithoutTextAndIsTestedOncePerMaterialisation) {
  data::Session session(fixture_.catalog());
  data::Cursor* items = use(session, "items.dbf");
  ASSERT_NE(items, nullptr);
  int tests = 0;
  // The predicate counts its own calls through a captured reference, which is how the test tells
  // materialised rows from records tested again.
  items->set_filter([&tests](data::Cursor& c) -> core::Result<bool> {
    ++tests;
    INV_ASSIGN_OR_RETURN(const core::Value loc, c.get("loc"));
    return core::text_equal(loc.as_text(), "A");
  });
  EXPECT_TRUE(items->has_filter());
  // A native predicate has no source text, so the filter is active while both the filter text and
  // the view state stay empty.
  EXPECT_EQ(items->filter_text(), "");
  EXPECT_EQ(items->view_state(), (data::ViewState{"", ""}));
  EXPECT_EQ(rows(*items), (std::vector<uint32_t>{1, 2, 4}));
  const int after_first = tests;
  // Five records are tested to find three matches, so the count follows the records examined and
  // not the rows returned.
  EXPECT_EQ(after_first, 5);
  for (size_t row = 1; row <= 3; ++row) {
    ASSERT_TRUE(ok(items->go_to_row(row)));
    EXPECT_EQ(*items->current_row(), row);
  }
  EXPECT_EQ(rows(*items), (std::vector<uint32_t>{1, 2, 4}));
  EXPECT_EQ(tests, after_first);  // pages read the materialised rows, no record is re-tested
  // The view has three rows, so row 4 is refused as an argument instead of moving the pointer to
  // the end.
  EXPECT_EQ(items->go_to_row(4).code(), core::StatusCode::kInvalidArgument);

  // A change through this process drops the rows: record 2 leaves the filter.
  ASSERT_TRUE(ok(items->go_to(2)));
  ASSERT_TRUE(ok(items->replace("loc", text("B"))));
  EXPECT_EQ(rows(*items), (std::vector<uint32_t>{1, 4}));
  // The pointer is still on record 2, which no longer passes the filter. Row 0 means that the
  // current record is not among the rows.
  EXPECT_EQ(*items->current_row(), 0u);
}

TEST_F(SessionApi, ScanVisitsTheMatchingRecordsAndLocateContinues) {
  data::Session session(fixture_.catalog());
  data::UseOptions o;
  // With table buffering the quantities changed by the scan stay pending, so the later steps work
  // on the view's own values and nothing is committed.
  o.buffering = data::Buffering::kOptimisticTable;
  o.order = "QTYD";
  data::Cursor* items = use(session, "items.dbf", o);
  ASSERT_NE(items, nullptr);
  std::vector<uint32_t> visited;
  // The callback raises the very field that the order sorts by. The quantities 7, 5 and 3 become
  // 17, 15 and 13 during the walk, yet each matching record must be visited once and in the
  // original descending order.
  ASSERT_TRUE(ok(items->scan("loc = 'A'", [&](data::Cursor& c) -> core::Status {
    visited.push_back(c.recno());
    INV_ASSIGN_OR_RETURN(const core::Value q, c.get("qty"));
    return c.replace("qty", core::Value::number(q.as_number() + core::Decimal::from_int(10)));
  })));
  EXPECT_EQ(visited, (std::vector<uint32_t>{2, 1, 4}));
  EXPECT_TRUE(items->eof());
  // Pending records are listed by record number, not in the order 2, 1, 4 in which they were
  // changed.
  EXPECT_EQ(items->pending_records(), (std::vector<uint32_t>{1, 2, 4}));

  // The pending quantities (17, 15, 13) reorder the view.
  auto hit = items->locate("qty > 12");
  ASSERT_TRUE(ok(hit));
  EXPECT_TRUE(*hit);
  EXPECT_EQ(items->recno(), 2u);
  EXPECT_TRUE(*items->continue_locate());
  EXPECT_EQ(items->recno(), 1u);
  EXPECT_TRUE(*items->continue_locate());
  EXPECT_EQ(items->recno(), 4u);
  EXPECT_FALSE(*items->continue_locate());
  EXPECT_TRUE(items->eof());

  // The empty predicate sets no condition, so the callback fails on the first record of the order.
  // The scan must return that status as it is and leave the pointer on record 2.
  const core::Status failing = items->scan(data::RecordPredicate(), [](data::Cursor&) {
    return core::Status::Conflict("stop here");
  });
  EXPECT_EQ(failing.code(), core::StatusCode::kConflict);
  EXPECT_EQ(items->recno(), 2u);
  // A bare quantity is a number, and a condition has to be logical, so this is refused as an
  // argument although it parses.
  EXPECT_EQ(items->locate("qty").status().code(), core::StatusCode::kInvalidArgument);
}

TEST_F(SessionApi, ExpressionsReadEveryAliasVariablesAndRebindAfterAliasesChange) {
  data::Variables& vars = fixture_.variables();
  ASSERT_TRUE(ok(vars.declare_public("cfinvloc", text("B"))));
  data::Session session(fixture_.catalog(), &vars);
  data::Cursor* lines = use(session, "lines.dbf");
  data::Cursor* items = use(session, "items.dbf");
  ASSERT_NE(items, nullptr);
  // The filter below reads lines.qty from whatever record lines stands on, so this position is
  // part of the filter's input.
  ASSERT_TRUE(ok(lines->go_to(3)));

  ASSERT_TRUE(ok(items->set_filter("loc = cfinvloc .AND. qty < lines.qty")));
  EXPECT_EQ(rows(*items), (std::vector<uint32_t>{3}));
  ASSERT_TRUE(ok(vars.set_existing("cfinvloc", text("A"))));
  // Setting a variable changes no table, so the test drops the materialised rows itself before it
  // expects the new value to count. With "A" the candidates are records 1, 2 and 4 with quantities
  // 5, 7 and 3, and only record 4 is below lines.qty.
  items->drop_rows();
  EXPECT_EQ(rows(*items), (std::vector<uint32_t>{4}));

  EXPECT_EQ(shown(session.evaluate("RECNO('lines')")), "3");
  // The bare name belongs to the selected items, the qualified one to lines. The first operand
  // keeps its padding to ten characters, hence six blanks in the middle; only the right end is
  // trimmed by shown.
  EXPECT_EQ(shown(session.evaluate("lines->tagnum + tagnum")), "B100      A100");
  ASSERT_TRUE(ok(session.select("lines")));
  EXPECT_EQ(shown(session.evaluate("tagnum")), "B100");
  session.set_today(*core::Date::from_ymd(2024, 3, 5));
  EXPECT_EQ(shown(session.evaluate("DTOS(DATE())")), "20240305");

  // Closing lines leaves the filter unable to bind; reopening lines binds it again.
  ASSERT_TRUE(ok(session.close("lines")));
  EXPECT_EQ(session.selected(), nullptr);
  EXPECT_EQ(items->top().code(), core::StatusCode::kNotFound);
  lines = use(session, "lines.dbf");
  // Closing lines lost its position. The new cursor must stand on record 3 again for lines.qty to
  // give the filter the same answer as before.
  ASSERT_TRUE(ok(lines->go_to(3)));
  ASSERT_TRUE(ok(items->top()));
  EXPECT_EQ(items->recno(), 4u);
  EXPECT_EQ(items->set_filter("qty >").code(), core::StatusCode::kSyntax);
  EXPECT_EQ(items->set_filter("nosuch.qty > 1").code(), core::StatusCode::kNotFound);
  // Neither the syntax error nor the unknown alias may replace the filter: the last one that was
  // accepted stays in force.
  EXPECT_EQ(items->filter_text(), "loc = cfinvloc .AND. qty < lines.qty");
}

TEST_F(SessionApi, MemoTextsArePendingAndComparedByText) {
  fixture_.make("notes.dbf",
                {{"KEY", table::FieldType::kCharacter, 4}, {"NOTE", table::FieldType::kMemo}},
                {{"K1", "first note"}, {"K2", "second"}}, {});
  data::Session mine(fixture_.catalog());
  data::Session other(fixture_.catalog());
  data::UseOptions buffered;
  buffered.buffering = data::Buffering::kOptimisticTable;
  data::Cursor* a = use(mine, "notes.dbf", buffered);
  data::Cursor* b = use(other, "notes.dbf");
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(ok(a->replace("note", text("a longer note that needs new memo blocks"))));
  EXPECT_EQ(shown(a->get("note")), "a longer note that needs new memo blocks");
  // The second session reads the committed memo until the first one commits; pending text belongs
  // to the view that holds it.
  EXPECT_EQ(shown(b->get("note")), "first note");
  session_script::ScriptedUi ui;
  ASSERT_TRUE(a->commit(ui));
  EXPECT_EQ(shown(b->get("note")), "a longer note that needs new memo blocks");

  // The other session rewrites record 2's memo in place (same block number); the
  // pending change of another field of that record still meets the question.
  ASSERT_TRUE(ok(a->go_to(2)));
  ASSERT_TRUE(ok(a->replace("key", text("K2X"))));
  ASSERT_TRUE(ok(b->go_to(2)));
  // This view has no buffering, so the write is stored at once, behind the pending change of the
  // first session. The new text is as long as the old one and fits its place.
  ASSERT_TRUE(ok(b->replace("note", text("secund"))));
  ui.answers = {false};
  EXPECT_FALSE(a->commit(ui));
  // The list holds the events of both commits, so a single entry also proves that the first commit
  // asked nothing. The answer No discards the pending key, and the view then shows the stored
  // record with the other session's memo.
  EXPECT_EQ(ui.events, (std::vector<std::string>{"asked NOTES"}));
  EXPECT_EQ(shown(a->get("key")), "K2");
  EXPECT_EQ(shown(a->get("note")), "secund");
}

TEST_F(SessionApi, DirectWritesBypassTheBuffersUnderAShortLock) {
  data::Session session(fixture_.catalog());
  data::UseOptions buffered;
  buffered.buffering = data::Buffering::kOptimisticTable;
  data::Cursor* counter = use(session, "counter.dbf", buffered);
  ASSERT_NE(counter, nullptr);
  // This change stays pending through all the direct writes below, which must neither store it nor
  // drop it.
  ASSERT_TRUE(ok(counter->replace("name", text("HELD"))));
  auto n = session.increment("counter", 1, "value");
  ASSERT_TRUE(ok(n));
  EXPECT_EQ(*n, core::Decimal::from_int(1));
  // The increment returns the value after the addition: 1 from the call before plus 5 gives 6.
  EXPECT_EQ(*session.increment("counter", 1, "value", core::Decimal::from_int(5)),
            core::Decimal::from_int(6));
  EXPECT_EQ(session.increment("counter", 1, "name").status().code(),
            core::StatusCode::kInvalidArgument);
  EXPECT_EQ(session.increment("counter", 9, "value").status().code(),
            core::StatusCode::kNotFound);
  EXPECT_EQ(session.increment("nosuch", 1, "value").status().code(), core::StatusCode::kNotFound);
  // Checked after the refused calls as well as the good ones: none of them may leave record 1
  // locked.
  EXPECT_FALSE(counter->table().record_locked(1));

  const data::Assignment header[] = {{"name", text("RHEAD")}, {"value", num(42)}};
  auto appended = session.append_now("counter", header);
  ASSERT_TRUE(ok(appended));
  EXPECT_EQ(*appended, 2u);
  // The direct append made record 2, but it must not move the view's pointer.
  EXPECT_EQ(counter->recno(), 1u);
  const data::Assignment total[] = {{"value", num(43)}};
  ASSERT_TRUE(ok(session.write_now("counter", 2, total)));
  // Reads the table itself, past the view's buffer: record 2, field index 1, which is VALUE.
  EXPECT_EQ(shown(counter->table().value(2, 1)), "43");

  // The view's pending change of record 1 began before the counter moved: its commit
  // meets the question, and the answer Yes stores it over the counter's value.
  session_script::ScriptedUi ui;
  ui.answers = {true};
  EXPECT_TRUE(counter->commit(ui));
  EXPECT_EQ(ui.events, (std::vector<std::string>{"asked COUNTER"}));
  EXPECT_EQ(shown(counter->get("name")), "HELD");
  // Only the name was pending, so the commit leaves the 6 reached by the increments.
  EXPECT_EQ(shown(counter->get("value")), "6");
}

// The current record pending deletion is stored first; the view's other pending
// records (a change and an append) are stored after it, not left pending.
TEST_F(SessionApi, CommitAllStoresTheOtherPendingRecordsAfterACurrentDeletion) {
  {
    data::Session session(fixture_.catalog());
    data::UseOptions buffered;
    buffered.buffering = data::Buffering::kOptimisticTable;
    data::Cursor* items = use(session, "items.dbf", buffered);
    ASSERT_NE(items, nullptr);
    ASSERT_TRUE(ok(items->go_to(2)));
    ASSERT_TRUE(ok(items->replace("qty", num(70))));
    const data::Assignment row[] = {{"tagnum", text("D100")}, {"qty", num(2)}};
    ASSERT_TRUE(ok(items->append(row)));
    // Going back makes the deletion the current record's change, while record 2 and the appended
    // record wait elsewhere in the buffer.
    ASSERT_TRUE(ok(items->go_to(1)));
    ASSERT_TRUE(ok(items->delete_record()));
    session_script::ScriptedUi ui;
    EXPECT_TRUE(session.commit_all(ui));
    EXPECT_TRUE(ui.events.empty());
    EXPECT_FALSE(session.has_pending());
  }
  data::Session reader(fixture_.catalog());
  data::UseOptions all;
  // Record 1 is now deleted, and the checks below need to reach it and read its flag.
  reader.set_hide_deleted(false);
  data::Cursor* items = use(reader, "items.dbf", all);
  ASSERT_NE(items, nullptr);
  // Five records and one append make six: a deletion only sets the flag and takes no record away.
  EXPECT_EQ(items->record_count(), 6u);
  ASSERT_TRUE(ok(items->go_to(1)));
  EXPECT_TRUE(*items->deleted());
  ASSERT_TRUE(ok(items->go_to(2)));
  EXPECT_EQ(shown(items->get("qty")), "70");
  ASSERT_TRUE(ok(items->go_to(6)));
  EXPECT_EQ(shown(items->get("tagnum")), "D100");
}

// Every write of a commit of two tables fails in turn: the commit reports the one view
// it could not store with "Failed to update table: Error: ...", discards its changes,
// stores the other view, and the table files still read. (A failed index write leaves
// that index out of step until it is rebuilt: the table layer's contract.)
TEST(SessionCommitFaults, EachFailedWriteIsReportedAndDiscardsThatView) {
  int writes = 0;
  // Pass 0 runs without a fault and counts the writes of the commit; passes 1 to that count then
  // fail one write each. The test for 0 lets the loop start while the count is still zero.
  for (int fail = 0; fail == 0 || fail <= writes; ++fail) {
    SCOPED_TRACE("failing write " + std::to_string(fail));
    // Each pass builds its files anew, so write number N is the same write in every pass.
    core::MemoryEnv mem;
    core::FaultEnv faults(&mem);
    expr::RecordKeyCompiler compiler;
    table::Catalog catalog(faults);
    catalog.set_key_compiler(&compiler);
    for (const char* name : {"/raw.dbf", "/rsal.dbf"}) {
      ASSERT_TRUE(ok(table::create_table(catalog, name,
                                         {{"TAGNUM", table::FieldType::kCharacter, 8},
                                          {"QTY", table::FieldType::kNumeric, 7, 2}})));
      table::OpenOptions exclusive;
      exclusive.mode = table::ShareMode::kExclusive;
      auto t = catalog.open(name, exclusive);
      ASSERT_TRUE(ok(t));
      ASSERT_TRUE(ok((*t)->append(std::vector<table::FieldValue>{{0, text("A1"), false}})));
      ASSERT_TRUE(ok(table::create_tag(**t, compiler, {"TAGNUM", "tagnum"})));
    }
    {
      data::Session session(catalog);
      data::UseOptions o;
      o.buffering = data::Buffering::kOptimisticTable;
      o.order = "TAGNUM";
      auto raw = session.use("/raw.dbf", o);
      auto rsal = session.use("/rsal.dbf", o);
      ASSERT_TRUE(ok(raw));
      ASSERT_TRUE(ok(rsal));
      ASSERT_TRUE(ok((*raw)->replace("qty", num(3))));
      const data::Assignment line[] = {{"tagnum", text("A1")}, {"qty", num(3)}};
      ASSERT_TRUE(ok((*rsal)->append(line)));
      session_script::ScriptedUi ui;
      // Armed only once the tables exist and the changes are pending, so that the failing write
      // falls inside the commit.
      faults.fail_at(fail);
      const bool stored = session.commit_all(ui);
      if (fail == 0) {
        writes = faults.mutation_count();
        ASSERT_TRUE(stored);
        // Without this check a count of zero would end the loop after pass 0, and no fault would
        // be tested.
        ASSERT_GT(writes, 0);
        continue;
      }
      EXPECT_TRUE(faults.fired());
      EXPECT_FALSE(stored);
      // Two views are committed but one write fails, so exactly one message is due: a second would
      // mean that the failure spread to the other view.
      ASSERT_EQ(ui.events.size(), 1u);
      EXPECT_EQ(ui.events[0].rfind("Failed to update table: Error: ", 0), 0u) << ui.events[0];
      EXPECT_FALSE(session.has_pending());
    }
    // A new catalog directly on the memory files leaves out the fault layer and the first
    // catalog's state, so it reads what was really stored.
    table::Catalog reader(mem);
    for (const char* name : {"/raw.dbf", "/rsal.dbf"}) {
      auto t = reader.open(name);
      ASSERT_TRUE(ok(t));
      for (uint32_t r = 1; r <= (*t)->record_count(); ++r) {
        EXPECT_TRUE(ok((*t)->read_record(r))) << name << " record " << r;
      }
    }
  }
}

}  // namespace
