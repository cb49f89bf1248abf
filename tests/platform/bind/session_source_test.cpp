// SessionSource: a session alias read by the report engine, with the one-to-many
// children a layout walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bind/session_source.h"
#include "tests/platform/bind/bind_fixture.h"

namespace {

using SessionSourceTest = bind_test::ItemsAndParts;

// Runs the nested loop of a report: an outer walk over items and, for each row, an inner walk over
// its parts. The values are read through session_, not through the source, so the test also shows
// that the walk moves the session's own records.
TEST_F(SessionSourceTest, WalksTheOneToManyChildrenOfEachRow) {
  ASSERT_TRUE(items_->set_relation("parts", "tagnum", data::RelationKind::kOneToMany).ok());
  bind::SessionSource source(session_, "items");
  // The alias matches in either case, and the parent doesn't count as its own child.
  EXPECT_TRUE(source.has_children("PARTS"));
  EXPECT_FALSE(source.has_children("items"));
  EXPECT_EQ(source.first_child("nosuch").code(), core::StatusCode::kNotFound);
  std::vector<std::string> seen;
  ASSERT_TRUE(source.first().ok());
  while (!source.eof()) {
    std::string row = trimmed("items.tagnum") + ":";
    ASSERT_TRUE(source.first_child("parts").ok());
    // For B2 first_child succeeds but child_eof is true at once, so the row stays "B2:".
    while (!source.child_eof("parts")) {
      row += " " + trimmed("parts.mfgr");
      ASSERT_TRUE(source.next_child("parts").ok());
    }
    seen.push_back(row);
    ASSERT_TRUE(source.next().ok());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A1: M1 M2", "B2:"}));
  ASSERT_TRUE(source.field_info("parts", "mfgr").has_value());
  EXPECT_EQ(source.field_info("parts", "mfgr")->width, 8);
}

TEST_F(SessionSourceTest, TheCurrentRecordScopeReadsOneRowWhereThePointerStands) {
  ASSERT_TRUE(items_->go_to(2).ok());
  // Another alias is selected on purpose, so that the check for ITEMS below proves the source
  // selected its own.
  ASSERT_TRUE(session_.select("parts").ok());
  bind::SessionSource source(session_, "items", bind::SessionSource::Scope::kCurrentRecord);
  std::vector<std::string> seen;
  // Each run gives one row, B2, and leaves the pointer on record 2.
  for (int run = 0; run < 2; ++run) {  // a source is read again from its first()
    ASSERT_TRUE(source.first().ok());
    while (!source.eof()) {
      seen.push_back(trimmed("items.tagnum"));
      ASSERT_TRUE(source.next().ok());
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"B2", "B2"}));
  EXPECT_EQ(items_->recno(), 2u);
  EXPECT_EQ(session_.selected_alias(), "ITEMS");

  // Record 2 is the last one, so the skip lands at the end; first() still succeeds there, and only
  // eof() tells that there is nothing to read.
  ASSERT_TRUE(items_->skip(1).ok());  // past the end: no row
  ASSERT_TRUE(source.first().ok());
  EXPECT_TRUE(source.eof());
}

}  // namespace
