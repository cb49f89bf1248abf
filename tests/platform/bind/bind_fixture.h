// Two related tables in a temporary folder for the bind tests, opened in one session:
// items (TAGNUM C 6: A1, B2) and parts (TAGNUM C 6, MFGR C 8: A1 M1, C3 M9, A1 M2)
// in their order tagnum.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/core/env.h"
#include "platform/core/value.h"
#include "platform/data/session.h"
#include "platform/expr/record_keys.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "tests/support/test_util.h"

namespace bind_test {

// Shortens the calls that fill and check text fields; std::move hands the string on without a
// second copy.
inline core::Value text(std::string s) { return core::Value::text(std::move(s)); }

class ItemsAndParts : public ::testing::Test {
 protected:
  // Each step must succeed before the next can run, so every result is checked with ASSERT, which
  // leaves SetUp at the first failure.
  void SetUp() override {
    catalog_.set_key_compiler(&keys_);
    const std::string items = dir_.file("items.dbf");
    const std::string parts = dir_.file("parts.dbf");
    ASSERT_TRUE(
        table::create_table(catalog_, items, {{"TAGNUM", table::FieldType::kCharacter, 6}}).ok());
    ASSERT_TRUE(table::create_table(catalog_, parts, {{"TAGNUM", table::FieldType::kCharacter, 6},
                                                      {"MFGR", table::FieldType::kCharacter, 8}})
                    .ok());
    {
      // The tag is created under an exclusive open, in a block of its own, so that t is gone
      // before session_.use opens the same file below.
      table::OpenOptions exclusive;
      exclusive.mode = table::ShareMode::kExclusive;
      auto t = catalog_.open(parts, exclusive);
      ASSERT_TRUE(t.ok());
      ASSERT_TRUE(table::create_tags(**t, keys_, {table::TagDefinition("tagnum", "tagnum", "",
                                                                       table::TagKind::kRegular,
                                                                       false)})
                      .ok());
    }
    // With this order parts reads M1, M2, M9: both A1 rows come before C3, although C3 is appended
    // between them.
    data::UseOptions by_item;
    by_item.order = "tagnum";
    auto part = session_.use(parts, by_item);
    ASSERT_TRUE(part.ok());
    parts_ = *part;
    for (const auto& [t, m] :
         {std::pair{"A1", "M1"}, std::pair{"C3", "M9"}, std::pair{"A1", "M2"}}) {
      ASSERT_TRUE(parts_->append({{{"TAGNUM", text(t)}, {"MFGR", text(m)}}}).ok());
    }
    auto item = session_.use(items);
    ASSERT_TRUE(item.ok());
    items_ = *item;
    for (const char* t : {"A1", "B2"}) ASSERT_TRUE(items_->append({{{"TAGNUM", text(t)}}}).ok());
  }

  // A failed read comes back as the status text in angle brackets, so a comparison fails with the
  // cause in its message. Padding is cut on the right: a stored "A1    " gives "A1".
  std::string trimmed(const char* reference) {
    auto v = session_.get(reference);
    if (!v.ok()) return "<" + v.status().to_string() + ">";
    return std::string(core::trim_right(v->as_text()));
  }

  // Members are destroyed in reverse order, so session_ and catalog_ are gone before the folder
  // that holds their tables.
  testing_support::TempDir dir_;
  table::Catalog catalog_{*core::posix_env()};
  expr::RecordKeyCompiler keys_;
  data::Session session_{catalog_};
  // Both cursors come from session_.use, stay null until SetUp has opened the tables, and are not
  // deleted here.
  data::Cursor* items_ = nullptr;
  data::Cursor* parts_ = nullptr;
};

}  // namespace bind_test
