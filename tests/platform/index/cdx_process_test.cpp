// Two processes on one index file: each sees the other's inserts at once (the change
// counter under the index lock drops stale pages), and the index lock held by one
// makes the other's calls give kLocked after their tries.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/env.h"
#include "platform/table/cdx_file.h"
#include "tests/platform/index/cdx_test_util.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_util.h"

namespace {

using cdx_test::char_tag;
using cdx_test::must;
using cdx_test::typed_tag;
using table::CdxFile;
using testing_support::PeerProcess;

class CdxProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("shared.cdx");
    auto cdx = must(CdxFile::create(*core::posix_env(), path_));
    ASSERT_NE(cdx, nullptr);
    ASSERT_OK(cdx->create_tag(char_tag("NAME", 10)));
    ASSERT_OK(cdx->create_tag(typed_tag("ID", table::KeyType::kInteger)));
  }

  std::unique_ptr<CdxFile> open_ours(int attempts = 40) {
    table::CdxOptions options;
    options.lock_attempts = attempts;
    options.lock_pause_ms = 1;
    auto cdx = must(CdxFile::open(*core::posix_env(), path_, options));
    EXPECT_OK(cdx->set_key_type("ID", table::KeyType::kInteger));
    return cdx;
  }

  testing_support::TempDir dir_;
  std::string path_;
};

TEST_F(CdxProcessTest, EachSeesTheOthersInsertsAtOnce) {
  auto ours = open_ours();
  ASSERT_NE(ours, nullptr);
  PeerProcess peer;
  ASSERT_EQ(peer.send("cdx_open " + path_), "ok");
  ASSERT_EQ(peer.send("cdx_type " + path_ + " ID integer"), "ok");

  // Alternate inserts until both tags have split into several levels.
  for (uint32_t r = 1; r <= 600; ++r) {
    const std::string name = "n" + std::to_string(r * 37 % 1000);
    if (r % 2 == 1) {
      ASSERT_OK(ours->insert("NAME", name, r));
      ASSERT_OK(ours->insert("ID", table::integer_key(static_cast<int32_t>(r)), r));
      ASSERT_EQ(peer.send("cdx_seek " + path_ + " NAME " + name), std::to_string(r));
      ASSERT_EQ(peer.send("cdx_seek " + path_ + " ID " + std::to_string(r)), std::to_string(r));
    } else {
      ASSERT_EQ(peer.send("cdx_insert " + path_ + " NAME " + name + " " + std::to_string(r)), "ok");
      ASSERT_EQ(
          peer.send("cdx_insert " + path_ + " ID " + std::to_string(r) + " " + std::to_string(r)),
          "ok");
      ASSERT_EQ(ours->seek("NAME", name).value(), r);
      ASSERT_EQ(ours->seek("ID", table::integer_key(static_cast<int32_t>(r))).value(), r);
    }
  }
  // Removes by the peer show up in our counts and traversal.
  for (uint32_t r = 2; r <= 600; r += 4) {
    ASSERT_EQ(peer.send("cdx_remove " + path_ + " NAME n" + std::to_string(r * 37 % 1000) + " " +
                        std::to_string(r)),
              "ok");
  }
  EXPECT_EQ(ours->key_count("NAME").value(), 450u);
  EXPECT_EQ(peer.send("cdx_count " + path_ + " NAME"), "450");
  EXPECT_OK(ours->verify("NAME"));
  EXPECT_OK(ours->verify("ID"));

  // A cursor of ours meets an entry the peer adds right after it.
  auto c = ours->cursor("NAME").value();
  ASSERT_TRUE(c.seek("n37").value());
  ASSERT_EQ(peer.send("cdx_insert " + path_ + " NAME n37! 9001"), "ok");
  ASSERT_TRUE(c.next().value());
  EXPECT_EQ(cdx_test::rtrim(c.key()), "n37!");
  EXPECT_EQ(c.recno(), 9001u);
  EXPECT_EQ(peer.exit(), 0);
}

TEST_F(CdxProcessTest, HeldIndexLockGivesLocked) {
  auto ours = open_ours(3);
  ASSERT_NE(ours, nullptr);
  ASSERT_OK(ours->insert("NAME", "a", 1));
  PeerProcess peer;
  ASSERT_EQ(peer.send("open " + path_), "ok");
  ASSERT_EQ(peer.send("lock " + path_ + " 2147483646 1 exclusive"), "ok");
  EXPECT_EQ(ours->insert("NAME", "b", 2).code(), core::StatusCode::kLocked);
  EXPECT_EQ(ours->seek("NAME", "a").status().code(), core::StatusCode::kLocked);
  ASSERT_EQ(peer.send("unlock " + path_ + " 2147483646 1"), "ok");
  ASSERT_OK(ours->insert("NAME", "b", 2));

  // Our batch holds the lock: the peer's calls are refused until we commit.
  ASSERT_EQ(peer.send("cdx_open " + path_ + " 1"), "ok");
  {
    auto batch = ours->begin_batch();
    ASSERT_TRUE(batch.ok()) << batch.status().to_string();
    ASSERT_OK(ours->insert("NAME", "c", 3));
    EXPECT_EQ(peer.send("cdx_insert " + path_ + " NAME d 4"), "locked");
    EXPECT_EQ(peer.send("cdx_count " + path_ + " NAME"), "locked");
    ASSERT_OK(batch->commit());
  }
  EXPECT_EQ(peer.send("cdx_insert " + path_ + " NAME d 4"), "ok");
  EXPECT_EQ(peer.send("cdx_keys " + path_ + " NAME"), "a:1,b:2,c:3,d:4");
  EXPECT_EQ(peer.exit(), 0);
}

}  // namespace
