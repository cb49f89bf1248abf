// Tags on tables: creating, dropping, detaching and rebuilding them; byte 28 and the
// opening rules; tags that cannot be maintained; directions, value order, seeks by
// value; candidate tags; cursors across a rebuild; fault loops over writes that touch
// the index.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/fault_env.h"
#include "platform/table/cdx_file.h"
#include "platform/table/index_key.h"
#include "tests/platform/index/table_index_test_util.h"

namespace {

using table::FieldType;
using table::FieldValue;
using table::TagDefinition;
using table::TagKind;
using tix::fails_with;
using tix::ok;

// One record of the parts table in plain C++ types. row_values turns it into field values; a
// default `rcvdate` stands for a blank date.
struct Row {
  std::string tagnum;
  std::string loc;
  core::Date rcvdate;
  int64_t supnum = 0;
  // Decimal text, so a value such as 0.001 is stated exactly.
  const char* qty = "0";
  std::string note;
};

// Used as field indexes, so the order must stay that of parts_fields().
enum Col : size_t { kTagnum, kLoc, kRcvdate, kSupnum, kQty, kNote };

// Dereferences the result unchecked, so it takes valid calendar dates only.
core::Date ymd(int y, int m, int d) { return *core::Date::from_ymd(y, m, d); }

std::vector<FieldValue> row_values(const Row& r) {
  return {{kTagnum, tix::text(r.tagnum), false},
          {kLoc, tix::text(r.loc), false},
          {kRcvdate, core::Value::date(r.rcvdate), false},
          {kSupnum, tix::num(r.supnum), false},
          {kQty, tix::num(r.qty), false},
          {kNote, tix::text(r.note), false}};
}

std::vector<table::FieldSpec> parts_fields() {
  return {{"TAGNUM", FieldType::kCharacter, 10}, {"LOC", FieldType::kCharacter, 4},
          {"RCVDATE", FieldType::kDate},         {"SUPNUM", FieldType::kNumeric, 7},
          {"QTY", FieldType::kNumeric, 12, 3},   {"NOTE", FieldType::kCharacter, 10}};
}

// The expected orders in the tests below are worked out from these rows, where row i is record i +
// 1. B22 is shared by records 1, 3 and 6 and A1 by 2 and 5, while record 4 has a blank date.
// Changing or moving a row means recomputing those orders.
const std::vector<Row>& stock_rows() {
  static const std::vector<Row> rows = {
      {"B22", "L1", ymd(2023, 1, 5), 5, "2.5", "a"},
      {"A1", "L2", ymd(2022, 6, 1), 12, "-1", "b"},
      {"B22", "L2", ymd(2024, 2, 29), 5, "0", "c"},
      {"C7", "X", core::Date(), 0, "100", "d"},
      {"A1", "L1", ymd(1999, 12, 31), 12, "0.001", "e"},
      {"B22", "L1", ymd(2023, 1, 6), 7, "-0.5", "f"},
  };
  return rows;
}

// A new parts table at `path` holding the stock rows, open exclusively.
core::Result<std::shared_ptr<table::Table>> stocked_table(table::Catalog& catalog,
                                                           const std::string& path) {
  INV_RETURN_IF_ERROR(table::create_table(catalog, path, parts_fields()));
  // Exclusive, because the callers go on to create tags, which a shared table refuses with kInUse.
  INV_ASSIGN_OR_RETURN(auto t, catalog.open(path, {.mode = table::ShareMode::kExclusive}));
  for (const Row& r : stock_rows()) {
    INV_RETURN_IF_ERROR(t->append(row_values(r)).status());
  }
  return t;
}

// Starts each test with the six stock rows in a table without tags, open exclusively. Tests then
// add the tags they need through tag() and read them back through order().
class PartsTable : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.file("parts.dbf");
    ASSERT_TRUE(ok(table::create_table(folder_.catalog(), path_, parts_fields())));
    open(true);
    for (const Row& r : stock_rows()) {
      ASSERT_TRUE(ok(t_->append(row_values(r))));
    }
  }

  // Lets go of the current table before opening it again, so the fixture's own handle does not
  // stand in the way of an exclusive open.
  void open(bool exclusive) {
    t_.reset();
    auto t = folder_.open(path_, exclusive);
    ASSERT_TRUE(ok(t));
    t_ = *t;
  }

  // Here `descending` comes before `kind`, while TagDefinition takes them the other way round; the
  // call below swaps them. The table must be open exclusively.
  core::Status tag(const std::string& name, const std::string& key, const std::string& filter = "",
                   bool descending = false, TagKind kind = TagKind::kRegular) {
    return table::create_tag(*t_, folder_.compiler(), {name, key, filter, kind, descending});
  }

  // Walks the tag in its own direction. A failed walk is reported and gives an empty vector, so
  // the caller's comparison fails as well.
  std::vector<uint32_t> order(const std::string& tag_name) {
    auto r = tix::recnos_in_order(*t_, tag_name);
    EXPECT_TRUE(ok(r));
    return r.ok() ? *r : std::vector<uint32_t>();
  }

  // Reads the table file itself and not the open table's state, so it shows what was really
  // written.
  uint8_t flag_byte() { return static_cast<uint8_t>(testing_support::read_bytes(path_)[28]); }

  tix::IndexFolder folder_;
  std::string path_;
  std::shared_ptr<table::Table> t_;
};

// --- directions and value order ---------------------------------------------------

TEST_F(PartsTable, TwoTagsShareAKeyWithDifferentDirections) {
  // Each key gets an ascending and a descending tag, so one write has to update four tags and the
  // two directions can be compared.
  ASSERT_TRUE(ok(tag("FIFOA", "tagnum+DTOS(rcvdate)")));
  ASSERT_TRUE(ok(tag("FIFO", "tagnum+DTOS(rcvdate)", "", true)));
  ASSERT_TRUE(ok(tag("TAGA", "tagnum")));
  ASSERT_TRUE(ok(tag("TAGD", "tagnum", "", true)));
  auto idx = table::StructuralIndex::of(*t_);
  EXPECT_EQ(idx->tag("FIFO")->key_expression, idx->tag("FIFOA")->key_expression);
  EXPECT_TRUE(idx->tag("FIFO")->descending);
  EXPECT_FALSE(idx->tag("FIFOA")->descending);

  // The A1 records come first, by date 1999 (5) and 2022 (2), then B22 by date (1, 6, 3), then C7
  // (4).
  EXPECT_EQ(order("FIFOA"), (std::vector<uint32_t>{5, 2, 1, 6, 3, 4}));
  EXPECT_EQ(order("FIFO"), (std::vector<uint32_t>{4, 3, 6, 1, 2, 5}));
  // Equal keys: ascending record order one way, descending the other.
  EXPECT_EQ(order("TAGA"), (std::vector<uint32_t>{2, 5, 1, 3, 6, 4}));
  // The exact reverse of TAGA, so record numbers within equal keys are reversed too.
  EXPECT_EQ(order("TAGD"), (std::vector<uint32_t>{4, 6, 3, 1, 5, 2}));

  // Nearest on the descending tag: the newest receipt of a part first.
  auto fifo = table::TagCursor::open(*t_, "FIFO");
  ASSERT_TRUE(ok(fifo));
  // "B22" is only a prefix of the 18-byte key. Going down, the first key that starts with it is
  // the one dated 2024-02-29, in record 3.
  auto hit = fifo->seek(tix::text("B22"), table::SeekKind::kNearest);
  ASSERT_TRUE(ok(hit));
  EXPECT_TRUE(*hit);
  EXPECT_EQ(fifo->recno(), 3u);
  ASSERT_TRUE(ok(fifo->next()));
  EXPECT_EQ(fifo->recno(), 6u);
  // A part nobody has: the next entry in the tag's order, not a match.
  hit = fifo->seek(tix::text("B3"), table::SeekKind::kNearest);
  ASSERT_TRUE(ok(hit));
  EXPECT_FALSE(*hit);
  // B3 lies between C7 and B22. In descending order the entry after that place is the greatest
  // smaller key, again record 3.
  EXPECT_EQ(fifo->recno(), 3u);
  hit = fifo->seek(tix::text("A0"), table::SeekKind::kNearest);
  ASSERT_TRUE(ok(hit));
  EXPECT_FALSE(*hit);
  // A0 is less than every key here, so a descending walk has nothing left after it.
  EXPECT_TRUE(fifo->after_last());

  // Both stay in step with a write.
  ASSERT_TRUE(ok(t_->replace(4, kTagnum, tix::text("A1"))));
  // Record 4 now has the key A1 and goes between 2 and 5, by its record number.
  EXPECT_EQ(order("TAGA"), (std::vector<uint32_t>{2, 4, 5, 1, 3, 6}));
  EXPECT_EQ(order("TAGD"), (std::vector<uint32_t>{6, 3, 1, 5, 4, 2}));
}

// One field, the values to store in it and the key type its tag should get. The value at position
// i goes into record i + 1.
struct ValueOrderCase {
  std::string name;
  table::FieldSpec field;
  std::vector<core::Value> values;  // stored in this order
  table::KeyType key_type;
};

void PrintTo(const ValueOrderCase& c, std::ostream* os) { *os << c.name; }

// Runs each case twice, with the bool as the direction.
class OneValueTag : public ::testing::TestWithParam<std::tuple<ValueOrderCase, bool>> {};

// The expected order comes from comparing the values themselves, never from key bytes, so it
// checks the key encoding from outside.
TEST_P(OneValueTag, OrdersByThatValue) {
  const ValueOrderCase& c = std::get<0>(GetParam());
  const bool descending = std::get<1>(GetParam());
  tix::IndexFolder folder;
  const std::string path = folder.file("vals.dbf");
  ASSERT_TRUE(ok(table::create_table(folder.catalog(), path, {c.field})));
  auto t = folder.open(path, true);
  ASSERT_TRUE(ok(t));
  for (const core::Value& v : c.values) {
    ASSERT_TRUE(ok((*t)->append(tix::values({{0, v, false}}))));
  }
  ASSERT_TRUE(ok(table::create_tag(**t, folder.compiler(),
                                   {"V", c.field.name, "", TagKind::kRegular, descending})));
  auto shape = table::StructuralIndex::of(**t)->key_shape("V");
  ASSERT_TRUE(ok(shape));
  EXPECT_EQ(shape->first, c.key_type);
  // Number, float and date keys are all 8 bytes long, whatever the width of the field.
  EXPECT_EQ(shape->second, 8u);

  std::vector<uint32_t> want(c.values.size());
  for (uint32_t i = 0; i < want.size(); ++i) {
    want[i] = i + 1;
  }
  // By value, equal values in record order (reversed as a whole for descending).
  std::stable_sort(want.begin(), want.end(), [&](uint32_t a, uint32_t b) {
    // The list starts in record order and the sort is stable, so equal values stay that way: 2.5
    // is in records 1 and 9 of the number case, and 1 stays ahead of 9.
    return *core::values_compare(c.values[a - 1], c.values[b - 1]) < 0;
  });
  if (descending) {
    // Reversing the whole list also turns the ties round, so record 9 comes before record 1.
    std::reverse(want.begin(), want.end());
  }
  auto got = tix::recnos_in_order(**t, "V");
  ASSERT_TRUE(ok(got));
  EXPECT_EQ(*got, want);
}

// The lists mix signs, duplicates and close neighbours such as -0.001, 0 and 0.001. The date case
// stores the blank date twice, in records 2 and 6, beside the years 1 and 9999.
const std::vector<ValueOrderCase>& value_order_cases() {
  static const std::vector<ValueOrderCase> cases = {
      {"number",
       {"QTY", FieldType::kNumeric, 14, 3},
       {tix::num("2.5"), tix::num("-1000.5"), tix::num("0"), tix::num("-0.001"),
        tix::num("99999999.999"), tix::num("10"), tix::num("-1"), tix::num("0.001"),
        tix::num("2.5"), tix::num("100"), tix::num("-1000.5")},
       table::KeyType::kNumeric},
      {"float",
       {"RATE", FieldType::kFloat, 10, 2},
       {tix::num("1.25"), tix::num("-3.5"), tix::num("0"), tix::num("1.24"), tix::num("-3.49")},
       table::KeyType::kNumeric},
      {"date",
       {"RCVDATE", FieldType::kDate},
       {tix::date(2024, 2, 29), core::Value::date(core::Date()), tix::date(1899, 12, 31),
        tix::date(2000, 1, 1), tix::date(1999, 12, 31), core::Value::date(core::Date()),
        tix::date(2024, 2, 28), tix::date(1, 1, 1), tix::date(9999, 12, 31)},
       table::KeyType::kDate},
  };
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Values, OneValueTag,
                         ::testing::Combine(::testing::ValuesIn(value_order_cases()),
                                            ::testing::Bool()),
                         [](const auto& p) {
                           // The suffix keeps the two runs of a case apart, as in "date_ascending"
                           // and "date_descending", since test names must be unique.
                           return std::get<0>(p.param).name +
                                  (std::get<1>(p.param) ? "_descending" : "_ascending");
                         });

// --- tags that cannot be maintained ------------------------------------------------

struct UnusableCase {
  std::string name;
  std::string key;     // stored as is, bypassing the compiler
  std::string filter;  // likewise
  // What tag_status() and each refused write must report.
  core::StatusCode code;
};

void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

// PartsTable already brings in ::testing::Test, so the parameter is added through
// WithParamInterface, which has no Test base of its own.
class UnusableTag : public PartsTable, public ::testing::WithParamInterface<UnusableCase> {};

// A tag another program wrote with an expression we cannot use: every write is refused
// with a Status naming the table, the tag and the expression, nothing of the table or
// the index changes, and both tags still read.
TEST_P(UnusableTag, RefusesWritesAndLeavesEveryTagIntact) {
  const UnusableCase& c = GetParam();
  ASSERT_TRUE(ok(tag("TAGNUM", "tagnum")));
  // Done while TAGNUM is the only tag, because deletes are refused once ALIEN is there.
  ASSERT_TRUE(ok(t_->delete_record(4)));  // to be recalled below
  const std::string cdx = folder_.file("parts.cdx");
  {
    // Written straight into the file: a character key of 10 bytes over the records'
    // tagnum values, as the other program would have built it.
    t_->remove_observer(table::StructuralIndex::of(*t_).get());
    auto f = table::CdxFile::open(*core::posix_env(), cdx, {.shared = false});
    ASSERT_TRUE(ok(f));
    table::TagLayout spec;
    spec.name = "ALIEN";
    spec.key_expression = c.key;
    spec.for_expression = c.filter;
    spec.key_type = table::KeyType::kCharacter;
    spec.key_length = 10;
    ASSERT_TRUE(ok((*f)->create_tag(spec)));
    table::KeyList keys;
    for (uint32_t r = 1; r <= stock_rows().size(); ++r) {
      // Keys go in by record, 1 to 6, though the tag must read back by key. They are real tagnum
      // keys even when the stored expression could never produce them, so the tag stays readable.
      keys.emplace_back(table::character_key(stock_rows()[r - 1].tagnum, 10), r);
    }
    ASSERT_TRUE(ok((*f)->build_tag("ALIEN", keys)));
  }
  open(false);
  // Both copies are taken after the preparation above, so a difference later can only come from
  // the refused writes.
  const std::string dbf_before = testing_support::read_bytes(path_);
  const std::string cdx_before = testing_support::read_bytes(cdx);
  auto idx = table::StructuralIndex::of(*t_);
  ASSERT_NE(idx, nullptr);
  EXPECT_TRUE(ok(idx->tag_status("TAGNUM")));
  const core::Status problem = idx->tag_status("ALIEN");
  EXPECT_TRUE(fails_with(problem, c.code));

  // One write of each kind. Record 4 was deleted above, so its recall would be a real change, and
  // the elements of a braced list are evaluated in the order shown.
  const std::vector<core::Status> writes = {
      t_->append(tix::values({{kTagnum, tix::text("NEW"), false}})).status(),
      t_->replace(2, kTagnum, tix::text("Z1")),
      t_->delete_record(3),
      t_->recall_record(4),
  };
  for (const core::Status& s : writes) {
    EXPECT_TRUE(fails_with(s, c.code));
    EXPECT_NE(s.message().find(path_), std::string::npos) << s.message();
    EXPECT_NE(s.message().find("ALIEN"), std::string::npos) << s.message();
    // The message must quote the text at fault: the filter in the cases that have one, otherwise
    // the key.
    EXPECT_NE(s.message().find(c.filter.empty() ? c.key : c.filter), std::string::npos)
        << s.message();
  }
  EXPECT_EQ(testing_support::read_bytes(path_), dbf_before);
  EXPECT_EQ(testing_support::read_bytes(cdx), cdx_before);
  EXPECT_EQ(order("TAGNUM"), (std::vector<uint32_t>{2, 5, 1, 3, 6, 4}));
  // ALIEN was built from the same tagnum values, so it reads in the same order as TAGNUM.
  EXPECT_EQ(order("ALIEN"), (std::vector<uint32_t>{2, 5, 1, 3, 6, 4}));
  EXPECT_TRUE(ok(idx->file()->verify("ALIEN")));
}

// Some of these expressions parse but do not fit the stored tag, a character key of 10 bytes:
// "tagnum+loc" gives 10 + 4 = 14 bytes and "qty" gives a number. "STR(qty/supnum,10)" has the
// right length but divides by zero on a blank record.
INSTANTIATE_TEST_SUITE_P(
    Expressions, UnusableTag,
    ::testing::Values(
        UnusableCase{"unknown_field", "nosuchfield", "", core::StatusCode::kNotFound},
        UnusableCase{"unknown_function", "FROBNICATE(tagnum)", "", core::StatusCode::kUnsupported},
        UnusableCase{"syntax", "tagnum+", "", core::StatusCode::kSyntax},
        UnusableCase{"variable", "m.prefix+tagnum", "", core::StatusCode::kInvalidArgument},
        UnusableCase{"other_alias", "stock.tagnum", "", core::StatusCode::kInvalidArgument},
        UnusableCase{"fails_on_blank", "STR(qty/supnum,10)", "",
                     core::StatusCode::kInvalidArgument},
        UnusableCase{"wrong_type", "qty", "", core::StatusCode::kInvalidArgument},
        UnusableCase{"wrong_length", "tagnum+loc", "", core::StatusCode::kInvalidArgument},
        UnusableCase{"bad_for", "tagnum", ".NOT.DELETED(", core::StatusCode::kSyntax},
        UnusableCase{"for_not_logical", "tagnum", "qty+1", core::StatusCode::kInvalidArgument}),
    [](const auto& p) { return p.param.name; });

// An expression can be usable in general and still fail on particular data. Such a failure
// concerns the one write and does not shut the tag to others, unlike in the UnusableTag cases.
TEST_F(PartsTable, KeyFailingOnOneRecordRefusesThatWriteOnly) {
  // Fine on the blank record and on every stored one (qty <= 100), a type mismatch
  // once qty passes 500.
  ASSERT_TRUE(ok(tag("ODD", "IIF(qty>500,tagnum+1,tagnum)")));
  // A second tag, so there is something to watch when a later write succeeds.
  ASSERT_TRUE(ok(tag("LOC", "loc")));
  const std::string cdx_before = testing_support::read_bytes(folder_.file("parts.cdx"));
  auto before = t_->read_record(2);
  ASSERT_TRUE(ok(before));
  // With 900 the IIF takes its other branch and adds a number to a character field.
  const core::Status s = t_->replace(2, kQty, tix::num(900));
  EXPECT_TRUE(fails_with(s, core::StatusCode::kInvalidArgument));
  EXPECT_NE(s.message().find("tag ODD"), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("IIF(qty>500,tagnum+1,tagnum)"), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("record 2"), std::string::npos) << s.message();
  // Neither the record nor the index may keep a trace of the refused write.
  EXPECT_EQ(*t_->read_record(2), *before);
  EXPECT_EQ(testing_support::read_bytes(folder_.file("parts.cdx")), cdx_before);
  // Other writes go on.
  EXPECT_TRUE(ok(t_->replace(2, kLoc, tix::text("ZZ"))));
  // ZZ moves record 2 to the end, behind L1 (1, 5, 6), L2 (3) and X (4).
  EXPECT_EQ(order("LOC"), (std::vector<uint32_t>{1, 5, 6, 3, 4, 2}));
}

// --- byte 28 and opening ---------------------------------------------------------------

TEST_F(PartsTable, CreateTagStoresNormalisedTextAndSetsTheFlag) {
  EXPECT_EQ(flag_byte() & 1, 0);
  // Name, spacing, letter case and the "!" operator all differ from the stored form checked below.
  // The tag is created as "sup" and found as "SUP".
  ASSERT_TRUE(ok(tag("sup", "str( supnum , 7 ) + TAGNUM+loc", "!deleted()")));
  EXPECT_EQ(flag_byte() & 1, 1);
  auto info = table::StructuralIndex::of(*t_)->tag("SUP");
  ASSERT_TRUE(ok(info));
  EXPECT_EQ(info->name, "SUP");
  EXPECT_EQ(info->key_expression, "STR(supnum,7)+tagnum+loc");
  EXPECT_EQ(info->for_expression, ".NOT.DELETED()");
  // 7 for STR(supnum,7), 10 for tagnum and 4 for loc.
  EXPECT_EQ(info->key_length, 21u);
  EXPECT_EQ(info->options, 0x68);
  EXPECT_TRUE(std::filesystem::exists(folder_.file("parts.cdx")));

  // Upper-case table names get an upper-case index name.
  const std::string upper = folder_.file("STOCK.DBF");
  ASSERT_TRUE(ok(table::create_table(folder_.catalog(), upper, parts_fields())));
  auto t = folder_.open(upper, true);
  ASSERT_TRUE(ok(t));
  ASSERT_TRUE(ok(table::create_tag(**t, folder_.compiler(), {"T", "tagnum"})));
  EXPECT_TRUE(std::filesystem::exists(folder_.file("STOCK.CDX")));
}

TEST_F(PartsTable, StructuralFlagDecidesWhetherTheIndexOpens) {
  ASSERT_TRUE(ok(tag("TAGNUM", "tagnum")));
  const std::string cdx = folder_.file("parts.cdx");

  // Found whatever the case of its name.
  t_.reset();
  // The table is closed before the rename, and the next open has to find the file under its new
  // name.
  std::filesystem::rename(cdx, folder_.file("PARTS.CDX"));
  open(false);
  EXPECT_EQ(order("TAGNUM"), (std::vector<uint32_t>{2, 5, 1, 3, 6, 4}));
  ASSERT_TRUE(ok(t_->append(tix::values({{kTagnum, tix::text("A0"), false}}))));
  // The new record 7 has the key A0, which sorts before A1, so the renamed file is maintained as
  // well as read.
  EXPECT_EQ(order("TAGNUM"), (std::vector<uint32_t>{7, 2, 5, 1, 3, 6, 4}));

  // A clear bit ignores the file: no tags, and writes leave it alone.
  open(true);
  // Set on an exclusively opened table and followed by a new open, since the flag is tested here
  // for its effect on opening.
  ASSERT_TRUE(ok(t_->set_structural_index_flag(false)));
  open(false);
  EXPECT_TRUE(fails_with(table::TagCursor::open(*t_, "TAGNUM"), core::StatusCode::kNotFound));
  const std::string ignored = testing_support::read_bytes(folder_.file("PARTS.CDX"));
  // Changes a field the tag is built on, so an index in use would have had to change with it.
  ASSERT_TRUE(ok(t_->replace(1, kTagnum, tix::text("AAA"))));
  EXPECT_EQ(testing_support::read_bytes(folder_.file("PARTS.CDX")), ignored);

  // A set bit without the file: a warning, no index, writes work.
  open(true);
  ASSERT_TRUE(ok(t_->set_structural_index_flag(true)));
  // The table has to be closed before its index file is removed.
  t_.reset();
  std::filesystem::remove(folder_.file("PARTS.CDX"));
  open(false);
  ASSERT_EQ(t_->warnings().size(), 1u);
  EXPECT_EQ(t_->warnings()[0].kind, table::TableWarning::Kind::kMissingStructuralIndex);
  auto idx = table::StructuralIndex::of(*t_);
  ASSERT_NE(idx, nullptr);
  // An index object exists even without a file, and its status is good. That is why writes go
  // through here, while a damaged file makes the status fail and blocks them.
  EXPECT_FALSE(idx->has_file());
  EXPECT_TRUE(ok(idx->status()));
  EXPECT_TRUE(ok(t_->replace(1, kTagnum, tix::text("BBB"))));
  EXPECT_TRUE(fails_with(table::TagCursor::open(*t_, "TAGNUM"), core::StatusCode::kNotFound));
}

TEST_F(PartsTable, DamagedIndexFileRefusesWritesButTheTableOpens) {
  ASSERT_TRUE(ok(tag("TAGNUM", "tagnum")));
  t_.reset();
  std::string bytes = testing_support::read_bytes(folder_.file("parts.cdx"));
  // The tag directory's root pointer (bag header bytes 0-3) past the end of the file.
  const uint32_t past = static_cast<uint32_t>(bytes.size()) + 4096;
  // Stores the offset low byte first. For a file of 3072 bytes it would be 7168, or 0x1C00,
  // written as 00 1C 00 00.
  for (int i = 0; i < 4; ++i) {
    bytes[static_cast<size_t>(i)] = static_cast<char>(past >> (8 * i));
  }
  testing_support::write_bytes(folder_.file("parts.cdx"), bytes);
  open(false);
  auto idx = table::StructuralIndex::of(*t_);
  ASSERT_NE(idx, nullptr);
  EXPECT_FALSE(idx->status().ok());
  // Reading a record needs no index, so the data stays reachable while writes and cursors are
  // refused.
  EXPECT_TRUE(ok(t_->read_record(1)));
  EXPECT_FALSE(t_->replace(1, kTagnum, tix::text("X")).ok());
  EXPECT_FALSE(table::TagCursor::open(*t_, "TAGNUM").ok());
  // The rebuild from nothing, given the definitions, repairs it.
  open(true);
  // The definitions are passed in because the tag directory, where they would be read from, is
  // what was damaged.
  ASSERT_TRUE(ok(table::rebuild_index(*t_, folder_.compiler(), {{"TAGNUM", "tagnum"}})));
  EXPECT_TRUE(ok(t_->replace(1, kTagnum, tix::text("X"))));
  // X puts record 1 last, after A1 (2, 5), B22 (3, 6) and C7 (4).
  EXPECT_EQ(order("TAGNUM"), (std::vector<uint32_t>{2, 5, 3, 6, 4, 1}));
}

// --- creating, dropping, detaching -------------------------------------------------

TEST_F(PartsTable, CreateTagRefusals) {
  ASSERT_TRUE(ok(tag("TAGNUM", "tagnum")));
  struct Case {
    TagDefinition def;
    core::StatusCode code;
  };
  // Names match without regard to case, so "tagnum" clashes with TAGNUM. A variable such as
  // m.suffix is an invalid argument, while the bare word "suffix" is looked up as a field and not
  // found. REPLICATE(tagnum,25) would make a key of 10 x 25 = 250 bytes.
  const std::vector<Case> cases = {
      {{"TAGNUM", "loc"}, core::StatusCode::kExists},
      {{"tagnum", "loc"}, core::StatusCode::kExists},
      {{"1ST", "loc"}, core::StatusCode::kInvalidArgument},
      {{"TOOLONGNAME", "loc"}, core::StatusCode::kInvalidArgument},
      {{"BAD-NAME", "loc"}, core::StatusCode::kInvalidArgument},
      {{"VARKEY", "loc+m.suffix"}, core::StatusCode::kInvalidArgument},
      {{"BARE", "loc+suffix"}, core::StatusCode::kNotFound},
      {{"EMPTY", ""}, core::StatusCode::kInvalidArgument},
      {{"NOTLOGIC", "loc", "qty*2"}, core::StatusCode::kInvalidArgument},
      {{"SYNTAX", "loc+(tagnum"}, core::StatusCode::kSyntax},
      {{"TOOWIDE", "REPLICATE(tagnum,25)"}, core::StatusCode::kInvalidArgument},
      // Records 1, 3 and 6 share B22.
      {{"CAND", "tagnum", "", TagKind::kCandidate}, core::StatusCode::kExists},
  };
  // Compared after the whole list has run, so no refused definition may leave even a partial
  // change in the file.
  const std::string cdx_before = testing_support::read_bytes(folder_.file("parts.cdx"));
  for (const Case& c : cases) {
    const core::Status s = table::create_tag(*t_, folder_.compiler(), c.def);
    EXPECT_TRUE(fails_with(s, c.code)) << c.def.name;
  }
  EXPECT_EQ(table::StructuralIndex::of(*t_)->tag_names(), std::vector<std::string>{"TAGNUM"});
  EXPECT_EQ(testing_support::read_bytes(folder_.file("parts.cdx")), cdx_before);

  open(false);
  // The definition itself is valid; the shared open alone is the reason for the refusal.
  EXPECT_TRUE(fails_with(tag("LOC", "loc"), core::StatusCode::kInUse));
}

TEST_F(PartsTable, FailedFirstTagLeavesNoIndexFile) {
  // The duplicates come to light while the very first tag is being made, so both the new file and
  // the flag have to be left as if nothing had happened.
  EXPECT_TRUE(
      fails_with(tag("CAND", "tagnum", "", false, TagKind::kCandidate), core::StatusCode::kExists));
  EXPECT_FALSE(std::filesystem::exists(folder_.file("parts.cdx")));
  EXPECT_EQ(flag_byte() & 1, 0);
  // The same name works once the key is unique. Records 1 and 6 agree in tagnum and loc but differ
  // in the date, 5 and 6 January.
  EXPECT_TRUE(ok(tag("CAND", "tagnum+loc+DTOS(rcvdate)", "", false, TagKind::kCandidate)));
}

TEST_F(PartsTable, CandidateTagRefusesASecondRecordWithItsKey) {
  ASSERT_TRUE(ok(tag("CAND", "tagnum+loc+note", ".NOT.DELETED()", false, TagKind::kCandidate)));
  const std::string cdx_before = testing_support::read_bytes(folder_.file("parts.cdx"));
  // An exact copy of record 1, so its key B22, L1, a is already taken.
  EXPECT_TRUE(fails_with(t_->append(row_values(stock_rows()[0])), core::StatusCode::kExists));
  EXPECT_EQ(t_->record_count(), 6u);
  // Record 6 differs from record 1 only in the note among the key's fields, so writing "a" would
  // make the keys equal.
  EXPECT_TRUE(fails_with(t_->replace(6, kNote, tix::text("a")), core::StatusCode::kExists));
  EXPECT_EQ(testing_support::read_bytes(folder_.file("parts.cdx")), cdx_before);
  // Out of the tag once deleted (FOR), so its key is free; recalling it would clash.
  ASSERT_TRUE(ok(t_->delete_record(1)));
  ASSERT_TRUE(ok(t_->replace(6, kNote, tix::text("a"))));
  // Record 6 took over the key while record 1 was deleted, so bringing record 1 back would give
  // two entries with one key.
  const core::Status s = t_->recall_record(1);
  EXPECT_TRUE(fails_with(s, core::StatusCode::kExists));
  EXPECT_NE(s.message().find("Uniqueness of index CAND is violated"), std::string::npos)
      << s.message();
  // The refused recall must leave the delete mark in place.
  EXPECT_TRUE(*t_->deleted(1));
  // Record 1 is still out of the tag, and record 6 stands under its new key between A1 and B22
  // with L2.
  EXPECT_EQ(order("CAND"), (std::vector<uint32_t>{5, 2, 6, 3, 4}));
}

TEST_F(PartsTable, ReplaceOfFieldsNoTagReadsLeavesTheIndexFileAlone) {
  ASSERT_TRUE(ok(tag("TAGNUM", "tagnum")));
  ASSERT_TRUE(ok(tag("LIVE", "loc", ".NOT.DELETED()")));
  const std::string cdx = folder_.file("parts.cdx");
  open(false);
  const std::string before = testing_support::read_bytes(cdx);
  // The note appears in neither tag's key or filter.
  ASSERT_TRUE(ok(t_->replace(2, kNote, tix::text("changed"))));
  ASSERT_TRUE(ok(t_->replace(3, kTagnum, tix::text("B22"))));  // the same key
  EXPECT_EQ(testing_support::read_bytes(cdx), before);
  // The loc is unchanged, but the filter now rejects the record, so its entry has to go.
  ASSERT_TRUE(ok(t_->delete_record(4)));  // LIVE changes
  EXPECT_NE(testing_support::read_bytes(cdx), before);
}

TEST_F(PartsTable, DropTagAndDetach) {
  ASSERT_TRUE(ok(tag("TAGNUM", "tagnum")));
  ASSERT_TRUE(ok(tag("LOC", "loc")));
  // Given in lower case and still found, as tag names are matched regardless of case.
  ASSERT_TRUE(ok(table::drop_tag(*t_, "tagnum")));
  EXPECT_TRUE(fails_with(table::drop_tag(*t_, "TAGNUM"), core::StatusCode::kNotFound));
  EXPECT_EQ(table::StructuralIndex::of(*t_)->tag_names(), std::vector<std::string>{"LOC"});
  ASSERT_TRUE(ok(t_->replace(1, kLoc, tix::text("A"))));
  // Record 1 moves to the front with "A", so the tag that was kept is still maintained after its
  // neighbour was dropped.
  EXPECT_EQ(order("LOC"), (std::vector<uint32_t>{1, 5, 6, 2, 3, 4}));
  // Dropping the last tag detaches the index.
  ASSERT_TRUE(ok(table::drop_tag(*t_, "LOC")));
  EXPECT_EQ(flag_byte() & 1, 0);
  EXPECT_FALSE(std::filesystem::exists(folder_.file("parts.cdx")));

  ASSERT_TRUE(ok(tag("TAGNUM", "tagnum")));
  // Opened before the detach on purpose, to see what a cursor does when its index goes away under
  // it.
  auto c = table::TagCursor::open(*t_, "TAGNUM");
  ASSERT_TRUE(ok(c));
  ASSERT_TRUE(ok(table::detach_index(*t_)));
  EXPECT_EQ(flag_byte() & 1, 0);
  EXPECT_FALSE(std::filesystem::exists(folder_.file("parts.cdx")));
  // The cursor outlives the index and answers with kNotFound.
  EXPECT_TRUE(fails_with(c->first(), core::StatusCode::kNotFound));
  EXPECT_TRUE(ok(t_->replace(1, kTagnum, tix::text("Q"))));
  open(false);
  // The flag was cleared along with the file, so opening does not report a missing index.
  EXPECT_TRUE(t_->warnings().empty());
  EXPECT_TRUE(fails_with(table::detach_index(*t_), core::StatusCode::kInUse));
}

// Detaching writes the flag first and deletes the file only once that succeeded.
TEST(TableIndexDetach, FileStaysWhenTheFlagWriteFails) {
  testing_support::TempDir dir;
  // The catalog is given this environment and a pointer to the compiler, so both are declared
  // before it and destroyed after it.
  core::FaultEnv env(core::posix_env());
  expr::RecordKeyCompiler compiler;
  table::Catalog catalog(env);
  catalog.set_key_compiler(&compiler);
  const std::string path = dir.file("parts.dbf");
  ASSERT_TRUE(ok(table::create_table(catalog, path, parts_fields())));
  auto t = catalog.open(path, {.mode = table::ShareMode::kExclusive});
  ASSERT_TRUE(ok(t));
  ASSERT_TRUE(ok((*t)->append(row_values(stock_rows()[0]))));
  ASSERT_TRUE(ok(table::create_tag(**t, compiler, {"TAGNUM", "tagnum"})));
  // Counting starts here: the first write of the detach fails. The file checked below still exists
  // only because the flag is written before the file is deleted.
  env.fail_at(1);
  EXPECT_FALSE(table::detach_index(**t).ok());
  EXPECT_TRUE(env.fired());
  EXPECT_TRUE(std::filesystem::exists(dir.file("parts.cdx")));
  EXPECT_EQ(testing_support::read_bytes(path)[28] & 1, 1);
  // Still the table's index, still maintained.
  ASSERT_TRUE(ok((*t)->append(row_values(stock_rows()[1]))));
  auto got = tix::recnos_in_order(**t, "TAGNUM");
  ASSERT_TRUE(ok(got));
  // The append succeeded after the single fault, and A1 in record 2 sorts before B22 in record 1.
  EXPECT_EQ(*got, (std::vector<uint32_t>{2, 1}));
}

// --- seeks by value and cursors ----------------------------------------------------

TEST_F(PartsTable, SeeksByValue) {
  ASSERT_TRUE(ok(tag("TAGLOC", "tagnum+loc")));
  ASSERT_TRUE(ok(tag("QTY", "qty")));
  ASSERT_TRUE(ok(tag("RDATE", "rcvdate", "", true)));
  // `match` is what seek() returns and `recno` is where the cursor must stand afterwards, which is
  // checked for misses too.
  struct Case {
    std::string tag;
    core::Value value;
    table::SeekKind kind;
    bool match;
    uint32_t recno;  // 0: after the last entry
  };
  const auto exact = table::SeekKind::kExact;
  const auto nearest = table::SeekKind::kNearest;
  // A miss leaves the cursor on the next entry in the tag's order: 0.0005 falls between 0 (record
  // 3) and 0.001 (record 5) and stops at 5. An empty text is a prefix of any key and so matches
  // the first entry. For QTY, decimal, integer and real values all find their record.
  const std::vector<Case> cases = {
      {"TAGLOC", tix::text("A1        L2"), exact, true, 2},
      {"TAGLOC", tix::text("A1        L2   "), exact, true, 2},  // trailing blanks
      {"TAGLOC", tix::text("A1"), exact, false, 5},              // the whole key is "A1" + blanks
      {"TAGLOC", tix::text("A1"), nearest, true, 5},             // prefix
      {"TAGLOC", tix::text("A1     "), nearest, true, 5},        // its blanks dropped
      {"TAGLOC", tix::text("B"), nearest, true, 1},
      {"TAGLOC", tix::text("B3"), nearest, false, 4},
      {"TAGLOC", tix::text("D"), nearest, false, 0},
      {"TAGLOC", tix::text(""), nearest, true, 5},
      {"TAGLOC", tix::text("B22       L1    and more"), exact, false, 1},  // longer than the key
      {"QTY", tix::num("0"), exact, true, 3},
      {"QTY", core::Value::integer(100), exact, true, 4},
      {"QTY", core::Value::real(-0.5), exact, true, 6},
      {"QTY", tix::num("0.0005"), nearest, false, 5},
      {"QTY", tix::num("1000"), nearest, false, 0},
      {"RDATE", tix::date(2023, 1, 6), exact, true, 6},
      {"RDATE", tix::date(2023, 1, 7), nearest, false, 6},  // descending: the next older one
      {"RDATE", core::Value::date(core::Date()), exact, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + " " + c.value.display());
    // A new cursor for each case, so no position carries over from the case before.
    auto cur = table::TagCursor::open(*t_, c.tag);
    ASSERT_TRUE(ok(cur));
    auto hit = cur->seek(c.value, c.kind);
    ASSERT_TRUE(ok(hit));
    EXPECT_EQ(*hit, c.match);
    if (c.recno == 0) {
      EXPECT_TRUE(cur->after_last());
    } else {
      ASSERT_TRUE(cur->on_entry());
      EXPECT_EQ(cur->recno(), c.recno);
    }
  }
  auto cur = table::TagCursor::open(*t_, "TAGLOC");
  ASSERT_TRUE(ok(cur));
  // A value of the wrong type is refused and not converted, even text that spells out a date as
  // below.
  EXPECT_TRUE(fails_with(cur->seek(tix::num(1)), core::StatusCode::kInvalidArgument));
  cur = table::TagCursor::open(*t_, "RDATE");
  EXPECT_TRUE(fails_with(cur->seek(tix::text("20230106")), core::StatusCode::kInvalidArgument));
  EXPECT_TRUE(fails_with(table::TagCursor::open(*t_, "NOSUCH"), core::StatusCode::kNotFound));
}

TEST_F(PartsTable, CursorKeepsItsEntryAcrossARebuild) {
  ASSERT_TRUE(ok(tag("TAGNUM", "tagnum")));
  auto c = table::TagCursor::open(*t_, "TAGNUM");
  ASSERT_TRUE(ok(c));
  ASSERT_TRUE(ok(c->seek(tix::text("B22"))));
  // Moves from record 1 to record 3, the middle one of three equal keys. Key and record number are
  // both needed to find that place again.
  ASSERT_TRUE(ok(c->next()));
  EXPECT_EQ(c->recno(), 3u);
  // Without definitions the rebuild takes over the tags that are already there.
  ASSERT_TRUE(ok(table::rebuild_index(*t_, folder_.compiler())));
  auto more = c->next();
  ASSERT_TRUE(ok(more));
  // B22 is held by records 1, 3 and 6, so a cursor that had kept only its key could not be sure to
  // go on to 6.
  EXPECT_EQ(c->recno(), 6u);
  ASSERT_TRUE(ok(c->prev()));
  EXPECT_EQ(c->recno(), 3u);
}

TEST_F(PartsTable, StepReadsBlocksInTheTagsOrder) {
  ASSERT_TRUE(ok(tag("TAGD", "tagnum", "", true)));
  auto c = table::TagCursor::open(*t_, "TAGD");
  ASSERT_TRUE(ok(c));
  std::vector<table::IndexEntry> got;
  for (;;) {
    // Entries are added to `got`, which is not cleared between calls. With six entries the blocks
    // are 4 and 2, and the short count ends the loop.
    auto n = c->step(4, &got);
    ASSERT_TRUE(ok(n));
    if (*n < 4) {
      break;
    }
  }
  EXPECT_TRUE(c->after_last());
  std::vector<uint32_t> recnos;
  for (const auto& e : got) {
    recnos.push_back(e.recno);
    EXPECT_EQ(e.key, table::character_key(stock_rows()[e.recno - 1].tagnum, 10));
  }
  EXPECT_EQ(recnos, (std::vector<uint32_t>{4, 6, 3, 1, 5, 2}));
  // Backwards from the end, and on from where it stopped.
  got.clear();
  // From behind the last entry, the first step back gives record 2 and the second gives 5.
  auto n = c->step(2, &got, false);
  ASSERT_TRUE(ok(n));
  ASSERT_EQ(*n, 2u);
  EXPECT_EQ(got[0].recno, 2u);
  EXPECT_EQ(got[1].recno, 5u);
  // The cursor stands on record 5, the last entry handed out, so one step forward returns to 2.
  ASSERT_TRUE(ok(c->next()));
  EXPECT_EQ(c->recno(), 2u);
}

// --- fault loops ------------------------------------------------------------------

// Every write of an append (table, then index) failed in turn: the failure is
// reported; when it struck the index the record stands, the index is marked out of
// step and later writes are refused until a rebuild, after which table and tags agree.
TEST(TableIndexFaults, AppendWithTagsFailedAtEachWrite) {
  // These two make sure the loop really met both kinds of failure before it ends.
  bool struck_table = false;
  bool struck_index = false;
  // Has no upper limit: it ends in the first round where the append finishes before reaching the
  // write chosen to fail.
  for (int fail = 1;; ++fail) {
    SCOPED_TRACE("failing write " + std::to_string(fail));
    // Each round starts with a new folder and table, so damage from one round cannot affect the
    // next.
    testing_support::TempDir dir;
    core::FaultEnv env(core::posix_env());
    expr::RecordKeyCompiler compiler;
    table::Catalog catalog(env);
    catalog.set_key_compiler(&compiler);
    const std::string path = dir.file("parts.dbf");
    {
      // Lives in its own block, so the exclusive table is released before the table is opened
      // again below.
      auto t = stocked_table(catalog, path);
      ASSERT_TRUE(ok(t));
      ASSERT_TRUE(ok(table::create_tags(
          **t, compiler, {{"TAGNUM", "tagnum"}, {"LIVE", "loc", ".NOT.DELETED()"}})));
    }
    auto t = catalog.open(path);
    ASSERT_TRUE(ok(t));
    // Set after the preparation, so the count covers the append alone.
    env.fail_at(fail);
    auto appended = (*t)->append(row_values({"A0", "AA", ymd(2020, 1, 1), 1, "1", "new"}));
    if (!env.fired()) {
      ASSERT_TRUE(ok(appended));
      EXPECT_TRUE(struck_table);
      EXPECT_TRUE(struck_index);
      break;
    }
    ASSERT_FALSE(appended.ok());
    // Reads the table's state again after the failure, so the record count below can be used to
    // tell what the failed append left.
    ASSERT_TRUE(ok((*t)->refresh()));
    const uint32_t count = (*t)->record_count();
    auto idx = table::StructuralIndex::of(**t);
    // Seven means the record was stored on top of the six stock rows, so the failure came later,
    // in the index.
    if (count == 7) {
      struck_index = true;
      EXPECT_FALSE(idx->status().ok());
      // Refused although no tag reads the note: the index as a whole is out of step.
      EXPECT_FALSE((*t)->replace(1, kNote, tix::text("x")).ok());
    } else {
      struck_table = true;
      EXPECT_EQ(count, 6u);
      EXPECT_TRUE(ok(idx->status()));
    }
    t->reset();
    auto x = catalog.open(path, {.mode = table::ShareMode::kExclusive});
    ASSERT_TRUE(ok(x));
    // Zero turns the faults off, so the rebuild can run through.
    env.fail_at(0);
    ASSERT_TRUE(ok(table::rebuild_index(**x, compiler)));
    auto order = tix::recnos_in_order(**x, "TAGNUM");
    ASSERT_TRUE(ok(order));
    // TAGNUM has no filter, so it needs one entry per record, whether six or seven remain.
    EXPECT_EQ(order->size(), (*x)->record_count());
    // The write that was refused above must work again after the rebuild.
    ASSERT_TRUE(ok((*x)->replace(1, kNote, tix::text("x"))));
  }
}

// Every write of a tag creation failed in turn: the failure is reported and the table
// either has no index (flag clear, no file) or the tag complete.
TEST(TableIndexFaults, CreateTagFailedAtEachWrite) {
  // Ends as the append loop does, in the first round whose chosen write is never reached.
  for (int fail = 1;; ++fail) {
    SCOPED_TRACE("failing write " + std::to_string(fail));
    testing_support::TempDir dir;
    core::FaultEnv env(core::posix_env());
    expr::RecordKeyCompiler compiler;
    table::Catalog catalog(env);
    catalog.set_key_compiler(&compiler);
    const std::string path = dir.file("parts.dbf");
    auto t = stocked_table(catalog, path);
    ASSERT_TRUE(ok(t));
    env.fail_at(fail);
    const core::Status s = table::create_tag(**t, compiler, {"TAGNUM", "tagnum"});
    if (!env.fired()) {
      ASSERT_TRUE(ok(s));
      // The earlier rounds each hit a write, so this requires that creating a first tag takes at
      // least three of them.
      EXPECT_GT(fail, 3);
      break;
    }
    EXPECT_FALSE(s.ok());
    env.fail_at(0);
    // The table is closed and opened again so that the checks rest on what is on disk.
    t->reset();
    auto again = catalog.open(path, {.mode = table::ShareMode::kExclusive});
    ASSERT_TRUE(ok(again));
    const bool flag = (*again)->has_structural_index_flag();
    // Flag and file must agree: a set flag without a file, or a file without the flag, would be a
    // half-finished creation.
    EXPECT_EQ(flag, std::filesystem::exists(dir.file("parts.cdx")));
    if (flag) {
      auto order = tix::recnos_in_order(**again, "TAGNUM");
      ASSERT_TRUE(ok(order));
      // If the flag is set, the tag has to be complete, with its six entries in the right order.
      EXPECT_EQ(*order, (std::vector<uint32_t>{2, 5, 1, 3, 6, 4}));
    }
    // A different name, because TAGNUM may already exist. Whichever state the failure left, the
    // table must accept another tag.
    ASSERT_TRUE(ok(table::create_tag(**again, compiler, {"TAGNUM2", "tagnum"})));
  }
}

}  // namespace
