// CommitScope: several views committed together or reverted together; and the
// session registry's membership.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/commit_scope.h"
#include "platform/data/session_registry.h"
#include "tests/platform/data/session_test_util.h"

namespace {

using session_test::num;
using session_test::ok;

// Answers yes to every overwrite question and keeps the failure messages, so a test can count them
// without a user.
class RecordingUi : public data::CommitUi {
 public:
  bool ask_overwrite(std::string_view) override { return true; }
  void show_failure(std::string_view message) override { failures.emplace_back(message); }
  std::vector<std::string> failures;
};

class CommitScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.dbf", "b.dbf"}) {
      ASSERT_TRUE(ok(table::create_table(catalog_, dir_.file(name),
                                         {{"QTY", table::FieldType::kNumeric, 5}})));
      // The writer lives for one pass of the loop, so its view is gone before session_ opens the
      // same file. Each table starts with one record whose QTY is 1.
      data::Session writer(catalog_);
      auto c = writer.use(dir_.file(name));
      ASSERT_TRUE(ok(c));
      ASSERT_TRUE(ok((*c)->append({{{"QTY", num(1)}}})));
    }
    ASSERT_TRUE(ok(session_.use(dir_.file("a.dbf"))));
    ASSERT_TRUE(ok(session_.use(dir_.file("b.dbf"))));
  }
  // QTY of record 1 as another session reads the file.
  int64_t on_disk(const char* name) {
    // A separate session does not see changes still pending in session_, only what was stored. A
    // file that cannot be opened gives -1, a value no test expects.
    data::Session reader(catalog_);
    auto c = reader.use(dir_.file(name));
    return ok(c) ? *(*c)->get("qty")->as_number().to_int64() : -1;
  }
  void change(data::CommitScope& scope, const char* alias, int64_t qty) {
    // Touching must come before the change: it brings the view under the scope, which is what
    // holds the new value back until commit.
    ASSERT_TRUE(ok(scope.touch(alias)));
    ASSERT_TRUE(ok(session_.find(alias)->replace("qty", num(qty))));
  }

  testing_support::TempDir dir_;
  // Declared before session_, which is built from it and so must be destroyed first.
  table::Catalog catalog_{*core::posix_env()};
  data::Session session_{catalog_};
  RecordingUi ui_;
};

TEST_F(CommitScopeTest, CommitStoresEveryTouchedViewAndRestoresItsBuffering) {
  {
    data::CommitScope scope(session_, ui_);
    change(scope, "a", 5);
    change(scope, "b", 6);
    EXPECT_EQ(on_disk("a.dbf"), 1) << "pending until the commit";
    EXPECT_TRUE(scope.commit());
  }
  EXPECT_EQ(on_disk("a.dbf"), 5);
  EXPECT_EQ(on_disk("b.dbf"), 6);
  EXPECT_EQ(session_.find("a")->buffering(), data::Buffering::kNone);
  EXPECT_TRUE(ui_.failures.empty());
}

// The inner block matters: the scope's destructor does the reverting, so the checks have to come
// after it.
TEST_F(CommitScopeTest, LeavingWithoutCommitRevertsEveryTouchedView) {
  {
    data::CommitScope scope(session_, ui_);
    change(scope, "a", 5);
    change(scope, "b", 6);
  }
  EXPECT_FALSE(session_.has_pending());
  EXPECT_EQ(on_disk("a.dbf"), 1);
  EXPECT_EQ(on_disk("b.dbf"), 1);
  // The session's own view must be back at 1 too, not just the file.
  EXPECT_EQ(*session_.find("b")->get("qty")->as_number().to_int64(), 1);
}

TEST_F(CommitScopeTest, AFailedViewRevertsTheViewsAfterIt) {
  testing_support::PeerProcess peer;
  ASSERT_EQ(peer.send("ses B use " + dir_.file("a.dbf")), "1");
  ASSERT_EQ(peer.send("ses B lock a 1"), "ok");  // another workstation holds the record
  data::CommitScope scope(session_, ui_);
  // The locked view is touched first, so its failure comes before b is stored.
  change(scope, "a", 5);
  change(scope, "b", 6);
  EXPECT_FALSE(scope.commit());
  EXPECT_EQ(ui_.failures.size(), 1u);
  EXPECT_EQ(on_disk("b.dbf"), 1) << "not stored after the failure";
  // The scope is still alive here, so the failed commit itself did the reverting, not the
  // destructor.
  EXPECT_FALSE(session_.has_pending());
}

TEST(SessionRegistryTest, EntriesLeaveOneByOneAndCloseAllClosesEveryView) {
  testing_support::TempDir dir;
  table::Catalog catalog(*core::posix_env());
  ASSERT_TRUE(ok(table::create_table(catalog, dir.file("t.dbf"),
                                     {{"QTY", table::FieldType::kNumeric, 5}})));
  data::SessionRegistry registry;
  data::Session one(catalog);
  data::Session two(catalog);
  // Only the addresses of these two serve, as owner keys; their values are not used.
  int form = 0;
  int picker = 0;
  auto e1 = registry.enroll(one, &form);
  auto e2 = registry.enroll(one, &picker);
  auto e3 = registry.enroll(two);
  // Session one has two entries but is listed once.
  EXPECT_EQ(registry.sessions(), (std::vector<data::Session*>{&one, &two}));
  EXPECT_EQ(registry.owned_by(&picker), &one);
  e2.reset();
  EXPECT_EQ(registry.owned_by(&picker), nullptr);
  EXPECT_EQ(registry.sessions().size(), 2u) << "the form still holds its session";
  ASSERT_TRUE(ok(two.use(dir.file("t.dbf"))));
  // This closes the views but leaves the entries: two is still listed below, until e3 goes.
  registry.close_all();
  EXPECT_TRUE(two.aliases().empty());
  e1.reset();
  EXPECT_EQ(registry.sessions(), (std::vector<data::Session*>{&two}));
}

}  // namespace
