// LinkedRows through SessionBinding: a child's rows under its parent's current record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bind/session_binding.h"
#include "tests/platform/bind/bind_fixture.h"

namespace {

class LinkedRowsTest : public bind_test::ItemsAndParts {
 protected:
  // The base SetUp has to come first, since it opens the two tables that the link names.
  void SetUp() override {
    ItemsAndParts::SetUp();
    binding_.link_rows("parts", "tagnum", "items", "tagnum");
  }
  // What the rows show now: MFGR of each row, "*" before the current one.
  std::vector<std::string> shown() {
    // The source is asked for again on every call, so each check sees the present state. A null
    // source gives "<no rows>", which can't be mistaken for a link with no matching rows.
    ui::RowSource* rows = binding_.rows("parts");
    std::vector<std::string> out;
    if (rows == nullptr) return {"<no rows>"};
    // Rows count from 1 up to and including row_count(). A row whose field can't be read shows as
    // "?".
    for (int r = 1; r <= rows->row_count(); ++r) {
      auto v = rows->get(r, "mfgr");
      out.push_back((r == rows->current_row() ? "*" : "") +
                    (v.ok() ? std::string(core::trim_right(v->as_text())) : "?"));
    }
    return out;
  }

  bind::SessionBinding binding_{session_};
};

TEST_F(LinkedRowsTest, FollowTheParentAsItMovesAndAsItsKeyIsEdited) {
  ASSERT_TRUE(items_->go_to(1).ok());
  EXPECT_EQ(shown(), (std::vector<std::string>{"*M1", "M2"}));
  ASSERT_TRUE(items_->go_to(2).ok());
  // Record 2 is B2, which no part carries, so the list is empty.
  EXPECT_EQ(shown(), std::vector<std::string>{});
  // The edit turns B2 into C3 without moving the parent; M9 must appear although binding_ is told
  // nothing.
  ASSERT_TRUE(items_->replace("tagnum", bind_test::text("C3")).ok());
  EXPECT_EQ(shown(), std::vector<std::string>{"*M9"});
}

TEST_F(LinkedRowsTest, ANewRowCarriesTheParentsKey) {
  ASSERT_TRUE(items_->go_to(2).ok());
  ui::RowSource* rows = binding_.rows("parts");
  ASSERT_TRUE(rows->append().ok());
  // B2 had no parts, so the appended row is row 1.
  ASSERT_TRUE(rows->set(1, "mfgr", bind_test::text("M5")).ok());
  // The test sets just mfgr, so B2 can only have come from the link.
  EXPECT_EQ(trimmed("parts.tagnum"), "B2");
  EXPECT_EQ(shown(), std::vector<std::string>{"*M5"});
}

TEST_F(LinkedRowsTest, UnlinkingShowsEveryRowAgain) {
  ASSERT_TRUE(items_->go_to(1).ok());
  EXPECT_EQ(shown().size(), 2u);
  binding_.unlink_rows("parts");
  // Checked on the cursor itself, because a filter left there would still hide C3 from other users
  // of parts.
  EXPECT_FALSE(parts_->has_filter());
  EXPECT_EQ(shown().size(), 3u);
}

}  // namespace
