// A declared grid's column layout kept in a saved-variable file, and the module's
// embedded layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/libs/grid_memory.h"
#include "app/libs/layout.h"
#include "app/libs/reports.h"
#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "tests/support/app_fixture.h"

namespace {

using testing_support::AppFixture;

// Checks that a grid's column positions and widths survive a trip through a saved-variable file,
// and that entries which make no sense leave the declared layout standing. The fixture builds one
// form with one grid over an in-memory environment. Tests either change the grid and save it, or
// write a file by hand, then call restore_grid and compare shown() or layout(). Both stems given
// here become variable names by adding a column's number, counted in declaration order and not by
// where the column stands now. The last test needs no grid and goes through the module's layouts.
const libs::GridMemory kMemory = {"PARTS.MEM", "jg1O", "jg1W"};

core::Value num(int64_t n) { return core::Value::number(core::Decimal::from_int(n)); }

// A form with a declared grid of three columns, 100, 60 and 200 pixels wide.
class GridMemoryTest : public ::testing::Test {
 protected:
  GridMemoryTest() : app_(env_, "/run"), form_(app_.runtime(), "forms/gridded") {
    libs::place_controls(form_,
                         {{.kind = libs::Ctl::kGrid, .name = "grd", .width = 400, .rows = 5,
                           .status = "Parts of the item",
                           .columns = {{.name = "part", .field = "tagnum2", .header = "Part #",
                                        .width = 100, .format = "!"},
                                       {.name = "vendor", .field = "supnum", .header = "Vendor #",
                                        .width = 60},
                                       {.name = "note", .field = "comments", .header = "Comments",
                                        .width = 200, .read_only = true}}}},
                         {});
    grid_ = form_.find_as<ui::Grid>("grd");
  }
  // Lists the columns as "name:width" in display order, position 1 being the leftmost, so one
  // comparison covers both order and widths.
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (int p = 1; p <= grid_->column_count(); ++p) {
      const ui::Column* c = grid_->column_at(p);
      out.push_back(c->name() + ":" + std::to_string(c->width()));
    }
    return out;
  }
  // An ASSERT_ in here returns from this helper only, so the calling test carries on. The file
  // gets a lower-case name while the tests restore from PARTS.MEM, which relies on names matching
  // in any case.
  void write(const std::vector<std::pair<std::string, core::Value>>& vars) {
    data::MemFile file = data::MemFile::empty();
    for (const auto& [n, v] : vars) ASSERT_TRUE(file.set(n, v).ok());
    ASSERT_TRUE(file.write(env_, "/run/parts.mem").ok());
  }

  // The order of these members matters: app_ takes env_ and form_ takes app_'s runtime, so each
  // must be built after the one it uses and destroyed before it.
  core::MemoryEnv env_;
  AppFixture app_;
  ui::Form form_;
  ui::Grid* grid_ = nullptr;
};

TEST_F(GridMemoryTest, TheDeclarationMakesTheColumns) {
  ASSERT_NE(grid_, nullptr);
  EXPECT_EQ(shown(), (std::vector<std::string>{"part:100", "vendor:60", "note:200"}));
  EXPECT_EQ(grid_->column("part")->header(), "Part #");
  EXPECT_EQ(grid_->column("part")->format(), "!");
  EXPECT_TRUE(grid_->column("note")->read_only());
  EXPECT_EQ(grid_->status_text(), "Parts of the item");
}

TEST_F(GridMemoryTest, PositionsAndWidthsGoByColumnNumberAndComeBack) {
  // Moving note to the front pushes part to position 2 and vendor to 3. The saved positions are
  // therefore 2, 3, 1, while the widths stay under their declaration numbers as 100, 75, 200.
  grid_->move_column(*grid_->column("note"), 1);
  grid_->set_width(*grid_->column("vendor"), 75);
  ASSERT_TRUE(libs::save_grid(env_, "/run/PARTS.MEM", kMemory, *grid_).ok());
  auto file = data::MemFile::read(env_, "/run/PARTS.MEM");
  ASSERT_TRUE(file.ok());
  std::vector<std::string> vars;
  for (const auto& v : file->vars()) vars.push_back(v.name() + "=" + v.value().display());
  EXPECT_EQ(vars, (std::vector<std::string>{"JG1O1=2", "JG1O2=3", "JG1O3=1", "JG1W1=100",
                                            "JG1W2=75", "JG1W3=200"}));

  // The second form declares the same columns in the same order, since the saved names hold only
  // numbers. It gives no widths, so those of the first grid can come only from the file.
  ui::Form again(app_.runtime(), "forms/gridded");
  libs::place_controls(
      again,
      {{.kind = libs::Ctl::kGrid,
        .name = "grd",
        .columns = {{.name = "part"}, {.name = "vendor"}, {.name = "note"}}}},
      {});
  auto* grid = again.find_as<ui::Grid>("grd");
  // The file is found in any case of its name.
  ASSERT_TRUE(libs::restore_grid(env_, "/run/parts.mem", kMemory, *grid).ok());
  EXPECT_EQ(grid->layout(), grid_->layout());
}

struct DamageCase {
  const char* name;
  std::vector<std::pair<std::string, core::Value>> vars;
  std::vector<std::string> shown;
};
// Found by GoogleTest through argument lookup, so a failing case is printed by its name.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class GridMemoryDamageTest : public GridMemoryTest,
                             public ::testing::WithParamInterface<DamageCase> {};

TEST_P(GridMemoryDamageTest, OnlySensibleEntriesAreTaken) {
  write(GetParam().vars);
  // The call succeeds even when entries are passed over: ok means that the file could be read, not
  // that its values were used.
  ASSERT_TRUE(libs::restore_grid(env_, "/run/PARTS.MEM", kMemory, *grid_).ok());
  EXPECT_EQ(shown(), GetParam().shown);
}

// A column's position and width are taken together or not at all. With position 9 among three
// columns, the good width 150 is dropped too, and a width of 1.5 also loses the valid position 1.
// In OneColumnOnly both values for note are usable, so it moves to the front at 150 and the other
// two shift right with their widths unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridMemoryDamageTest,
    ::testing::Values(
        DamageCase{"OneColumnOnly",
                   {{"jg1O3", num(1)}, {"jg1W3", num(150)}},
                   {"note:150", "part:100", "vendor:60"}},
        DamageCase{"WidthWithoutPosition",
                   {{"jg1W2", num(90)}},
                   {"part:100", "vendor:60", "note:200"}},
        DamageCase{"PositionOutOfRange",
                   {{"jg1O1", num(9)}, {"jg1W1", num(150)}},
                   {"part:100", "vendor:60", "note:200"}},
        DamageCase{"NotANumber",
                   {{"jg1O1", core::Value::text("2")}, {"jg1W1", num(150)}},
                   {"part:100", "vendor:60", "note:200"}},
        DamageCase{"FractionalWidth",
                   {{"jg1O2", num(1)},
                    {"jg1W2", core::Value::number(*core::Decimal::parse("1.5"))}},
                   {"part:100", "vendor:60", "note:200"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(GridMemoryTest, AMissingOrDamagedFileLeavesTheDesignedLayout) {
  // Taken before both failing calls, so the comparison at the end covers the missing file and the
  // damaged one. The missing case has to run first, while the environment holds no such file.
  const ui::GridLayout designed = grid_->layout();
  EXPECT_EQ(libs::restore_grid(env_, "/run/PARTS.MEM", kMemory, *grid_).code(),
            core::StatusCode::kNotFound);
  ASSERT_TRUE(core::write_file_atomic(env_, "/run/PARTS.MEM", "not a saved-variable file").ok());
  EXPECT_EQ(libs::restore_grid(env_, "/run/PARTS.MEM", kMemory, *grid_).code(),
            core::StatusCode::kCorruption);
  EXPECT_EQ(grid_->layout(), designed);
}

TEST(ModuleLayoutTest, EveryLayoutParsesAndIsFoundInAnyCase) {
  core::MemoryEnv env;
  AppFixture app(env, "/run");
  const std::vector<std::string> names = libs::module_layout_names();
  // Looking for one known name also keeps the loop below from passing on an empty list.
  EXPECT_NE(std::find(names.begin(), names.end(), "jlabel"), names.end());
  for (const std::string& name : names) {
    auto layout = libs::module_layout(app.program(), name);
    EXPECT_TRUE(layout.ok()) << name << ": " << layout.status().to_string();
  }
  EXPECT_TRUE(libs::module_layout(app.program(), "dorvlab").ok());
  EXPECT_EQ(libs::module_layout(app.program(), "nosuch").status().code(),
            core::StatusCode::kNotFound);
}

}  // namespace
