// Writing tags: the bytes we lay down (checked against a sample's own layout), the
// leaf field widths, the tag kinds, the free list, the change counter, batches and the
// errors callers branch on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/memory_env.h"
#include "platform/table/cdx_file.h"
#include "platform/table/cdx_format.h"
#include "platform/table/cdx_node.h"
#include "tests/platform/index/cdx_test_util.h"
#include "tests/support/test_util.h"

namespace {

using cdx_test::be32;
using cdx_test::char_tag;
using cdx_test::ck;
using cdx_test::file_bytes;
using cdx_test::le16;
using cdx_test::le32;
using cdx_test::must;
using cdx_test::typed_tag;
using core::StatusCode;
using table::CdxFile;
using table::IndexEntry;
using table::KeyType;
using table::SeekMode;
using table::TagKind;

// Drives CdxFile on an index held in a MemoryEnv and checks both what its calls return and the
// bytes they leave in the file. Each fixture test starts from a new, empty index, creates its
// tags, then builds or updates them. Raw checks take a snapshot of the whole file and find a tag
// through its header offset, whose first four bytes lead to the root page. Several tests also open
// a second handle on the same path, to show that the result comes from the file and not from the
// first handle's memory.
constexpr char kPath[] = "/data/t.cdx";

class CdxWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(env_.create_dir("/data"));
    cdx_ = must(CdxFile::create(env_, kPath));
    ASSERT_NE(cdx_, nullptr);
  }
  // Reads the whole file anew on each call, so a string taken earlier stays a snapshot to compare
  // with.
  std::string bytes() { return file_bytes(env_, kPath); }
  // Walks a cursor, so the records come in the tag's own order; entries() gives disk order, which
  // differs for a descending tag. An error ends the walk early and shows up as a short list.
  std::vector<uint32_t> recnos(const std::string& tag) {
    std::vector<uint32_t> out;
    auto c = cdx_->cursor(tag).value();
    for (auto on = c.first(); on.ok() && *on; on = c.next()) {
      out.push_back(c.recno());
    }
    return out;
  }

  // Declared before cdx_ so that it is destroyed after it: the index file refers to this
  // environment while it is open.
  core::MemoryEnv env_;
  std::unique_ptr<CdxFile> cdx_;
};

// Building the sample's tag from its three keys reproduces the sample's bytes: bag
// header, directory leaf, tag header fields and pool, and the leaf with its
// dup/trail compression (only the statistics bytes and the unused gap differ).
TEST_F(CdxWriteTest, ReproducesTheSampleLayout) {
  SKIP_WITHOUT_SAMPLES();
  table::TagLayout spec = char_tag("KEY_NAME", 50, TagKind::kCandidate);
  // Replaces the UPPER(...) expression that char_tag fills in, since the sample stores the bare
  // field name.
  spec.key_expression = "key_name";
  ASSERT_OK(cdx_->create_tag(spec));
  // The keys are given out of order; the build has to sort them to match the sample's leaf.
  ASSERT_OK(cdx_->build_tag("KEY_NAME", {{"CONTACTS", 2}, {"CALLS", 1}, {"CONTACT_TYPES", 3}}));
  const std::string ours = bytes();
  const std::string theirs =
      testing_support::read_bytes(testing_support::sample("native_setup.cdx"));
  // Both files are 3072 bytes: a 1024-byte bag header, a 512-byte directory leaf, a 1024-byte tag
  // header and a 512-byte tag leaf.
  ASSERT_EQ(ours.size(), theirs.size());
  // Compares as hex so that a mismatch in binary bytes prints readably.
  auto same = [&](size_t at, size_t n, const char* what) {
    EXPECT_EQ(table::key_hex(ours.substr(at, n)), table::key_hex(theirs.substr(at, n))) << what;
  };
  same(0, 4, "bag root");
  // Skips bytes 4 to 11, the free list head and the change counter, which are checked on their own
  // at the end.
  same(12, 4, "bag key length, options, signature");
  same(496, 528, "bag direction and pool");
  same(1024, 24 + 3, "directory leaf header and entry");
  // Key bytes are packed against the end of the page, so the 8 bytes of "KEY_NAME" end at 1536,
  // where the tag header begins.
  same(1536 - 8, 8, "directory key bytes");
  same(1536, 16, "tag header fields");
  same(1536 + 494, 530, "tag collation, direction, pool offsets and pool");
  // Three entries of 2 bytes each follow the 24-byte leaf header.
  same(2560, 24 + 6, "tag leaf header and entries");
  // Each key stores only what it does not share with the one before: "CALLS" (5), "ONTACTS" (7)
  // and "_TYPES" (6) make 18 bytes.
  same(3072 - 18, 18, "tag key bytes");
  EXPECT_EQ(le32(ours, 4), 0u);  // free list empty
  EXPECT_EQ(be32(ours, 8), 2u);  // create_tag and build_tag each bumped the counter
}

TEST(CdxLeafWidthsTest, SmallestEntryThatHoldsTheRecordNumbers) {
  struct Case {
    uint32_t key_len;
    uint32_t max_recno;
    uint32_t bytes;
    uint32_t rec_bits;
  };
  // An entry holds a duplicate count, a trail count and a record number, and each count needs
  // enough bits for the key length. With key length 4 that is 3 + 3 bits, so one byte leaves 2
  // bits, enough for record 3. Record 1 << 26 needs 27 bits: four bytes leave 26, so five are used
  // and 34 remain. With key length 10 the counts fill a whole byte, so even a greatest record of 0
  // takes two.
  const std::vector<Case> cases = {
      {4, 3, 1, 2},         {4, 16, 2, 10}, {50, 3, 2, 4}, {148, 58, 3, 8},
      {10, 4608, 3, 16},    {20, 58, 2, 6}, {10, 0, 2, 8}, {240, 0xFFFFFFFFu, 6, 32},
      {4, 1u << 26, 5, 34},
  };
  for (const Case& c : cases) {
    // The record number comes first here, the reverse of the order in Case.
    const auto w = table::cdx::leaf_widths(c.max_recno, c.key_len);
    EXPECT_EQ(w.bytes, c.bytes) << c.key_len << "/" << c.max_recno;
    EXPECT_EQ(w.rec_bits, c.rec_bits) << c.key_len << "/" << c.max_recno;
  }
}

// Trailing compression uses 0x20 for character keys and 0x00 for the others; an
// all-blank key is all trail; a big record number widens the entries.
TEST_F(CdxWriteTest, LeafEncodingPerKeyType) {
  ASSERT_OK(cdx_->create_tag(char_tag("NAME", 10)));
  ASSERT_OK(cdx_->create_tag(typed_tag("AMOUNT", KeyType::kNumeric)));
  ASSERT_OK(cdx_->build_tag("NAME", {{"", 1}, {"AB", 2}}));
  ASSERT_OK(
      cdx_->build_tag("AMOUNT", {{table::double_key(1.0), 1}, {table::double_key(2.0), 70000}}));
  const std::string f = bytes();
  // The first four bytes of a tag header give the offset of its root page.
  const uint32_t name_root = le32(f, cdx_->tag("NAME")->header_offset);
  const uint32_t amount_root = le32(f, cdx_->tag("AMOUNT")->header_offset);

  // NAME: 2-byte entries (key 10: 4 dup/trail bits, 8 record bits).
  EXPECT_EQ(le16(f, name_root), 7u);      // root leaf of a tag
  EXPECT_EQ(le16(f, name_root + 2), 2u);  // keys
  EXPECT_EQ(static_cast<uint8_t>(f[name_root + 23]), 2u);
  // From the low end, an entry here has 8 record bits, 4 duplicate bits and 4 trail bits.
  const uint32_t e0 = le16(f, name_root + 24);
  const uint32_t e1 = le16(f, name_root + 26);
  EXPECT_EQ(e0 & 0xFF, 1u);
  EXPECT_EQ(e0 >> 12, 10u);  // all blank: trail = key length
  EXPECT_EQ(e1 >> 12, 8u);   // "AB" + 8 blanks
  // The blank key stores no bytes, so "AB" takes the last two bytes of the page.
  EXPECT_EQ(f.substr(name_root + 510, 2), "AB");
  // Free space is the 512-byte page less its 24-byte header, two 2-byte entries and two key bytes:
  // 482.
  EXPECT_EQ(le16(f, name_root + 12), 488u - 4 - 2);

  // AMOUNT: key 8 (4 bits each), record 70000 needs 17 bits: 4-byte entries (24).
  EXPECT_EQ(static_cast<uint8_t>(f[amount_root + 20]), 24u);
  EXPECT_EQ(static_cast<uint8_t>(f[amount_root + 23]), 4u);
  // The record mask: one set bit for each of the 24 record bits.
  EXPECT_EQ(le32(f, amount_root + 14), (1u << 24) - 1);
  const uint32_t a0 = le32(f, amount_root + 24);
  EXPECT_EQ(a0 >> 28, 6u);  // BF F0 + six 0x00 pads
  EXPECT_EQ(table::key_hex(f.substr(amount_root + 510, 2)), "bff0");

  auto reopened = must(CdxFile::open(env_, kPath));
  // The new handle is told the type before reading, because stripped trailing bytes must come back
  // as 0x00 for a numeric key; blanks would change the value.
  ASSERT_OK(reopened->set_key_type("AMOUNT", KeyType::kNumeric));
  const std::vector<IndexEntry> want = {{table::double_key(1.0), 1},
                                        {table::double_key(2.0), 70000}};
  EXPECT_EQ(reopened->entries("AMOUNT").value(), want);
  // The blank key comes back at its full length of ten.
  EXPECT_EQ(reopened->entries("NAME").value()[0].key, std::string(10, ' '));
}

TEST_F(CdxWriteTest, DescendingTagReversesTraversalAndSeeks) {
  ASSERT_OK(cdx_->create_tag(char_tag("D", 4, TagKind::kRegular, true)));
  ASSERT_OK(cdx_->build_tag("D", {{"B", 1}, {"A", 2}, {"B", 3}, {"C", 4}, {"B", 5}}));
  const std::string f = bytes();
  // The direction is a flag in the tag header; the entries themselves are not stored in reverse.
  EXPECT_EQ(le16(f, cdx_->tag("D")->header_offset + 502), 1u);
  // On disk ascending; in the tag's order C, B(5, 3, 1), A.
  EXPECT_EQ(cdx_->entries("D").value().front().recno, 2u);
  EXPECT_EQ(recnos("D"), (std::vector<uint32_t>{4, 5, 3, 1, 2}));
  // Equal keys also run backwards, so the first "B" met is the one with the highest record number.
  EXPECT_EQ(cdx_->seek("D", "B").value(), 5u);
  EXPECT_EQ(cdx_->seek("D", "", SeekMode::kPrefix).value(), 4u);
  auto c = cdx_->cursor("D").value();
  EXPECT_FALSE(c.seek("BB").value());  // nearest in descending order: the last key <= "BB"
  EXPECT_EQ(c.recno(), 5u);
  EXPECT_FALSE(c.seek("0").value());  // nothing <= "0"
  EXPECT_TRUE(c.after_last());
  // Stepping back from past the end lands on the final entry in the tag's order, "A" of record 2.
  EXPECT_TRUE(c.prev().value());
  EXPECT_EQ(c.recno(), 2u);
  EXPECT_TRUE(c.last().value());
  EXPECT_EQ(c.recno(), 2u);
  // Moves towards greater keys, to the last of the "B" entries in descending order, record 1.
  EXPECT_TRUE(c.prev().value());
  EXPECT_EQ(c.recno(), 1u);
}

TEST_F(CdxWriteTest, UniqueKeepsLowestRecordAndCandidateRefusesRepeats) {
  ASSERT_OK(cdx_->create_tag(char_tag("U", 3, TagKind::kUnique)));
  ASSERT_OK(cdx_->create_tag(char_tag("K", 3, TagKind::kCandidate)));
  EXPECT_EQ(cdx_->tag("U")->options, 0x61);
  EXPECT_EQ(cdx_->tag("K")->options, 0x64);
  // "X" arrives with records 5, 3 and 4, and only 3 is kept whatever the order of arrival.
  ASSERT_OK(cdx_->build_tag("U", {{"X", 5}, {"X", 3}, {"Y", 9}, {"X", 4}}));
  EXPECT_EQ(cdx_->entries("U").value(),
            (std::vector<IndexEntry>{{ck("X", 3), 3}, {ck("Y", 3), 9}}));
  EXPECT_OK(cdx_->insert("U", "Y", 10));  // higher: left out
  EXPECT_OK(cdx_->insert("U", "Y", 2));   // lower: replaces 9
  EXPECT_EQ(cdx_->insert("U", "Y", 2).code(), StatusCode::kExists);
  // Record 9 was displaced by record 2 above, so its pair is no longer in the tag.
  EXPECT_EQ(cdx_->remove("U", "Y", 9).code(), StatusCode::kNotFound);
  EXPECT_EQ(recnos("U"), (std::vector<uint32_t>{3, 2}));
  EXPECT_OK(cdx_->verify("U"));

  ASSERT_OK(cdx_->build_tag("K", {{"A", 1}, {"B", 2}}));
  EXPECT_EQ(cdx_->build_tag("K", {{"A", 1}, {"A", 2}}).code(), StatusCode::kExists);
  // Refusing "B" also shows that the failed rebuild left the earlier entries in place, as the
  // rejected list had no "B".
  EXPECT_EQ(cdx_->insert("K", "B", 7).code(), StatusCode::kExists);
  EXPECT_EQ(recnos("K"), (std::vector<uint32_t>{1, 2}));
}

TEST_F(CdxWriteTest, ForTagStoresOptionsAndExpressions) {
  table::TagLayout spec = char_tag("LIVE", 8, TagKind::kUnique);
  spec.key_expression = "UPPER(name)";
  spec.for_expression = ".NOT.DELETED()";
  ASSERT_OK(cdx_->create_tag(spec));
  const std::string f = bytes();
  const uint32_t h = cdx_->tag("LIVE")->header_offset;
  // 0x61 for a unique tag plus 0x08 for the FOR expression.
  EXPECT_EQ(static_cast<uint8_t>(f[h + 14]), 0x69);
  // The pool starts at h + 512 and these fields count from there. "UPPER(name)" is 11 characters
  // and a zero byte, so FOR starts at 12; its 14 characters and zero byte give length 15. The next
  // two fields are the key expression's offset 0 and length 12.
  EXPECT_EQ(le16(f, h + 504), 12u);  // FOR after "UPPER(name)\0"
  EXPECT_EQ(le16(f, h + 506), 15u);
  EXPECT_EQ(le16(f, h + 508), 0u);
  EXPECT_EQ(le16(f, h + 510), 12u);
  // The explicit length of 27 keeps the zero bytes, which would otherwise end the string at the
  // first one.
  EXPECT_EQ(f.substr(h + 512, 27), std::string("UPPER(name)\0.NOT.DELETED()\0", 27));
  auto reopened = must(CdxFile::open(env_, kPath));
  const table::TagInfo info = reopened->tag("live").value();
  EXPECT_EQ(info.key_expression, "UPPER(name)");
  EXPECT_EQ(info.for_expression, ".NOT.DELETED()");
  EXPECT_EQ(info.kind, TagKind::kUnique);
}

// Tag headers lie in creation order, the directory keeps name order; dropped pages go
// on the free list and are used again before the file grows.
TEST_F(CdxWriteTest, DirectoryOrderAndFreeList) {
  for (const char* name : {"ZED", "ALPHA", "MID"}) {
    ASSERT_OK(cdx_->create_tag(char_tag(name, 20)));
  }
  std::vector<std::string> names;
  // Held in a variable because a range-for directly over tags().value() could leave the loop
  // reading a destroyed temporary.
  const auto created = cdx_->tags().value();
  for (const auto& t : created) {
    names.push_back(t.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ZED", "ALPHA", "MID"}));
  table::KeyList keys;
  for (uint32_t i = 1; i <= 400; ++i) {
    // 7919 shares no factor with 1000, so the 400 keys are all different and arrive unsorted.
    keys.emplace_back("key " + std::to_string(i * 7919 % 1000), i);
  }
  ASSERT_OK(cdx_->build_tag("ALPHA", keys));
  const std::string f = bytes();
  const uint64_t size = f.size();
  EXPECT_EQ(le32(f, 4), 0u);
  ASSERT_OK(cdx_->drop_tag("ALPHA"));
  const std::string dropped = bytes();
  // Dropping a tag does not shrink the file; its pages are chained from the free list head at
  // offset 4.
  EXPECT_EQ(dropped.size(), size);
  EXPECT_NE(le32(dropped, 4), 0u);
  EXPECT_EQ(cdx_->tag("ALPHA").status().code(), StatusCode::kNotFound);
  ASSERT_OK(cdx_->create_tag(char_tag("BETA", 20)));
  ASSERT_OK(cdx_->build_tag("BETA", keys));
  EXPECT_LE(bytes().size(), size + table::cdx::kHeaderSize);  // only the new header grew it
  EXPECT_OK(cdx_->verify("BETA"));
  EXPECT_EQ(cdx_->key_count("BETA").value(), 400u);
  auto reopened = must(CdxFile::open(env_, kPath));
  names.clear();
  const auto listed = reopened->tags().value();
  for (const auto& t : listed) {
    names.push_back(t.name);
  }
  // BETA comes last although it reuses pages of ALPHA: its header was added at the end of the
  // file.
  EXPECT_EQ(names, (std::vector<std::string>{"ZED", "MID", "BETA"}));
}

TEST_F(CdxWriteTest, EveryUpdateBumpsTheCounterOnceAndReadsDoNot) {
  ASSERT_OK(cdx_->create_tag(char_tag("T", 4)));
  // The counter is big-endian, unlike the little-endian free list head just before it.
  const uint32_t start = be32(bytes(), 8);
  ASSERT_OK(cdx_->insert("T", "a", 1));
  ASSERT_OK(cdx_->insert("T", "b", 2));
  EXPECT_EQ(be32(bytes(), 8), start + 2);
  (void)cdx_->entries("T");
  (void)cdx_->seek("T", "a");
  EXPECT_EQ(be32(bytes(), 8), start + 2);
  // A failed remove changes nothing, so it must not make other users of the file drop their pages.
  EXPECT_EQ(cdx_->remove("T", "zz", 9).code(), StatusCode::kNotFound);
  EXPECT_EQ(be32(bytes(), 8), start + 2);
  EXPECT_EQ(cdx_->change_counter(), start + 2);
}

TEST_F(CdxWriteTest, BatchWritesOnceAtCommitAndDropsOnAbort) {
  ASSERT_OK(cdx_->create_tag(char_tag("T", 4)));
  const std::string before = bytes();
  {
    // This batch goes out of scope without a commit, which undoes it.
    auto batch = cdx_->begin_batch();
    ASSERT_TRUE(batch.ok());
    ASSERT_OK(cdx_->insert("T", "a", 1));
    ASSERT_OK(cdx_->insert("T", "b", 2));
    EXPECT_EQ(cdx_->key_count("T").value(), 2u);  // seen inside the batch
    EXPECT_EQ(bytes(), before);                   // not yet on disk
  }
  EXPECT_EQ(bytes(), before);
  // The changes are gone from this handle's own view too, not just absent from the file.
  EXPECT_EQ(cdx_->key_count("T").value(), 0u);
  auto batch = cdx_->begin_batch();
  ASSERT_TRUE(batch.ok());
  // Batches do not nest; the open one stays usable after the refusal.
  EXPECT_EQ(cdx_->begin_batch().status().code(), StatusCode::kInvalidArgument);
  ASSERT_OK(cdx_->insert("T", "a", 1));
  ASSERT_OK(cdx_->insert("T", "b", 2));
  EXPECT_EQ(cdx_->remove("T", "q", 1).code(), StatusCode::kNotFound);  // changed nothing
  ASSERT_OK(batch->commit());
  // Two inserts in one batch count as a single change.
  EXPECT_EQ(be32(bytes(), 8), be32(before, 8) + 1);
  EXPECT_EQ(must(CdxFile::open(env_, kPath))->key_count("T").value(), 2u);
}

TEST_F(CdxWriteTest, ErrorsCallersBranchOn) {
  ASSERT_OK(cdx_->create_tag(char_tag("T", 4)));
  ASSERT_OK(cdx_->create_tag(typed_tag("N", KeyType::kInteger)));
  struct Case {
    const char* what;
    core::Status status;
    StatusCode code;
  };
  table::TagLayout long_pool = char_tag("P", 4);
  // With their zero bytes the expressions need 401 + 121 = 522 bytes, more than the 512-byte pool.
  long_pool.key_expression = std::string(400, 'x');
  long_pool.for_expression = std::string(120, 'y');
  table::TagLayout bad_len = typed_tag("Q", KeyType::kDate);
  bad_len.key_length = 4;
  // The calls run in the order written while this list is built; the loop below only compares
  // their results. "remove absent" therefore also relies on the rejected inserts and build before
  // it having left no "a" in the tag.
  const std::vector<Case> cases = {
      {"name taken", cdx_->create_tag(char_tag("t", 4)), StatusCode::kExists},
      {"name too long", cdx_->create_tag(char_tag("ABCDEFGHIJK", 4)), StatusCode::kInvalidArgument},
      {"name with digit first", cdx_->create_tag(char_tag("1A", 4)), StatusCode::kInvalidArgument},
      {"key length 241", cdx_->create_tag(char_tag("W", 241)), StatusCode::kInvalidArgument},
      {"date key of 4", cdx_->create_tag(bad_len), StatusCode::kInvalidArgument},
      {"pool overflow", cdx_->create_tag(long_pool), StatusCode::kInvalidArgument},
      {"no such tag", cdx_->insert("NOPE", "a", 1), StatusCode::kNotFound},
      {"key too long", cdx_->insert("T", "abcde", 1), StatusCode::kInvalidArgument},
      {"integer key of 3", cdx_->insert("N", "abc", 1), StatusCode::kInvalidArgument},
      {"record 0", cdx_->insert("T", "a", 0), StatusCode::kInvalidArgument},
      {"same pair twice in a build", cdx_->build_tag("T", {{"a", 1}, {"a", 1}}),
       StatusCode::kInvalidArgument},
      {"remove absent", cdx_->remove("T", "a", 1), StatusCode::kNotFound},
      {"key type mismatch", cdx_->set_key_type("N", KeyType::kNumeric),
       StatusCode::kInvalidArgument},
      {"drop absent", cdx_->drop_tag("NOPE"), StatusCode::kNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status.code(), c.code) << c.what << ": " << c.status.to_string();
  }
  ASSERT_OK(cdx_->insert("T", "a", 1));
  // Keys are compared after padding to the key length, so "a" and "a" with three blanks are the
  // same key.
  EXPECT_EQ(cdx_->insert("T", "a   ", 1).code(), StatusCode::kExists);
  EXPECT_EQ(cdx_->seek("T", "abcde").status().code(), StatusCode::kInvalidArgument);
  // Extra length is accepted when it is all blanks, whereas "abcde" above has a fifth character
  // that cannot fit.
  EXPECT_EQ(cdx_->seek("T", "a        ").value(), 1u);  // blanks past the key length

  table::CdxOptions ro;
  ro.read_only = true;
  // Opened beside the writing handle; it is refused updates but sees the entry just inserted.
  auto reader = must(CdxFile::open(env_, kPath, ro));
  EXPECT_EQ(reader->insert("T", "b", 2).code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(reader->seek("T", "a").value(), 1u);
  EXPECT_EQ(CdxFile::open(env_, "/data/none.cdx").status().code(), StatusCode::kNotFound);
}

// A cursor keeps its place across changes made under it: removed entries make it
// move on from where they stood, inserted ones are met in order.
TEST_F(CdxWriteTest, CursorSurvivesChanges) {
  ASSERT_OK(cdx_->create_tag(char_tag("T", 4)));
  ASSERT_OK(cdx_->build_tag("T", {{"b", 2}, {"d", 4}, {"f", 6}}));
  auto c = cdx_->cursor("T").value();
  ASSERT_TRUE(c.first().value());
  ASSERT_OK(cdx_->insert("T", "c", 3));
  // "c" was added after the cursor settled on "b", and is met before "d".
  ASSERT_TRUE(c.next().value());
  EXPECT_EQ(c.recno(), 3u);
  ASSERT_OK(cdx_->remove("T", "c", 3));  // the current entry goes
  // The cursor still remembers the place of the removed "c" and goes on to the next greater key,
  // "d".
  ASSERT_TRUE(c.next().value());
  EXPECT_EQ(c.recno(), 4u);
  ASSERT_OK(cdx_->remove("T", "d", 4));
  // The same holds backwards: from the removed "d", the entry before it is "b".
  ASSERT_TRUE(c.prev().value());
  EXPECT_EQ(c.recno(), 2u);
  ASSERT_OK(cdx_->drop_tag("T"));
  EXPECT_EQ(c.next().status().code(), StatusCode::kNotFound);
  EXPECT_EQ(c.recno(), 2u);  // unchanged on failure
}

}  // namespace
