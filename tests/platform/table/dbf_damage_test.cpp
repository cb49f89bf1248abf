// Damaged tables: each header check a damaged file can fail gives kCorruption naming
// the file, the field and the offset; a count past the records present is a warning;
// damaged record bytes and memo pointers fail the read of that value only.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/memory_env.h"
#include "platform/table/table.h"
#include "tests/platform/table/table_testing.h"

namespace {

using core::StatusCode;
using table_testing::build_dbf;
using table_testing::put_le;
using table_testing::RawField;

// After the deletion flag, PARTNO starts at byte 1 of a record, QTY at 7 and DUE at 12. The
// offsets in the tests below depend on this.
const std::vector<RawField> kFields = {{"PARTNO", 'C', 6}, {"QTY", 'N', 5, 1}, {"DUE", 'D', 8}};

// With the header and the closing 0x1A the file is 129 + 2 * 20 + 1 = 170 bytes long. The second
// record has a blank date.
std::string good_table() {
  // deleted flag, PARTNO C(6), QTY N(5,1), DUE D: 20 bytes a record.
  return build_dbf(0x03, kFields,
                   {std::string(" ") + "BOLT  " + " 12.5" + "20240305",
                    std::string(" ") + "NUT   " + " -1.0" + "        "});
}

// The fixed part, three field descriptors of 32 bytes each and the terminator byte: 129.
constexpr size_t kHeaderLength = 32 + 32 * 3 + 1;

// One way to damage a table: damage edits the bytes of a good file in place, and opening the
// result must fail with code.
struct DamageCase {
  const char* label;
  std::function<void(std::string&)> damage;
  StatusCode code;
  std::vector<std::string> message_parts;  // each must appear in the message
};

// googletest finds this by argument lookup, so it must stay in the namespace of DamageCase; it
// prints the label in place of raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

// The offsets follow the header layout: the record count is at 4, the header length at 8 and the
// record length at 10. Descriptor i, counted from 0, starts at 32 + 32 * i, with its type at +11,
// width at +16 and decimals at +17. The type of QTY is therefore at 32 + 32 + 11 = 75, the offset
// its message must name.
const DamageCase kDamage[] = {
    {"empty_file",
     [](std::string& b) { b.clear(); },
     StatusCode::kCorruption,
     {"/d/t.dbf", "truncated header", "offset 0"}},
    {"truncated_fixed_header",
     [](std::string& b) { b.resize(20); },
     StatusCode::kCorruption,
     {"truncated header", "offset 20"}},
    {"truncated_descriptors",
     [](std::string& b) { b.resize(70); },
     StatusCode::kCorruption,
     {"truncated header", "header length 129"}},
    {"header_length_short_of_descriptors",
     [](std::string& b) { put_le(b, 8, 32 + 32 * 2 + 10, 2); },
     StatusCode::kCorruption,
     {"header length 106 disagrees", "offset 8"}},
    {"header_length_without_terminator",
     [](std::string& b) { put_le(b, 8, kHeaderLength - 1, 2); },
     StatusCode::kCorruption,
     {"disagrees with the field descriptors", "offset 8"}},
    {"terminator_overwritten",
     [](std::string& b) { b[kHeaderLength - 1] = 'X'; },
     StatusCode::kCorruption,
     {"header length 129", "offset 8"}},
    {"header_length_tiny",
     [](std::string& b) { put_le(b, 8, 32, 2); },
     StatusCode::kCorruption,
     {"header length 32", "offset 8"}},
    {"record_length_one_more",
     [](std::string& b) { put_le(b, 10, 21, 2); },
     StatusCode::kCorruption,
     {"record length 21 disagrees", "sum to 20", "offset 10"}},
    {"record_length_one_less",
     [](std::string& b) { put_le(b, 10, 19, 2); },
     StatusCode::kCorruption,
     {"record length 19 disagrees", "offset 10"}},
    {"record_length_one",
     [](std::string& b) { put_le(b, 10, 1, 2); },
     StatusCode::kCorruption,
     {"record length 1", "offset 10"}},
    {"zero_fields",
     [](std::string& b) {
       b = build_dbf(0x03, {}, {});
       // A record without fields is just the deletion flag. Setting length 1 makes the record
       // length agree, so the missing fields are what gets reported.
       put_le(b, 10, 1, 2);
     },
     StatusCode::kCorruption,
     {"no fields", "offset 32"}},
    {"unknown_type",
     [](std::string& b) { b[32 + 32 + 11] = 'X'; },
     StatusCode::kCorruption,
     {"field 2 (QTY)", "unknown field type 'X'", "offset 75"}},
    {"unprintable_type",
     [](std::string& b) { b[32 + 11] = '\x01'; },
     StatusCode::kCorruption,
     {"field 1 (PARTNO)", "0x01", "offset 43"}},
    {"null_flags_in_older_table",
     [](std::string& b) { b[32 + 11] = '0'; },
     StatusCode::kCorruption,
     {"unknown field type '0'"}},
    {"date_width",
     [](std::string& b) { b[32 + 64 + 16] = 7; },
     StatusCode::kCorruption,
     {"field 3 (DUE)", "width 7", "offset 112"}},
    {"numeric_decimals_past_width",
     [](std::string& b) { b[32 + 32 + 17] = 5; },
     StatusCode::kCorruption,
     {"field 2 (QTY)", "5 decimals in width 5"}},
    {"zero_width",
     [](std::string& b) { b[32 + 16] = 0; },
     StatusCode::kCorruption,
     {"field 1 (PARTNO)", "width 0"}},
    {"unknown_version",
     [](std::string& b) { b[0] = 0x04; },
     StatusCode::kUnsupported,
     {"version byte 0x04", "offset 0"}},
};

// Holds one table file in memory. The tests change the bytes of a good table, store them with put
// and open the result through a catalog of their own.
class Damage : public ::testing::TestWithParam<DamageCase> {
 protected:
  void SetUp() override { ASSERT_OK(env_.create_dir("/d")); }
  void put(const std::string& bytes) {
    // Truncating matters when a test calls put twice: no tail of a longer earlier file may remain.
    auto f = env_.open("/d/t.dbf", core::OpenMode::kReadWrite, core::CreateMode::kCreateOrTruncate);
    ASSERT_OK(f);
    // For empty input the open above has already created the file, so there is nothing to write.
    if (!bytes.empty()) {
      ASSERT_OK((*f)->write(0, bytes.data(), bytes.size()));
    }
  }
  core::MemoryEnv env_;
};

// Besides code and message, checks that a refused table leaves no trace: the catalog does not list
// it as open and the file keeps its damaged bytes.
TEST_P(Damage, OpenFailsNamingWhatIsWrong) {
  const DamageCase& c = GetParam();
  std::string bytes = good_table();
  c.damage(bytes);
  put(bytes);
  table::Catalog catalog(env_);
  auto t = catalog.open("/d/t.dbf");
  ASSERT_FALSE(t.ok());
  EXPECT_TRUE(t.status().is(c.code)) << t.status().to_string();
  for (const std::string& part : c.message_parts) {
    EXPECT_NE(t.status().message().find(part), std::string::npos)
        << "\"" << part << "\" missing from: " << t.status().message();
  }
  EXPECT_EQ(catalog.find_open("/d/t.dbf"), nullptr);
  EXPECT_EQ(*core::read_file(env_, "/d/t.dbf"), bytes);  // nothing written
}

INSTANTIATE_TEST_SUITE_P(Header, Damage, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<DamageCase>& p) {
                           // The label becomes part of the test name, so it must be unique and use
                           // only letters, digits and underscores.
                           return std::string(p.param.label);
                         });

// Reuses the in-memory file of Damage for plain TEST_F tests. These must not call GetParam, which
// has no value outside a parameterized test.
class Tolerated : public Damage {};

TEST_F(Tolerated, CountPastTheRecordsIsAWarning) {
  std::string bytes = good_table();
  put_le(bytes, 4, 5, 4);  // says 5, holds 2 (and the 0x1A)
  put(bytes);
  table::Catalog catalog(env_);
  auto t = catalog.open("/d/t.dbf");
  ASSERT_OK(t);
  EXPECT_EQ((*t)->header_record_count(), 5u);
  // The 41 bytes after the header hold two whole records of 20 and the end mark, so the size wins
  // over the header's 5.
  EXPECT_EQ((*t)->record_count(), 2u);
  ASSERT_EQ((*t)->warnings().size(), 1u);
  EXPECT_EQ((*t)->warnings()[0].kind, table::TableWarning::Kind::kCountPastEnd);
  EXPECT_NE((*t)->warnings()[0].message.find("counts 5 records but the file holds 2"),
            std::string::npos);
  EXPECT_EQ((*t)->value(2, 0)->as_text(), "NUT   ");
  // Record 3 is within the header's count but not in the file, so it counts as not found and not
  // as damaged.
  EXPECT_CODE((*t)->read_record(3), kNotFound);
  // An append would have to guess where record 3 goes: refused, nothing written.
  EXPECT_CODE((*t)->append_blank(), kCorruption);
  EXPECT_EQ(*core::read_file(env_, "/d/t.dbf"), bytes);
}

// What a torn append on another workstation leaves: the record and the end mark
// written, the count not. The table opens with a warning and shows the counted
// records; appends and pack would write over or drop the rest, so they are refused,
// naming both counts, with every byte left as it was. Bytes after the end mark that
// do not start like a record are no records.
TEST_F(Tolerated, RecordsPastTheCountRefuseAppendAndPack) {
  std::string bytes = good_table();
  put_le(bytes, 4, 1, 4);  // says 1, holds 2
  put(bytes);
  // Each mode opens the same file with a new catalog. That works only because the refused
  // operations leave the bytes alone, as the end of the loop checks.
  for (const auto mode : {table::ShareMode::kShared, table::ShareMode::kExclusive}) {
    table::Catalog catalog(env_);
    table::OpenOptions options;
    options.mode = mode;
    auto t = catalog.open("/d/t.dbf", options);
    ASSERT_OK(t);
    EXPECT_EQ((*t)->record_count(), 1u);
    EXPECT_EQ((*t)->file_record_count(), 2u);
    EXPECT_TRUE((*t)->records_past_count());
    ASSERT_EQ((*t)->warnings().size(), 1u);
    EXPECT_EQ((*t)->warnings()[0].kind, table::TableWarning::Kind::kRecordsPastCount);
    auto appended = (*t)->append_blank();
    EXPECT_CODE(appended, kCorruption);
    for (const char* part :
         {"/d/t.dbf", "counts 1 records but the file holds 2", "run Scan and Repair Data Files"}) {
      EXPECT_NE(appended.status().message().find(part), std::string::npos)
          << part << " missing from " << appended.status().message();
    }
    // Only the exclusive pass tries these two, since they work on a table held exclusively. The 20
    // blanks are exactly one record, so the length cannot be the reason for the refusal.
    if (mode == table::ShareMode::kExclusive) {
      EXPECT_CODE((*t)->pack(), kCorruption);
      EXPECT_CODE((*t)->append_records(std::string(20, ' ')), kCorruption);
    }
    EXPECT_EQ(*core::read_file(env_, "/d/t.dbf"), bytes);
  }
  // By size alone two more records would fit, but their first byte is zero, neither the blank of a
  // live record nor the * of a deleted one.
  put(good_table() + std::string(40, '\0'));  // two "records" of zeros after the end mark
  table::Catalog catalog(env_);
  auto t = catalog.open("/d/t.dbf");
  ASSERT_OK(t);
  EXPECT_FALSE((*t)->records_past_count());
  EXPECT_TRUE((*t)->warnings().empty());
  // With nothing taken for a record past the count, an append is allowed again.
  EXPECT_OK((*t)->append_blank());
}

TEST_F(Tolerated, MissingOrExtraEndMark) {
  std::string bytes = good_table();
  // Drops the end mark, which is the last byte of the file.
  bytes.pop_back();
  put(bytes);
  table::Catalog catalog(env_);
  {
    // The block releases the table before put replaces the file under the same path.
    auto t = catalog.open("/d/t.dbf");
    ASSERT_OK(t);
    EXPECT_EQ((*t)->record_count(), 2u);
    EXPECT_TRUE((*t)->warnings().empty());
    ASSERT_OK((*t)->append_blank());  // the 0x1A is written after the new record
  }
  const std::string after = *core::read_file(env_, "/d/t.dbf");
  // Three records and one end mark: 129 + 60 + 1 = 190 bytes.
  EXPECT_EQ(after.size(), kHeaderLength + 3 * 20 + 1);
  EXPECT_EQ(after.back(), 0x1A);
  // Three end marks in a row are still less than one record, so the count stays 2.
  put(good_table() + "\x1A\x1A");
  auto t = catalog.open("/d/t.dbf");
  ASSERT_OK(t);
  EXPECT_EQ((*t)->record_count(), 2u);
}

// The records start where the header length says, here at 145, and not right after the terminator
// at byte 128. Reading from 129 would give zeros in place of "BOLT".
TEST_F(Tolerated, PaddedHeaderStartsRecordsAtStoredLength) {
  std::string bytes = good_table();
  bytes.insert(kHeaderLength, std::string(16, '\0'));
  put_le(bytes, 8, kHeaderLength + 16, 2);
  put(bytes);
  table::Catalog catalog(env_);
  auto t = catalog.open("/d/t.dbf");
  ASSERT_OK(t);
  EXPECT_EQ((*t)->value(1, 0)->as_text(), "BOLT  ");
}

TEST_F(Tolerated, DamagedValuesFailOnlyTheirRead) {
  std::string bytes = good_table();
  // Turns " -1.0" into " x1.0". The byte lies at 157, but the message names the start of the
  // field: 129 + 20 + 7 = 156.
  bytes[kHeaderLength + 20 + 8] = 'x';  // record 2, QTY
  bytes[kHeaderLength + 12] = 'Q';      // record 1, DUE
  put(bytes);
  table::Catalog catalog(env_);
  auto t = catalog.open("/d/t.dbf");
  ASSERT_OK(t);
  auto qty = (*t)->value(2, 1);
  ASSERT_CODE(qty, kCorruption);
  EXPECT_NE(qty.status().message().find("/d/t.dbf: record 2, field QTY (offset 156)"),
            std::string::npos)
      << qty.status().message();
  EXPECT_CODE((*t)->value(1, 2), kCorruption);
  // The other values in both damaged records must still read, since the damage is found per value
  // and not per record.
  EXPECT_OK((*t)->value(1, 1));
  EXPECT_OK((*t)->value(2, 0));
}

// The memo fields hold block numbers. Block 8 of 64 bytes starts at 512, right after the memo
// header, while block 900 would start at 57600 in a file of 576 bytes.
TEST_F(Tolerated, MemoPointerPastTheMemoFile) {
  const std::vector<RawField> fields = {{"NAME", 'C', 4}, {"NOTES", 'M', 10}};
  put(build_dbf(0xF5, fields, {" AAAA         8", " BBBB       900"}));
  std::string fpt(512, '\0');
  fpt[3] = 9;  // next free 9
  // The block size is stored with its high byte first, so 64 goes in the second of the two bytes.
  fpt[7] = 64;
  // A memo block opens with a 4-byte kind and a 4-byte length, high byte first, and then the text.
  // The explicit 13 (8 + 5) is needed because the literal contains NULs and would otherwise end at
  // the first one.
  fpt += std::string("\0\0\0\x01\0\0\0\x05hello", 13);
  // Fills block 8 to its end, so the file stops where block 9, the next free one, would begin.
  fpt.resize(9 * 64, '\0');
  auto f = env_.open("/d/t.fpt", core::OpenMode::kReadWrite, core::CreateMode::kCreateOrTruncate);
  ASSERT_OK(f);
  ASSERT_OK((*f)->write(0, fpt.data(), fpt.size()));
  table::Catalog catalog(env_);
  auto t = catalog.open("/d/t.dbf");
  ASSERT_OK(t);
  EXPECT_EQ((*t)->value(1, 1)->as_text(), "hello");
  auto bad = (*t)->value(2, 1);
  ASSERT_CODE(bad, kCorruption);
  EXPECT_NE(bad.status().message().find("/d/t.fpt"), std::string::npos) << bad.status().message();
  // The message must give the byte offset the pointer leads to, 57600, and not just the block
  // number.
  EXPECT_NE(bad.status().message().find(std::to_string(900 * 64)), std::string::npos)
      << bad.status().message();
  EXPECT_NE(bad.status().message().find("record 2, field NOTES"), std::string::npos);
  // Writing a new text over the damaged pointer repairs it (new blocks, not the old).
  ASSERT_OK((*t)->replace(2, 1, core::Value::text("repaired")));
  EXPECT_EQ((*t)->value(2, 1)->as_text(), "repaired");
  // Reads the other record's memo again to show that the new text did not land on its block.
  EXPECT_EQ((*t)->value(1, 1)->as_text(), "hello");
}

}  // namespace
