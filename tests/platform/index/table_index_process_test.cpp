// Two processes on one table with tags: each appends and replaces under the family's
// locks, and each sees the other's keys at its next seek or step, with no reopening.
// The second process is the test peer (tests/support/peer/peer_tableindex_commands.cpp)
// driven over a pipe; every step waits for its reply, never for time.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/platform/index/table_index_test_util.h"
#include "tests/support/peer_process.h"

namespace {

using tix::ok;

enum Col : size_t { kTagnum, kLoc, kQty };

class TwoProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.file("parts.dbf");
    ASSERT_TRUE(ok(table::create_table(folder_.catalog(), path_,
                                       {{"TAGNUM", table::FieldType::kCharacter, 10},
                                        {"LOC", table::FieldType::kCharacter, 4},
                                        {"QTY", table::FieldType::kNumeric, 9, 2}})));
    {
      auto t = folder_.open(path_, true);
      ASSERT_TRUE(ok(t));
      ASSERT_TRUE(ok((*t)->append(tix::values({{kTagnum, tix::text("START"), false}}))));
      ASSERT_TRUE(ok(table::create_tags(**t, folder_.compiler(),
                                        {{"TAGNUM", "tagnum"},
                                         {"QTY", "qty", "", table::TagKind::kRegular, true},
                                         {"LIVE", "loc+tagnum", ".NOT.DELETED()"}})));
    }
    auto t = folder_.open(path_, false);
    ASSERT_TRUE(ok(t));
    t_ = *t;
    ASSERT_EQ(peer_.send("tix.open " + path_ + " shared"), "ok");
  }

  // Our own seek: the record number, or 0 when the key is absent.
  uint32_t seek(const std::string& tag, const core::Value& v) {
    auto c = table::TagCursor::open(*t_, tag);
    EXPECT_TRUE(ok(c));
    if (!c.ok()) {
      return 0;
    }
    auto hit = c->seek(v);
    EXPECT_TRUE(ok(hit));
    return hit.ok() && *hit ? c->recno() : 0;
  }

  std::string order(const std::string& tag) {
    auto r = tix::recnos_in_order(*t_, tag);
    EXPECT_TRUE(ok(r));
    std::string out;
    for (uint32_t n : r.ok() ? *r : std::vector<uint32_t>()) {
      if (!out.empty()) {
        out += ',';
      }
      out += std::to_string(n);
    }
    return out;
  }

  tix::IndexFolder folder_;
  std::string path_;
  std::shared_ptr<table::Table> t_;
  testing_support::PeerProcess peer_;
};

TEST_F(TwoProcesses, EachSeesTheOthersKeysAtOnce) {
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string mine = "OURS" + std::to_string(round);
    const std::string theirs = "PEER" + std::to_string(round);

    auto ours = t_->append(tix::values({{kTagnum, tix::text(mine), false},
                                        {kLoc, tix::text("A"), false},
                                        {kQty, tix::num(round), false}}));
    ASSERT_TRUE(ok(ours));
    EXPECT_EQ(peer_.send("tix.seek " + path_ + " TAGNUM " + mine + " exact"),
              std::to_string(*ours));

    const std::string reply = peer_.send("tix.append " + path_ + " TAGNUM=" + theirs +
                                         " LOC=B QTY=" + std::to_string(-round));
    ASSERT_EQ(reply, std::to_string(*ours + 1));
    const auto recno = static_cast<uint32_t>(std::stoul(reply));
    EXPECT_EQ(seek("TAGNUM", tix::text(theirs)), recno);
    // Descending: of equal keys the highest record number comes first.
    EXPECT_EQ(seek("QTY", tix::num(-round)), recno);
    auto rec = t_->read_record(recno);
    ASSERT_TRUE(ok(rec));

    // Replaces under the record locks: the old key goes, the new one is there.
    ASSERT_TRUE(ok(t_->lock_record(recno)));
    ASSERT_TRUE(ok(t_->replace(recno, kTagnum, tix::text(theirs + "X"))));
    ASSERT_TRUE(ok(t_->unlock_record(recno)));
    EXPECT_EQ(peer_.send("tix.seek " + path_ + " TAGNUM " + theirs + " exact"), "none");
    EXPECT_EQ(peer_.send("tix.seek " + path_ + " TAGNUM " + theirs + "X exact"), reply);

    ASSERT_EQ(peer_.send("tix.lock " + path_ + " " + std::to_string(*ours)), "ok");
    ASSERT_EQ(peer_.send("tix.replace " + path_ + " " + std::to_string(*ours) + " LOC=C"), "ok");
    ASSERT_EQ(peer_.send("tix.unlock " + path_ + " " + std::to_string(*ours)), "ok");
    auto c = table::TagCursor::open(*t_, "LIVE");
    ASSERT_TRUE(ok(c));
    auto hit = c->seek(tix::text("C   " + mine));
    ASSERT_TRUE(ok(hit));
    EXPECT_TRUE(*hit);
    EXPECT_EQ(c->recno(), *ours);
  }
  // Both processes walk the same trees.
  for (const char* tag : {"TAGNUM", "QTY", "LIVE"}) {
    EXPECT_EQ(peer_.send("tix.order " + path_ + " " + tag), order(tag)) << tag;
  }
  auto idx = table::StructuralIndex::of(*t_);
  for (const char* tag : {"TAGNUM", "QTY", "LIVE"}) {
    EXPECT_TRUE(ok(idx->file()->verify(tag)));
  }
}

// Steps inside one leaf are served from the entries the cursor copied; the other
// process's finished writes still show at the very next step, in both directions.
TEST_F(TwoProcesses, AStepSeesTheOthersWriteAtOnce) {
  std::vector<uint32_t> ours;
  for (const char* key : {"K10", "K20", "K30", "K40"}) {
    auto r = t_->append(tix::values({{kTagnum, tix::text(key), false}}));
    ASSERT_TRUE(ok(r));
    ours.push_back(*r);
  }
  auto c = table::TagCursor::open(*t_, "TAGNUM");
  ASSERT_TRUE(ok(c));
  const auto step = [&](bool forward) {
    auto on = forward ? c->next() : c->prev();
    EXPECT_TRUE(ok(on));
    return on.ok() && *on ? std::string(core::trim_right(c->key())) + ":" + std::to_string(c->recno())
                          : std::string("end");
  };
  ASSERT_TRUE(ok(c->seek(tix::text("K10"))));
  EXPECT_EQ(step(true), "K20:" + std::to_string(ours[1]));

  const std::string k25 = peer_.send("tix.append " + path_ + " TAGNUM=K25");
  EXPECT_EQ(step(true), "K25:" + k25);
  const std::string k15 = peer_.send("tix.append " + path_ + " TAGNUM=K15");
  EXPECT_EQ(step(false), "K20:" + std::to_string(ours[1]));
  EXPECT_EQ(step(false), "K15:" + k15);

  // The entry after ours moves away under the other process's replace.
  EXPECT_EQ(step(true), "K20:" + std::to_string(ours[1]));
  EXPECT_EQ(step(true), "K25:" + k25);
  const std::string k30 = std::to_string(ours[2]);
  ASSERT_EQ(peer_.send("tix.lock " + path_ + " " + k30), "ok");
  ASSERT_EQ(peer_.send("tix.replace " + path_ + " " + k30 + " TAGNUM=K45"), "ok");
  ASSERT_EQ(peer_.send("tix.unlock " + path_ + " " + k30), "ok");
  EXPECT_EQ(step(true), "K40:" + std::to_string(ours[3]));
  EXPECT_EQ(step(true), "K45:" + k30);
}

TEST_F(TwoProcesses, AWriteRefusedByTheOthersLockLeavesTheTagsAlone) {
  ASSERT_EQ(peer_.send("tix.lock " + path_ + " 1"), "ok");
  const std::string before = order("TAGNUM");
  EXPECT_TRUE(
      tix::fails_with(t_->replace(1, kTagnum, tix::text("AAA")), core::StatusCode::kLocked));
  EXPECT_EQ(order("TAGNUM"), before);
  EXPECT_EQ(peer_.send("tix.seek " + path_ + " TAGNUM START exact"), "1");
  // The lock holder writes; we see it.
  ASSERT_EQ(peer_.send("tix.replace " + path_ + " 1 TAGNUM=BBB"), "ok");
  EXPECT_EQ(seek("TAGNUM", tix::text("BBB")), 1u);
  EXPECT_EQ(seek("TAGNUM", tix::text("START")), 0u);
  ASSERT_EQ(peer_.send("tix.unlock " + path_ + " 1"), "ok");
  ASSERT_TRUE(ok(t_->replace(1, kTagnum, tix::text("AAA"))));
  EXPECT_EQ(peer_.send("tix.seek " + path_ + " TAGNUM AAA exact"), "1");
}

TEST_F(TwoProcesses, TagsChangeOnlyWithTheTableOpenExclusively) {
  // While the peer has the table open, no tag can be created or rebuilt here.
  t_.reset();
  EXPECT_TRUE(tix::fails_with(folder_.open(path_, true), core::StatusCode::kInUse));
  ASSERT_EQ(peer_.send("tix.close " + path_), "ok");
  auto t = folder_.open(path_, true);
  ASSERT_TRUE(ok(t));
  ASSERT_TRUE(ok(table::create_tag(**t, folder_.compiler(), {"LOC", "loc"})));
  t->reset();
  ASSERT_EQ(peer_.send("tix.open " + path_ + " shared"), "ok");
  EXPECT_EQ(peer_.send("tix.order " + path_ + " LOC"), "1");
}

}  // namespace
