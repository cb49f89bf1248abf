// Byte-range and single-instance locks between this process and the test peer, on
// the real file system. Every step waits for the peer's reply; nothing sleeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/instance_lock.h"
#include "tests/platform/core/file_testing.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_util.h"

namespace core {
namespace {

using file_testing::put;
using testing_support::PeerProcess;

// Checks that file locks hold between separate processes, which takes the real file system and a
// second process. The test sends the peer text commands and compares its replies ("ok", "locked"
// or a text starting with "error "), while its own side locks through File or SingleInstanceLock.
// As send() returns the reply, the peer has finished a command before the next step here runs, so
// the order of the steps is fixed. Byte locks need the path opened in the peer first, and closing
// it there drops them.
constexpr uint64_t kHeader = 0x7FFFFFFE;

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("parts.dbf");
    put(env(), path_, "some table bytes");
  }

  Env& env() { return *posix_env(); }

  std::unique_ptr<File> open_here() {
    auto file = env().open(path_, OpenMode::kReadWrite, CreateMode::kOpenExisting);
    EXPECT_OK(file);
    return file.ok() ? std::move(file).value() : nullptr;
  }

  // Builds, for example, "lock <path> 2147483646 1 exclusive" for kHeader. It is static and takes
  // the path, so it also serves a peer other than peer_.
  static std::string lock_cmd(const std::string& path, uint64_t offset, uint64_t len,
                              LockKind kind) {
    return "lock " + path + " " + std::to_string(offset) + " " + std::to_string(len) +
           (kind == LockKind::kShared ? " shared" : " exclusive");
  }
  std::string peer_lock(uint64_t offset, uint64_t len, LockKind kind) {
    return peer_.send(lock_cmd(path_, offset, len, kind));
  }

  testing_support::TempDir dir_;
  std::string path_;
  // Declared after dir_, so it is destroyed before the temporary folder that holds the files it
  // opened.
  PeerProcess peer_;
};

TEST_F(LockTest, PeerExclusiveLockIsRefusedHereUntilThePeerClosesTheFile) {
  ASSERT_EQ(peer_.send("open " + path_), "ok");
  ASSERT_EQ(peer_lock(kHeader, 1, LockKind::kExclusive), "ok");

  auto file = open_here();
  ASSERT_NE(file, nullptr);
  EXPECT_CODE(file->try_lock(kHeader, 1, LockKind::kExclusive), kLocked);
  EXPECT_CODE(file->try_lock(kHeader, 1, LockKind::kShared), kLocked);
  EXPECT_OK(file->try_lock(kHeader - 1, 1, LockKind::kExclusive));  // the next record

  ASSERT_EQ(peer_.send("close " + path_), "ok");
  // Works although the peer sent no unlock: closing its file was enough. From here on the roles
  // are swapped and the peer is the one refused.
  EXPECT_OK(file->try_lock(kHeader, 1, LockKind::kExclusive));

  ASSERT_EQ(peer_.send("open " + path_), "ok");
  EXPECT_EQ(peer_lock(kHeader, 1, LockKind::kShared), "locked");  // now we hold it
  ASSERT_OK(file->unlock(kHeader, 1));
  EXPECT_EQ(peer_lock(kHeader, 1, LockKind::kShared), "ok");
}

TEST_F(LockTest, LockIsFreedWhenThePeerEnds) {
  for (const bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "killed" : "exit command");
    // Each round ends its peer, so it uses a new one and not peer_. No unlock or close is sent;
    // the lock must go away with the process, even when it is killed and cannot run any clean-up.
    PeerProcess peer;
    ASSERT_EQ(peer.send("open " + path_), "ok");
    ASSERT_EQ(peer.send(lock_cmd(path_, kHeader, 1, LockKind::kExclusive)), "ok");
    auto file = open_here();
    ASSERT_NE(file, nullptr);
    EXPECT_CODE(file->try_lock(kHeader, 1, LockKind::kExclusive), kLocked);
    if (crash) {
      peer.kill();
    } else {
      EXPECT_EQ(peer.exit(), 0);
    }
    // Confirms that the process is gone before the lock is tried, so the success below cannot
    // depend on timing.
    EXPECT_FALSE(peer.running());
    EXPECT_OK(file->try_lock(kHeader, 1, LockKind::kExclusive));
  }
}

TEST_F(LockTest, SharedAndExclusiveAcrossProcesses) {
  struct Case {
    const char* name;
    LockKind peer_kind;
    uint64_t peer_offset, peer_len;
    LockKind our_kind;
    uint64_t our_offset, our_len;
    bool conflict;
  };
  constexpr auto S = LockKind::kShared;
  constexpr auto X = LockKind::kExclusive;
  // The long range ends at 0x7FFFFFFD. kHeader - 7 lies inside it and conflicts, while kHeader
  // (0x7FFFFFFE) is the first byte after it and stays free.
  const std::vector<Case> cases = {
      {"shared_shared", S, kHeader, 1, S, kHeader, 1, false},
      {"shared_exclusive", S, kHeader, 1, X, kHeader, 1, true},
      {"exclusive_shared", X, kHeader, 1, S, kHeader, 1, true},
      {"file_lock_vs_record", X, 0x77FFFFFF, 0x07FFFFFF, X, kHeader - 7, 1, true},
      {"file_lock_vs_header", X, 0x77FFFFFF, 0x07FFFFFF, X, kHeader, 1, false},
      {"past_4_gib", X, 0x100000005, 1, S, 0x100000005, 1, true},
      {"past_4_gib_not_wrapped", X, 0x100000005, 1, X, 5, 1, false},
  };
  auto file = open_here();
  ASSERT_NE(file, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(peer_.send("open " + path_), "ok");
    ASSERT_EQ(peer_lock(c.peer_offset, c.peer_len, c.peer_kind), "ok");
    const Status ours = file->try_lock(c.our_offset, c.our_len, c.our_kind);
    if (c.conflict) {
      EXPECT_CODE(ours, kLocked);
    } else {
      EXPECT_OK(ours);
      // The peer sees our lock too, unless both are shared.
      if (c.peer_kind == X || c.our_kind == X) {
        // The peer asks for our range with its own kind. In file_lock_vs_header, for example, it
        // holds the bytes below kHeader exclusively but must be refused kHeader itself, which we
        // now hold.
        EXPECT_EQ(peer_.send(lock_cmd(path_, c.our_offset, c.our_len, c.peer_kind)), "locked");
      }
    }
    // Runs after a refused lock too, where nothing is held and unlock still succeeds. Together
    // with the peer's close it clears both sides, because `file` stays open across the cases.
    ASSERT_OK(file->unlock(c.our_offset, c.our_len));
    ASSERT_EQ(peer_.send("close " + path_), "ok");
  }
}

TEST_F(LockTest, PeerUnlockFreesOnlyItsRange) {
  ASSERT_EQ(peer_.send("open " + path_), "ok");
  ASSERT_EQ(peer_lock(100, 10, LockKind::kExclusive), "ok");
  // The peer held 100 to 109 and gives up 100 to 104. The probes at 105 and 109 are the first and
  // last bytes it must still hold.
  ASSERT_EQ(peer_.send("unlock " + path_ + " 100 5"), "ok");
  auto file = open_here();
  ASSERT_NE(file, nullptr);
  EXPECT_OK(file->try_lock(100, 5, LockKind::kExclusive));
  EXPECT_CODE(file->try_lock(105, 1, LockKind::kShared), kLocked);
  EXPECT_CODE(file->try_lock(109, 1, LockKind::kShared), kLocked);
}

// Closing another File of the same path must not drop our locks (classic fcntl locks
// would), and two Files of this process conflict with each other.
TEST_F(LockTest, LocksBelongToTheFileNotTheProcess) {
  auto holder = open_here();
  ASSERT_NE(holder, nullptr);
  ASSERT_OK(holder->try_lock(kHeader, 1, LockKind::kExclusive));
  {
    auto other = open_here();
    ASSERT_NE(other, nullptr);
    EXPECT_CODE(other->try_lock(kHeader, 1, LockKind::kShared), kLocked);
  }  // `other` closes its descriptor here
  // Asking from another process is the real test: if closing `other` had dropped the lock, the
  // peer would get "ok" here.
  ASSERT_EQ(peer_.send("open " + path_), "ok");
  EXPECT_EQ(peer_lock(kHeader, 1, LockKind::kShared), "locked");
  holder.reset();
  EXPECT_EQ(peer_lock(kHeader, 1, LockKind::kShared), "ok");
}

TEST_F(LockTest, SingleInstanceLockAdmitsOneHolder) {
  const std::string lock_path = dir_.file("instance.lck");
  {
    auto ours = SingleInstanceLock::acquire(env(), lock_path);
    ASSERT_OK(ours);
    EXPECT_EQ(*env().file_size(lock_path), 0u);
    EXPECT_EQ(peer_.send("instance " + lock_path), "locked");
    EXPECT_CODE(SingleInstanceLock::acquire(env(), lock_path), kLocked);  // in this process too
  }
  EXPECT_TRUE(env().exists(lock_path));  // released, never deleted
  // The peer keeps this lock until it exits, so the attempt from here in the next line is refused,
  // and the one after peer_.exit() succeeds.
  EXPECT_EQ(peer_.send("instance " + lock_path), "ok");
  EXPECT_CODE(SingleInstanceLock::acquire(env(), lock_path), kLocked);

  EXPECT_EQ(peer_.exit(), 0);
  auto again = SingleInstanceLock::acquire(env(), lock_path);
  EXPECT_OK(again);
  EXPECT_EQ(*env().file_size(lock_path), 0u);
}

TEST_F(LockTest, SingleInstanceLockKeepsAnExistingFileAndNeedsItsFolder) {
  const std::string lock_path = dir_.file("existing.lck");
  // Acquiring must neither truncate nor rewrite a file that is already there, so its text is
  // compared after the lock has been released. A missing folder is reported, not created.
  put(env(), lock_path, "left by an older version");
  {
    auto ours = SingleInstanceLock::acquire(env(), lock_path);
    ASSERT_OK(ours);
    EXPECT_EQ(ours->path(), lock_path);
  }
  EXPECT_EQ(file_testing::get(env(), lock_path), "left by an older version");
  EXPECT_CODE(SingleInstanceLock::acquire(env(), dir_.file("missing/x.lck")), kNotFound);
}

TEST_F(LockTest, PeerReportsErrors) {
  const std::vector<std::string> bad = {
      "frobnicate",
      "open",
      "open " + dir_.file("missing.dbf"),
      "lock " + path_ + " 1 1 exclusive",  // not open
      "lock " + path_ + " x 1 shared",
      "lock " + path_ + " 1 1 sideways",
      "close " + path_,
  };
  for (const auto& command : bad) {
    // rfind with position 0 can match only at the start, so this is a prefix test. The wording
    // after "error " is left open.
    EXPECT_EQ(peer_.send(command).rfind("error ", 0), 0u) << command;
  }
  EXPECT_EQ(peer_.send("open \"" + path_ + "\""), "ok");  // quoted words
  // The path is unquoted here but was quoted when opened, so both forms must name the same open
  // file. The offset is accepted in hexadecimal as well. Both replies also show that the peer
  // keeps working after the bad commands.
  EXPECT_EQ(peer_.send("lock " + path_ + " 0x7FFFFFFE 1 exclusive"), "ok");
}

}  // namespace
}  // namespace core
