// Every third-party sample table opens and reads as its README describes, and reads
// exactly as dbfread reads it (field by field, memo texts included).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/core/env.h"
#include "platform/table/dbf_format.h"
#include "platform/table/table.h"
#include "tests/platform/table/table_testing.h"
#include "tests/support/test_util.h"

namespace {

using table::Catalog;
using table::FieldType;
using table::OpenOptions;
using table::Table;
using testing_support::sample;

// One row per sample file. The members with defaults come last, so a row can stop at the year.
struct SampleCase {
  const char* file;
  uint8_t version;
  uint32_t records;
  size_t fields;  // as the README counts them (the _NullFlags field included)
  uint32_t deleted;
  bool memo = true;  // open the memo file
  int year = 0;      // last-update year read from the header
  // dbfread reads a dBase IV memo's stored length (which counts the 8-byte block
  // header) as data and cuts at the first 0x1F: our text is then a prefix of its.
  bool dbfread_memo_prefix = false;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.file; }

// Only multilevel.dbf turns the memo off, because it has no memo file and a normal open fails with
// kNotFound. Only 8b_dbt4.dbf needs the looser prefix comparison.
const SampleCase kSamples[] = {
    {"f5_975rows.dbf", 0xF5, 975, 59, 0, true, 2004},
    {"03_dupname.dbf", 0x03, 14, 31, 0, true, 2005},
    {"30_memo.dbf", 0x30, 34, 145, 0, true, 2006},
    {"31_autoinc.dbf", 0x31, 77, 11, 0, true, 2002},
    {"83_dbt3.dbf", 0x83, 67, 15, 0, true, 2003},
    {"8b_dbt4.dbf", 0x8B, 10, 6, 0, true, 2000, true},
    {"native_setup.dbf", 0x30, 3, 2, 0, true, 2015},
    {"native_calls.dbf", 0x30, 16, 6, 0, true, 2015},
    {"multilevel.dbf", 0x30, 58, 8, 2, false, 2015},
    {"nullable_stale.dbf", 0x30, 9, 10, 0, true, 2022},
    {"f5_block512.dbf", 0xF5, 5, 18, 0, true, 2020},
    {"f5_alltypes.dbf", 0xF5, 3, 8, 0, true, 2020},
    {"f5_empty.dbf", 0xF5, 0, 108, 0, true, 2020},
    {"native_memo_bs1.dbf", 0x30, 5, 2, 0, true, 2024},
    {"native_employees.dbf", 0x30, 3, 16, 0, true, 2022},
};

class SampleTable : public ::testing::TestWithParam<SampleCase> {
 protected:
  std::shared_ptr<Table> open_sample() {
    const SampleCase& c = GetParam();
    OpenOptions options;
    // The samples are shared by many tests, so they are opened read-only.
    options.read_only = true;
    options.open_memo = c.memo;
    auto t = catalog_.open(sample(c.file), options);
    EXPECT_OK(t);
    // A null result lets the caller stop with its own ASSERT_NE; an ASSERT can't be used in a
    // function that returns a value.
    return t.ok() ? *t : nullptr;
  }

  Catalog catalog_{*core::posix_env()};
};

TEST_P(SampleTable, HeaderCountsAndDeletedFlags) {
  SKIP_WITHOUT_SAMPLES();
  const SampleCase& c = GetParam();
  auto t = open_sample();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->version(), c.version);
  EXPECT_EQ(t->record_count(), c.records);
  // The usable count and the count stored in the header are checked separately, since a header may
  // claim more records than the file holds.
  EXPECT_EQ(t->header_record_count(), c.records);
  EXPECT_EQ(t->fields().size(), c.fields);
  EXPECT_EQ(t->last_update().year(), c.year);
  uint32_t deleted = 0;
  table::RecordScanner scanner(*t);
  for (uint32_t r = 1; r <= t->record_count(); ++r) {
    auto rec = scanner.record(r);
    ASSERT_OK(rec);
    // Records marked as deleted still belong to the record count: multilevel.dbf has 58 records,
    // two of them marked.
    deleted += Table::is_deleted(*rec) ? 1 : 0;
  }
  EXPECT_EQ(deleted, c.deleted);
  // Other warnings are allowed here. 31_autoinc.dbf, for one, reports a missing structural index.
  for (const auto& w : t->warnings()) {
    EXPECT_NE(w.kind, table::TableWarning::Kind::kCountPastEnd) << w.message;
  }
}

// Field by field against dbfread (each sample's README lists what dbfread printed).
TEST_P(SampleTable, ReadsAsDbfreadDoes) {
  SKIP_WITHOUT_SAMPLES();
  if (!table_testing::have_dbfread()) {
    GTEST_SKIP() << "/usr/bin/python3 with dbfread is not installed";
  }
  const SampleCase& c = GetParam();
  auto t = open_sample();
  ASSERT_NE(t, nullptr);
  testing_support::TempDir dir;
  testing_support::write_bytes(dir.path() / "canon.py", table_testing::kDbfreadCanonScript);
  // The script prints the table in the same line format that canon produces for our side, so the
  // two outputs can be compared line by line. The last argument tells it whether to read memos.
  const auto theirs =
      table_testing::run_command("/usr/bin/python3 " + dir.file("canon.py") + " " + sample(c.file) +
                                 " " + (c.memo ? "memo" : "nomemo"));
  ASSERT_EQ(theirs.exit_code, 0);
  const std::string ours = table_testing::canon(*t, c.memo);

  // dbfread keeps one value per name, so a duplicated name shows the last field's
  // value for both; those lines are checked by DuplicateNameFindsTheFirst instead.
  std::set<std::string> names;
  std::set<std::string> duplicated;
  for (const auto& f : t->fields()) {
    // insert reports false for a name already in the set, so a name enters duplicated from its
    // second appearance on.
    if (!names.insert(f.name).second) {
      duplicated.insert(f.name);
    }
  }
  // Splits a dump into lines and leaves out those of duplicated fields. It runs on both dumps, so
  // the remaining lines still pair up by index.
  const auto lines = [&](const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t nl = text.find('\n', pos);
      // On a last line without a newline, nl is npos and the count is huge; substr then cuts at
      // the end of the text, and pos moves to the end to finish the loop.
      const std::string line = text.substr(pos, nl - pos);
      pos = nl == std::string::npos ? text.size() : nl + 1;
      // The field name is the second word. In a line such as "1 NOTES Mabc", a is 1 and b is 7, so
      // the name is the 5 characters from position 2.
      const size_t a = line.find(' ');
      const size_t b = line.find(' ', a + 1);
      if (a != std::string::npos && b != std::string::npos &&
          duplicated.count(line.substr(a + 1, b - a - 1)) != 0) {
        continue;
      }
      out.push_back(line);
    }
    return out;
  };
  const auto a = lines(ours);
  const auto b = lines(theirs.output);
  // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const size_t memo_at = a[i].rfind(" M");
    // The first comparison covers everything up to and including the M, so it confirms that both
    // lines describe the same memo value. After that our whole line need only be the start of
    // theirs. Other lines fall through to the exact comparison.
    if (c.dbfread_memo_prefix && memo_at != std::string::npos &&
        b[i].compare(0, memo_at + 2, a[i], 0, memo_at + 2) == 0) {
      EXPECT_EQ(b[i].compare(0, a[i].size(), a[i]), 0) << "line " << i + 1;
      continue;
    }
    // Stops at the first difference, so one wrong line doesn't bury the report under the lines
    // after it.
    ASSERT_EQ(a[i], b[i]) << "line " << i + 1;
  }
}

// Test names can't contain a dot, so the extension is cut off: 8b_dbt4.dbf becomes 8b_dbt4.
std::string sample_name(const ::testing::TestParamInfo<SampleCase>& p) {
  const std::string name = p.param.file;
  return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleTable, ::testing::ValuesIn(kSamples), sample_name);

class SampleValues : public ::testing::Test {
 protected:
  std::shared_ptr<Table> open(const std::string& name, bool memo = true) {
    OpenOptions options;
    options.read_only = true;
    options.open_memo = memo;
    auto t = catalog_.open(sample(name), options);
    EXPECT_OK(t);
    return t.ok() ? *t : nullptr;
  }
  // Looks the field up by name and reads it. An unknown name records a failure and falls back to
  // field 0, and a failed read returns an empty Value, so the test goes on instead of
  // dereferencing nothing.
  core::Value value(Table& t, uint32_t recno, const std::string& field) {
    auto index = t.field_index(field);
    EXPECT_TRUE(index.has_value()) << field;
    auto v = t.value(recno, index.value_or(0));
    EXPECT_OK(v);
    return v.ok() ? *v : core::Value();
  }
  Catalog catalog_{*core::posix_env()};
};

TEST_F(SampleValues, DuplicateNameFindsTheFirst) {
  SKIP_WITHOUT_SAMPLES();
  auto t = open("03_dupname.dbf");
  ASSERT_NE(t, nullptr);
  auto first = t->field_index("POINT_ID");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, 0u);
  EXPECT_EQ(t->fields()[0].type, FieldType::kCharacter);
  EXPECT_EQ(t->fields()[30].name, "Point_ID");
  EXPECT_EQ(t->fields()[30].type, FieldType::kNumeric);
  // Even with the exact spelling of field 30, the lookup ignores case and returns field 0, hence
  // the character value. Field 30 can be reached only by its index, as the next lines do.
  EXPECT_EQ(value(*t, 1, "Point_ID").as_text(), "0507121     ");
  auto last = t->value(1, 30);
  ASSERT_OK(last);
  EXPECT_EQ(last->as_number(), core::Decimal::from_int(401));
}

TEST_F(SampleValues, NativeTypesAndAutoincrement) {
  SKIP_WITHOUT_SAMPLES();
  auto t = open("31_autoinc.dbf");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(value(*t, 1, "PRODUCTID").as_integer(), 1);
  EXPECT_EQ(value(*t, 1, "UNITPRICE").as_currency(), core::Decimal::from_int(18));
  EXPECT_EQ(value(*t, 1, "PRODUCTNAM").as_text().substr(0, 5), "Chai ");
  EXPECT_FALSE(value(*t, 1, "DISCONTINU").as_logical());
  // The last of the 11 fields is a system field. It counts in fields(), which is why the sample
  // list gives 11 for this file.
  EXPECT_TRUE(t->fields()[10].is_system());
  // No 0x1A after the last record, and the index the flag promises is missing.
  ASSERT_EQ(t->warnings().size(), 1u);
  EXPECT_EQ(t->warnings()[0].kind, table::TableWarning::Kind::kMissingStructuralIndex);
}

TEST_F(SampleValues, DateTimesKeepMilliseconds) {
  SKIP_WITHOUT_SAMPLES();
  auto t = open("native_calls.dbf");
  ASSERT_NE(t, nullptr);
  const core::DateTime call = value(*t, 1, "CALL_DATE").as_datetime();
  EXPECT_EQ(call.date(), *core::Date::from_ymd(1994, 11, 21));
  // Milliseconds since midnight: 13:35:39 is 48,939 seconds, so 48,939,000.
  EXPECT_EQ(call.millis(), ((13 * 60 + 35) * 60 + 39) * 1000);
  const core::DateTime time = value(*t, 1, "CALL_TIME").as_datetime();
  // CALL_TIME carries only a time of day; its date part is 1899-12-30, day zero of OLE dates.
  EXPECT_EQ(time.date(), *core::Date::from_ymd(1899, 12, 30));
  // One millisecond short of CALL_DATE's time. Rounding to whole seconds would turn it into
  // 13:35:39 and hide the difference.
  EXPECT_EQ(time.millis(), 48938999);  // 13:35:38.999
}

TEST_F(SampleValues, MemoLayouts) {
  SKIP_WITHOUT_SAMPLES();
  auto dbt4 = open("8b_dbt4.dbf");
  ASSERT_NE(dbt4, nullptr);
  // The text must come without the block header in front and without the end marker behind.
  EXPECT_EQ(value(*dbt4, 1, "MEMO").as_text(), "First memo\r\n");

  auto bs1 = open("native_memo_bs1.dbf");
  ASSERT_NE(bs1, nullptr);
  std::vector<size_t> lengths;
  for (uint32_t r = 1; r <= bs1->record_count(); ++r) {
    lengths.push_back(value(*bs1, r, "NOTES").as_text().size());
  }
  // Sorted, so the check covers the set of lengths without depending on which record holds which
  // memo. The 0 is an empty memo.
  std::vector<size_t> sorted = lengths;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<size_t>{0, 1, 17, 49, 2241}));

  auto wide = open("f5_block512.dbf");
  ASSERT_NE(wide, nullptr);
  const auto note = wide->field_index("NOTE");
  ASSERT_TRUE(note.has_value());
  // A width of 300 doesn't fit the one-byte width of a field descriptor, so its high part is kept
  // in the decimals byte: 300 = 1 * 256 + 44. The reader must join the two and then report 0
  // decimals.
  EXPECT_EQ(wide->fields()[*note].width, 300);
  EXPECT_EQ(wide->fields()[*note].decimals, 0);
  EXPECT_EQ(wide->record_length(), 505);
  EXPECT_EQ(wide->memo_file()->block_size(), 512u);
  for (uint32_t r = 1; r <= 5; ++r) {
    EXPECT_FALSE(value(*wide, r, "NOTEMEMO").as_text().empty()) << r;
  }
}

TEST_F(SampleValues, BinaryMemoBytesAreNotDecoded) {
  SKIP_WITHOUT_SAMPLES();
  auto t = open("f5_alltypes.dbf");
  ASSERT_NE(t, nullptr);
  const std::string image = value(*t, 1, "IMAGE").as_text();
  // Guards the signature checks below: compare throws if its start position lies past the end of
  // the string.
  ASSERT_GE(image.size(), 4u);
  // A JPEG starts with FF D8 FF, and a PNG has its letters from the second byte on. Passing the
  // bytes through a code page could change values such as FF and break the match.
  const bool jpeg = image.compare(0, 3, "\xFF\xD8\xFF") == 0;
  const bool png = image.compare(1, 3, "PNG") == 0;
  EXPECT_TRUE(jpeg || png);
  EXPECT_EQ(value(*t, 1, "GENERAL").as_text(), "1");
  EXPECT_EQ(value(*t, 1, "MONEY").as_number().scale(), 4);
}

TEST_F(SampleValues, BlankNumericsAreZeroButBlank) {
  SKIP_WITHOUT_SAMPLES();
  auto t = open("30_memo.dbf");
  ASSERT_NE(t, nullptr);
  const size_t field = *t->field_index("ACQVALUE");
  int blank = 0;
  int zero_text = 0;
  for (uint32_t r = 1; r <= t->record_count(); ++r) {
    auto rec = t->read_record(r);
    ASSERT_OK(rec);
    auto v = t->value(*rec, field, r);
    ASSERT_OK(v);
    // The value is zero for a blank field as well as for a stored 0, so only the raw record can
    // tell them apart.
    if (t->is_blank(*rec, field)) {
      ++blank;
      EXPECT_TRUE(v->as_number().is_zero());
    } else if (v->as_number().is_zero()) {
      ++zero_text;
    }
  }
  // Both counters must be above zero, or one of the two cases was never met in the sample.
  EXPECT_GT(blank, 0);
  EXPECT_GT(zero_text, 0);
}

// nullable_stale's records 2-9 were appended by another writer, which stored a blank
// (0x20) as _NullFlags: bit 5 makes the sixth nullable field, MASINA, null there.
TEST_F(SampleValues, NullFlagsFollowTheirBits) {
  SKIP_WITHOUT_SAMPLES();
  auto t = open("nullable_stale.dbf");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->code_page_mark(), 0xC8);
  EXPECT_FALSE(value(*t, 1, "MASINA").is_null());
  EXPECT_TRUE(value(*t, 2, "MASINA").is_null());
  EXPECT_TRUE(value(*t, 8, "MASINA").is_null());
  // The flag affects only its own field: the other values of these records still read normally.
  EXPECT_EQ(value(*t, 8, "BI_POL").as_text().substr(0, 1), "g");
  EXPECT_FALSE(value(*t, 1, "COD").is_null());  // not nullable
  auto rec = t->read_record(1);
  ASSERT_OK(rec);
  // Blank is not the same as null: it is judged from the bytes of the field in the record.
  EXPECT_TRUE(t->is_blank(*rec, *t->field_index("BLOCAT")));
}

TEST_F(SampleValues, MissingMemoFileIsReported) {
  SKIP_WITHOUT_SAMPLES();
  OpenOptions options;
  options.read_only = true;
  // With the default options a table that needs a missing memo file doesn't open. With open_memo
  // off it does, and the error moves to the reading of a memo.
  EXPECT_CODE(catalog_.open(sample("multilevel.dbf"), options), kNotFound);
  auto t = open("multilevel.dbf", false);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(*t->deleted(52));
  EXPECT_TRUE(*t->deleted(54));
  EXPECT_FALSE(*t->deleted(53));
  const size_t property = *t->field_index("PROPERTY");
  int with_memo = 0;
  for (uint32_t r = 1; r <= t->record_count(); ++r) {
    auto rec = t->read_record(r);
    ASSERT_OK(rec);
    // The block number is stored in the record itself, so it can be read without the memo file.
    // Block 0 means the record has no memo, and such records are passed over.
    auto block = t->memo_block(*rec, property);
    ASSERT_OK(block);
    if (*block != 0) {
      ++with_memo;
      EXPECT_CODE(t->value(*rec, property, r), kNotFound);
    }
  }
  // Without at least one record that has a memo, the kNotFound check in the loop would never have
  // run.
  EXPECT_GT(with_memo, 0);
}

// The samples use lower-case extensions; the memo file is found in any case.
TEST_F(SampleValues, CompanionFoundInAnyCase) {
  SKIP_WITHOUT_SAMPLES();
  testing_support::TempDir dir;
  // The table and its memo file get differently cased names, and the open uses a third spelling,
  // so both lookups must ignore case even on a case-sensitive file system.
  std::filesystem::copy_file(sample("native_calls.dbf"), dir.path() / "Calls.DBF");
  std::filesystem::copy_file(sample("native_calls.fpt"), dir.path() / "CALLS.FPT");
  auto t = catalog_.open(dir.file("calls.dbf"));
  ASSERT_OK(t);
  auto notes = (*t)->value(1, *(*t)->field_index("NOTES"));
  ASSERT_OK(notes);
  EXPECT_EQ(notes->as_text().substr(0, 10), "Nancy told");
}

}  // namespace
