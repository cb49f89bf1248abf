// Damaged memo files: each header or memo fault a file can carry gives kCorruption
// naming the file and the byte offset, at open or at the read of the bad memo.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/table/memo_file.h"
#include "tests/platform/memo/memo_test_util.h"

namespace {

using core::StatusCode;
using table::MemoFile;
using table::MemoKind;

// Builds small well-formed memo files in memory, damages one detail at a time, and checks the
// error that comes back. A builder's bytes go through a table of cases into an in-memory
// environment, then MemoFile opens them and, where the open should succeed, reads one block.
// Separate tests read the untouched builders' output, so a damage case fails for its damage and
// not for a bad starting file, and change the header behind an open file.
constexpr char kPath[] = "/damaged.fpt";

// A good FPT, block size 64: "hello" at block 8, 70 bytes at block 9 (blocks 9-10),
// next free 11, the last memo not padded.
std::string good_fpt() {
  // The header fills 512 bytes, so with 64-byte blocks the first usable block is 8. The second
  // memo starts at 576 and ends at 576 + 8 + 70 = 654, inside block 10, which makes 11 the next
  // free block.
  std::string f = memo_test::fpt_header(11, 64);
  memo_test::fpt_memo(f, 8, 64, 1, "hello");
  f.resize(9 * 64, '\0');
  memo_test::fpt_memo(f, 9, 64, 1, std::string(70, 'x'));
  return f;
}

// A good dBase III file: "text one" at block 1 ended by 1A 1A, next free 2.
std::string good_dbt3() {
  std::string f(512, '\0');
  memo_test::put_le32(f, 0, 2);
  f += "text one\x1A\x1A";
  return f;
}

// A good dBase IV file, block size 512: "First memo\r\n" at block 1, next free 2.
std::string good_dbt4() {
  std::string f(512, '\0');
  memo_test::put_le32(f, 0, 2);
  // The block size is little-endian here: 00 02 is 512.
  f[20] = 0x00;
  f[21] = 0x02;
  // The explicit count keeps the final zero byte, which a plain literal would lose.
  f += std::string("\xFF\xFF\x08\x00", 4);
  std::string len;
  // The stored length counts the 8-byte memo header too: 8 + 12 bytes of text = 20.
  memo_test::put_le32(len, 0, 20);
  f += len + "First memo\r\n";
  return f;
}

struct DamageCase {
  const char* name;
  MemoKind kind;
  std::function<std::string()> bytes;
  // Otherwise the open must succeed and reading this block must fail.
  uint32_t block;       // 0: the open itself fails
  const char* offset;   // "offset N" expected in the message
  const char* detail;   // a word of the explanation
};


// Overwrites in place, so the file keeps its length as long as the new bytes end within it.
std::string with(std::string f, size_t at, const std::string& bytes) {
  f.replace(at, bytes.size(), bytes);
  return f;
}

std::vector<DamageCase> damage_cases() {
  // Expected offsets follow from block times block size: block 40 gives 40 × 64 = 2560. Cuts sit
  // right at a limit: length_past_eof keeps 653 bytes of a memo that ends at 654. In huge_length,
  // 512 + 8 + 0xFFFFFFF0 would wrap to 504 in 32 bits and seem to fit, so the end has to be
  // computed wider.
  return {
      {"header_truncated", MemoKind::kFpt, [] { return good_fpt().substr(0, 300); }, 0,
       "offset 300", "shorter than its 512-byte header"},
      {"block_size_zero", MemoKind::kFpt, [] { return with(good_fpt(), 6, std::string(2, '\0')); },
       0, "offset 6", "block size 0"},
      {"next_free_inside_header", MemoKind::kFpt,
       [] { return with(good_fpt(), 0, std::string("\0\0\0\x07", 4)); }, 0, "offset 0",
       "next free block 7"},
      {"block_past_eof", MemoKind::kFpt, good_fpt, 40, "offset 2560", "past the end"},
      {"block_inside_header", MemoKind::kFpt, good_fpt, 3, "offset 192", "inside the 512-byte"},
      {"memo_header_cut", MemoKind::kFpt, [] { return good_fpt().substr(0, 9 * 64 + 5); }, 9,
       "offset 576", "past the end"},
      {"length_past_eof", MemoKind::kFpt, [] { return good_fpt().substr(0, 9 * 64 + 8 + 69); },
       9, "offset 576", "runs to byte 654"},
      {"huge_length", MemoKind::kFpt,
       [] { return with(good_fpt(), 8 * 64 + 4, std::string("\xFF\xFF\xFF\xF0", 4)); }, 8,
       "offset 512", "past the end"},
      {"unknown_type", MemoKind::kFpt,
       [] { return with(good_fpt(), 8 * 64, std::string("\0\0\0\x07", 4)); }, 8, "offset 512",
       "type 7"},
      {"dbt3_next_free_zero", MemoKind::kDbt3,
       [] { return with(good_dbt3(), 0, std::string(4, '\0')); }, 0, "offset 0",
       "next free block 0"},
      {"dbt3_no_end_mark", MemoKind::kDbt3, [] { return good_dbt3().substr(0, 520); }, 1,
       "offset 512", "no 1A end mark"},
      {"dbt3_block_past_eof", MemoKind::kDbt3, good_dbt3, 2, "offset 1024", "past the end"},
      {"dbt4_block_size_zero", MemoKind::kDbt4,
       [] { return with(good_dbt4(), 20, std::string(2, '\0')); }, 0, "offset 20",
       "block size 0"},
      {"dbt4_no_marker", MemoKind::kDbt4, [] { return with(good_dbt4(), 512, "memo"); }, 1,
       "offset 512", "FF FF 08 00"},
      {"dbt4_length_below_header", MemoKind::kDbt4,
       [] { return with(good_dbt4(), 516, std::string("\x04\0\0\0", 4)); }, 1, "offset 516",
       "shorter than its own 8-byte header"},
      {"dbt4_length_past_eof", MemoKind::kDbt4,
       [] { return with(good_dbt4(), 516, std::string("\x40\0\0\0", 4)); }, 1, "offset 512",
       "past the end"},
  };
}

// googletest finds this by argument lookup and shows the case name in place of a raw byte dump.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class MemoDamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(MemoDamageTest, IsCorruptionNamingFileAndOffset) {
  const DamageCase& c = GetParam();
  core::MemoryEnv env;
  ASSERT_TRUE(core::write_file_atomic(env, kPath, c.bytes()).ok());
  auto memo = MemoFile::open(env, kPath, c.kind, false);
  core::Status status;
  if (c.block == 0) {
    ASSERT_FALSE(memo.ok()) << "the open should fail";
    // Both branches leave their error in status, so the checks below serve open and read failures
    // alike.
    status = memo.status();
  } else {
    ASSERT_TRUE(memo.ok()) << memo.status().to_string();
    auto blob = (*memo)->read(c.block);
    ASSERT_FALSE(blob.ok()) << "read " << blob->data.size() << " bytes";
    status = blob.status();
  }
  EXPECT_TRUE(status.is(StatusCode::kCorruption)) << status.to_string();
  // The message wording is under test: rewording an error in the reader means updating the table.
  EXPECT_NE(status.message().find(kPath), std::string::npos) << status.message();
  EXPECT_NE(status.message().find(c.offset), std::string::npos) << status.message();
  EXPECT_NE(status.message().find(c.detail), std::string::npos) << status.message();
}

INSTANTIATE_TEST_SUITE_P(All, MemoDamageTest, testing::ValuesIn(damage_cases()),
                         [](const testing::TestParamInfo<DamageCase>& p) {
                           // Test names must be unique and hold only letters, digits and
                           // underscores, so case names must too.
                           return std::string(p.param.name);
                         });

TEST(MemoDamageTest, TheGoodFilesReadBack) {
  core::MemoryEnv env;
  struct Good {
    MemoKind kind;
    std::string bytes;
    std::string first;
  };
  for (const auto& g : {Good{MemoKind::kFpt, good_fpt(), "hello"},
                        Good{MemoKind::kDbt3, good_dbt3(), "text one"},
                        Good{MemoKind::kDbt4, good_dbt4(), "First memo\r\n"}}) {
    ASSERT_TRUE(core::write_file_atomic(env, kPath, g.bytes).ok());
    auto memo = MemoFile::open(env, kPath, g.kind, false);
    ASSERT_TRUE(memo.ok()) << memo.status().to_string();
    // Data starts at byte 512: block 8 at size 64, block 1 at size 512.
    auto blob = (*memo)->read(g.kind == MemoKind::kFpt ? 8 : 1);
    ASSERT_TRUE(blob.ok()) << blob.status().to_string();
    EXPECT_EQ(blob->data, g.first);
    EXPECT_EQ(*(*memo)->next_free(), g.kind == MemoKind::kFpt ? 11u : 2u);
  }
  // The unpadded last memo of the FPT reads in full.
  ASSERT_TRUE(core::write_file_atomic(env, kPath, good_fpt()).ok());
  auto memo = MemoFile::open(env, kPath, MemoKind::kFpt, false);
  EXPECT_EQ((*memo)->read(9)->data, std::string(70, 'x'));
}

TEST(MemoDamageTest, NextFreeThatGoesBadAfterOpenIsCaughtOnWrite) {
  core::MemoryEnv env;
  ASSERT_TRUE(core::write_file_atomic(env, kPath, good_fpt()).ok());
  auto memo = MemoFile::open(env, kPath, MemoKind::kFpt, true);
  ASSERT_TRUE(memo.ok());
  // Another program damages the header while we have the file open.
  auto file = env.open(kPath, core::OpenMode::kReadWrite, core::CreateMode::kOpenExisting);
  ASSERT_TRUE(file.ok());
  // Next free 2 means byte 128, inside the header, where an appended memo would overwrite it.
  ASSERT_TRUE((*file)->write(0, "\0\0\0\x02", 4).ok());
  auto r = (*memo)->write("data");
  EXPECT_TRUE(r.status().is(StatusCode::kCorruption)) << r.status().to_string();
  // Passes only if the header is read again, not answered with the 11 seen at open.
  EXPECT_TRUE((*memo)->next_free().status().is(StatusCode::kCorruption));
}

}  // namespace
