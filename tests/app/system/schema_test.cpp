// The embedded table structures: every table installs from its structure and reads
// back with the fields, widths and shipped records the structure gives.
#include <gtest/gtest.h>

#include "app/libs/schema.h"
#include "platform/core/memory_env.h"
#include "tests/support/app_fixture.h"

namespace {

// Installs each structure in an empty folder and opens the result through the catalog, so the
// definition is compared with what the table file really says.
TEST(SchemaTest, EveryTableInstallsWithItsFieldsAndRecords) {
  core::MemoryEnv env;
  testing_support::AppFixture app(env, "/work");
  ASSERT_EQ(app::schema::all_tables().size(), 26u);
  for (const auto& def : app::schema::all_tables()) {
    SCOPED_TRACE(def.table);
    ASSERT_FALSE(def.fields.empty());
    const std::string path = app.install(def.table);
    auto t = app.catalog().open(path);
    ASSERT_TRUE(t.ok()) << t.status().to_string();
    ASSERT_EQ((*t)->fields().size(), def.fields.size());
    for (size_t i = 0; i < def.fields.size(); ++i) {
      EXPECT_TRUE(core::equals_ignore_case((*t)->fields()[i].name, def.fields[i].name));
      // Memo widths are left out: in the file a memo field takes a fixed 10 bytes, as the template
      // test checks.
      if (def.fields[i].type != table::FieldType::kMemo) {
        EXPECT_EQ((*t)->fields()[i].width, def.fields[i].width) << def.fields[i].name;
      }
    }
    EXPECT_EQ((*t)->record_count(), def.records.size());
    // 0xF5 is the FoxPro 2 version byte for a table with a memo file, 0x03 the one for a table
    // without.
    EXPECT_EQ((*t)->version(), def.has_memo_fields() ? 0xF5 : 0x03);
    EXPECT_FALSE((*t)->has_structural_index_flag());
  }
  EXPECT_TRUE(app.failures().empty());
}

// A history table's fields come through field_specs(), which must give as many as the live table
// has. It carries no tags, and an unknown name gives nullptr.
TEST(SchemaTest, HistoryTablesTakeTheirLiveTablesFields) {
  const auto* live = app::schema::find_table("rsal");
  const auto* twin = app::schema::find_table("RSALHST");
  ASSERT_NE(live, nullptr);
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->history_of, "rsal");
  EXPECT_EQ(twin->field_specs().size(), live->field_specs().size());
  EXPECT_TRUE(twin->tags.empty());
  EXPECT_EQ(app::schema::find_table("nosuch"), nullptr);
}

// Data tables resolve to the data folder under the working folder, but dfilter resolves to the
// working folder itself.
TEST(SchemaTest, DfilterLivesInTheCurrentFolder) {
  core::MemoryEnv env;
  testing_support::AppFixture app(env, "/work");
  EXPECT_EQ(app.table_path("dfilter"), "/work/dfilter.dbf");
  EXPECT_EQ(app.table_path("raw"), "/work/data/raw.dbf");
  EXPECT_EQ(*app.program().data_path("raw.dbf"), "/work/data/raw.dbf");
  EXPECT_EQ(*app.program().program_path("maxk"), "/work/maxk");
}

}  // namespace
