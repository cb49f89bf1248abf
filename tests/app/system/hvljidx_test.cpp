// The index rebuild over fixture data folders: the tags each program builds (order,
// keys, directions) read back through the table layer and through index_dump; which
// tables are packed; the clean-ups; tables held open elsewhere keep their old index;
// missing sibling tables; every message of a run, in order.
#include "app/temp/hvljidx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/libs/schema.h"
#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "platform/data/session.h"
#include "platform/expr/record_keys.h"
#include "platform/table/structural_index.h"
#include "tests/support/app_fixture.h"
#include "tests/support/peer_process.h"
#include "tests/support/status_testing.h"
#include "tests/support/test_util.h"

namespace {

using Kind = ui::HeadlessHost::Message::Kind;
using testing_support::AppFixture;

// T, N and D turn plain C++ values into typed field values for AppFixture::add.
core::Value T(const std::string& s) { return core::Value::text(s); }
core::Value N(int64_t n) { return core::Value::number(core::Decimal::from_int(n)); }
// The result of from_ymd is dereferenced without a check, so the arguments must form a real
// calendar date.
core::Value D(int y, int m, int d) { return core::Value::date(*core::Date::from_ymd(y, m, d)); }

// The tables the rebuild indexes, in its order.
std::vector<std::string> indexed_tables() {
  std::vector<std::string> names;
  // The list comes from index_programs() itself, so a table added there is taken into every test
  // that loops over these names, without a second list to maintain.
  for (const temp::IndexProgram& p : temp::index_programs()) {
    names.emplace_back(p.table);
  }
  return names;
}

// One message as the tests compare it: kind and text together, so a message with the right words
// but shown the wrong way (waiting instead of not waiting) still fails.
struct Shown {
  Kind kind;
  std::string text;
  bool operator==(const Shown&) const = default;
};

// Lets GoogleTest print a readable list when two message vectors differ. The text is quoted
// because some messages differ only by a doubled or trailing blank.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << (s.kind == Kind::kWait    ? "wait "
                : s.kind == Kind::kClear ? "clear "
                                         : "nowait ")
            << '"' << s.text << '"';
}

// Messages shown from index `from` on.
std::vector<Shown> shown(AppFixture& app, size_t from = 0) {
  std::vector<Shown> out;
  const auto& all = app.host().messages();
  // A caller that wants the messages of a second run alone notes messages().size() before it and
  // passes that as `from`; if nothing was added since, the result is empty.
  for (size_t i = from; i < all.size(); ++i) {
    out.push_back({all[i].kind, all[i].text});
  }
  return out;
}

Shown nowait(std::string text) { return {Kind::kNoWait, std::move(text)}; }

// The messages of a program that indexes its table without an in-use refusal.
void add_indexed(std::vector<Shown>& v, const std::string& title, bool packed = false,
                 const std::string& alone = "") {
  // The title appears twice: first inside the announcement, then by itself once the table is
  // obtained. A refused table shows its in-use message in place of the second one.
  v.push_back(nowait("Indexing " + title + " -- Please Wait"));
  // `alone` serves a program whose second message is spelled differently from its first, as with
  // receipts: "Inventory Receipts  File" with two blanks, then "Inventory Receipts File" with one.
  v.push_back(nowait(alone.empty() ? title : alone));
  if (packed) {
    v.push_back(nowait("File Maintenance In Progress - Please Wait"));
  }
}

// The table stays open as long as the caller keeps the returned pointer, and the rebuild skips a
// table that is open. Release the pointer before another run unless the refusal is what the test
// wants. A failed open is recorded and gives null.
std::shared_ptr<table::Table> open_table(AppFixture& app, const std::string& name) {
  auto t = app.catalog().open(app.table_path(name));
  EXPECT_TRUE(status_testing::is_ok(t)) << name;
  return t.ok() ? *t : nullptr;
}

// Marks the record only; it keeps its place and number until a pack. The handle is local, so the
// table is closed again on return and a following run can have it. A failed ASSERT here leaves
// just this helper, not the calling test.
void delete_record(AppFixture& app, const std::string& name, uint32_t recno) {
  auto t = open_table(app, name);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(status_testing::is_ok(t->delete_record(recno)));
}

// Record numbers in tag order.
std::vector<uint32_t> tag_order(table::Table& t, const std::string& tag) {
  std::vector<uint32_t> out;
  auto c = table::TagCursor::open(t, tag);
  EXPECT_TRUE(status_testing::is_ok(c)) << tag;
  // EXPECT does not stop the function, so the failed result has to be caught here before it is
  // dereferenced below.
  if (!c.ok()) {
    return out;
  }
  // Stops at the end of the tag or at the first error. An error therefore shows up as a list that
  // is too short, which the caller's comparison catches.
  for (auto on = c->first(); on.ok() && *on; on = c->next()) {
    out.push_back(c->recno());
  }
  return out;
}

// Gives "?" when the value cannot be read or is not text, so the caller's comparison fails with
// something visible. The field must exist, since field_index is dereferenced unchecked. Character
// values come back at full field width, hence the trim_right in many callers.
std::string text_of(table::Table& t, uint32_t recno, const std::string& field) {
  auto v = t.value(recno, *t.field_index(field));
  EXPECT_TRUE(status_testing::is_ok(v));
  return v.ok() && v->kind() == core::ValueKind::kText ? v->as_text() : "?";
}

// Builds the fixed-width form that fields and keys have: padded("X", 18) is X and 17 blanks. A
// longer string would be cut to the width.
std::string padded(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// Runs the rebuild over an in-memory file system, so each test starts with an empty folder and can
// remove, damage or compare files directly.
class HvljidxTest : public ::testing::Test {
 protected:
  // Must stay declared before app_, which is built on it: members are constructed in this order
  // and destroyed in reverse.
  core::MemoryEnv env_;
  AppFixture app_{env_, "/work"};

  void install_all() {
    for (const std::string& name : indexed_tables()) {
      app_.install(name);
    }
  }
  void run() {
    temp::hvljidx(app_.program());
    // front() is evaluated only when the expectation fails, so it is not reached with an empty
    // list. Tests that expect failures call temp::hvljidx directly instead of this helper.
    EXPECT_TRUE(app_.failures().empty()) << app_.failures().front();
  }
};

// Uses the schema as the expected result: for each table the index must hold the schema's tags in
// the schema's order, with the same key and direction and no filter.
TEST_F(HvljidxTest, EveryTableGetsItsTagsInOrderWithKeysAndDirections) {
  install_all();
  app_.add("raw", {{"tagnum", T("A1")}, {"loc", T("MAIN")}});
  run();
  expr::RecordKeyCompiler compiler;
  for (const std::string& name : indexed_tables()) {
    SCOPED_TRACE(name);
    const app::schema::TableDef* def = app::schema::find_table(name);
    ASSERT_NE(def, nullptr);
    auto t = open_table(app_, name);
    ASSERT_NE(t, nullptr);
    // The flag in the table and the index file beside it are separate things, so both are checked:
    // here the flag, below has_file().
    EXPECT_TRUE(t->has_structural_index_flag());
    auto index = table::StructuralIndex::of(*t);
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(index->has_file());
    std::vector<std::string> expected_names;
    for (const auto& tag : def->tags) {
      // The index reports its tag names in upper case, whatever the case in the schema.
      expected_names.push_back(core::upper(tag.name));
    }
    EXPECT_EQ(index->tag_names(), expected_names);
    for (const auto& tag : def->tags) {
      auto info = index->tag(tag.name);
      ASSERT_TRUE(status_testing::is_ok(info)) << tag.name;
      // The stored key is the normalized form of the expression, so the schema's text goes through
      // the same compiler before the two are compared.
      EXPECT_EQ(info->key_expression, *compiler.normalize(tag.key)) << tag.name;
      EXPECT_EQ(info->descending, tag.descending) << tag.name;
      // An empty FOR expression means that the tag covers the whole table rather than a selection
      // of records.
      EXPECT_TRUE(info->for_expression.empty()) << tag.name;
    }
  }
  // dfilter's index lies beside it in the current folder.
  EXPECT_TRUE(env_.exists("/work/dfilter.cdx"));
  // The other indexes go to the data folder; this makes sure that dfilter's was not written there
  // as well.
  EXPECT_FALSE(env_.exists("/work/data/dfilter.cdx"));
}

// Five records with two items, two locations and mixed dates, so that each part of the key decides
// the place of at least one record.
TEST_F(HvljidxTest, FifoListsNewestFirstAndOldestOldestFirst) {
  install_all();
  // Item A at MAIN on three days (stored out of order), A at SHOP, and B.
  for (const std::string& name : {std::string("rrcp"), std::string("rsal")}) {
    app_.add(name, {{"tagnum", T("A")}, {"loc", T("MAIN")}, {"rcvdate", D(2024, 3, 1)}});  // 1
    app_.add(name, {{"tagnum", T("B")}, {"loc", T("MAIN")}, {"rcvdate", D(2024, 1, 9)}});  // 2
    app_.add(name, {{"tagnum", T("A")}, {"loc", T("MAIN")}, {"rcvdate", D(2024, 5, 2)}});  // 3
    app_.add(name, {{"tagnum", T("A")}, {"loc", T("SHOP")}, {"rcvdate", D(2023, 1, 1)}});  // 4
    app_.add(name, {{"tagnum", T("A")}, {"loc", T("MAIN")}, {"rcvdate", D(2023, 7, 4)}});  // 5
  }
  run();
  for (const std::string& name : {std::string("rrcp"), std::string("rsal")}) {
    SCOPED_TRACE(name);
    auto t = open_table(app_, name);
    ASSERT_NE(t, nullptr);
    // The whole key runs downwards, not just the date: item B (2) precedes item A, SHOP (4)
    // precedes MAIN, and within A at MAIN the dates fall from 2024-05-02 (3) over 2024-03-01 (1)
    // to 2023-07-04 (5).
    EXPECT_EQ(tag_order(*t, "fifo"), (std::vector<uint32_t>{2, 4, 3, 1, 5}));
    // Here the date leads and ascends, regardless of item and location, from 2023-01-01 (4) to
    // 2024-05-02 (3).
    EXPECT_EQ(tag_order(*t, "date"), (std::vector<uint32_t>{4, 5, 2, 1, 3}));
  }
  auto rrcp = open_table(app_, "rrcp");
  // The exact reverse of fifo: the same key read upwards.
  EXPECT_EQ(tag_order(*rrcp, "oldest"), (std::vector<uint32_t>{5, 1, 3, 4, 2}));
}

// Right alignment makes text order agree with numeric order: "      5" sorts before "     40" and
// "    123". Left-aligned, 123 would come before 40 and 5.
TEST_F(HvljidxTest, NameSupnumIsTheVendorNumberAsRightAlignedText) {
  install_all();
  app_.add("name", {{"vendorno", N(123)}, {"supnam", T("ACME")}});
  app_.add("name", {{"vendorno", N(5)}, {"supnam", T("BOLT")}});
  app_.add("name", {{"vendorno", N(40)}, {"supnam", T("CHAIN")}});
  app_.add("raw", {{"tagnum", T("X")}, {"loc", T("MAIN")}, {"supnum", N(40)}});
  run();
  auto name = open_table(app_, "name");
  ASSERT_NE(name, nullptr);
  auto c = table::TagCursor::open(*name, "supnum");
  ASSERT_TRUE(status_testing::is_ok(c));
  EXPECT_EQ(c->key_type(), table::KeyType::kCharacter);
  // Seven characters is the full width of the vendor number as text; the padding in the expected
  // keys below has to match it.
  EXPECT_EQ(c->key_length(), 7u);
  std::vector<std::pair<std::string, uint32_t>> entries;
  for (auto on = c->first(); on.ok() && *on; on = c->next()) {
    entries.emplace_back(c->key(), c->recno());
  }
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, uint32_t>>{
                         {"      5", 2}, {"     40", 3}, {"    123", 1}}));
  // On raw the tag of that name is on the item's vendor number, then item and location.
  auto raw = open_table(app_, "raw");
  auto r = table::TagCursor::open(*raw, "supnum");
  ASSERT_TRUE(status_testing::is_ok(r));
  // first() also places the cursor, and key() below reads the entry it stands on.
  ASSERT_TRUE(*r->first());
  // 7 + 18 + 10 characters: vendor number, item, location, each at full width so that the parts
  // cannot run into each other.
  EXPECT_EQ(r->key(), "     40" + padded("X", 18) + padded("MAIN", 10));
}

// rsal has no deleted record and keeps both of its own; radj, dfilter and sleg have one each and
// lose it. The messages then show which of these packs was announced.
TEST_F(HvljidxTest, OnlyTablesWithDeletedRecordsArePackedButDfilterAndSlegAlways) {
  install_all();
  app_.add("rsal", {{"tagnum", T("A")}});
  app_.add("rsal", {{"tagnum", T("B")}});
  app_.add("radj", {{"tagnum", T("A")}});
  app_.add("radj", {{"tagnum", T("B")}});
  delete_record(app_, "radj", 1);
  app_.add("dfilter", {{"table1", T("RAW")}, {"filter1", T("qtyhand > 0")}});
  app_.add("dfilter", {{"table1", T("RSAL")}});
  delete_record(app_, "dfilter", 1);
  app_.add("sleg", {{"legend", T("STOP")}});
  app_.add("sleg", {{"legend", T("YIELD")}});
  delete_record(app_, "sleg", 2);
  run();

  struct Case {
    std::string table;
    std::vector<std::string> left;  // the first field of the records left, in order
  };
  for (const Case& c : std::vector<Case>{
           {"rsal", {"A", "B"}}, {"radj", {"B"}}, {"dfilter", {"RSAL"}}, {"sleg", {"STOP"}}}) {
    SCOPED_TRACE(c.table);
    auto t = open_table(app_, c.table);
    ASSERT_NE(t, nullptr);
    // The exact count shows that the deleted record is physically gone and not merely hidden; the
    // records left are numbered from 1 again.
    ASSERT_EQ(t->record_count(), c.left.size());
    for (uint32_t r = 1; r <= c.left.size(); ++r) {
      EXPECT_EQ(core::trim_right(text_of(*t, r, t->fields()[0].name)), c.left[r - 1]);
      EXPECT_FALSE(*t->deleted(r));
    }
  }
  const std::vector<Shown> all = shown(app_);
  // Returns the message that follows the first one with exactly this text. "(not shown)" stands
  // for a text that is absent or is the last message, so the lookup cannot read past the end.
  const auto after = [&](const std::string& text) {
    for (size_t i = 0; i + 1 < all.size(); ++i) {
      if (all[i].text == text) {
        return all[i + 1].text;
      }
    }
    return std::string("(not shown)");
  };
  // The title by itself matches only radj's second message, not its announcement, so what follows
  // it is the pack message.
  EXPECT_EQ(after("Inventory Adjustments File"), "File Maintenance In Progress - Please Wait");
  // Nothing was deleted in rsal, so the next table's announcement follows its title directly.
  EXPECT_EQ(after("Inventory Usage File"), "Indexing Inventory Adjustments File -- Please Wait");
  // dfilter lost a record above, yet neither a title nor a pack message appears between its
  // announcement and the next table's. The same holds for sleg below.
  EXPECT_EQ(after("Indexing Filter Definition File -- Please Wait"),
            "Indexing Inventory Master File -- Please Wait");
  EXPECT_EQ(after("Indexing Sign Legend File -- Please Wait"),
            "Indexing Manufacturer Parts File -- Please Wait");
}

// The order of steps matters: the pack comes first and the blank-key marking after it, so a record
// marked in this run is still in the table at its end and leaves with the next run.
TEST_F(HvljidxTest, RawBlankKeysAreMarkedDeletedAfterThePackAndBlankAcodeBecomesActive) {
  install_all();
  app_.add("raw", {{"tagnum", T("OLD")}, {"loc", T("MAIN")}});  // deleted
  app_.add("raw", {{"tagnum", T("A1")}, {"loc", T("MAIN")}});   // acode ""
  app_.add("raw", {{"acode", T("N")}});                         // no keys
  app_.add("raw", {{"loc", T("SHOP")}, {"acode", T("N")}});     // loc only
  app_.add("raw", {{"tagnum", T("A2")}, {"acode", T("N")}});    // item only
  delete_record(app_, "raw", 1);
  run();
  auto raw = open_table(app_, "raw");
  ASSERT_NE(raw, nullptr);
  ASSERT_EQ(raw->record_count(), 4u);  // the deleted record packed away
  struct Row {
    std::string tagnum, acode;
    bool deleted;
  };
  // Old records 2 to 5 are now 1 to 4. Only the one with both item and location blank is marked;
  // having either of the two is enough to stay. An acode of N is kept, a blank one becomes Y.
  const std::vector<Row> expected = {
      {"A1", "Y", false}, {"", "N", true}, {"", "N", false}, {"A2", "N", false}};
  for (uint32_t r = 1; r <= expected.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(core::trim_right(text_of(*raw, r, "tagnum")), expected[r - 1].tagnum);
    EXPECT_EQ(text_of(*raw, r, "acode"), expected[r - 1].acode);
    EXPECT_EQ(*raw->deleted(r), expected[r - 1].deleted);
  }
  // The record marked deleted is in the tags built after it (deleted records are seen
  // by the whole run), and goes with the next run's pack.
  EXPECT_EQ(tag_order(*raw, "rtag"), (std::vector<uint32_t>{2, 3, 1, 4}));
  // The handle has to go first: a table still open would be refused by the next run and not
  // packed.
  raw.reset();
  run();
  raw = open_table(app_, "raw");
  // The record marked by the first run now counts as deleted and is packed away, which moves the
  // SHOP record from number 3 to 2.
  ASSERT_EQ(raw->record_count(), 3u);
  EXPECT_EQ(core::trim_right(text_of(*raw, 2, "loc")), "SHOP");
  EXPECT_FALSE(*raw->deleted(2));
}

// Unlike raw, vehicle is packed after its blank-number records are marked, so they are gone at the
// end of the same run. Each blank mc4 code gets its default; codes already filled in are kept.
TEST_F(HvljidxTest, VehiclesWithoutNumberArePackedInTheSameRunAndCodesDefaulted) {
  install_all();
  app_.add("vehicle", {{"inv_no", T("101")}, {"mc4lube", T("GREASE")}});
  app_.add("vehicle", {{"make", T("NO NUMBER")}});
  app_.add("vehicle", {{"inv_no", T("102")}, {"mc4oc", T("OIL5W")}, {"mc4cl", T("CL2")}});
  run();
  auto v = open_table(app_, "vehicle");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->record_count(), 2u);
  struct Row {
    std::string inv_no, tires, lube, oc, br, cl;
  };
  // Each row mixes defaults with values of its own: 101 keeps GREASE, 102 keeps OIL5W and CL2.
  const std::vector<Row> expected = {{"101", "TIRES", "GREASE", "OILCHG", "BRAKE", "CLUTCH"},
                                     {"102", "TIRES", "LUBE", "OIL5W", "BRAKE", "CL2"}};
  for (uint32_t r = 1; r <= 2; ++r) {
    const Row& e = expected[r - 1];
    EXPECT_EQ(core::trim_right(text_of(*v, r, "inv_no")), e.inv_no);
    EXPECT_EQ(core::trim_right(text_of(*v, r, "mc4tires")), e.tires);
    EXPECT_EQ(core::trim_right(text_of(*v, r, "mc4lube")), e.lube);
    EXPECT_EQ(core::trim_right(text_of(*v, r, "mc4oc")), e.oc);
    EXPECT_EQ(core::trim_right(text_of(*v, r, "mc4br")), e.br);
    EXPECT_EQ(core::trim_right(text_of(*v, r, "mc4cl")), e.cl);
  }
  // Nothing was deleted before the run, yet the table was packed, with the message.
  const std::vector<Shown> all = shown(app_);
  const auto it = std::find(all.begin(), all.end(), nowait("Vehicle Master File"));
  // Both this check and the next are needed before it + 1 is dereferenced: the title must be found
  // and must not be the last message.
  ASSERT_NE(it, all.end());
  ASSERT_NE(it + 1, all.end());
  EXPECT_EQ(*(it + 1), nowait("File Maintenance In Progress - Please Wait"));
}

// Covers three separate clean-ups of the vendor table: slashes in phone numbers, the copy of the
// current name and address into the old... fields, and the default for acode.
TEST_F(HvljidxTest, VendorPhonesSnapshotAndActiveFlag) {
  install_all();
  struct Phone {
    std::string before, after;
  };
  const std::vector<Phone> phones = {
      {"555/123-4567", "555-123-4567"},  // 4th character
      {"555-123/4567", "555-123-4567"},  // 8th character
      {"555/123/4567", "555-123-4567"},  // both
      {"555-123-4567", "555-123-4567"},  // already right
      {"5551234567", "5551234567"},      // neither is a slash
      {"55/5123-4567", "55/5123-4567"},  // a slash elsewhere
      {"", ""},
  };
  // Each phone goes to a vendor of its own, in hphone, wphone and fax in turn.
  const char* fields[] = {"hphone", "wphone", "fax"};
  // Vendor number and record number are both i + 1, and i % 3 picks the field: phones 0, 3 and 6
  // go to hphone, 1 and 4 to wphone, 2 and 5 to fax. A reading loop below relies on the same
  // arithmetic.
  for (size_t i = 0; i < phones.size(); ++i) {
    app_.add("name", {{"vendorno", N(static_cast<int64_t>(i + 1))},
                      {"oldname", T("KEEP")},
                      {"acode", T("N")},
                      {fields[i % 3], T(phones[i].before)}});
  }
  // Snapshot cases: only a vendor with oldno 0 and blank oldad1 and oldname gets one.
  const uint32_t fresh = app_.add("name", {{"vendorno", N(77)},
                                           {"vend14c", T("V77")},
                                           {"supnam", T("NEW NAME")},
                                           {"ad1", T("1 MAIN ST")},
                                           {"ad2", T("SUITE 2")},
                                           {"city", T("SPRINGFIELD")},
                                           {"state", T("IL")},
                                           {"zip", T("62701")}});
  // Blocked by oldno alone; the next vendor is blocked by oldad1 alone. Together they show that
  // one filled field is enough.
  const uint32_t with_no = app_.add(
      "name", {{"vendorno", N(78)}, {"supnam", T("B")}, {"oldno", N(9)}, {"acode", T("N")}});
  const uint32_t with_ad1 = app_.add(
      "name",
      {{"vendorno", N(79)}, {"supnam", T("C")}, {"oldad1", T("OLD ST")}, {"acode", T("N")}});
  run();
  auto name = open_table(app_, "name");
  ASSERT_NE(name, nullptr);
  for (size_t i = 0; i < phones.size(); ++i) {
    SCOPED_TRACE(phones[i].before);
    // The stored phone is compared at its full 12 characters, so the empty phone must still be 12
    // blanks.
    EXPECT_EQ(text_of(*name, static_cast<uint32_t>(i + 1), fields[i % 3]),
              padded(phones[i].after, 12));
    EXPECT_EQ(text_of(*name, static_cast<uint32_t>(i + 1), "acode"), "N");
  }
  EXPECT_EQ(*name->value(fresh, *name->field_index("oldno"))->to_decimal(),
            core::Decimal::from_int(77));
  for (const auto& [from, to] :
       std::vector<std::pair<std::string, std::string>>{{"vend14c", "old14c"},
                                                        {"supnam", "oldname"},
                                                        {"ad1", "oldad1"},
                                                        {"ad2", "oldad2"},
                                                        {"city", "oldcity"},
                                                        {"state", "oldstate"},
                                                        {"zip", "oldzip"}}) {
    // Compared without trimming, so each copy must match its source to the last blank.
    EXPECT_EQ(text_of(*name, fresh, to), text_of(*name, fresh, from)) << to;
  }
  EXPECT_EQ(text_of(*name, fresh, "acode"), "Y");
  // The blocked vendors must be wholly untouched: their oldname stays blank and oldno keeps its 9
  // here and its 0 below.
  EXPECT_EQ(core::trim_right(text_of(*name, with_no, "oldname")), "");
  EXPECT_EQ(*name->value(with_no, *name->field_index("oldno"))->to_decimal(),
            core::Decimal::from_int(9));
  EXPECT_EQ(core::trim_right(text_of(*name, with_ad1, "oldname")), "");
  EXPECT_TRUE(name->value(with_ad1, *name->field_index("oldno"))->to_decimal()->is_zero());
  // The snapshot is taken once: a later change of name leaves the previous one.
  ASSERT_TRUE(
      status_testing::is_ok(name->replace(fresh, *name->field_index("supnam"), T("RENAMED"))));
  // Releases the table so that the second run can work on it.
  name.reset();
  run();
  name = open_table(app_, "name");
  // After the first run oldno is 77 and oldname is filled, either of which blocks a second
  // snapshot, so RENAMED does not get here.
  EXPECT_EQ(core::trim_right(text_of(*name, fresh, "oldname")), "NEW NAME");
}

// These parts are marked but not packed in the same run, which is why the count is still 2.
TEST_F(HvljidxTest, PartsWithoutItemNumberAreMarkedDeleted) {
  install_all();
  app_.add("rawparts", {{"tagnum", T("A1")}, {"tagnum2", T("mfr-9")}});
  app_.add("rawparts", {{"tagnum2", T("orphan")}});
  run();
  auto t = open_table(app_, "rawparts");
  ASSERT_EQ(t->record_count(), 2u);
  EXPECT_FALSE(*t->deleted(1));
  EXPECT_TRUE(*t->deleted(2));
  // rawparts2 is on the upper-cased manufacturer's number.
  auto c = table::TagCursor::open(*t, "rawparts2");
  ASSERT_TRUE(status_testing::is_ok(c));
  ASSERT_TRUE(*c->first());
  // The key spans the full 150 characters. MFR-9 also sorts before ORPHAN, so it comes first
  // whether or not the marked record is in the tag.
  EXPECT_EQ(c->key(), padded("MFR-9", 150));
}

// Pins the complete message list when two tables are missing. The two cases differ: vehicle is
// still announced, while sleg leaves no message at all.
TEST_F(HvljidxTest, MessagesOfARunWithoutVehicleAndSleg) {
  install_all();
  ASSERT_TRUE(env_.remove(app_.table_path("vehicle")).ok());
  ASSERT_TRUE(env_.remove(app_.table_path("sleg")).ok());
  app_.add("raw", {{"tagnum", T("A")}});
  delete_record(app_, "raw", 1);
  // As the menu runs it.
  ASSERT_TRUE(status_testing::is_ok(app_.runtime().run_routine("temp/hvljidx")));
  EXPECT_TRUE(app_.failures().empty());
  std::vector<Shown> expected = {nowait("Indexing Filter Definition File -- Please Wait")};
  // The only table here with a deleted record, hence the only one with the pack message.
  add_indexed(expected, "Inventory Master File", true);
  add_indexed(expected, "Inventory Usage File");
  add_indexed(expected, "Inventory Adjustments File");
  add_indexed(expected, "Inventory Receipts  File", false, "Inventory Receipts File");
  add_indexed(expected, "Inventory Order File");
  add_indexed(expected, "Inventory Quote File");
  // An announcement with nothing after it: the table is missing, so there is neither a title nor
  // an in-use refusal.
  expected.push_back(nowait("Indexing Vehicle Master File -- Please Wait"));
  add_indexed(expected, "Vendor Master File");
  add_indexed(expected, "Inventory Locations File");
  add_indexed(expected, "Garage Requisitions File");
  add_indexed(expected, "Inventory Type File");
  add_indexed(expected, "Inventory Category File");
  add_indexed(expected, "Inventory Source File");
  add_indexed(expected, "File Listing File");
  add_indexed(expected, "Manufacturer Parts File");
  // The message window is cleared before the closing message; with sleg present its announcement
  // would stand just before the Manufacturer Parts one.
  expected.push_back({Kind::kClear, ""});
  expected.push_back(nowait("Indexing completed"));
  EXPECT_EQ(shown(app_), expected);
  // Skipping a missing table must not leave an index file without a table behind.
  EXPECT_FALSE(env_.exists(app_.data_dir() + "vehicle.cdx"));
  // The run works with deleted records visible, so the setting has to be on again afterwards or
  // the rest of the program would start to show them.
  EXPECT_TRUE(app_.program().main_session().environment().hide_deleted);
  ASSERT_EQ(app_.runtime().keyboard_buffer().size(), 1u);
  // pop() works on this copy and leaves the runtime's own buffer as it was.
  ui::KeyboardBuffer keys = app_.runtime().keyboard_buffer();
  EXPECT_EQ(keys.pop(), ui::Key::alt('S'));
}

// The handle held open in this same process is enough for a refusal. The run must then leave the
// index file byte for byte as it was and go on with the next table.
TEST_F(HvljidxTest, ATableOpenInAFormOfThisRunIsSkippedWithItsOldIndex) {
  install_all();
  app_.add("rinvloc", {{"loc", T("MAIN")}});
  run();
  const std::string cdx = app_.data_dir() + "rinvloc.cdx";
  const std::string before = *core::read_file(env_, cdx);
  app_.add("rinvloc", {{"loc", T("SHOP")}});  // kept in step by the old index
  const std::string maintained = *core::read_file(env_, cdx);
  auto held = open_table(app_, "rinvloc");  // as a form's view holds it
  // The first run showed messages too; only those from here on belong to the run under test.
  const size_t from = app_.host().messages().size();
  run();
  const std::vector<Shown> tail = shown(app_, from);
  const auto it = std::find(tail.begin(), tail.end(),
                            nowait("Indexing Inventory Locations File -- Please Wait"));
  ASSERT_NE(it, tail.end());
  // The refusal takes the place of the title, and the next announcement follows at once: no pack,
  // no second attempt.
  EXPECT_EQ(*(it + 1), nowait("Inventory Locations File in Use-Can Not Index"));
  EXPECT_EQ(*(it + 2), nowait("Indexing Garage Requisitions File -- Please Wait"));
  // Shows that adding SHOP really changed the index file, so the comparison below is with the
  // maintained index and not with the one the first run built.
  EXPECT_NE(before, maintained);
  EXPECT_EQ(*core::read_file(env_, cdx), maintained);
  EXPECT_TRUE(held->has_structural_index_flag());
  EXPECT_EQ(tag_order(*held, "loc"), (std::vector<uint32_t>{1, 2}));
}

// Every file change of one index program failing in turn: the failure is reported and
// the table is left readable, with either its old index, no index, or a complete new
// one, never an index that disagrees with the records.
TEST(HvljidxFaultTest, AFailedWriteLeavesTheTableAndIndexInAgreement) {
  // The files live in `memory`, and FaultEnv passes calls on to it while counting changes. Saving
  // and restoring go straight to `memory`, so they are neither counted nor made to fail.
  core::MemoryEnv memory;
  core::FaultEnv env(&memory);
  AppFixture app(env, "/work");
  app.install("raw");
  for (const char* item : {"A1", "B2", "C3", "D4"}) {
    app.add("raw", {{"tagnum", T(item)}, {"loc", T("MAIN")}});
  }
  const temp::IndexProgram* raw = temp::find_index_program("temp/raw");
  ASSERT_NE(raw, nullptr);
  // Builds a first index so that raw.cdx exists and the failing runs have an old index to keep or
  // lose.
  ASSERT_TRUE(status_testing::is_ok(temp::run_index_program(app.program(), *raw)));
  // Gives the program something to pack, so the failures below strike the pack as well as the
  // index build.
  delete_record(app, "raw", 2);
  const std::vector<std::string> files = {"raw.dbf", "raw.fpt", "raw.cdx"};
  std::vector<std::string> saved;
  for (const std::string& f : files) {
    saved.push_back(*core::read_file(memory, app.data_dir() + f));
  }
  const auto restore = [&] {
    for (size_t i = 0; i < files.size(); ++i) {
      ASSERT_TRUE(core::write_file_atomic(memory, app.data_dir() + files[i], saved[i]).ok());
    }
  };
  // Starts the count afresh. The clean run that follows tells how many changes one run makes, and
  // so how many rounds the loop needs.
  env.reset();
  ASSERT_TRUE(status_testing::is_ok(temp::run_index_program(app.program(), *raw)));
  const int mutations = env.mutation_count();
  // Guards against a loop that would pass by testing next to nothing.
  ASSERT_GT(mutations, 3);
  const app::schema::TableDef* def = app::schema::find_table("raw");
  // Counts from 1 because fail_at(0) means that no change fails.
  for (int i = 1; i <= mutations; ++i) {
    SCOPED_TRACE("failing mutation " + std::to_string(i));
    // Each round starts from the same bytes: four records, one marked deleted, and a complete
    // index. Without this a round would inherit the damage of the one before.
    restore();
    env.fail_at(i);
    const core::Status s = temp::run_index_program(app.program(), *raw);
    // Proves that the chosen change was reached; otherwise the round would have checked a run
    // without a failure.
    ASSERT_TRUE(env.fired());
    // Switches the failure off so that opening and reading the table below are not hit by it.
    env.fail_at(0);
    auto t = app.catalog().open(app.table_path("raw"));
    ASSERT_TRUE(status_testing::is_ok(t));
    const uint32_t n = (*t)->record_count();
    // Four records if the pack did not take effect, three if it did. Any other count means a
    // half-packed table.
    EXPECT_TRUE(n == 4 || n == 3) << n;
    for (uint32_t r = 1; r <= n; ++r) {
      EXPECT_TRUE(status_testing::is_ok((*t)->read_record(r)));
    }
    auto index = table::StructuralIndex::of(**t);
    // Having no index is an allowed outcome, so this is a condition and not an expectation. The
    // null test must stand before has_file().
    const bool indexed = (*t)->has_structural_index_flag() && index != nullptr && index->has_file();
    if (indexed) {
      EXPECT_TRUE(status_testing::is_ok(index->status()));
      // One entry per record, including a record still marked deleted. An index from before the
      // pack would show four entries against three records.
      EXPECT_EQ(tag_order(**t, "rtag").size(), n);
      EXPECT_EQ(tag_order(**t, "legend").size(), n);
    }
    // A run that reports success has packed and built every tag.
    if (s.ok()) {
      EXPECT_EQ(n, 3u);
      ASSERT_TRUE(indexed);
      EXPECT_EQ(index->tag_names().size(), def->tags.size());
    }
  }
}

// A pack that fails with the table unchanged (here its temporary name is taken by a
// folder): the failure reaches the error report with the table's name, and the table
// keeps a complete index over its unpacked records; the run goes on to its end.
// A table whose header count its file cannot hold is reported and keeps its old index.
TEST_F(HvljidxTest, AFailedPackKeepsAnIndexAndABadCountIsReported) {
  app_.install("raw");
  app_.install("rawcat");
  for (const char* item : {"A1", "B2", "C3", "D4"}) {
    app_.add("raw", {{"tagnum", T(item)}, {"loc", T("MAIN")}});
  }
  app_.add("rawcat", {{"cat", T("BOLTS")}});
  run();
  delete_record(app_, "raw", 2);
  // The pack wants to use this name for its temporary file and cannot, so it fails before the
  // table is touched.
  ASSERT_TRUE(status_testing::is_ok(env_.create_dir(app_.data_dir() + "raw.dbf.pack.tmp")));
  std::string rawcat = *core::read_file(env_, app_.table_path("rawcat"));
  // Bytes 4 to 7 of a DBF header hold the record count, low byte first. Four FF bytes make it
  // 4294967295, the number looked for in the message below.
  rawcat.replace(4, 4, std::string(4, '\xFF'));
  ASSERT_TRUE(
      status_testing::is_ok(core::write_file_atomic(env_, app_.table_path("rawcat"), rawcat)));

  temp::hvljidx(app_.program());
  // One failure for each damaged table, in the order the tables are run, so raw's comes first.
  ASSERT_EQ(app_.failures().size(), 2u);
  const std::string& raw_failure = app_.failures()[0];
  // The parts are looked for one by one, which leaves the wording between them free to change.
  for (const char* part : {"Inventory Master File (raw)", "pack failed, the table is unchanged",
                           "its tags were built again"}) {
    EXPECT_NE(raw_failure.find(part), std::string::npos) << part << " missing from " << raw_failure;
  }
  const std::string& cat_failure = app_.failures()[1];
  for (const char* part : {"Inventory Category File (rawcat)", "counts 4294967295 records",
                           "Scan and Repair Data Files"}) {
    EXPECT_NE(cat_failure.find(part), std::string::npos) << part << " missing from " << cat_failure;
  }
  EXPECT_EQ(shown(app_).back(), nowait("Indexing completed"));

  auto raw = open_table(app_, "raw");
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->record_count(), 4u);
  EXPECT_TRUE(raw->has_structural_index_flag());
  // Record 2 is marked deleted but was not packed, so the rebuilt tag still has to list it.
  EXPECT_EQ(tag_order(*raw, "tagnum"), (std::vector<uint32_t>{1, 2, 3, 4}));
  auto cat = open_table(app_, "rawcat");
  ASSERT_NE(cat, nullptr);
  // The index from the first run is still in use and still finds the single record.
  EXPECT_EQ(tag_order(*cat, "cat"), (std::vector<uint32_t>{1}));
}

// Over the real file system: a second process holds tables open; index_dump reads
// the tags back.
class HvljidxPeerTest : public ::testing::Test {
 protected:
  // Declared before app_ because app_ takes its path, and because the folder must outlive the
  // application that has files in it.
  testing_support::TempDir dir_;
  AppFixture app_{*core::posix_env(), dir_.path().string()};

  void run() {
    temp::hvljidx(app_.program());
    EXPECT_TRUE(app_.failures().empty()) << app_.failures().front();
  }
};

// The first run gives every table an index. Then a peer process opens four tables, and a second
// run must refuse exactly those, with their files unchanged and every message in place.
TEST_F(HvljidxPeerTest, TablesHeldByAnotherProcessKeepTheirOldIndexAndEveryMessageIsShown) {
  for (const std::string& name : indexed_tables()) {
    app_.install(name);
  }
  app_.add("rrcp", {{"tagnum", T("A")}, {"loc", T("MAIN")}, {"rcvdate", D(2024, 1, 1)}});
  app_.add("vehicle", {{"inv_no", T("101")}});
  run();
  const std::string rrcp_cdx = app_.data_dir() + "rrcp.cdx";
  const std::string vehicle_cdx = app_.data_dir() + "vehicle.cdx";
  // Read before the records are marked deleted. Marking does not alter the index file, so these
  // bytes are also what the refused run has to leave.
  const std::string old_rrcp = testing_support::read_bytes(rrcp_cdx);
  const std::string old_vehicle = testing_support::read_bytes(vehicle_cdx);
  // Deleted records that the skipped tables would otherwise lose; a work table.
  delete_record(app_, "rrcp", 1);
  delete_record(app_, "vehicle", 1);
  // Installed only to be renamed: an underscore and seven characters make it a work table, which
  // the run is expected to sweep.
  app_.install("rawrpts");
  ASSERT_TRUE(
      core::posix_env()->rename(app_.table_path("rawrpts"), app_.data_dir() + "_AB12CD3.dbf").ok());

  testing_support::PeerProcess peer;
  for (const char* name : {"rrcp", "vehicle", "filestat", "sleg"}) {
    // Opening the table shared is already enough to keep the rebuild from taking it.
    ASSERT_EQ(peer.send("table.open " + app_.table_path(name) + " shared"), "ok") << name;
  }
  const size_t from = app_.host().messages().size();
  run();
  std::vector<Shown> expected = {nowait("Indexing Filter Definition File -- Please Wait")};
  add_indexed(expected, "Inventory Master File");
  add_indexed(expected, "Inventory Usage File");
  add_indexed(expected, "Inventory Adjustments File");
  expected.push_back(nowait("Indexing Inventory Receipts  File -- Please Wait"));
  expected.push_back(nowait("Inventory Receipts  File in Use-Can Not Index"));
  add_indexed(expected, "Inventory Order File");
  add_indexed(expected, "Inventory Quote File");
  expected.push_back(nowait("Indexing Vehicle Master File -- Please Wait"));
  // The one refusal that waits for the user, and its text ends in a blank; the other three are
  // shown without waiting.
  expected.push_back({Kind::kWait, "Vehicle Master File in Use-Can Not Index "});
  add_indexed(expected, "Vendor Master File");
  add_indexed(expected, "Inventory Locations File");
  add_indexed(expected, "Garage Requisitions File");
  add_indexed(expected, "Inventory Type File");
  add_indexed(expected, "Inventory Category File");
  add_indexed(expected, "Inventory Source File");
  expected.push_back(nowait("Indexing File Listing File -- Please Wait"));
  // The lower-case l in "listing" belongs to this refusal alone; the announcement above writes
  // "Listing".
  expected.push_back(nowait("File listing File in Use-Can Not Index"));
  expected.push_back(nowait("Indexing Sign Legend File -- Please Wait"));
  expected.push_back(nowait("Sign Legend File in Use-Can Not Index"));
  add_indexed(expected, "Manufacturer Parts File");
  expected.push_back({Kind::kClear, ""});
  expected.push_back(nowait("Indexing completed"));
  EXPECT_EQ(shown(app_, from), expected);

  EXPECT_EQ(testing_support::read_bytes(rrcp_cdx), old_rrcp);
  EXPECT_EQ(testing_support::read_bytes(vehicle_cdx), old_vehicle);
  // The peer can still read its open table, and the count of 1 shows that the record marked
  // deleted was not packed away.
  EXPECT_EQ(peer.send("table.count " + app_.table_path("rrcp")), "1");
  EXPECT_EQ(peer.send("table.count " + app_.table_path("vehicle")), "1");
  EXPECT_FALSE(core::posix_env()->exists(app_.data_dir() + "_AB12CD3.dbf"));
  ASSERT_EQ(peer.exit(), 0);
  auto rrcp = open_table(app_, "rrcp");
  EXPECT_TRUE(rrcp->has_structural_index_flag());
  // Record 1 is marked deleted but still listed, as the old index was neither rebuilt nor emptied.
  EXPECT_EQ(tag_order(*rrcp, "fifo"), (std::vector<uint32_t>{1}));
}

// Reads the index files with a separate program, so an error that the table layer made both in
// writing and in reading would still be noticed.
TEST_F(HvljidxPeerTest, TagsReadBackThroughIndexDump) {
  if (!testing_support::have_index_dump()) {
    GTEST_SKIP() << "index_dump (libdbd-xbase-perl) is not installed";
  }
  for (const std::string& name : indexed_tables()) {
    app_.install(name);
  }
  app_.add("rrcp", {{"tagnum", T("A")}, {"loc", T("MAIN")}, {"rcvdate", D(2024, 3, 1)}});
  app_.add("rrcp", {{"tagnum", T("A")}, {"loc", T("MAIN")}, {"rcvdate", D(2023, 7, 4)}});
  app_.add("rrcp", {{"tagnum", T("B")}, {"loc", T("SHOP")}});
  app_.add("name", {{"vendorno", N(123)}});
  app_.add("name", {{"vendorno", N(5)}});
  app_.add("raw",
           {{"tagnum", T("T9")}, {"loc", T("MAIN")}, {"supnum", N(42)}, {"catagory", T("ELE")}});
  run();
  // Item at 18 characters plus the four letters of the location. The six blanks that fill the
  // location to 10 are written at the start of the date parts below.
  const std::string a = padded("A", 18) + "MAIN";
  // The reader lists keys in disk order, ascending also for the descending tag.
  const std::vector<std::string> receipts = {a + "      20230704 2", a + "      20240301 1",
                                             padded("B", 18) + "SHOP 3"};
  EXPECT_EQ(testing_support::index_dump_tag(app_.data_dir() + "rrcp.cdx", "FIFO", "char"),
            receipts);
  EXPECT_EQ(testing_support::index_dump_tag(app_.data_dir() + "rrcp.cdx", "OLDEST", "char"),
            receipts);
  EXPECT_EQ(testing_support::index_dump_tag(app_.data_dir() + "name.cdx", "SUPNUM", "char"),
            (std::vector<std::string>{"      5 2", "    123 1"}));
  // The three-character category leads the key, followed by item and location.
  EXPECT_EQ(testing_support::index_dump_tag(app_.data_dir() + "raw.cdx", "CATGY", "char"),
            (std::vector<std::string>{"ELE" + padded("T9", 18) + "MAIN 1"}));
  EXPECT_EQ(testing_support::index_dump_tag(app_.data_dir() + "raw.cdx", "SUPNUM", "char"),
            (std::vector<std::string>{"     42" + padded("T9", 18) + "MAIN 1"}));
}

}  // namespace
