// Every tag of the third-party samples reads with the stored expressions, options,
// keys and record numbers that the independent reader printed for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/table/cdx_file.h"
#include "tests/platform/index/cdx_test_util.h"
#include "tests/support/test_util.h"

namespace {

using cdx_test::dump_lines;
using table::CdxFile;
using table::KeyType;

// Compares what CdxFile reads from sample index files with expectations written out here. The
// first test walks a table of files and tags, checking stored fields, structure and counts for
// each, and listed entries where the table gives them. The later tests open one sample each and go
// further into lookups, cursor movement or header positions. The files are opened read only, so no
// test changes what another sees, and each test is skipped when the samples are absent.
struct SampleTag {
  const char* name;
  const char* key_expression;
  const char* for_expression;
  uint8_t options;
  uint32_t key_length;
  KeyType type;                    // as guessed from the stored keys
  std::vector<std::string> lines;  // index_dump -n form; empty: checked elsewhere
};

// The first test pairs these tags by position with what tags() returns, so their order is part of
// the expectation.
struct Sample {
  const char* file;
  std::vector<SampleTag> tags;  // in creation (header) order
};

// Keeps the raw key bytes, while dump_lines strips trailing blanks. The two forms agree as long as
// no key ends in byte 0x20.
std::vector<std::string> integer_lines(const std::vector<std::pair<int, int>>& v) {
  std::vector<std::string> out;
  for (const auto& [key, recno] : v) {
    out.push_back(table::integer_key(key) + " " + std::to_string(recno));
  }
  return out;
}

std::vector<Sample> samples() {
  std::vector<std::pair<int, int>> call_ids;
  for (int i = 1; i <= 16; ++i) {
    call_ids.emplace_back(i, i);
  }
  // Repeated keys on purpose: key 2 covers records 6 to 11, so the comparison also fixes the
  // record order among equal keys.
  const std::vector<std::pair<int, int>> contact_ids = {
      {1, 1}, {1, 2},  {1, 3},  {1, 4},  {1, 5},  {2, 6},  {2, 7},  {2, 8},
      {2, 9}, {2, 10}, {2, 11}, {3, 12}, {3, 13}, {3, 14}, {4, 15}, {5, 16}};
  // The option bytes add up: 0x60 for a plain tag, 0x04 more for a candidate tag and 0x08 more
  // with a FOR expression. COD has both, giving 0x6C.
  return {
      {"native_setup.cdx",
       {{"KEY_NAME",
         "key_name",
         "",
         0x64,
         50,
         KeyType::kCharacter,
         {"CALLS 1", "CONTACTS 2", "CONTACT_TYPES 3"}}}},
      {"native_calls.cdx",
       {{"CALL_ID", "call_id", "", 0x64, 4, KeyType::kInteger, integer_lines(call_ids)},
        {"CONTACT_ID", "contact_id", "", 0x60, 4, KeyType::kInteger, integer_lines(contact_ids)}}},
      {"multilevel.cdx",
       {{"OBJECTNAME",
         "STR(parentid)+objecttype+LOWER(objectname)",
         ".NOT.DELETED()",
         0x68,
         148,
         KeyType::kCharacter,
         {}},
        {"OBJECTTYPE",
         "STR(parentid)+objecttype",
         ".NOT.DELETED()",
         0x68,
         20,
         KeyType::kCharacter,
         {}}}},
      {"nullable_stale.cdx",
       {{"DENUMIRE", "denumire", "", 0x60, 36, KeyType::kCharacter, {"AGENTUL 1"}},
        {"COD", "cod", ".NOT.DELETED()", 0x6C, 4, KeyType::kCharacter, {"0001 1"}}}},
  };
}

// Gives null after recording a test failure if the open fails, so callers check the pointer before
// using it.
std::unique_ptr<CdxFile> open_sample(const std::string& name) {
  table::CdxOptions options;
  options.read_only = true;
  return cdx_test::must(CdxFile::open(*core::posix_env(), testing_support::sample(name), options));
}

TEST(CdxSampleTest, EveryTagReadsAsTheReaderPrinted) {
  SKIP_WITHOUT_SAMPLES();
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.file);
    auto cdx = open_sample(s.file);
    ASSERT_NE(cdx, nullptr);
    auto tags = cdx->tags();
    ASSERT_TRUE(tags.ok()) << tags.status().to_string();
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(tags->size(), s.tags.size());
    for (size_t i = 0; i < s.tags.size(); ++i) {
      const SampleTag& want = s.tags[i];
      const table::TagInfo& got = (*tags)[i];
      SCOPED_TRACE(want.name);
      EXPECT_EQ(got.name, want.name);
      EXPECT_EQ(got.key_expression, want.key_expression);
      EXPECT_EQ(got.for_expression, want.for_expression);
      EXPECT_EQ(got.options, want.options);
      EXPECT_EQ(got.key_length, want.key_length);
      EXPECT_EQ(got.key_type, want.type);
      EXPECT_FALSE(got.descending);
      EXPECT_TRUE(got.collation.empty());
      EXPECT_OK(cdx->verify(want.name));
      auto entries = cdx->entries(want.name);
      ASSERT_TRUE(entries.ok()) << entries.status().to_string();
      // The multilevel tags carry no lines here; the traversal test looks at their entries, while
      // verify and the count still run for them.
      if (!want.lines.empty()) {
        EXPECT_EQ(dump_lines(*entries), want.lines);
      }
      EXPECT_EQ(cdx->key_count(want.name).value(), entries->size());
    }
  }
}

// Looks tags up by name, since this list is alphabetical and tags() reports header order; only the
// number of tags is compared with tags().
TEST(CdxSampleTest, EmployeesHasFiveTagsInNameOrderInTheDirectory) {
  SKIP_WITHOUT_SAMPLES();
  auto cdx = open_sample("native_employees.cdx");
  ASSERT_NE(cdx, nullptr);
  struct Want {
    const char* name;
    const char* expr;
    uint32_t len;
    uint8_t options;
    std::vector<std::string> lines;
  };
  std::vector<Want> want = {
      {"DEPARTMENT", "departmentname", 50, 0x60, {"Marketing 3", "Purchasing 2", "Sales 1"}},
      {"EMAILNAME", "emailname", 50, 0x60, {"Janetl 2", "Nancyd 1", "Steveb 3"}},
      {"LASTNAME", "lastname", 50, 0x60, {"Buchanan 3", "Davolio 1", "Leverling 2"}},
      {"POSTALCODE", "postalcode", 20, 0x60, {"98033 2", "98105 3", "98401 1"}},
      {"PRIMARYKEY",
       "employeeid",
       4,
       0x64,
       {table::integer_key(1) + " 1", table::integer_key(2) + " 2", table::integer_key(3) + " 3"}},
  };
  auto tags = cdx->tags();
  ASSERT_TRUE(tags.ok()) << tags.status().to_string();
  ASSERT_EQ(tags->size(), want.size());
  for (const Want& w : want) {
    SCOPED_TRACE(w.name);
    auto info = cdx->tag(w.name);
    ASSERT_TRUE(info.ok()) << info.status().to_string();
    EXPECT_EQ(info->key_expression, w.expr);
    EXPECT_EQ(info->key_length, w.len);
    EXPECT_EQ(info->options, w.options);
    EXPECT_OK(cdx->verify(w.name));
    EXPECT_EQ(dump_lines(cdx->entries(w.name).value()), w.lines);
  }
  // Tag lookup ignores case.
  EXPECT_EQ(cdx->tag("primarykey")->key_type, KeyType::kInteger);
  // The integer type is only a guess from the stored keys, and the tag says so.
  EXPECT_FALSE(cdx->tag("PRIMARYKEY")->key_type_known);
  EXPECT_TRUE(cdx->tag("LASTNAME")->key_type_known);
}

// The two-level tag: 56 keys over two linked leaves, read both ways across the leaf
// boundary, with exact and prefix seeks.
TEST(CdxSampleTest, MultiLevelTagTraversesAndSeeks) {
  SKIP_WITHOUT_SAMPLES();
  auto cdx = open_sample("multilevel.cdx");
  ASSERT_NE(cdx, nullptr);
  auto entries = cdx->entries("OBJECTNAME").value();
  ASSERT_EQ(entries.size(), 56u);
  const std::vector<std::string> lines = dump_lines(entries);
  // Numbers are right-aligned in 10 places and the type fills 10 more, so the name starts at
  // offset 20: nine blanks and "1", then "Database" and two blanks, then "database".
  EXPECT_EQ(lines.front(), "         1Database  database 1");
  EXPECT_EQ(lines[15], "        12Field     address 17");
  EXPECT_EQ(lines.back(), "        42Relation  relation 1 58");
  // The root entries name the greatest keys of the leaves: records 23 and 58.
  EXPECT_EQ(entries[19].recno, 23u);
  // Record 23 ends the first leaf, so that leaf holds 20 keys (0 to 19) and the second holds the
  // other 36.
  EXPECT_EQ(entries[20].recno, 13u);

  auto c = cdx->cursor("objectname").value();
  std::vector<uint32_t> forward, backward;
  // An error ends the loop just as the end of the tag does; the after_last and size checks tell
  // them apart.
  for (auto on = c.first(); on.ok() && *on; on = c.next()) {
    forward.push_back(c.recno());
  }
  EXPECT_TRUE(c.after_last());
  // From after the last entry, prev() lands on the last entry itself, so the backward walk covers
  // all 56.
  for (auto on = c.prev(); on.ok() && *on; on = c.prev()) {
    backward.push_back(c.recno());
  }
  EXPECT_TRUE(c.before_first());
  ASSERT_EQ(forward.size(), 56u);
  EXPECT_EQ(std::vector<uint32_t>(backward.rbegin(), backward.rend()), forward);

  EXPECT_EQ(cdx->seek("OBJECTNAME", entries[33].key).value(), entries[33].recno);
  // Trailing blanks do not matter for an exact seek.
  EXPECT_EQ(cdx->seek("OBJECTNAME", cdx_test::rtrim(entries[20].key)).value(), 13u);
  // A prefix seek stops at the first key that starts with the text, the "address" entry of record
  // 17. The exact seek below compares the text padded with blanks and finds no such key.
  EXPECT_EQ(cdx->seek("OBJECTNAME", "        12Field", table::SeekMode::kPrefix).value(), 17u);
  EXPECT_FALSE(cdx->seek("OBJECTNAME", "        12Field").value().has_value());
  // A miss still moves the cursor, to the first key after the sought one.
  ASSERT_FALSE(c.seek("        12Field     b").value());
  EXPECT_EQ(c.recno(), 31u);  // nearest: "        12Field     birthdate"

  const auto types = cdx->entries("OBJECTTYPE").value();
  ASSERT_EQ(types.size(), 56u);
  size_t distinct = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    // Counts the starts of runs, which works because equal keys are adjacent. The i == 0 test
    // comes first so that types[i - 1] is not read before the start.
    distinct += i == 0 || types[i].key != types[i - 1].key ? 1 : 0;
  }
  EXPECT_EQ(distinct, 12u);
}

TEST(CdxSampleTest, IntegerSeeksAndDuplicatesInRecordOrder) {
  SKIP_WITHOUT_SAMPLES();
  auto cdx = open_sample("native_calls.cdx");
  ASSERT_NE(cdx, nullptr);
  EXPECT_EQ(cdx->seek("CALL_ID", table::integer_key(7)).value(), 7u);
  EXPECT_FALSE(cdx->seek("CALL_ID", table::integer_key(17)).value().has_value());
  // Among the six records with key 2, the seek gives the lowest.
  EXPECT_EQ(cdx->seek("CONTACT_ID", table::integer_key(2)).value(), 6u);
  auto c = cdx->cursor("CONTACT_ID").value();
  // Key 0 sorts before every stored key, so the miss leaves the cursor on the first entry.
  EXPECT_FALSE(c.seek(table::integer_key(0)).value());
  EXPECT_EQ(c.recno(), 1u);
  // Three bytes cannot be a 4-byte integer key; this is an error, not a miss.
  EXPECT_EQ(cdx->seek("CALL_ID", "abc").status().code(), core::StatusCode::kInvalidArgument);
  // Guessed key types are enough to read, not to write.
  EXPECT_EQ(cdx->insert("CALL_ID", table::integer_key(20), 20).code(),
            core::StatusCode::kInvalidArgument);
}

TEST(CdxSampleTest, StaleIndexStillReads) {
  SKIP_WITHOUT_SAMPLES();
  auto cdx = open_sample("nullable_stale.cdx");
  ASSERT_NE(cdx, nullptr);
  EXPECT_EQ(cdx->change_counter(), 1u);
  // COD sorts first by name but its header lies later in the file, which is why samples() lists
  // DENUMIRE first.
  EXPECT_EQ(cdx->tag("COD")->header_offset, 3072u);
  EXPECT_EQ(cdx->tag("DENUMIRE")->header_offset, 1536u);
  EXPECT_EQ(cdx->tag("COD")->kind, table::TagKind::kCandidate);
  EXPECT_EQ(cdx->tag("nosuch").status().code(), core::StatusCode::kNotFound);
}

}  // namespace
