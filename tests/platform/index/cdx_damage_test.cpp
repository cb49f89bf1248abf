// Damaged index files: each fault a header or a page can carry gives kCorruption (or
// kUnsupported for a file that is no compound index) naming the file, the tag and the
// page or byte offset, at open or when the damaged page is reached; nothing crashes or
// loops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/memory_env.h"
#include "platform/table/cdx_file.h"
#include "tests/platform/index/cdx_test_util.h"

namespace {

using cdx_test::be32;
using cdx_test::char_tag;
using cdx_test::le16;
using cdx_test::le32;
using cdx_test::must;
using cdx_test::put_le16;
using cdx_test::put_le32;
using core::StatusCode;
using table::CdxFile;

// The undamaged index is built here and read back once; the damaged copies go to kBad, so a test
// can never spoil the source it copies from. Each message must also contain the kBad path.
constexpr char kGood[] = "/d/good.cdx";
constexpr char kBad[] = "/d/bad.cdx";

// Where things are in the good file.
struct Layout {
  // Offsets are read from the built file rather than fixed, so they follow the pages the builder
  // chose. A header offset is where the tag's own header starts; its first four bytes,
  // little-endian, give the root page.
  uint32_t big_header = 0;  // tag BIG: C(40), four levels
  uint32_t big_root = 0;
  uint32_t big_child0 = 0;  // first child of the root (interior)
  uint32_t big_leaf0 = 0;   // leftmost leaf
  uint32_t small_header = 0;
  uint32_t small_root = 0;  // tag SMALL: one root leaf
};

// Child pointers in interior nodes are stored high byte first, unlike the little-endian header and
// node fields, so those damages need this writer. For v = 1u << 29 the shifts 24, 16, 8 and 0 give
// the bytes 20 00 00 00. The four bytes must already exist in f, since nothing here grows the
// string.
void put_be32(std::string& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    f[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
  }
}

// SetUp() builds one sound file per test and keeps its bytes in good_ and its landmarks in at_.
// Tests change a copy of good_, and exercise() writes that copy out and runs the index code on it.
class CdxDamageTest : public ::testing::Test {
 protected:
  // An interior entry is the key, a 4-byte record number and a 4-byte child pointer: 40 + 4 + 4 =
  // 48 bytes, with the child at 44. cases() spells 44 and 48 as plain numbers, and its interior
  // key count of 11 relies on 10 entries fitting after the 12-byte node head (500 / 48), so a new
  // length here means changing those too.
  static constexpr uint32_t kBigLen = 40;

  void SetUp() override {
    ASSERT_OK(env_.create_dir("/d"));
    auto cdx = must(CdxFile::create(env_, kGood));
    ASSERT_NE(cdx, nullptr);
    ASSERT_OK(cdx->create_tag(char_tag("BIG", kBigLen)));
    table::KeyList keys;
    for (uint32_t r = 1; r <= 3000; ++r) {
      // 7919 shares no factor with 100000, so the 3000 numbers are distinct, and they arrive
      // unsorted: r = 1 gives "k7919q", r = 2 gives "k15838qq". The tail of 0 to 29 letters varies
      // the key length; the longest possible key is 1 + 5 + 29 = 35 characters, inside the 40
      // allowed.
      keys.emplace_back("k" + std::to_string(r * 7919 % 100000) + std::string(r % 30, 'q'), r);
    }
    ASSERT_OK(cdx->build_tag("BIG", keys));
    ASSERT_OK(cdx->create_tag(char_tag("SMALL", 4)));
    ASSERT_OK(cdx->build_tag("SMALL", {{"a", 1}, {"b", 2}}));
    // The bytes must be taken after both tags are built, because all the offsets below are looked
    // up in this copy and later applied to copies of it.
    good_ = cdx_test::file_bytes(env_, kGood);
    at_.big_header = cdx->tag("BIG")->header_offset;
    at_.small_header = cdx->tag("SMALL")->header_offset;
    at_.big_root = le32(good_, at_.big_header);
    at_.small_root = le32(good_, at_.small_header);
    at_.big_child0 = be32(good_, at_.big_root + 12 + kBigLen + 4);
    uint32_t p = at_.big_root;
    // Bit 2 of the attributes marks a leaf. Until it is set, the first entry's child pointer leads
    // one level down, so p ends on the leftmost leaf.
    while ((le16(good_, p) & 2) == 0) {
      p = be32(good_, p + 12 + kBigLen + 4);
    }
    at_.big_leaf0 = p;
    // Attribute 1 is a root that is not a leaf, and 0 on the next line is neither root nor leaf.
    // If the tree became too shallow, the cases that patch child pointers in big_child0 would
    // overwrite packed leaf data instead and test another fault.
    ASSERT_EQ(le16(good_, at_.big_root), 1u);
    ASSERT_EQ(le16(good_, at_.big_child0), 0u);  // interior below the root
  }

  // Opens the damaged bytes and touches every tag every way; returns the first failure.
  core::Status exercise(const std::string& bytes) {
    // The whole file is replaced on each call, so the insert at the end of an earlier run leaves
    // nothing behind for the next one.
    EXPECT_TRUE(core::write_file_atomic(env_, kBad, bytes).ok());
    auto opened = CdxFile::open(env_, kBad);
    if (!opened.ok()) {
      return opened.status();
    }
    CdxFile& cdx = **opened;
    // The steps go from reading to writing, and the first error is returned at once. A fault in
    // SMALL is therefore reached only after BIG has passed every step, including its insert,
    // unless open() already refuses the file.
    for (const char* tag : {"BIG", "SMALL"}) {
      INV_RETURN_IF_ERROR(cdx.set_key_type(tag, table::KeyType::kCharacter));
      auto entries = cdx.entries(tag);
      if (!entries.ok()) {
        return entries.status();
      }
      INV_RETURN_IF_ERROR(cdx.verify(tag));
      auto c = cdx.cursor(tag);
      if (!c.ok()) {
        return c.status();
      }
      // The body is empty because the walk itself is the test: it has to end. An error stops the
      // loop without being returned; entries() and verify() above have already had their chance to
      // report damage.
      for (auto on = c->last(); on.ok() && *on; on = c->prev()) {
      }
      // Only the status counts here. A key that is not found is a normal answer, so the result is
      // not looked at.
      auto seek = cdx.seek(tag, "k5");
      if (!seek.ok()) {
        return seek.status();
      }
      // "zz" sorts after all the keys of both tags and record 9999 is used by neither, so a sound
      // file accepts it, and the descent follows the right edge of the tree.
      INV_RETURN_IF_ERROR(cdx.insert(tag, "zz", 9999));
    }
    return core::Status::Ok();
  }

  core::MemoryEnv env_;
  std::string good_;
  Layout at_;
};

// The place is a function of Layout because the table is written before any offset is known; the
// test calls it with at_ once SetUp() has filled it in.
struct DamageCase {
  const char* name;
  std::function<void(std::string&, const Layout&)> damage;
  StatusCode code;
  const char* where;                               // the tag label in the message
  std::function<std::string(const Layout&)> page;  // "page N" / "offset N" expected
  const char* detail;                              // a word of the explanation
};

std::string page(uint32_t p) { return "page " + std::to_string(p); }
std::string offset(uint32_t p) { return "offset " + std::to_string(p); }

std::vector<DamageCase> cases() {
  using L = const Layout&;
  // Values sit just past a limit where that is possible: FOR offset 512 for a 512-byte pool, root
  // 1030 = 2 * 512 + 6 for alignment. Where one check could hide another, the value passes the
  // earlier one: big_child0 + 7 lies inside the file, so alignment is what fails. Cases whose
  // failing page depends on the walk expect just the word "page".
  return {
      {"file shorter than a header", [](std::string& f, L) { f.resize(700); },
       StatusCode::kCorruption, "tag directory", [](L) { return offset(0); }, "shorter"},
      {"bag key length 0", [](std::string& f, L) { put_le16(f, 12, 0); }, StatusCode::kCorruption,
       "tag directory", [](L) { return offset(12); }, "key length 0"},
      {"bag root not page-aligned", [](std::string& f, L) { put_le32(f, 0, 1030); },
       StatusCode::kCorruption, "tag directory", [](L) { return page(0); }, "root 1030"},
      {"bag without the directory bit", [](std::string& f, L) { f[14] = 0x60; },
       StatusCode::kUnsupported, "", [](L) { return offset(14); }, "not a compound index"},
      {"free list head past the file", [](std::string& f, L) { put_le32(f, 4, 1u << 30); },
       StatusCode::kCorruption, "tag directory", [](L) { return page(0); }, "free list head"},
      {"directory names a header past the file",
       [](std::string& f, L) {
         // The directory leaf's first entry (BIG): its low 16 bits are the record
         // number, the header offset; make it 1537.
         f[1024 + 24] = 0x01;
         // With the low byte 0x01 before it this reads 0x0601 = 1537 = 3 * 512 + 1, one byte
         // beyond a page boundary, which is why the alignment message is expected.
         f[1024 + 25] = 0x06;
       },
       StatusCode::kCorruption, "tag directory",
       [](L) { return std::string("header offset 1537"); }, "not page-aligned"},
      {"tag key length 300", [](std::string& f, L a) { put_le16(f, a.big_header + 12, 300); },
       StatusCode::kCorruption, "tag BIG", [](L a) { return offset(a.big_header + 12); },
       "outside 1..240"},
      {"tag expression length past the pool",
       [](std::string& f, L a) { put_le16(f, a.big_header + 510, 600); }, StatusCode::kCorruption,
       "tag BIG", [](L a) { return offset(a.big_header + 508); }, "512-byte pool"},
      {"FOR offset past the pool",
       [](std::string& f, L a) { put_le16(f, a.small_header + 504, 512); }, StatusCode::kCorruption,
       "tag SMALL", [](L a) { return offset(a.small_header + 504); }, "512-byte pool"},
      {"direction 7", [](std::string& f, L a) { put_le16(f, a.small_header + 502, 7); },
       StatusCode::kCorruption, "tag SMALL", [](L a) { return offset(a.small_header + 502); },
       "direction"},
      {"tag root inside the bag header",
       [](std::string& f, L a) { put_le32(f, a.big_header, 512); }, StatusCode::kCorruption,
       "tag BIG", [](L a) { return page(a.big_header); }, "root 512"},
      {"node attributes 0x10", [](std::string& f, L a) { put_le16(f, a.small_root, 0x10); },
       StatusCode::kCorruption, "tag SMALL", [](L a) { return page(a.small_root); },
       "attributes 16"},
      {"leaf key count past the node",
       [](std::string& f, L a) { put_le16(f, a.small_root + 2, 500); }, StatusCode::kCorruption,
       "tag SMALL", [](L a) { return page(a.small_root); }, "key count"},
      {"interior key count past the node",
       [](std::string& f, L a) { put_le16(f, a.big_root + 2, 11); }, StatusCode::kCorruption,
       "tag BIG", [](L a) { return page(a.big_root); }, "key count"},
      {"interior node without keys", [](std::string& f, L a) { put_le16(f, a.big_child0 + 2, 0); },
       StatusCode::kCorruption, "tag BIG", [](L a) { return page(a.big_child0); }, "without keys"},
      {"bytes per entry 9", [](std::string& f, L a) { f[a.small_root + 23] = 9; },
       StatusCode::kCorruption, "tag SMALL", [](L a) { return page(a.small_root); },
       "bytes per entry"},
      {"record mask disagrees", [](std::string& f, L a) { put_le32(f, a.small_root + 14, 0x7F); },
       StatusCode::kCorruption, "tag SMALL", [](L a) { return page(a.small_root); }, "masks"},
      {"trail count past the key length",
       [](std::string& f, L a) {
         // SMALL: 1-byte entries of 2 record, 3 dup and 3 trail bits: trail 7 > 4.
         f[a.small_root + 24] = static_cast<char>(f[a.small_root + 24] | 0xE0);
       },
       StatusCode::kCorruption, "tag SMALL", [](L a) { return page(a.small_root); },
       "past key length"},
      {"child past the file",
       [](std::string& f, L a) { put_be32(f, a.big_root + 12 + 44, 1u << 29); },
       StatusCode::kCorruption, "tag BIG", [](L a) { return page(a.big_root); }, "child"},
      {"child not page-aligned",
       [](std::string& f, L a) { put_be32(f, a.big_root + 12 + 44, a.big_child0 + 7); },
       StatusCode::kCorruption, "tag BIG", [](L a) { return page(a.big_root); }, "not a page"},
      {"child names its own page",
       [](std::string& f, L a) { put_be32(f, a.big_root + 12 + 44, a.big_root); },
       StatusCode::kCorruption, "tag BIG", [](L a) { return page(a.big_root); }, "itself"},
      {"child loops back to the root",
       [](std::string& f, L a) { put_be32(f, a.big_child0 + 12 + 44, a.big_root); },
       StatusCode::kCorruption, "tag BIG", [](L) { return std::string("page"); }, "deeper than"},
      {"two entries share a subtree",
       [](std::string& f, L a) {
         // Copies the first entry's child pointer over the second's. The keys in this node still
         // ascend, so the node looks sound on its own; the fault shows when the same subtree is
         // walked a second time and its keys fall back below those already passed.
         put_be32(f, a.big_child0 + 12 + 48 + 44, be32(f, a.big_child0 + 12 + 44));
       },
       StatusCode::kCorruption, "tag BIG", [](L) { return std::string("page"); }, "out of order"},
      {"right sibling past the file",
       [](std::string& f, L a) { put_le32(f, a.big_leaf0 + 8, 1u << 29); }, StatusCode::kCorruption,
       "tag BIG", [](L a) { return page(a.big_leaf0); }, "right sibling"},
      {"interior entries out of order",
       [](std::string& f, L a) {
         // Both entries are copied out before either is written back, or the first replace would
         // destroy what the second needs. Each key keeps its own record number and child, so order
         // within the node is all that changes.
         std::string first = f.substr(a.big_child0 + 12, 48);
         std::string second = f.substr(a.big_child0 + 12 + 48, 48);
         f.replace(a.big_child0 + 12, 48, second);
         f.replace(a.big_child0 + 12 + 48, 48, first);
       },
       StatusCode::kCorruption, "tag BIG", [](L a) { return page(a.big_child0); }, "not above"},
      {"page cut off by the end of the file",
       [](std::string& f, L a) { f.resize(std::max(a.small_root, a.small_header + 1024) + 100); },
       StatusCode::kCorruption, "tag", [](L) { return std::string("page"); }, "inside the file"},
  };
}

// The checks in the loop are EXPECTs, so one wrong message does not hide the cases after it; the
// trace names the case that failed.
TEST_F(CdxDamageTest, EachFaultIsReportedWithItsPlace) {
  ASSERT_OK(exercise(good_));  // the undamaged file passes every step
  for (const DamageCase& c : cases()) {
    SCOPED_TRACE(c.name);
    // Starting again from the good bytes keeps the faults apart, so each status can be blamed on a
    // single change.
    std::string bytes = good_;
    c.damage(bytes, at_);
    const core::Status s = exercise(bytes);
    EXPECT_EQ(s.code(), c.code) << s.to_string();
    const std::string& m = s.message();
    EXPECT_NE(m.find(kBad), std::string::npos) << m;
    EXPECT_NE(m.find(c.where), std::string::npos) << m;
    EXPECT_NE(m.find(c.page(at_)), std::string::npos) << m;
    EXPECT_NE(m.find(c.detail), std::string::npos) << m;
  }
}

// A free list that names a live page (as a torn update could leave it) is refused
// when that page is known to be in use, and nothing is written.
TEST_F(CdxDamageTest, FreeListNamingALivePageIsRefused) {
  std::string bytes = good_;
  // Bytes 4 to 7 of the file hold the head of the free list. The small root is page-aligned and
  // inside the file, so this value passes the checks made at open, and the conflict comes to light
  // only when a page is wanted.
  put_le32(bytes, 4, at_.small_root);
  ASSERT_TRUE(core::write_file_atomic(env_, kBad, bytes).ok());
  auto cdx = must(CdxFile::open(env_, kBad));
  ASSERT_NE(cdx, nullptr);
  ASSERT_OK(cdx->set_key_type("SMALL", table::KeyType::kCharacter));
  (void)cdx->entries("SMALL");  // the root leaf is now cached
  // A new tag needs pages and would take the first from the free list, here the cached root of
  // SMALL. Accepting it would overwrite a live leaf, so the call must fail before its first write.
  const core::Status s = cdx->create_tag(char_tag("NEW", 4));
  EXPECT_EQ(s.code(), StatusCode::kCorruption) << s.to_string();
  EXPECT_NE(s.message().find("in use"), std::string::npos) << s.message();
  EXPECT_EQ(cdx_test::file_bytes(env_, kBad), bytes);  // nothing written
}

}  // namespace
