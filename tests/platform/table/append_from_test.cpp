// Appending by field name into a table held exclusively, where records are written a
// block at a time: the file must end up as record-by-record appends leave it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/table/bulk_writer.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/platform/table/table_testing.h"
#include "tests/support/test_util.h"

namespace {

using table::FieldSpec;
using table::FieldType;
using table::OpenOptions;
using table::ShareMode;
using table::Table;
using table_testing::has_code;
using table_testing::is_ok;

// The zero widths of the date and logical fields are filled in by normalize_specs before
// write_source lays out a record.
const std::vector<FieldSpec>& source_fields() {
  static const std::vector<FieldSpec> v = {
      {"NAME", FieldType::kCharacter, 12, 0}, {"AMT", FieldType::kNumeric, 10, 2},
      {"QTY", FieldType::kNumeric, 5, 0},     {"WHEN", FieldType::kDate, 0, 0},
      {"OK", FieldType::kLogical, 0, 0},      {"RATE", FieldType::kFloat, 9, 3}};
  return v;
}

// Field bytes as other programs leave them: canonical numbers and dates, and numbers
// without their decimals, with leading zeros, negative zero, blanks, NULs, dates of
// zeros, logicals in lower case or blank.
const std::vector<std::vector<std::string>>& odd_bytes() {
  // One list for each field, in the order of source_fields(). The lists differ in length and may
  // hold values shorter than the field, which write_source pads with blanks.
  static const std::vector<std::vector<std::string>> v = {
      {"plain", "one name", "       too", ""},
      {"     12.50", "        12", "   0012.50", "     -0.00", "      0.50", "      -.50",
       "          ", std::string(10, '\0'), "  -1234.56", "       .50", "  12.5    "},
      {"   -5", "    0", "   -0", "   +5", "  007", "     ", "12345", std::string(5, '\0')},
      {"20240229", "00000000", std::string(8, '\0'), "        ", "19991231"},
      {"T", "F", " ", "t", "Y", "?", "n"},
      {"    1.250", "   -0.000", "        1", "         "},
  };
  return v;
}

class AppendFromTest : public ::testing::Test {
 protected:
  // A source of `count` records cycling through odd_bytes(), every 13th deleted.
  void write_source(uint32_t count) {
    // Raw record bytes go through a BulkWriter, because storing typed values would not keep forms
    // such as "-.50", "007" or NULs.
    core::Env& env = *core::posix_env();
    auto specs = table::normalize_specs(source_fields());
    ASSERT_TRUE(is_ok(specs));
    auto out = env.open(file("src.dbf"), core::OpenMode::kReadWrite,
                        core::CreateMode::kCreateOrTruncate);
    ASSERT_TRUE(is_ok(out));
    auto writer = table::BulkWriter::create(**out, *specs, 0x03, false);
    ASSERT_TRUE(is_ok(writer));
    const table::RecordLayout& layout = writer->layout();
    for (uint32_t n = 0; n < count; ++n) {
      std::string rec = layout.blank_record();
      for (size_t f = 0; f < odd_bytes().size(); ++f) {
        const auto& choices = odd_bytes()[f];
        // Field f moves to its next value after f + 1 records, so the fields drift apart and form
        // many combinations. Record index 10 takes NAME entry 2, AMT entry 5 (10 / 2) and QTY
        // entry 3 (10 / 3).
        std::string bytes = choices[(n / (f + 1)) % choices.size()];
        const table::Field& field = layout.fields()[f];
        // Brings the value to the exact field width, so that the replace below keeps the record
        // length and the later offsets.
        bytes.resize(field.width, ' ');
        rec.replace(field.offset, field.width, bytes);
      }
      // The first byte of a record is its deletion flag. Indexes 12, 25 and so on are records 13,
      // 26 and so on, counted from 1.
      if (n % 13 == 12) {
        rec[0] = '*';
      }
      ASSERT_TRUE(is_ok(writer->add(rec)));
    }
    ASSERT_TRUE(is_ok(writer->finish()));
  }

  std::shared_ptr<Table> open(const std::string& name, ShareMode mode) {
    OpenOptions o;
    o.mode = mode;
    auto t = catalog_.open(file(name), o);
    EXPECT_TRUE(is_ok(t));
    // Returns null after a failed open, so callers must assert on the pointer before using it.
    return t.ok() ? *t : nullptr;
  }

  std::string bytes_of(const std::string& name) {
    auto b = core::read_file(*core::posix_env(), file(name));
    EXPECT_TRUE(is_ok(b));
    return b.ok() ? *b : std::string();
  }

  std::string file(const std::string& name) const { return dir_.file(name); }

  // Declared before the catalog, so it is destroyed after it: the directory outlives the catalog
  // that has files open in it.
  testing_support::TempDir dir_;
  table::Catalog catalog_{*core::posix_env()};
};

// Runs the same append twice, into a shared target that takes single records and an exclusive one
// that takes blocks, and compares the two files byte for byte.
TEST_F(AppendFromTest, ExclusiveTargetGetsTheBytesOfRecordByRecordAppends) {
  struct Case {
    const char* what;
    std::vector<FieldSpec> fields;
  };
  // The first case needs no conversion. The second makes values change width and type on the way,
  // and MINE has no source field to fill it.
  const std::vector<Case> cases = {
      {"the source's structure", source_fields()},
      {"other widths, types and a field of its own",
       {{"NAME", FieldType::kCharacter, 8, 0},
        {"AMT", FieldType::kNumeric, 12, 3},
        {"QTY", FieldType::kCharacter, 6, 0},
        {"WHEN", FieldType::kCharacter, 10, 0},
        {"OK", FieldType::kCharacter, 1, 0},
        {"RATE", FieldType::kNumeric, 9, 3},
        {"MINE", FieldType::kCharacter, 4, 0}}},
  };
  write_source(30000);  // more than one block of records
  auto src = open("src.dbf", ShareMode::kShared);
  ASSERT_TRUE(src);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> files;
    // The share mode is what selects the path: can_append_records() is true only for the exclusive
    // target, which the assertion below confirms before the result is relied on.
    for (const ShareMode mode : {ShareMode::kShared, ShareMode::kExclusive}) {
      const std::string name = mode == ShareMode::kShared ? "one_by_one.dbf" : "blocks.dbf";
      // Overwriting is needed because the second case reuses both file names.
      ASSERT_TRUE(is_ok(table::create_table(catalog_, file(name), c.fields, {.overwrite = true})));
      {
        // The inner block lets go of the table before bytes_of reads its file and before the next
        // case creates it anew.
        auto dest = open(name, mode);
        ASSERT_TRUE(dest);
        ASSERT_EQ(dest->can_append_records(), mode == ShareMode::kExclusive);
        ASSERT_TRUE(is_ok(dest->append_blank()));  // appends go after what is there
        auto n = table::append_from(*dest, *src);
        ASSERT_TRUE(is_ok(n));
        // Deleted source records are not copied: 30000 - 2307 = 27693. The target holds one more,
        // the blank record added first.
        EXPECT_EQ(*n, 30000u - 30000u / 13);
        EXPECT_EQ(dest->record_count(), *n + 1);
      }
      files.push_back(bytes_of(name));
    }
    // Compared with EXPECT_TRUE so that a mismatch does not print two large files.
    EXPECT_TRUE(files[0] == files[1]);
  }
}

// A value the target cannot hold stops the run after the records before it, as
// record-by-record appends stop.
TEST_F(AppendFromTest, ExclusiveTargetStopsWhereRecordByRecordStops) {
  write_source(20000);
  {
    // The edit has its own block, so the exclusive handle is gone before the source is opened
    // again as shared.
    auto src = open("src.dbf", ShareMode::kExclusive);
    ASSERT_TRUE(src);
    // Records count from 1 and fields from 0, so this is AMT of record 15000. The value fills the
    // 10 characters of the source field but cannot fit the target's 8. The record is not a deleted
    // one: index 14999 leaves 10 when divided by 13.
    ASSERT_TRUE(is_ok(src->replace(15000, 1, core::Value::number(*core::Decimal::parse("9999999.99")))));
  }
  auto src = open("src.dbf", ShareMode::kShared);
  ASSERT_TRUE(src);
  std::vector<std::string> messages;
  for (const ShareMode mode : {ShareMode::kShared, ShareMode::kExclusive}) {
    const std::string name = mode == ShareMode::kShared ? "one_by_one.dbf" : "blocks.dbf";
    ASSERT_TRUE(is_ok(table::create_table(catalog_, file(name),
                                          {{"AMT", FieldType::kNumeric, 8, 2}})));
    auto dest = open(name, mode);
    ASSERT_TRUE(dest);
    auto n = table::append_from(*dest, *src);
    ASSERT_TRUE(has_code(n, core::StatusCode::kOverflow));
    // Of the 14999 records before the bad one 1153 are deleted, which leaves 13846 copied.
    const uint32_t before = 14999 - 14999 / 13;
    EXPECT_NE(n.status().message().find("source record 15000 after " + std::to_string(before) +
                                        " records"),
              std::string::npos)
        << n.status().message();
    EXPECT_EQ(dest->record_count(), before);
    std::string m = n.status().message();
    // The messages contain the target's file name, which differs between the runs; it is replaced
    // so that the rest can be compared.
    for (size_t at = m.find(name); at != std::string::npos; at = m.find(name)) {
      m.replace(at, name.size(), "DEST");
    }
    messages.push_back(m);
  }
  EXPECT_EQ(messages[0], messages[1]);
}

// Lets each change through and counts it afterwards, so the count shows whether appends were
// announced one by one.
class Watcher : public table::TableObserver {
 public:
  core::Status before_change(const table::ChangeEvent&) override { return core::Status::Ok(); }
  core::Status after_change(const table::ChangeEvent&) override {
    ++appends;
    return core::Status::Ok();
  }
  core::Status after_rewrite(table::RewriteKind) override { return core::Status::Ok(); }
  int appends = 0;
};

// Bulk appends need whole records and no observer. append_from must notice an observer by itself
// and fall back to single appends.
TEST_F(AppendFromTest, RecordsGoInBulkOnlyWhereNothingMustSeeEachOne) {
  write_source(100);
  auto src = open("src.dbf", ShareMode::kShared);
  ASSERT_TRUE(src);
  ASSERT_TRUE(is_ok(table::create_table(catalog_, file("dest.dbf"), source_fields())));
  auto dest = open("dest.dbf", ShareMode::kExclusive);
  ASSERT_TRUE(dest);
  const std::string one(dest->record_length(), ' ');
  // One byte short of a record: a length that is not a whole record is refused, even on a table
  // that allows bulk appends.
  EXPECT_TRUE(has_code(dest->append_records(one.substr(1)), core::StatusCode::kInvalidArgument));

  // An observer that must see every append gets every one.
  auto watcher = std::make_shared<Watcher>();
  dest->add_observer(watcher);
  EXPECT_FALSE(dest->can_append_records());
  // The length is right this time, so the refusal comes from the observer.
  EXPECT_TRUE(has_code(dest->append_records(one), core::StatusCode::kInvalidArgument));
  auto n = table::append_from(*dest, *src);
  ASSERT_TRUE(is_ok(n));
  // With 100 source records, 7 of them deleted, the observer hears of 93 appends.
  EXPECT_EQ(watcher->appends, static_cast<int>(*n));
  dest->remove_observer(watcher.get());

  // Removing the observer makes bulk appends possible again on the same open table.
  ASSERT_TRUE(dest->can_append_records());
  auto first = dest->append_records(one + one);
  ASSERT_TRUE(is_ok(first));
  // The call returns the number of the first new record: 94 after 93 copies. Two records went in,
  // so both counts become 95.
  EXPECT_EQ(*first, *n + 1);
  EXPECT_EQ(dest->record_count(), *n + 2);
  EXPECT_EQ(dest->header_record_count(), *n + 2);
}

}  // namespace
