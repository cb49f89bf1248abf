// The receipt grid's column layout kept in HVLJG1R.MEM: the round trip, and the
// designed layout for a missing file and for the columns the file lacks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/forms/makercp.h"
#include "platform/data/mem_file.h"
#include "platform/ui/grid.h"
#include "tests/app/autorcp/autorcp_fixture.h"

namespace {

using autorcp_testing::AutoReceiptTest;
using autorcp_testing::num;
using autorcp_testing::shown;

// The designed columns' names, widths and positions.
const std::vector<std::pair<std::string, int>> kDesign = {
    {"newqty", 90},   {"tagnum", 140}, {"loc", 80},      {"desc", 220}, {"loc2", 80},
    {"rcvqty", 80},   {"pending", 80}, {"rcvdate", 90},  {"supname", 180}, {"phone", 100},
    {"desc2", 220},   {"pono", 90},    {"req", 90},      {"cost", 80}};

class LayoutTest : public AutoReceiptTest {
 protected:
  std::string file() const { return app_.folder() + "/HVLJG1R.MEM"; }
  ui::Grid& grid() { return *form().find_as<ui::Grid>("grid1"); }
  // "name position width" of every column, in the designed order.
  std::vector<std::string> columns() {
    std::vector<std::string> out;
    for (const auto& c : grid().columns()) {
      out.push_back(c->name() + " " + std::to_string(c->position()) + " " +
                    std::to_string(c->width()));
    }
    return out;
  }
  static std::vector<std::string> design() {
    std::vector<std::string> out;
    for (size_t i = 0; i < kDesign.size(); ++i) {
      out.push_back(kDesign[i].first + " " + std::to_string(i + 1) + " " +
                    std::to_string(kDesign[i].second));
    }
    return out;
  }
  void write_file(const std::vector<std::pair<std::string, const char*>>& values) {
    data::MemFile mem = data::MemFile::empty();
    for (const auto& [name, value] : values) ASSERT_TRUE(mem.set(name, num(value)).ok()) << name;
    ASSERT_TRUE(mem.write(app_.env(), file()).ok());
  }
};

TEST_F(LayoutTest, MovedAndResizedColumnsComeBack) {
  ui::FormDriver f = open();
  EXPECT_EQ(columns(), design()) << "no file yet: the designed layout";
  f.move_column("grid1", "pono", 1);
  f.set_column_width("grid1", "desc", 300);
  const std::vector<std::string> changed = columns();
  f.click("cmdcancel");

  auto saved = data::MemFile::read(app_.env(), file());
  ASSERT_TRUE(saved.ok()) << saved.status().to_string();
  for (int n = 1; n <= 14; ++n) {
    for (const char* prefix : {"JRGRID1O", "JRGRID1W"}) {
      EXPECT_NE(saved->find(prefix + std::to_string(n)), nullptr) << prefix << n;
    }
  }
  EXPECT_EQ(shown(saved->find("JRGRID1O12")->value()), "1");
  EXPECT_EQ(shown(saved->find("JRGRID1O1")->value()), "2");
  EXPECT_EQ(shown(saved->find("JRGRID1W4")->value()), "300");

  open(false);
  EXPECT_EQ(columns(), changed);
  form().grid1order();
  EXPECT_EQ(columns(), changed) << "each activation restores the same";
}

TEST_F(LayoutTest, AMissingFileGivesTheDesignedLayoutEachTime) {
  ui::FormDriver f = open();
  f.move_column("grid1", "cost", 2);
  f.set_column_width("grid1", "tagnum", 40);
  form().grid1order();
  EXPECT_EQ(columns(), design());
  f.click("cmdcancel");
}

// Columns whose values are missing, not numbers or out of range keep their designed
// width, and take the places the saved columns leave, in the designed order.
TEST_F(LayoutTest, ColumnsTheFileLacksKeepTheirDesign) {
  write_file({{"JRGRID1O12", "1"},   // pono first, 50 wide
              {"JRGRID1W12", "50"},
              {"JRGRID1O3", "5"},    // loc: a position without a width
              {"JRGRID1O14", "3"},   // cost third, but a width of 0
              {"JRGRID1W14", "0"},
              {"JRGRID1O2", "99"},   // tagnum: a position out of range
              {"JRGRID1W2", "60"}});
  open();
  std::vector<std::string> expected = design();
  for (size_t i = 0; i < kDesign.size(); ++i) {
    const int position = i < 11 ? static_cast<int>(i) + 2 : (i == 11 ? 1 : static_cast<int>(i) + 1);
    expected[i] = kDesign[i].first + " " + std::to_string(position) + " " +
                  std::to_string(i == 11 ? 50 : kDesign[i].second);
  }
  EXPECT_EQ(columns(), expected);
  app_.host().form("forms/makercp").click("cmdcancel");
}

TEST_F(LayoutTest, ADamagedFileIsReportedAndTheDesignStands) {
  ASSERT_TRUE(core::write_file_atomic(app_.env(), file(), "not a saved-variable file").ok());
  expected_failure_ = "HVLJG1R";
  open();
  EXPECT_EQ(columns(), design());
  ASSERT_EQ(app_.failures().size(), 1u);
  EXPECT_NE(app_.failures()[0].find("a handler failed"), std::string::npos);
  app_.host().form("forms/makercp").click("cmdcancel");
  EXPECT_TRUE(data::MemFile::read(app_.env(), file()).ok()) << "the save replaced it";
}

}  // namespace
