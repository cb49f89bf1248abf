// The usage form's Browse through the real usage browse screen: the line chosen in the
// browse window becomes the form's line and is saved at once with a difference of
// zero, so no running figure of the inventory master moves.
#include <gtest/gtest.h>

#include <string>

#include "app/libs/trans_frame.h"
#include "tests/app/trans/trans_fixture.h"

namespace {

using testing_support::dec;
using testing_support::text;

// This test runs on real files in a temporary folder, with a location variable preset to L1, and
// uses the stocked masters A and B as records 1 and 2.
class BrowseReturnTest : public ::testing::Test {
 protected:
  BrowseReturnTest()
      : app_(*core::posix_env(), dir_.path().string() + "/run",
             {{"cfinvloc", text("L1        ")}}) {
    testing_support::stock_trans_tables(app_.catalog(), app_.folder());
    app_.install("dfilter");
    app_.index("dfilter");
  }
  ~BrowseReturnTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }
  testing_support::Master master(uint32_t recno) {
    return testing_support::read_master(app_.catalog(), app_.table_path("raw"), recno);
  }

  // The folder is declared first because the fixture's path is built from it; it is also destroyed
  // last, after the fixture has let go of its tables.
  testing_support::TempDir dir_;
  testing_support::AppFixture app_;
};

TEST_F(BrowseReturnTest, AChosenLineBecomesTheFormsLineAndPostsZero) {
  // Record order is B, A, B, so the first row in item order is record 2. The last line has
  // quantity 0 and must not be listed.
  app_.add("rsal", {{"tagnum", text("B")}, {"loc", text("L1")}, {"rcvqty", dec("3")}});
  app_.add("rsal", {{"tagnum", text("A")}, {"loc", text("L1")}, {"rcvqty", dec("2")}});
  app_.add("rsal", {{"tagnum", text("B")}, {"loc", text("L1")}, {"rcvqty", dec("0")}});
  // The masters are read before the browse, to be compared with their figures afterwards.
  const testing_support::Master a = master(1);
  const testing_support::Master b = master(2);

  // Both scripts are set up before the click, because the screen and its browse window open and
  // close within it. CTRL+W on row 1 makes the choice.
  app_.host().when_opens("forms/brsrsal", ui::Script().click("cmdcont"));
  int rows = 0;
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form& f) {
                                         rows = static_cast<ui::BrowseWindow&>(f).grid().row_count();
                                       })
                                       .click_cell("grid", 1)
                                       .press("CTRL+W"));
  ASSERT_TRUE(app_.host().open("forms/rsal").ok());
  app_.host().form("forms/rsal").click("cmdbrowse");

  auto& form = *static_cast<libs::trans_frame*>(app_.runtime().find_form("forms/rsal"));
  data::Cursor& line = *form.session().find("rsal");
  EXPECT_EQ(rows, 2) << "the line of quantity zero is hidden";
  // The form has already left edit mode, so no further save is needed.
  EXPECT_FALSE(form.EditMode);
  EXPECT_EQ(line.recno(), 2u) << "item A, the first row in item order";
  EXPECT_EQ(master(1).qtyhand, a.qtyhand);
  EXPECT_EQ(master(1).sellqty, a.sellqty);
  EXPECT_EQ(master(2).qtyhand, b.qtyhand);
  // A new session reads the line from the table and not from the form's own cursor. The units were
  // not given when the line was added, so "EA" can only be there if the save has reached the
  // table.
  data::Session reader(app_.catalog());
  ASSERT_TRUE(reader.use(app_.table_path("rsal")).ok());
  ASSERT_TRUE(reader.find("rsal")->go_to(2).ok());
  EXPECT_EQ(core::trim(reader.get("units")->as_text()), "EA")
      << "the chosen line was saved with the look-up's fills";
  // The filter of the browse stays on the form's cursor after the choice.
  EXPECT_NE(line.filter_text().find("rcvqty <> 0"), std::string::npos);
}

}  // namespace
