// Writing FPT memo files: round trips at every block size, in-place rewrites and
// relocation, zap, the allocation lock between two processes, and a fault loop.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <tuple>

#include "platform/core/env.h"
#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "platform/table/memo_file.h"
#include "tests/platform/memo/memo_test_util.h"
#include "tests/support/test_util.h"

namespace {

using core::StatusCode;
using table::MemoFile;
using table::MemoKind;

// Path shared by the tests that run on a MemoryEnv. Each of them, and each pass of a loop over
// sizes or faults, builds a fresh environment, so a file left here by one cannot make the next
// create fail with kExists.
constexpr char kPath[] = "/m.fpt";

// Whole file as a string. A failed read is recorded as a test failure and yields an empty string,
// so the caller's byte comparison still runs and fails as well.
std::string file_bytes(core::Env& env, const std::string& path) {
  auto bytes = core::read_file(env, path);
  EXPECT_TRUE(bytes.ok()) << bytes.status().to_string();
  return bytes.ok() ? *bytes : std::string();
}

// Hands back null after recording the failure: ASSERT macros return without a value and so cannot
// be used in a helper that returns one.
std::unique_ptr<MemoFile> create(core::Env& env, uint32_t block_size) {
  auto memo = MemoFile::create_fpt(env, kPath, block_size);
  EXPECT_TRUE(memo.ok()) << memo.status().to_string();
  return memo.ok() ? std::move(*memo) : nullptr;
}

// Opens the file again with writing allowed (the last argument). A handle made this way has no
// state from the one that wrote, so what it reads shows what reached the file.
std::unique_ptr<MemoFile> reopen(core::Env& env, const std::string& path = kPath) {
  auto memo = MemoFile::open(env, path, MemoKind::kFpt, true);
  EXPECT_TRUE(memo.ok()) << memo.status().to_string();
  return memo.ok() ? std::move(*memo) : nullptr;
}

// Blocks a memo of n bytes takes: its 8-byte header plus the data, rounded up. With 64-byte
// blocks, 56 bytes give (8 + 56 + 63) / 64 = 1 and 57 bytes give 2.
uint32_t blocks_for(size_t n, uint32_t block_size) {
  return static_cast<uint32_t>((8 + n + block_size - 1) / block_size);
}

TEST(MemoCreateTest, HeaderIsExactlyTheFormat) {
  for (const uint32_t bs : {1u, 64u, 512u, 1024u}) {
    // A new environment for each size, because creating over an existing file is refused.
    core::MemoryEnv env;
    ASSERT_NE(create(env, bs), nullptr);
    const std::string bytes = file_bytes(env, kPath);
    // The first free block is the 512-byte header rounded up to whole blocks: 512 for block size
    // 1, 8 for 64, and 1 for both 512 and 1024.
    std::string expected = memo_test::fpt_header((512 + bs - 1) / bs, static_cast<uint16_t>(bs));
    EXPECT_EQ(bytes, expected) << "block size " << bs;
  }
}

TEST(MemoCreateTest, RefusesAnExistingFileAndBadBlockSizes) {
  core::MemoryEnv env;
  ASSERT_NE(create(env, 64), nullptr);
  EXPECT_TRUE(MemoFile::create_fpt(env, kPath, 64).status().is(StatusCode::kExists));
  // Overwriting has to replace the header too; the reopened file reports 512 instead of the 64 it
  // was first made with.
  EXPECT_TRUE(MemoFile::create_fpt(env, kPath, 512, /*overwrite=*/true).ok());
  EXPECT_EQ(reopen(env)->block_size(), 512u);
  // Both ends of the range: zero cannot divide a file into blocks, and 65536 is one more than the
  // header's 16-bit block size can hold.
  EXPECT_TRUE(MemoFile::create_fpt(env, "/b.fpt", 0).status().is(StatusCode::kInvalidArgument));
  EXPECT_TRUE(
      MemoFile::create_fpt(env, "/b.fpt", 65536).status().is(StatusCode::kInvalidArgument));
}

// ---- Round trips -----------------------------------------------------------------

struct RoundTrip {
  // Start of the generated test name, so it may hold only letters, digits and underscores.
  const char* name;
  uint32_t block_size;
  std::string data;
  // Stored beside the data and expected back unchanged from read. The cases use 0, 1 and 2; a
  // write with 3 is refused in a test further down.
  uint32_t type;
};


// Lengths are derived from the block size, so the same edge, a memo that just fills its block or
// just misses, is hit at each size where it exists.
std::vector<RoundTrip> round_trips() {
  // The explicit length keeps the NUL bytes; built from the literal alone, the string would end
  // before its first character.
  const std::string binary("\0\x1A\x1A\xFF\r\n\0x", 8);
  std::vector<RoundTrip> out;
  for (const uint32_t bs : {1u, 64u, 512u}) {
    out.push_back({"one_byte", bs, "x", 1});
    // With one-byte blocks the unsigned bs - 8 would wrap around to a huge length, and the 8-byte
    // memo header alone already spans several blocks.
    if (bs > 8) {
      // At block size 64 this is 56 bytes, which with the header fill one block with no padding.
      // The next case has 57 bytes and spills one byte into a second block.
      out.push_back({"exactly_one_block", bs, std::string(bs - 8, 'a'), 1});
      out.push_back({"one_block_plus_one", bs, std::string(bs - 7, 'b'), 1});
    }
    out.push_back({"binary_nul_and_1a", bs, binary, 0});
    // 708 bytes in all, 716 with the header: 12 blocks of 64 or 2 blocks of 512, so the data
    // crosses block borders, with a NUL near its start.
    out.push_back({"object_type", bs, std::string("OLE\0data", 8) + std::string(700, 'o'), 2});
  }
  return out;
}

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case; otherwise
// it would dump the raw bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name << " bs " << c.block_size; }

class MemoRoundTripTest : public testing::TestWithParam<RoundTrip> {};

// Follows one memo through the returned block number, the next-free count, the file's length,
// padding and header, and at last a read through a second handle.
TEST_P(MemoRoundTripTest, WritesAtNextFreePadsAndReadsBack) {
  const RoundTrip& c = GetParam();
  core::MemoryEnv env;
  auto memo = create(env, c.block_size);
  ASSERT_NE(memo, nullptr);
  // A first memo, so the tested one does not start at the first data block.
  auto first = memo->write("first memo", 1);
  ASSERT_TRUE(first.ok()) << first.status().to_string();
  // Taken before the write, since a new memo must land on the block that was next free until then.
  const uint32_t before = *memo->next_free();

  auto block = memo->write(c.data, c.type);
  ASSERT_TRUE(block.ok()) << block.status().to_string();
  EXPECT_EQ(*block, before);
  // At block size 64 the first memo takes block 8, so before is 9; a 56-byte memo then gives after
  // = 10 and a file of 640 bytes.
  const uint32_t after = before + blocks_for(c.data.size(), c.block_size);
  EXPECT_EQ(*memo->next_free(), after);

  // The file ends on the block boundary; the padding after the data is zeros.
  const std::string bytes = file_bytes(env, kPath);
  ASSERT_EQ(bytes.size(), uint64_t{after} * c.block_size);
  const size_t data_end = size_t{before} * c.block_size + 8 + c.data.size();
  EXPECT_EQ(bytes.substr(data_end), std::string(bytes.size() - data_end, '\0'));
  // The first four bytes of the file hold next-free in big-endian order. They must agree with what
  // the handle reported, or another opener would allocate over this memo.
  EXPECT_EQ(memo_test::get_be32(bytes, 0), after);

  auto again = reopen(env);
  ASSERT_NE(again, nullptr);
  // Both tuples must have the same type for the braced list to be a range, hence the explicit
  // std::string and the unsigned 1u.
  for (const auto& [at, data, type] :
       {std::tuple{*first, std::string("first memo"), 1u}, std::tuple{*block, c.data, c.type}}) {
    auto blob = again->read(at);
    ASSERT_TRUE(blob.ok()) << blob.status().to_string();
    EXPECT_EQ(blob->data, data);
    EXPECT_EQ(blob->type, type);
  }
}

INSTANTIATE_TEST_SUITE_P(All, MemoRoundTripTest, testing::ValuesIn(round_trips()),
                         [](const testing::TestParamInfo<RoundTrip>& p) {
                           // Gives names such as one_byte_bs64. The size is needed because the
                           // same case name comes up once per block size, and names within a suite
                           // must be unique.
                           return std::string(p.param.name) + "_bs" +
                                  std::to_string(p.param.block_size);
                         });

TEST(MemoWriteTest, EmptyDataStoresNothingAndBadCallsAreRefused) {
  core::MemoryEnv env;
  auto memo = create(env, 64);
  // Empty data is not an error: the write succeeds with block 0, which lies in the header and so
  // cannot be a memo. Next-free stays at 8 and the file at 8 * 64 = 512 bytes.
  auto block = memo->write("", 1, 0);
  ASSERT_TRUE(block.ok());
  EXPECT_EQ(*block, 0u);
  EXPECT_EQ(*memo->next_free(), 8u);
  EXPECT_EQ(file_bytes(env, kPath).size(), 512u);
  EXPECT_TRUE(memo->write("x", 3).status().is(StatusCode::kInvalidArgument));
  // This handle differs from the first only in its last argument, so the refusals below come from
  // the handle's mode and not from the file.
  auto read_only = MemoFile::open(env, kPath, MemoKind::kFpt, false);
  ASSERT_TRUE(read_only.ok());
  EXPECT_TRUE((*read_only)->write("x").status().is(StatusCode::kInvalidArgument));
  EXPECT_TRUE((*read_only)->zap().is(StatusCode::kInvalidArgument));
}

// Walks one memo through a full fit, a shrink and two moves. The steps depend on each other,
// because each rewrite decides from the length the previous one stored.
TEST(MemoWriteTest, RewriteStaysInPlaceWhileItFitsTheOldBlocks) {
  core::MemoryEnv env;
  auto memo = create(env, 64);
  // 100 bytes + 8 = two blocks.
  const uint32_t a = *memo->write(std::string(100, 'a'));
  const uint32_t b = *memo->write("bee");
  ASSERT_EQ(a, 8u);
  ASSERT_EQ(b, 10u);
  const uint32_t next = *memo->next_free();

  // Exactly the two blocks (120 + 8 = 128), then shorter: same block, next-free kept.
  for (const size_t n : {size_t{120}, size_t{4}}) {
    auto again = memo->write(std::string(n, 'c'), 1, a);
    ASSERT_TRUE(again.ok()) << again.status().to_string();
    EXPECT_EQ(*again, a);
    EXPECT_EQ(*memo->next_free(), next);
    EXPECT_EQ(memo->read(a)->data, std::string(n, 'c'));
    // Memo b starts right behind the two blocks of a, so a rewrite that ran past its own blocks
    // would show up here.
    EXPECT_EQ(memo->read(b)->data, "bee");
  }
  // The short rewrite zeroed the rest of its block.
  EXPECT_EQ(file_bytes(env, kPath).substr(8 * 64 + 12, 52), std::string(52, '\0'));

  // The memo now claims one block (its stored length is all that tells), so two
  // blocks' worth moves to next-free; the old block keeps its text.
  auto moved = memo->write(std::string(100, 'd'), 1, a);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(*moved, next);
  // In numbers: next-free was 11, the moved memo takes 11 and 12, and 13 is free now.
  EXPECT_EQ(*memo->next_free(), next + 2);
  EXPECT_EQ(memo->read(*moved)->data, std::string(100, 'd'));
  EXPECT_EQ(memo->read(a)->data, "cccc");
  EXPECT_EQ(memo->read(b)->data, "bee");

  // One byte more than its blocks hold moves it as well.
  auto again = memo->write(std::string(121, 'e'), 1, *moved);
  ASSERT_TRUE(again.ok());
  // The 121-byte text lands on block 13 and takes 13 to 15, leaving 16 as next-free.
  EXPECT_EQ(*again, next + 2);
  EXPECT_EQ(*memo->next_free(), next + 5);  // 129 bytes: three blocks
}

TEST(MemoWriteTest, OldBlockThatIsNotAMemoIsRefused) {
  core::MemoryEnv env;
  auto memo = create(env, 64);
  // Takes block 8 and leaves next-free at 9, so the file ends at byte 576. Block 40 would start at
  // byte 2560, and block 3 at byte 192, inside the 512-byte header.
  ASSERT_TRUE(memo->write("x").ok());
  // Past the end of the file, and inside the header.
  EXPECT_TRUE(memo->write("y", 1, 40).status().is(StatusCode::kCorruption));
  EXPECT_TRUE(memo->write("y", 1, 3).status().is(StatusCode::kCorruption));
  // A refused rewrite must not fall back to allocating a new block, which would have moved this
  // number.
  EXPECT_EQ(*memo->next_free(), 9u);
}

TEST(MemoWriteTest, OldMemoReachingPastNextFreeIsCorruption) {
  // A memo at block 8 of 200 bytes (4 blocks) with the header's next free at 9: an
  // in-place rewrite would hand out blocks next-free will give away again.
  core::MemoryEnv env;
  std::string bytes = memo_test::fpt_header(9, 64);
  // 200 bytes and the memo header are 208 bytes, blocks 8 to 11, while the header gives blocks 9
  // and up away as free.
  memo_test::fpt_memo(bytes, 8, 64, 1, std::string(200, 'm'));
  ASSERT_TRUE(core::write_file_atomic(env, kPath, bytes).ok());
  auto memo = reopen(env);
  // Five bytes would easily fit the old blocks; the refusal comes from the old memo's extent, not
  // from the size of the new text.
  auto r = memo->write("short", 1, 8);
  EXPECT_TRUE(r.status().is(StatusCode::kCorruption)) << r.status().to_string();
  // The message has to name the next-free block, so that a reader can compare it with the memo's
  // own range.
  EXPECT_NE(r.status().message().find("next free block 9"), std::string::npos);
}

TEST(MemoWriteTest, AppendsToAnUnpaddedSampleWithoutDisturbingItsMemos) {
  SKIP_WITHOUT_SAMPLES();
  testing_support::TempDir dir;
  const std::string path = dir.file("copy.fpt");
  // The test writes, so it works on a copy in a temporary directory and leaves the sample as it
  // is.
  testing_support::write_bytes(path, testing_support::read_bytes(
                                         testing_support::sample("f5_975rows.fpt")));
  auto memo = reopen(*core::posix_env(), path);
  ASSERT_NE(memo, nullptr);
  const std::string first = memo->read(8)->data;
  ASSERT_EQ(first.size(), 2752u);
  auto block = memo->write("appended", 1);
  ASSERT_TRUE(block.ok()) << block.status().to_string();
  // The new memo goes to block 566 and fills just that one, since 8 + 8 bytes fit in 64.
  EXPECT_EQ(*block, 566u);
  EXPECT_EQ(*memo->next_free(), 567u);
  // The end is on a block boundary, 567 * 64 = 36288 bytes, even though the sample did not end on
  // one before the append.
  EXPECT_EQ(std::filesystem::file_size(path), 567u * 64);
  auto again = reopen(*core::posix_env(), path);
  EXPECT_EQ(again->read(566)->data, "appended");
  EXPECT_EQ(again->read(8)->data, first);
}

TEST(MemoWriteTest, ZapEmptiesToTheHeader) {
  for (const uint32_t bs : {1u, 64u, 512u}) {
    core::MemoryEnv env;
    auto memo = create(env, bs);
    // With its header this takes 1008 blocks of one byte, 16 of 64 or 2 of 512, so zap has
    // something to cut off at each size.
    ASSERT_TRUE(memo->write(std::string(1000, 'z')).ok());
    ASSERT_TRUE(memo->zap().ok());
    const uint32_t first = (512 + bs - 1) / bs;
    // Comparing the whole file proves both halves of a zap: the memo blocks are gone, and
    // next-free is back at the first block after the header.
    EXPECT_EQ(file_bytes(env, kPath),
              memo_test::fpt_header(first, static_cast<uint16_t>(bs)));
    // Written through the same handle, which must not go on using the next-free value from before
    // the zap.
    auto block = memo->write("after zap");
    ASSERT_TRUE(block.ok());
    EXPECT_EQ(*block, first);
    EXPECT_EQ(reopen(env)->read(first)->data, "after zap");
  }
}

TEST(MemoWriteTest, DbtFilesAreReadOnly) {
  SKIP_WITHOUT_SAMPLES();
  auto memo = MemoFile::open(*core::posix_env(), testing_support::sample("8b_dbt4.dbt"),
                             MemoKind::kDbt4, true);
  ASSERT_TRUE(memo.ok()) << memo.status().to_string();
  // The file was opened with writing allowed, so kUnsupported comes from the memo kind; the
  // read-only FPT handle above answers kInvalidArgument instead.
  EXPECT_TRUE((*memo)->write("x").status().is(StatusCode::kUnsupported));
  EXPECT_TRUE((*memo)->zap().is(StatusCode::kUnsupported));
  EXPECT_TRUE((*memo)->read(0).status().is(StatusCode::kInvalidArgument));
}

// ---- The allocation lock, held by a second process --------------------------------

TEST(MemoLockTest, AllocationWaitsForByteZeroAndGivesUpWithLocked) {
  testing_support::TempDir dir;
  const std::string path = dir.file("lock.fpt");
  {
    // The scope closes this handle before the fork, so parent and child each open the file for
    // themselves. The memo takes block 8 and leaves 9 free.
    auto memo = MemoFile::create_fpt(*core::posix_env(), path, 64);
    ASSERT_TRUE(memo.ok()) << memo.status().to_string();
    ASSERT_TRUE((*memo)->write("old").ok());
  }
  // One pipe per direction: the child reports the state of its lock on the first, and the parent
  // tells it to finish on the second.
  int to_parent[2];
  int to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Holds byte 0 exclusively, says so, and keeps it until the parent writes.
    auto file = core::posix_env()->open(path, core::OpenMode::kReadWrite,
                                        core::CreateMode::kOpenExisting);
    // The child reports failure as a letter, because a GoogleTest failure recorded in the child
    // would be lost with its copy of the test state.
    const char ok = file.ok() && (*file)->try_lock(0, 1, core::LockKind::kExclusive).ok()
                        ? 'L'
                        : 'E';
    (void)!write(to_parent[1], &ok, 1);
    char done = 0;
    (void)!read(to_child[0], &done, 1);
    // Ends the child at once, without running the parent's inherited exit handlers or the rest of
    // the test. The file closes with the process, which frees the lock.
    _exit(0);
  }
  char state = 0;
  // Blocks until the child has tried its lock, so the writes below cannot run before byte 0 is
  // taken.
  ASSERT_EQ(read(to_parent[0], &state, 1), 1);
  ASSERT_EQ(state, 'L');

  auto memo = reopen(*core::posix_env(), path);
  // A new memo has to move next-free, which needs the lock on byte 0. The call must come back with
  // kLocked, or the parent would never reach the line that releases the child.
  auto blocked = memo->write("new memo");
  EXPECT_TRUE(blocked.status().is(StatusCode::kLocked)) << blocked.status().to_string();
  // Reading next-free works while the other process holds the lock, and the failed write has not
  // moved it.
  EXPECT_EQ(*memo->next_free(), 9u);
  EXPECT_TRUE(memo->zap().is(StatusCode::kLocked));
  // A rewrite inside the memo's own blocks allocates nothing and needs no lock.
  auto in_place = memo->write("OLD", 1, 8);
  EXPECT_TRUE(in_place.ok()) << in_place.status().to_string();

  const char done = 'x';
  ASSERT_EQ(write(to_child[1], &done, 1), 1);
  int wstatus = 0;
  // Only after the child has ended is its lock sure to be gone; writing straight after the signal
  // would race with it.
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) {
    close(fd);
  }
  auto block = memo->write("new memo");
  ASSERT_TRUE(block.ok()) << block.status().to_string();
  // The refused attempt used up nothing: the memo gets the same block 9 it would have had before.
  EXPECT_EQ(*block, 9u);
  EXPECT_EQ(memo->read(8)->data, "OLD");
}

// ---- Fault loop ---------------------------------------------------------------------

struct FaultCase {
  // Becomes the whole test name, so it must be unique among the cases.
  const char* name;
  std::string data;
  uint32_t old_block;  // 0: a new memo; kA / kB: rewrite that memo
};

constexpr uint32_t kA = 8;   // 100 bytes: blocks 8-9
constexpr uint32_t kB = 10;  // 10 bytes: block 10
const std::string kDataA(100, 'A');
const std::string kDataB = "bbbbbbbbbb";


void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class MemoFaultTest : public testing::TestWithParam<FaultCase> {};

// Builds the two memos on `env` and returns next-free.
uint32_t setup(core::Env& env) {
  // Built on the plain environment, so no fault can strike here. The expected block numbers tie
  // the layout to kA and kB, and the returned next-free is 11.
  auto memo = MemoFile::create_fpt(env, kPath, 64);
  EXPECT_TRUE(memo.ok());
  EXPECT_EQ(*(*memo)->write(kDataA), kA);
  EXPECT_EQ(*(*memo)->write(kDataB), kB);
  return *(*memo)->next_free();
}

// A first run counts the mutations one write makes. Then the write is repeated with the first,
// second and each later mutation failing, and the file is checked on the environment underneath.
TEST_P(MemoFaultTest, FailedWriteLeavesAValidFileAndEarlierMemos) {
  const FaultCase& c = GetParam();
  int count = 0;
  {
    core::MemoryEnv base;
    setup(base);
    core::FaultEnv env(&base);
    auto memo = reopen(env);
    // Drops what opening the file may have counted, so that mutation 1 is the first one made by
    // the write itself.
    env.reset();
    ASSERT_TRUE(memo->write(c.data, 1, c.old_block).ok());
    count = env.mutation_count();
  }
  ASSERT_GT(count, 0);
  for (const bool torn : {false, true}) {
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE(testing::Message() << "mutation " << n << (torn ? " torn" : ""));
      // Each fault starts from a freshly built file; damage from one round would otherwise blur
      // the next.
      core::MemoryEnv base;
      const uint32_t next_before = setup(base);
      {
        core::FaultEnv env(&base);
        auto memo = reopen(env);
        env.fail_at(n, torn);
        auto r = memo->write(c.data, 1, c.old_block);
        // Guards the loop itself: if the n-th mutation never came, the checks below would pass
        // without having tested a fault.
        EXPECT_TRUE(env.fired());
        EXPECT_FALSE(r.ok());
      }
      // Opened on the base after the failed handle is gone, as a program starting after the crash
      // would see it.
      auto memo = reopen(base);
      ASSERT_NE(memo, nullptr);
      auto next = memo->next_free();
      ASSERT_TRUE(next.ok()) << next.status().to_string();
      // Only a torn header write can move next-free, and big-endian halves only ever
      // move it forward.
      if (torn && n == count && c.old_block == 0) {
        // 300 bytes take five blocks, so next-free is on its way from 11 to 16. A number too high
        // merely leaves blocks unused, whereas one below 11 would give away blocks of the existing
        // memos.
        EXPECT_GE(*next, next_before);
      } else {
        EXPECT_EQ(*next, next_before);
      }
      for (const auto& [block, data] : {std::pair{kA, kDataA}, std::pair{kB, kDataB}}) {
        auto blob = memo->read(block);
        ASSERT_TRUE(blob.ok()) << blob.status().to_string();
        if (block == c.old_block) {
          // Rewritten in place: the old length stays until the header is written.
          EXPECT_EQ(blob->data.size(), data.size());
        } else {
          EXPECT_EQ(blob->data, data);
        }
      }
      // The next allocation lands after everything that was there.
      auto fresh = memo->write("after the failure");
      ASSERT_TRUE(fresh.ok()) << fresh.status().to_string();
      EXPECT_GE(*fresh, next_before);
      // The fresh memo must not have run over kB, the last block in use before the fault.
      EXPECT_EQ(memo->read(kB)->data.size(), kDataB.size());
    }
  }
}

// The three ways a write can go: 300 bytes as a new memo, 300 bytes that cannot fit the single
// block of kB and must move, and 30 bytes that fit the two blocks of kA.
INSTANTIATE_TEST_SUITE_P(
    All, MemoFaultTest,
    testing::Values(FaultCase{"new_memo", std::string(300, 'n'), 0},
                    FaultCase{"relocated_rewrite", std::string(300, 'r'), kB},
                    FaultCase{"in_place_rewrite", std::string(30, 'i'), kA}),
    [](const testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

}  // namespace
