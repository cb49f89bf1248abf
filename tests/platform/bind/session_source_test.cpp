// SessionSource: a session alias read by the report engine, with the one-to-many
// children a layout walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bind/session_source.h"
#include "platform/core/env.h"
#include "platform/data/session.h"
#include "platform/expr/record_keys.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/support/test_util.h"

namespace {

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

TEST(SessionSourceTest, WalksTheOneToManyChildrenOfEachRow) {
  testing_support::TempDir dir;
  table::Catalog catalog(*core::posix_env());
  expr::RecordKeyCompiler keys;
  catalog.set_key_compiler(&keys);
  const std::string items = dir.file("items.dbf");
  const std::string parts = dir.file("parts.dbf");
  ASSERT_TRUE(table::create_table(catalog, items, {{"TAGNUM", table::FieldType::kCharacter, 6}}).ok());
  ASSERT_TRUE(table::create_table(catalog, parts, {{"TAGNUM", table::FieldType::kCharacter, 6},
                                                   {"MFGR", table::FieldType::kCharacter, 8}})
                  .ok());
  {
    table::OpenOptions exclusive;
    exclusive.mode = table::ShareMode::kExclusive;
    auto t = catalog.open(parts, exclusive);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(table::create_tags(**t, keys, {table::TagDefinition("tagnum", "tagnum", "",
                                                                    table::TagKind::kRegular, false)})
                    .ok());
  }
  data::Session session(catalog);
  data::UseOptions by_item;
  by_item.order = "tagnum";
  auto part = session.use(parts, by_item);
  ASSERT_TRUE(part.ok());
  for (const auto& [t, m] : {std::pair{"A1", "M1"}, std::pair{"C3", "M9"}, std::pair{"A1", "M2"}}) {
    ASSERT_TRUE((*part)->append({{{"TAGNUM", text(t)}, {"MFGR", text(m)}}}).ok());
  }
  auto item = session.use(items);
  ASSERT_TRUE(item.ok());
  for (const char* t : {"A1", "B2"}) ASSERT_TRUE((*item)->append({{{"TAGNUM", text(t)}}}).ok());
  ASSERT_TRUE((*item)->set_relation("parts", "tagnum", data::RelationKind::kOneToMany).ok());

  bind::SessionSource source(session, "items");
  EXPECT_TRUE(source.has_children("PARTS"));
  EXPECT_FALSE(source.has_children("items"));
  EXPECT_EQ(source.first_child("nosuch").code(), core::StatusCode::kNotFound);
  std::vector<std::string> seen;
  ASSERT_TRUE(source.first().ok());
  while (!source.eof()) {
    std::string row = std::string(core::trim_right(session.get("items.tagnum")->as_text())) + ":";
    ASSERT_TRUE(source.first_child("parts").ok());
    while (!source.child_eof("parts")) {
      row += " " + std::string(core::trim_right(session.get("parts.mfgr")->as_text()));
      ASSERT_TRUE(source.next_child("parts").ok());
    }
    seen.push_back(row);
    ASSERT_TRUE(source.next().ok());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A1: M1 M2", "B2:"}));
  ASSERT_TRUE(source.field_info("parts", "mfgr").has_value());
  EXPECT_EQ(source.field_info("parts", "mfgr")->width, 8);
}

}  // namespace
