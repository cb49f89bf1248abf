// The Env contract, run against the real file system (in a temporary folder) and
// against MemoryEnv, plus FaultEnv and write_file_atomic under injected faults.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "tests/platform/core/file_testing.h"
#include "tests/support/test_util.h"

namespace core {
namespace {

using file_testing::get;
using file_testing::put;

// Runs one set of file-system expectations twice, once on the real file system and once in memory,
// so both implementations are held to the same status codes, contents and lock conflicts. The
// fixture picks the Env in SetUp and hides the choice behind env() and p(), which the test bodies
// use instead of absolute paths. The last tests wrap that same Env in a FaultEnv: the operation
// under test goes through the wrapper, while set-up and checks go straight to the wrapped Env, so
// they are neither counted nor failed.
enum class EnvKind { kPosix, kMemory };

class EnvTest : public ::testing::TestWithParam<EnvKind> {
 protected:
  // The memory run has to create its root first, because opening a file inside a folder that does
  // not exist gives kNotFound; the posix run gets an existing folder from TempDir.
  void SetUp() override {
    if (GetParam() == EnvKind::kPosix) {
      temp_ = std::make_unique<testing_support::TempDir>();
      env_ = posix_env();
      root_ = temp_->path().string();
    } else {
      env_ = &memory_;
      root_ = "/work";
      ASSERT_OK(memory_.create_dir(root_));
    }
  }

  Env& env() { return *env_; }
  // Plain joining, so p("") is the root with a trailing slash. Several tests list the root in that
  // form.
  std::string p(const std::string& name) const { return root_ + "/" + name; }

  // Returns null after recording the failure, since a fatal ASSERT cannot be used in a function
  // that returns a value. Callers therefore check for null before they use the File.
  std::unique_ptr<File> open_rw(const std::string& name,
                                CreateMode create = CreateMode::kOpenOrCreate) {
    auto file = env().open(p(name), OpenMode::kReadWrite, create);
    EXPECT_OK(file);
    return file.ok() ? std::move(file).value() : nullptr;
  }

  // Folders get a trailing "/" so that one string comparison checks both name and kind. The
  // entries are not sorted here, so the comparisons also pin the order that list() returns.
  std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    auto entries = env().list(dir);
    EXPECT_OK(entries);
    if (entries.ok()) {
      for (const auto& e : *entries) {
        out.push_back(e.name + (e.is_dir ? "/" : ""));
      }
    }
    return out;
  }

 private:
  std::unique_ptr<testing_support::TempDir> temp_;
  // The test framework builds a new fixture for each test, so the in-memory file system starts
  // empty every time. It outlives the Files that a test body opens.
  MemoryEnv memory_;
  // Not owned: it points either to the object behind posix_env() or to memory_ above.
  Env* env_ = nullptr;
  std::string root_;
};

INSTANTIATE_TEST_SUITE_P(Envs, EnvTest, ::testing::Values(EnvKind::kPosix, EnvKind::kMemory),
                         [](const ::testing::TestParamInfo<EnvKind>& kind) {
                           // The suffix ends up in the test name, as in
                           // Envs/EnvTest.CreateModes/Posix, so a failure shows which
                           // implementation broke.
                           return kind.param == EnvKind::kPosix ? "Posix" : "Memory";
                         });

TEST_P(EnvTest, CreateModes) {
  struct Case {
    const char* name;
    CreateMode create;
    bool existing;
    StatusCode code;
    const char* content_after;  // nullptr: the file must not exist
  };
  // Crosses the four create modes with a missing and a present file. A present file starts as
  // "old", so "old" afterwards proves that it was left alone, and "" that it was truncated or
  // newly made. A refused kCreateNew must also leave "old" in place.
  const std::vector<Case> cases = {
      {"open_existing_missing", CreateMode::kOpenExisting, false, StatusCode::kNotFound, nullptr},
      {"open_existing_present", CreateMode::kOpenExisting, true, StatusCode::kOk, "old"},
      {"create_new_missing", CreateMode::kCreateNew, false, StatusCode::kOk, ""},
      {"create_new_present", CreateMode::kCreateNew, true, StatusCode::kExists, "old"},
      {"truncate_missing", CreateMode::kCreateOrTruncate, false, StatusCode::kOk, ""},
      {"truncate_present", CreateMode::kCreateOrTruncate, true, StatusCode::kOk, ""},
      {"open_or_create_missing", CreateMode::kOpenOrCreate, false, StatusCode::kOk, ""},
      {"open_or_create_present", CreateMode::kOpenOrCreate, true, StatusCode::kOk, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = p(c.name);
    if (c.existing) {
      put(env(), path, "old");
    }
    auto file = env().open(path, OpenMode::kReadWrite, c.create);
    EXPECT_EQ(file.status().code(), c.code) << file.status().to_string();
    // Assigning an error destroys the File held in the result, so it is closed before the content
    // is read back through a separate open.
    file = Status::NotFound("closed");
    if (c.content_after == nullptr) {
      EXPECT_FALSE(env().exists(path));
    } else {
      EXPECT_EQ(get(env(), path), c.content_after);
    }
  }

  EXPECT_CODE(env().open(p("no/such/folder.dbf"), OpenMode::kReadWrite, CreateMode::kCreateNew),
              kNotFound);
  // Truncating needs write access, so the combination with kRead is rejected as an argument error.
  // The check after it makes sure that the refusal came before anything was created.
  EXPECT_CODE(env().open(p("x"), OpenMode::kRead, CreateMode::kCreateOrTruncate), kInvalidArgument);
  EXPECT_FALSE(env().exists(p("x")));
  ASSERT_OK(env().create_dir(p("folder")));
  EXPECT_CODE(env().open(p("folder"), OpenMode::kRead, CreateMode::kOpenExisting), kIOError);
}

TEST_P(EnvTest, ReadsAreShortOnlyAtTheEnd) {
  auto file = open_rw("data");
  ASSERT_NE(file, nullptr);
  ASSERT_OK(file->write(0, "hello", 5));
  ASSERT_OK(file->write(10, "XY", 2));  // leaves a gap of zero bytes
  EXPECT_EQ(*file->size(), 12u);

  char buf[16];
  std::memset(buf, '?', sizeof buf);
  // Asks for offsets 3 to 10: "lo", the five gap bytes 5 to 9, then "X" at 10, eight bytes in
  // full. The '?' fill makes a gap byte that was skipped instead of zeroed show up, and the
  // explicit lengths keep the comparison from stopping at the first NUL.
  auto got = file->read(3, buf, 8);
  ASSERT_OK(got);
  EXPECT_EQ(std::string(buf, *got), std::string("lo\0\0\0\0\0X", 8));

  got = file->read(8, buf, 16);  // short: only 4 bytes remain
  ASSERT_OK(got);
  EXPECT_EQ(std::string(buf, *got), std::string("\0\0XY", 4));
  // Reading at the end (offset 12 equals the size) or far past it is a success with 0 bytes, not
  // an error.
  EXPECT_EQ(*file->read(12, buf, 4), 0u);
  EXPECT_EQ(*file->read(1000, buf, 4), 0u);

  ASSERT_OK(file->write(1, "EL", 2));
  auto reader = env().open(p("data"), OpenMode::kRead, CreateMode::kOpenExisting);
  ASSERT_OK(reader);
  got = (*reader)->read(0, buf, 5);
  ASSERT_OK(got);
  EXPECT_EQ(std::string(buf, *got), "hELlo");  // another File sees the write at once
}

TEST_P(EnvTest, TruncateShrinksAndGrowsWithZeros) {
  auto file = open_rw("data");
  ASSERT_NE(file, nullptr);
  ASSERT_OK(file->write(0, "abcdef", 6));
  // Shrinks to "ab" and then grows to 4. The new bytes must be zeros; if the old "cd" came back,
  // the cut-off data would have survived the shrink.
  ASSERT_OK(file->truncate(2));
  ASSERT_OK(file->truncate(4));
  ASSERT_OK(file->sync());
  EXPECT_EQ(get(env(), p("data")), std::string("ab\0\0", 4));
  EXPECT_EQ(*env().file_size(p("data")), 4u);
}

TEST_P(EnvTest, ReadOnlyFileRefusesChanges) {
  put(env(), p("data"), "abc");
  auto file = env().open(p("data"), OpenMode::kRead, CreateMode::kOpenExisting);
  ASSERT_OK(file);
  EXPECT_CODE((*file)->write(0, "X", 1), kIOError);
  EXPECT_CODE((*file)->truncate(0), kIOError);
  // An exclusive lock needs a File opened for writing. Asking for one on a read-only File is a
  // wrong call, hence kInvalidArgument and not kLocked, while a shared lock is allowed.
  EXPECT_CODE((*file)->try_lock(0, 1, LockKind::kExclusive), kInvalidArgument);
  EXPECT_OK((*file)->try_lock(0, 1, LockKind::kShared));
  EXPECT_EQ(get(env(), p("data")), "abc");
}

TEST_P(EnvTest, RenameReplacesTheTargetAndOpenFilesKeepTheirFile) {
  put(env(), p("new"), "new content");
  put(env(), p("target"), "old content");
  // Both Files are opened before the rename, one on the file that will be replaced and one on the
  // file that will move. The checks below show that a File stays bound to its file and not to its
  // path.
  auto old_reader = env().open(p("target"), OpenMode::kRead, CreateMode::kOpenExisting);
  auto moved = env().open(p("new"), OpenMode::kReadWrite, CreateMode::kOpenExisting);
  ASSERT_OK(old_reader);
  ASSERT_OK(moved);

  ASSERT_OK(env().rename(p("new"), p("target")));
  EXPECT_FALSE(env().exists(p("new")));
  EXPECT_EQ(get(env(), p("target")), "new content");
  EXPECT_EQ(names(p("")), std::vector<std::string>{"target"});

  char buf[16];
  auto got = (*old_reader)->read(0, buf, sizeof buf);
  ASSERT_OK(got);
  EXPECT_EQ(std::string(buf, *got), "old content");  // the replaced file lives on
  ASSERT_OK((*moved)->write(0, "N", 1));
  EXPECT_EQ(get(env(), p("target")), "New content");  // the renamed file is the same file

  EXPECT_CODE(env().rename(p("missing"), p("target")), kNotFound);
  // A rename that fails, for a missing source or a missing target folder, must leave the target as
  // it was; the content check after it covers both.
  EXPECT_CODE(env().rename(p("target"), p("no/folder/x")), kNotFound);
  EXPECT_EQ(get(env(), p("target")), "New content");
}

TEST_P(EnvTest, RemoveFilesAndEmptyFolders) {
  put(env(), p("doomed"), "bytes");
  auto reader = env().open(p("doomed"), OpenMode::kRead, CreateMode::kOpenExisting);
  ASSERT_OK(reader);
  ASSERT_OK(env().remove(p("doomed")));
  EXPECT_FALSE(env().exists(p("doomed")));
  EXPECT_CODE(env().remove(p("doomed")), kNotFound);
  char buf[8];
  EXPECT_EQ(*(*reader)->read(0, buf, sizeof buf), 5u);  // open Files keep the removed file

  // Also creates the missing parent "full". Removing a folder that is not empty has to fail
  // without touching what is inside, so the tree is then taken down from the innermost folder
  // outwards.
  ASSERT_OK(env().create_dir(p("full/sub")));
  EXPECT_FALSE(env().remove(p("full")).ok());
  EXPECT_TRUE(env().is_dir(p("full/sub")));
  ASSERT_OK(env().remove(p("full/sub")));
  ASSERT_OK(env().remove(p("full")));
  EXPECT_FALSE(env().exists(p("full")));
}

TEST_P(EnvTest, FoldersAndListing) {
  ASSERT_OK(env().create_dir(p("a/b/c")));
  ASSERT_OK(env().create_dir(p("a/b/c")));  // ok when it exists
  EXPECT_TRUE(env().is_dir(p("a/b")));
  put(env(), p("a/z.dbf"), "12345");
  put(env(), p("a/B.DBF"), "");
  // A file in the way gives kExists whether it is the last component or, as in the next line, a
  // parent of the folder asked for.
  EXPECT_CODE(env().create_dir(p("a/z.dbf")), kExists);
  EXPECT_CODE(env().create_dir(p("a/z.dbf/sub")), kExists);

  // Byte order: upper case sorts before lower case.
  EXPECT_EQ(names(p("a")), (std::vector<std::string>{"B.DBF", "b/", "z.dbf"}));
  EXPECT_EQ(names(p("a/b/")), std::vector<std::string>{"c/"});
  EXPECT_TRUE(names(p("a/b/c")).empty());
  EXPECT_CODE(env().list(p("missing")), kNotFound);
  EXPECT_CODE(env().list(p("a/z.dbf")), kIOError);

  EXPECT_EQ(*env().file_size(p("a/z.dbf")), 5u);
  EXPECT_CODE(env().file_size(p("a/missing")), kNotFound);
  EXPECT_TRUE(env().exists(p("a/z.dbf")));
  EXPECT_FALSE(env().is_dir(p("a/z.dbf")));
  EXPECT_FALSE(env().exists(p("a/Z.DBF")));  // names are case-sensitive
}

// Two File objects on one path conflict like two processes (open-file-description
// semantics), at every offset the lock schemes use, 64-bit ones included.
TEST_P(EnvTest, LocksOfTwoFilesConflict) {
  struct Case {
    const char* name;
    LockKind held_kind;
    uint64_t held_offset, held_len;
    LockKind want_kind;
    uint64_t want_offset, want_len;
    bool conflict;
  };
  constexpr auto S = LockKind::kShared;
  constexpr auto X = LockKind::kExclusive;
  constexpr uint64_t kHeader = 0x7FFFFFFE;
  // The long range starts at 0x77FFFFFF and has 0x07FFFFFF bytes, so its last byte is 0x7FFFFFFD,
  // just below kHeader (0x7FFFFFFE). It therefore conflicts with kHeader - 5 but not with kHeader
  // itself. In partial_overlap, 100 to 109 and 109 to 113 share only byte 109. An offset of
  // 0x100000005 cut to 32 bits would become 5, which the last case would report as a conflict.
  const std::vector<Case> cases = {
      {"exclusive_vs_exclusive", X, kHeader, 1, X, kHeader, 1, true},
      {"exclusive_vs_shared", X, kHeader, 1, S, kHeader, 1, true},
      {"shared_vs_exclusive", S, kHeader, 1, X, kHeader, 1, true},
      {"shared_vs_shared", S, kHeader, 1, S, kHeader, 1, false},
      {"neighbouring_record", X, kHeader - 1, 1, X, kHeader - 2, 1, false},
      {"byte_above_header", X, kHeader, 1, X, kHeader + 1, 1, false},
      {"file_lock_covers_record", X, 0x77FFFFFF, 0x07FFFFFF, X, kHeader - 5, 1, true},
      {"file_lock_ends_below_header", X, 0x77FFFFFF, 0x07FFFFFF, X, kHeader, 1, false},
      {"partial_overlap", S, 100, 10, X, 109, 5, true},
      {"past_4_gib", X, 0x100000005, 1, X, 0x100000005, 1, true},
      {"past_4_gib_not_wrapped", X, 0x100000005, 1, X, 0x5, 1, false},
  };
  put(env(), p("t.dbf"), "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both Files are opened anew for each case and closed at the end of the round, which releases
    // their locks, so no case can influence the next.
    auto holder = open_rw("t.dbf");
    auto other = open_rw("t.dbf");
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_OK(holder->try_lock(c.held_offset, c.held_len, c.held_kind));
    const Status second = other->try_lock(c.want_offset, c.want_len, c.want_kind);
    if (c.conflict) {
      EXPECT_CODE(second, kLocked);
      // Retrying after the unlock shows that the holder's lock caused the refusal, and that a
      // refused attempt leaves the other File able to lock.
      ASSERT_OK(holder->unlock(c.held_offset, c.held_len));
      EXPECT_OK(other->try_lock(c.want_offset, c.want_len, c.want_kind));
    } else {
      EXPECT_OK(second);
    }
  }
}

TEST_P(EnvTest, LockRangesBelongToTheirFile) {
  put(env(), p("t.dbf"), "x");
  put(env(), p("u.dbf"), "x");
  auto a = open_rw("t.dbf");
  auto b = open_rw("t.dbf");
  auto elsewhere = open_rw("u.dbf");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(elsewhere, nullptr);

  // Re-locking its own range converts it; a refused conversion keeps the old lock.
  ASSERT_OK(a->try_lock(0, 10, LockKind::kExclusive));
  ASSERT_OK(a->try_lock(0, 10, LockKind::kShared));
  ASSERT_OK(b->try_lock(5, 1, LockKind::kShared));
  // b's shared lock on byte 5 blocks the upgrade of 0 to 9. The next line probes byte 0, which
  // only a can be holding: the refusal there proves that a kept its shared lock when the
  // conversion failed.
  EXPECT_CODE(a->try_lock(0, 10, LockKind::kExclusive), kLocked);
  EXPECT_CODE(b->try_lock(0, 1, LockKind::kExclusive), kLocked);
  ASSERT_OK(b->unlock(5, 1));

  // Unlocking the middle of a range keeps both ends.
  ASSERT_OK(a->try_lock(0, 10, LockKind::kExclusive));
  // Frees bytes 3 and 4 and leaves a with 0 to 2 and 5 to 9. The probes at 2 and 9 test one byte
  // in each remaining part.
  ASSERT_OK(a->unlock(3, 2));
  EXPECT_OK(b->try_lock(3, 2, LockKind::kExclusive));
  EXPECT_CODE(b->try_lock(2, 1, LockKind::kShared), kLocked);
  EXPECT_CODE(b->try_lock(9, 1, LockKind::kShared), kLocked);
  EXPECT_OK(a->unlock(1000, 1));  // nothing held there

  EXPECT_OK(elsewhere->try_lock(0, 10, LockKind::kExclusive));  // another file

  a.reset();  // closing releases every lock of the File
  // Takes exactly the two parts that a still held, 0 to 2 here and 5 to 9 next, so a leftover of
  // either would be noticed.
  EXPECT_OK(b->try_lock(0, 3, LockKind::kExclusive));
  EXPECT_OK(b->try_lock(5, 5, LockKind::kExclusive));

  EXPECT_CODE(b->try_lock(0, 0, LockKind::kShared), kInvalidArgument);
  // Offsets must fit a signed 64-bit file offset, which 2^63 does not.
  EXPECT_CODE(b->try_lock(uint64_t{1} << 63, 1, LockKind::kShared), kInvalidArgument);
  // The end of this range would wrap around to 3, so it has to be rejected and not treated as a
  // small range.
  EXPECT_CODE(b->unlock(UINT64_MAX - 1, 5), kInvalidArgument);
}

TEST_P(EnvTest, ResolveCaseMatchesEveryComponent) {
  ASSERT_OK(env().create_dir(p("Data/tabstype")));
  put(env(), p("Data/Raw.dbf"), "");
  put(env(), p("Data/DFILTER.DBF"), "");
  put(env(), p("a.txt"), "");
  put(env(), p("A.TXT"), "");
  put(env(), p("\xC3\x84rger.txt"), "");  // "Ärger.txt" in UTF-8

  struct Case {
    const char* query;
    const char* found;  // nullptr: kNotFound
  };
  // Each component is matched on its own, and the result carries the names as stored, with a
  // trailing slash kept. "A.txt" equals neither a.txt nor A.TXT, so byte order decides: 'A' (0x41)
  // comes before 'a' (0x61). The umlaut query differs from the stored name in a non-ASCII byte
  // (0xA4 against 0x84), which is not folded. A file used as a folder, as in the last case, counts
  // as not found.
  const std::vector<Case> cases = {
      {"Data/Raw.dbf", "Data/Raw.dbf"},
      {"data/RAW.DBF", "Data/Raw.dbf"},
      {"DATA/Dfilter.dbf", "Data/DFILTER.DBF"},
      {"Data/TABSTYPE", "Data/tabstype"},
      {"data/tabstype/", "Data/tabstype/"},
      {"a.txt", "a.txt"},  // exact matches win over case-folded ones
      {"A.TXT", "A.TXT"},
      {"A.txt", "A.TXT"},             // no exact match: the first in byte order
      {"\xC3\xA4RGER.TXT", nullptr},  // ASCII folding only
      {"Data/missing.dbf", nullptr},
      {"nodir/raw.dbf", nullptr},
      {"Data/Raw.dbf/x", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto found = env().resolve_case(p(c.query));
    if (c.found == nullptr) {
      EXPECT_CODE(found, kNotFound);
    } else {
      ASSERT_OK(found);
      EXPECT_EQ(*found, p(c.found));
    }
  }
}

TEST_P(EnvTest, WholeFileReadAndAtomicWrite) {
  EXPECT_CODE(read_file(env(), p("cfg")), kNotFound);
  ASSERT_OK(write_file_atomic(env(), p("cfg"), "first"));
  EXPECT_EQ(get(env(), p("cfg")), "first");
  // The length 15 is passed because a string built from the literal alone would end at the NUL
  // after "second".
  ASSERT_OK(write_file_atomic(env(), p("cfg"), std::string("second\0with nul", 15)));
  EXPECT_EQ(get(env(), p("cfg")), std::string("second\0with nul", 15));
  ASSERT_OK(write_file_atomic(env(), p("cfg"), ""));
  EXPECT_EQ(get(env(), p("cfg")), "");
  EXPECT_EQ(names(p("")), std::vector<std::string>{"cfg"});  // no temporary left behind
  EXPECT_CODE(write_file_atomic(env(), p("missing/cfg"), "x"), kNotFound);

  const std::string big(100000, 'z');
  ASSERT_OK(write_file_atomic(env(), p("cfg"), big));
  EXPECT_EQ(get(env(), p("cfg")), big);
}

// Fails each mutation of write_file_atomic in turn: the old content (or the absence
// of the file) survives, and no temporary file is left behind.
TEST_P(EnvTest, AtomicWriteFaultLoop) {
  const std::string old_content = "old content";
  const std::string new_content = "new content, longer than the old one";
  FaultEnv faults(&env());
  for (const bool existed : {true, false}) {
    for (const bool torn : {false, true}) {
      SCOPED_TRACE(std::string(existed ? "replacing" : "creating") + (torn ? ", torn" : ""));
      // Works on env() directly, so bringing back the starting state does not use up the armed
      // fault. A fatal failure inside the lambda leaves only the lambda, not the test.
      const auto restore = [&] {
        if (existed) {
          put(env(), p("cfg"), old_content);
        } else if (env().exists(p("cfg"))) {
          ASSERT_OK(env().remove(p("cfg")));
        }
      };
      restore();
      faults.reset();
      // A run without faults measures how many mutations there are, so the loop below adapts if
      // write_file_atomic gains or loses a step.
      ASSERT_OK(write_file_atomic(faults, p("cfg"), new_content));
      const int mutations = faults.mutation_count();
      EXPECT_GE(mutations, 4);  // create, write, sync, rename

      for (int n = 1; n <= mutations; ++n) {
        SCOPED_TRACE("failing mutation " + std::to_string(n));
        restore();
        // Arming restarts the count, so n is relative to the next call. Only that one mutation
        // fails, which lets a later clean-up of the temporary file succeed.
        faults.fail_at(n, torn);
        EXPECT_CODE(write_file_atomic(faults, p("cfg"), new_content), kIOError);
        EXPECT_TRUE(faults.fired());
        // Read through env(), so the check sees what is really stored. When creating, the file
        // must still be absent, which get() reports as "<missing>".
        EXPECT_EQ(get(env(), p("cfg")), existed ? old_content : "<missing>");
        EXPECT_EQ(names(p("")),
                  existed ? std::vector<std::string>{"cfg"} : std::vector<std::string>{});
      }
      // One past the last mutation is never reached: the write succeeds and fired() stays false,
      // which confirms that the loop covered the whole sequence.
      faults.fail_at(mutations + 1, torn);
      ASSERT_OK(write_file_atomic(faults, p("cfg"), new_content));
      EXPECT_FALSE(faults.fired());
      EXPECT_EQ(get(env(), p("cfg")), new_content);
    }
  }
}

TEST_P(EnvTest, FaultEnvCountsMutationsOnly) {
  FaultEnv faults(&env());
  put(env(), p("present"), "abc");
  std::unique_ptr<File> file;
  // Stores the File in the shared variable, closing the previous one, so that the later read, lock
  // and write steps have something to work on.
  const auto open = [&](const char* name, CreateMode mode) {
    auto opened = faults.open(p(name), OpenMode::kReadWrite, mode);
    file = opened.ok() ? std::move(opened).value() : nullptr;
    return opened.status();
  };
  char buf[4];
  struct Step {
    const char* what;
    std::function<Status()> run;
    int counted;
  };
  // The order matters, as steps build on each other: "one" is created, renamed to "three" and then
  // removed, and "two" must exist for the file size step. Opening counts only if it creates or
  // truncates, and create_dir only if the folder was missing.
  const std::vector<Step> steps = {
      {"open existing", [&] { return open("present", CreateMode::kOpenExisting); }, 0},
      {"open-or-create existing", [&] { return open("present", CreateMode::kOpenOrCreate); }, 0},
      {"read", [&] { return file->read(0, buf, 3).status(); }, 0},
      {"lock", [&] { return file->try_lock(0, 1, LockKind::kExclusive); }, 0},
      {"unlock", [&] { return file->unlock(0, 1); }, 0},
      {"size", [&] { return file->size().status(); }, 0},
      {"write", [&] { return file->write(0, "x", 1); }, 1},
      {"truncate", [&] { return file->truncate(1); }, 1},
      {"sync", [&] { return file->sync(); }, 1},
      {"open-or-create missing", [&] { return open("one", CreateMode::kOpenOrCreate); }, 1},
      {"create new", [&] { return open("two", CreateMode::kCreateNew); }, 1},
      {"create or truncate", [&] { return open("present", CreateMode::kCreateOrTruncate); }, 1},
      {"rename", [&] { return faults.rename(p("one"), p("three")); }, 1},
      {"remove", [&] { return faults.remove(p("three")); }, 1},
      {"create folder", [&] { return faults.create_dir(p("dir")); }, 1},
      {"create existing folder", [&] { return faults.create_dir(p("dir")); }, 0},
      {"list", [&] { return faults.list(p("")).status(); }, 0},
      {"file size", [&] { return faults.file_size(p("two")).status(); }, 0},
  };
  faults.reset();
  int expected = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_OK(step.run());
    expected += step.counted;
    // Compared after each step, so a miscount is reported at the step that caused it and two
    // opposite errors cannot cancel out.
    EXPECT_EQ(faults.mutation_count(), expected);
  }
  EXPECT_FALSE(faults.fired());
}

TEST_P(EnvTest, FaultEnvFailsOnlyTheArmedMutation) {
  FaultEnv faults(&env());
  auto opened = faults.open(p("f"), OpenMode::kReadWrite, CreateMode::kCreateNew);
  ASSERT_OK(opened);
  auto& file = *opened;

  // Counts from here, not from the earlier open: the first write is mutation 1 and the second
  // fails as mutation 2. The failed one is counted too, so the write after it brings the total to
  // 3.
  faults.fail_at(2);
  ASSERT_OK(file->write(0, "abcdef", 6));
  EXPECT_CODE(file->write(0, "ABCDEF", 6), kIOError);  // plain failure: nothing written
  EXPECT_TRUE(faults.fired());
  EXPECT_EQ(get(env(), p("f")), "abcdef");
  ASSERT_OK(file->write(6, "g", 1));  // later mutations succeed again
  EXPECT_EQ(faults.mutation_count(), 3);

  // Half of 7 bytes rounds down to 3, so "ABC" replaces "abc" and "defg" stays.
  faults.fail_at(1, /*torn=*/true);
  EXPECT_CODE(file->write(0, "ABCDEFG", 7), kIOError);
  EXPECT_EQ(get(env(), p("f")), "ABCdefg");  // a torn write leaves its first half

  faults.fail_at(1);
  // Opening fails here only because "g" is missing and would have to be created. Each fault fires
  // once, so it is armed again before each of the operations below.
  EXPECT_CODE(faults.open(p("g"), OpenMode::kReadWrite, CreateMode::kOpenOrCreate), kIOError);
  EXPECT_FALSE(env().exists(p("g")));
  faults.fail_at(1);
  EXPECT_CODE(faults.rename(p("f"), p("g")), kIOError);
  EXPECT_TRUE(env().exists(p("f")));
  EXPECT_FALSE(env().exists(p("g")));
  faults.fail_at(1);
  EXPECT_CODE(faults.remove(p("f")), kIOError);
  EXPECT_TRUE(env().exists(p("f")));

  // Mutations are numbered from 1, so 0 matches none of them and disarms the fault.
  faults.fail_at(0);
  ASSERT_OK(faults.remove(p("f")));
  EXPECT_FALSE(faults.fired());
}

}  // namespace
}  // namespace core
