// Whole-table operations: pack, zap, copy structure, copy records, append from.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/env.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/platform/table/table_testing.h"
#include "tests/support/test_util.h"

namespace {

using core::Value;
using table::Catalog;
using table::FieldSpec;
using table::FieldType;
using table::FieldValue;
using table::OpenOptions;
using table::ShareMode;
using table::Table;

// The parse result is dereferenced unchecked, so pass only valid decimal text.
Value num(const char* text) { return Value::number(*core::Decimal::parse(text)); }
Value text(const std::string& t) { return Value::text(t); }

class OpsTest : public ::testing::Test {
 protected:
  // ITEMS: 10 records; even record numbers deleted; odd ones have a memo.
  std::shared_ptr<Table> make_items(ShareMode mode) {
    // The tests address these fields by position: 0 is ITEM, 1 is QTY and 2 is NOTES.
    const std::vector<FieldSpec> fields = {{"ITEM", FieldType::kCharacter, 8, 0},
                                           {"QTY", FieldType::kNumeric, 6, 1},
                                           {"NOTES", FieldType::kMemo, 0, 0}};
    EXPECT_OK(table::create_table(catalog_, dir_.file("items.dbf"), fields));
    OpenOptions options;
    options.mode = mode;
    auto t = catalog_.open(dir_.file("items.dbf"), options);
    EXPECT_OK(t);
    for (int i = 1; i <= 10; ++i) {
      std::vector<FieldValue> v = {{0, text("I" + std::to_string(i))},
                                   {1, num(std::to_string(i).c_str())}};
      // Each of these memos is 114 characters long: 13 of fixed text, one digit and 100 dots. Even
      // records get no memo value at all.
      if (i % 2 == 1) {
        v.push_back({2, text("memo of item " + std::to_string(i) + std::string(100, '.'))});
      }
      EXPECT_OK((*t)->append(v));
    }
    // The deleted records are exactly those without a memo, so the survivors 1, 3, 5, 7 and 9 all
    // have a memo to carry over.
    for (uint32_t r = 2; r <= 10; r += 2) {
      EXPECT_OK((*t)->delete_record(r));
    }
    return *t;
  }

  // Declared before the catalog and therefore destroyed after it, so the directory outlives the
  // catalog that works in it.
  testing_support::TempDir dir_;
  Catalog catalog_{*core::posix_env()};
};

// Records the kind of each whole-table rewrite in call order. The two change hooks accept
// everything, so appends and replaces go through unhindered.
class Counter : public table::TableObserver {
 public:
  core::Status before_change(const table::ChangeEvent&) override { return core::Status::Ok(); }
  core::Status after_change(const table::ChangeEvent&) override { return core::Status::Ok(); }
  core::Status after_rewrite(table::RewriteKind kind) override {
    rewrites.push_back(kind);
    return core::Status::Ok();
  }
  std::vector<table::RewriteKind> rewrites;
};

TEST_F(OpsTest, PackDropsDeletedRecordsAndCompactsMemos) {
  auto t = make_items(ShareMode::kExclusive);
  auto counter = std::make_shared<Counter>();
  t->add_observer(counter);
  // Rewrite record 1's memo to a longer text: its old blocks become garbage.
  ASSERT_OK(t->replace(1, 2, text(std::string(400, 'z'))));
  // Measured after the replace, so the size includes the abandoned blocks. No deleted record has a
  // memo, so the smaller file expected after the pack must come from dropping that garbage.
  const auto fpt_before = std::filesystem::file_size(dir_.path() / "items.fpt");

  ASSERT_OK(t->pack());
  EXPECT_EQ(t->record_count(), 5u);
  EXPECT_EQ(counter->rewrites, std::vector<table::RewriteKind>{table::RewriteKind::kPack});
  for (uint32_t r = 1; r <= 5; ++r) {
    // Pack keeps the record order and closes the gaps, so new record r holds old item 2r - 1:
    // record 3 is I5 and record 5 is I9.
    const int item = static_cast<int>(2 * r - 1);
    EXPECT_FALSE(*t->deleted(r));
    // Character values come back padded to the field width, so I5 is compared as I5 followed by
    // six spaces.
    EXPECT_EQ(t->value(r, 0)->as_text(), core::pad_right("I" + std::to_string(item), 8));
    const std::string expected_memo =
        r == 1 ? std::string(400, 'z')
               : "memo of item " + std::to_string(item) + std::string(100, '.');
    EXPECT_EQ(t->value(r, 2)->as_text(), expected_memo);
  }
  EXPECT_LT(std::filesystem::file_size(dir_.path() / "items.fpt"), fpt_before);
  const std::string b = testing_support::read_bytes(dir_.path() / "items.dbf");
  // Read from the raw file rather than through the table object: bytes 4 to 7 of the header hold
  // the record count, low byte first.
  EXPECT_EQ(table_testing::get_le(b, 4, 4), 5u);
  // The extra byte is the end mark checked on the next line.
  EXPECT_EQ(b.size(), t->header_length() + 5u * t->record_length() + 1);
  EXPECT_EQ(b.back(), 0x1A);
  // No temporary file is left, and the table can be written after the pack.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    names.push_back(e.path().filename().string());
  }
  // A directory iterator promises no order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"items.dbf", "items.fpt"}));
  ASSERT_OK(t->append_blank());
  EXPECT_EQ(t->record_count(), 6u);
}

TEST_F(OpsTest, PackAndZapNeedExclusiveUse) {
  auto t = make_items(ShareMode::kShared);
  EXPECT_CODE(t->pack(), kInUse);
  EXPECT_CODE(t->zap(), kInUse);
  // The refused calls must change nothing. The count still includes the five records marked as
  // deleted.
  EXPECT_EQ(t->record_count(), 10u);
}

// The exclusive lock passes to the packed file with its name: another user still
// cannot open the table after a pack.
TEST_F(OpsTest, PackedTableStaysExclusive) {
  auto t = make_items(ShareMode::kExclusive);
  ASSERT_OK(t->pack());
  // A separate catalog acts as another user. Opening through catalog_ again would just share the
  // table object it already has.
  Catalog other(*core::posix_env());
  EXPECT_CODE(other.open(dir_.file("items.dbf")), kInUse);
  auto busy = other.in_use(dir_.file("items.dbf"));
  ASSERT_OK(busy);
  EXPECT_TRUE(*busy);
}

TEST_F(OpsTest, ZapEmptiesTableAndMemo) {
  auto t = make_items(ShareMode::kExclusive);
  auto counter = std::make_shared<Counter>();
  t->add_observer(counter);
  ASSERT_OK(t->zap());
  EXPECT_EQ(t->record_count(), 0u);
  EXPECT_EQ(counter->rewrites, std::vector<table::RewriteKind>{table::RewriteKind::kZap});
  const std::string b = testing_support::read_bytes(dir_.path() / "items.dbf");
  // Nothing is left but the header and the end mark.
  EXPECT_EQ(b.size(), t->header_length() + 1u);
  EXPECT_EQ(b.back(), 0x1A);
  EXPECT_EQ(table_testing::get_le(b, 4, 4), 0u);
  // The emptied memo file keeps just its 512-byte header.
  EXPECT_EQ(std::filesystem::file_size(dir_.path() / "items.fpt"), 512u);
  // Writing a memo after the zap shows that the cut-down memo file is still usable and that record
  // numbers start again at 1.
  const std::vector<FieldValue> v = {{2, text("after zap")}};
  ASSERT_OK(t->append(v));
  EXPECT_EQ(t->value(1, 2)->as_text(), "after zap");
}

TEST_F(OpsTest, CopyRecordsSkipsDeletedAndCopiesMemos) {
  auto t = make_items(ShareMode::kShared);
  table::CopyOptions options;
  // Names match without regard to case, and their order here sets the field order of the copy:
  // NOTES becomes field 0 and ITEM field 1.
  options.fields = {"notes", "ITEM"};
  auto copied = table::copy_records(catalog_, *t, dir_.file("copy.dbf"), options);
  ASSERT_OK(copied);
  EXPECT_EQ(*copied, 5u);
  auto c = catalog_.open(dir_.file("copy.dbf"));
  ASSERT_OK(c);
  ASSERT_EQ((*c)->fields().size(), 2u);
  EXPECT_EQ((*c)->fields()[0].name, "NOTES");
  EXPECT_EQ((*c)->fields()[1].name, "ITEM");
  // The version byte depends on the fields chosen: this copy has a memo field and gets 0xF5, while
  // the copy below without one gets 0x03.
  EXPECT_EQ((*c)->version(), 0xF5);
  EXPECT_EQ((*c)->code_page_mark(), 0x03);
  // Source record 2 is deleted and skipped, so record 2 of the copy is item 3.
  EXPECT_EQ((*c)->value(2, 1)->as_text(), core::pad_right("I3", 8));
  EXPECT_EQ((*c)->value(2, 0)->as_text(), "memo of item 3" + std::string(100, '.'));

  options.fields = {"ITEM"};
  // Deleted records are now copied too and keep their mark, as the check on record 2 shows. The
  // option stays set for the later calls.
  options.include_deleted = true;
  auto all = table::copy_records(catalog_, *t, dir_.file("all.dbf"), options);
  ASSERT_OK(all);
  EXPECT_EQ(*all, 10u);
  auto a = catalog_.open(dir_.file("all.dbf"));
  ASSERT_OK(a);
  EXPECT_EQ((*a)->version(), 0x03);
  EXPECT_TRUE(*(*a)->deleted(2));
  // Without a memo field in the copy, no memo file is created.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "all.fpt"));

  // An existing destination is refused, not overwritten.
  EXPECT_CODE(table::copy_records(catalog_, *t, dir_.file("all.dbf"), options), kExists);
  options.fields = {"NOPE"};
  EXPECT_CODE(table::copy_records(catalog_, *t, dir_.file("x.dbf"), options), kInvalidArgument);
  // The unknown field name must be found before anything is created, so no half-made table
  // remains.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "x.dbf"));
}

// A native table copied to the older format: I -> N, Y -> F, T -> D, memo kept.
TEST_F(OpsTest, CopyOfANativeSampleConvertsTypes) {
  SKIP_WITHOUT_SAMPLES();
  OpenOptions ro;
  // Opened read-only, so the test can't alter the sample files.
  ro.read_only = true;
  auto src = catalog_.open(testing_support::sample("native_calls.dbf"), ro);
  ASSERT_OK(src);
  ASSERT_OK(table::copy_structure(catalog_, **src, dir_.file("shape.dbf")));
  auto shape = catalog_.open(dir_.file("shape.dbf"));
  ASSERT_OK(shape);
  EXPECT_EQ((*shape)->record_count(), 0u);
  std::string types;
  for (const auto& f : (*shape)->fields()) {
    // The enum values are the type letters themselves, so the cast builds a string with one letter
    // per field.
    types += static_cast<char>(f.type);
  }
  EXPECT_EQ(types, "NNDDCM");
  // Eleven characters hold any 32-bit integer: the longest, -2147483648, has ten digits and a
  // sign.
  EXPECT_EQ((*shape)->fields()[0].width, 11);

  auto n = table::copy_records(catalog_, **src, dir_.file("calls.dbf"));
  ASSERT_OK(n);
  EXPECT_EQ(*n, 16u);
  auto copy = catalog_.open(dir_.file("calls.dbf"));
  ASSERT_OK(copy);
  EXPECT_EQ((*copy)->value(1, 0)->as_number(), core::Decimal::from_int(1));
  // The source field is a date with a time; the D field keeps the date and drops the time.
  EXPECT_EQ((*copy)->value(1, 2)->as_date(), *core::Date::from_ymd(1994, 11, 21));
  EXPECT_EQ((*copy)->value(1, 5)->as_text(), (*src)->value(1, 5)->as_text());

  // This sample has two fields whose names differ only in case, and the copy refuses to create
  // such a table.
  auto dup = catalog_.open(testing_support::sample("03_dupname.dbf"), ro);
  ASSERT_OK(dup);
  EXPECT_CODE(table::copy_structure(catalog_, **dup, dir_.file("dup.dbf")), kInvalidArgument);
}

TEST_F(OpsTest, AppendFromMatchesNamesAndConverts) {
  const std::vector<FieldSpec> src_fields = {
      {"PARTNO", FieldType::kNumeric, 6, 0},  {"QTY", FieldType::kCharacter, 8, 0},
      {"DUE", FieldType::kCharacter, 10, 0},  {"COST", FieldType::kNumeric, 8, 2},
      {"EXTRA", FieldType::kCharacter, 3, 0}, {"INSTOCK", FieldType::kCharacter, 3, 0}};
  // The lists differ on purpose: partno must match PARTNO despite its case, EXTRA has no
  // destination and is ignored, and ONLYHERE has no source and stays blank.
  const std::vector<FieldSpec> dest_fields = {
      {"partno", FieldType::kCharacter, 8, 0}, {"QTY", FieldType::kNumeric, 7, 2},
      {"DUE", FieldType::kDate, 0, 0},         {"COST", FieldType::kNumeric, 8, 2},
      {"INSTOCK", FieldType::kLogical, 0, 0},  {"ONLYHERE", FieldType::kCharacter, 4, 0}};
  ASSERT_OK(table::create_table(catalog_, dir_.file("src.dbf"), src_fields));
  ASSERT_OK(table::create_table(catalog_, dir_.file("dest.dbf"), dest_fields));
  auto src = catalog_.open(dir_.file("src.dbf"));
  auto dest = catalog_.open(dir_.file("dest.dbf"));
  ASSERT_OK(src);
  ASSERT_OK(dest);
  // The texts exercise the conversions: " 12.5 ea" gives 12.5 despite the space and the trailing
  // unit, 03/05/2024 is read month first as 5 March, and Yes becomes true.
  const std::vector<FieldValue> r1 = {{0, num("4711")},
                                      {1, text(" 12.5 ea")},
                                      {2, text("03/05/2024")},
                                      {3, num("9.99")},
                                      {5, text("Yes")}};
  const std::vector<FieldValue> r2 = {{0, num("42")}};  // COST blank
  const std::vector<FieldValue> r3 = {{0, num("99")}};
  ASSERT_OK((*src)->append(r1));
  ASSERT_OK((*src)->append(r2));
  ASSERT_OK((*src)->append(r3));
  ASSERT_OK((*src)->delete_record(3));

  auto n = table::append_from(**dest, **src);
  ASSERT_OK(n);
  EXPECT_EQ(*n, 2u);
  Table& d = **dest;
  EXPECT_EQ(d.record_count(), 2u);
  // A number put into a character field is right-aligned: 4711 in width 8 gets four leading
  // spaces.
  EXPECT_EQ(d.value(1, 0)->as_text(), "    4711");
  EXPECT_EQ(d.value(1, 1)->as_number(), *core::Decimal::parse("12.5"));
  EXPECT_EQ(d.value(1, 2)->as_date(), *core::Date::from_ymd(2024, 3, 5));
  EXPECT_EQ(d.value(1, 3)->as_number(), *core::Decimal::parse("9.99"));
  EXPECT_TRUE(d.value(1, 4)->as_logical());
  auto rec2 = d.read_record(2);
  ASSERT_OK(rec2);
  EXPECT_TRUE(d.is_blank(*rec2, 3));  // blank stays blank, not 0.00
  EXPECT_TRUE(d.is_blank(*rec2, 5));
  EXPECT_FALSE(d.file_locked());  // the run's file lock is released

  table::AppendFromOptions with_deleted;
  with_deleted.include_deleted = true;
  // The second run adds three records to the two already there. Deleted source record 3 therefore
  // lands as record 5 and keeps its mark.
  n = table::append_from(d, **src, with_deleted);
  ASSERT_OK(n);
  EXPECT_EQ(*n, 3u);
  EXPECT_TRUE(*d.deleted(5));
}

TEST_F(OpsTest, AppendFromStopsAtAValueThatDoesNotFit) {
  ASSERT_OK(
      table::create_table(catalog_, dir_.file("src.dbf"), {{"QTY", FieldType::kNumeric, 8, 0}}));
  ASSERT_OK(
      table::create_table(catalog_, dir_.file("dest.dbf"), {{"QTY", FieldType::kNumeric, 3, 0}}));
  auto src = catalog_.open(dir_.file("src.dbf"));
  auto dest = catalog_.open(dir_.file("dest.dbf"));
  ASSERT_OK(src);
  ASSERT_OK(dest);
  // The middle value needs six digits but the destination field is three wide, so the run fails at
  // source record 2.
  for (const char* q : {"5", "123456", "7"}) {
    const std::vector<FieldValue> v = {{0, num(q)}};
    ASSERT_OK((*src)->append(v));
  }
  auto n = table::append_from(**dest, **src);
  ASSERT_CODE(n, kOverflow);
  EXPECT_NE(n.status().message().find("source record 2 after 1 records"), std::string::npos)
      << n.status().message();
  // Nothing is rolled back: the 5 appended before the failure stays, and the 7 after it is never
  // reached.
  EXPECT_EQ((*dest)->record_count(), 1u);
}

}  // namespace
