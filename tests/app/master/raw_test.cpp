// The single-page inventory master form driven through the headless host over the
// fixture of raww_fixture.h, with the real temp/rawpop and picker stand-ins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/forms/raw.h"
#include "app/libs/dispatch.h"
#include "platform/ui/headless_host.h"
#include "tests/app/master/master_form_test.h"
#include "tests/app/master/raww_fixture.h"

namespace {

using Picked = std::vector<std::pair<std::string, std::string>>;

class RawTest : public testing_support::MasterFormTest {
 protected:
  RawTest() : MasterFormTest("forms/raw", "forms/brsraw") {
    testing_support::stock_master_tables(app_.catalog(), app_.folder());
    stand_in_pickers({"forms/getinvl", "forms/getvcode"});
  }
  forms::raw& form() { return static_cast<forms::raw&>(entry()); }
};

TEST_F(RawTest, OneItemPageWithComments) {
  ui::FormDriver f = open();
  EXPECT_EQ(form().caption(), "RAW");
  EXPECT_EQ(form().Label1->caption(), "Inventory Master File");
  go(2);
  EXPECT_EQ(core::trim_right(f.text("edtcomments")), "Same filter as the NORTH shed stocks.");
  EXPECT_EQ(form().find("edtnotes"), nullptr);
  EXPECT_EQ(form().find("grdparts"), nullptr);
  EXPECT_EQ(form().session().find("rawparts"), nullptr);
  f.right_click_form();
  EXPECT_TRUE(app_.host().shortcut_menus().empty());
}

// F10 while editing: the binding of any bound control goes to temp/rawpop, which
// answers the drop-down list and the memo box with its message; a button sends none.
TEST_F(RawTest, F10SendsEveryBindingToTheDispatcher) {
  ui::FormDriver f = open();
  f.focus("txtloc");
  f.press("F10");
  EXPECT_TRUE(picked_.empty()) << "not editing";
  f.click("cmdedit");
  for (const char* control : {"txtloc", "txtvcode"}) {
    app_.host().when_opens(control == std::string("txtloc") ? "forms/getinvl" : "forms/getvcode",
                           ui::Script().press("ESC"));
    f.focus(control);
    f.press("F10");
  }
  f.focus("cboacode");
  f.press("F10");
  f.focus("edtcomments");
  f.press("F10");
  f.press("F11");
  f.focus("cmdexit");
  f.press("F10");
  EXPECT_EQ(picked_, (Picked{{"forms/getinvl", "raw.loc"}, {"forms/getvcode", "raw.vcode"}}));
  EXPECT_EQ(waits(), (std::vector<std::string>{std::string(libs::kNoPopup),
                                               std::string(libs::kNoPopup)}));
}

TEST_F(RawTest, TheMarkerQtyeditNeverUnlocksTheQuantityOnHand) {
  marker("qtyedit");
  ui::FormDriver f = open();
  f.click("cmdadd");
  ui::Control* qty = form().find("txtqtyhand");
  EXPECT_TRUE(qty->read_only());
  EXPECT_FALSE(qty->enabled());
  EXPECT_EQ(field("loc"), "MAIN      ");
  EXPECT_EQ(field("acode"), "Y");
  f.type("filter-oil{TAB}");
  EXPECT_EQ(waits(), std::vector<std::string>{std::string(forms::kDuplicateItem)});
  EXPECT_EQ(focused(), "txttagnum");
}

TEST_F(RawTest, BrowseLeavesTheEndOfTableStateAlone) {
  ui::FormDriver f = open();
  f.click("cmdend");
  f.click("cmdnext");  // past the last record
  ASSERT_TRUE(form().EndFile);
  app_.host().when_opens("forms/brsraw", ui::Script()
                                             .then([this](ui::Form&) {
                                               EXPECT_TRUE(form().EndFile);
                                               (void)raw().go_to(2);
                                             })
                                             .press("ENTER"));
  f.click("cmdbrowse");
  EXPECT_EQ(raw().recno(), 2u);
  EXPECT_FALSE(form().EditMode);
}

// The real browse screen (no stand-in) arms F4 for the manufacturer parts, which this form does not
// open: the view opens them itself, and the form is as it was afterwards.
class RawBrowseTest : public testing_support::MasterFormTest {
 protected:
  RawBrowseTest() : MasterFormTest("forms/raw", "") {
    testing_support::stock_master_tables(app_.catalog(), app_.folder());
    testing_support::install_table(app_.catalog(), app_.folder(), "dfilter");
  }
};

TEST_F(RawBrowseTest, F4IsHarmless) {
  ui::FormDriver f = open();
  f.press("F4");
  EXPECT_TRUE(app_.host().messages().empty());
  bool viewed = false;
  app_.host().when_opens("temp/viewmfgr", ui::Script()
                                              .then([&](ui::Form&) { viewed = true; })
                                              .press("ESC"));
  app_.host().when_opens("browse", ui::Script().press("F4").press("ESC"));
  app_.host().when_opens("forms/brsraw", ui::Script().click("cmdcont"));
  f.click("cmdbrowse");
  EXPECT_TRUE(viewed);
  EXPECT_EQ(raw().recno(), 1u);
  EXPECT_EQ(entry().session().find("rawparts"), nullptr) << "the view's own opening is gone";
}

}  // namespace
