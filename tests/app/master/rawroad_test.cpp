// The road-inventory master form driven through the headless host over the fixture of
// rawroad_fixture.h, with the real temp/rawpop and stand-ins for the pickers and the
// browse screen it opens by name.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/forms/rawroad.h"
#include "app/libs/dispatch.h"
#include "platform/core/value.h"
#include "platform/data/session.h"
#include "platform/ui/headless_host.h"
#include "tests/app/master/master_form_test.h"
#include "tests/app/master/rawroad_fixture.h"

namespace {

using Picked = std::vector<std::pair<std::string, std::string>>;

class RawroadTest : public testing_support::MasterFormTest {
 protected:
  // The base class is built first, so app_ exists when the tables are stocked. With legends false
  // the sleg table is not installed at all, which differs from a table without the wanted row.
  explicit RawroadTest(bool legends = true) : MasterFormTest("forms/rawroad", "forms/brsrawrd") {
    testing_support::stock_road_tables(app_.catalog(), app_.folder(), legends);
    stand_in_pickers({"forms/getsleg", "forms/getvend"});
  }

  // The cast is unchecked, so call this only after open() has brought up the road form.
  forms::rawroad& form() { return static_cast<forms::rawroad&>(entry()); }
  // The item numbers the bar's navigation reaches from the top.
  std::vector<std::string> items_reached() {
    // Callers run this inside handle_input. The walk ends when NEXT leaves the last record, so the
    // cursor is then on no record. Item numbers are trimmed because the field is padded to 18
    // characters.
    std::vector<std::string> items;
    form().Navigate("TOP");
    while (raw().on_record()) {
      items.push_back(std::string(core::trim_right(field("tagnum"))));
      form().Navigate("NEXT");
    }
    return items;
  }
  std::string on_disk(uint32_t recno, const char* name) {
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("raw"));
    if (!c.ok() || !(*c)->go_to(recno).ok()) return "<none>";
    return (*c)->get(name)->display();
  }
};

// In record order, 5 to 7; sorted by item number CULV-24 would come first. The comparisons are on
// whole vectors, so order and count both matter.
const std::vector<std::string> kRoadItems = {"SIGN-R1-1", "SIGN-W3-1", "CULV-24"};

// None of the records 1 to 4 has anotheri Y: record 2 holds N and the others leave it empty. The
// limit must therefore skip all four when the form opens.
TEST_F(RawroadTest, OpensOnTheRoadInventoryAlone) {
  ui::FormDriver f = open();
  EXPECT_EQ(form().caption(), "RAWROAD");
  EXPECT_EQ(form().Label1->caption(), "Inventory Master File-Road Inventory");
  EXPECT_EQ(raw().recno(), 5u) << "the first road item, not record 1";
  EXPECT_EQ(f.text("txttagnum"), "SIGN-R1-1         ");
  EXPECT_EQ(raw().filter_text(), forms::kRoadInventory);
  app_.runtime().handle_input([&] { EXPECT_EQ(items_reached(), kRoadItems); });
  // find() gives null for a control the form does not have. A missing control does not mean an
  // unused field: code has no box here, yet the vendor fill still writes it.
  for (const char* absent : {"txtaltsup", "txtcode", "txtvcode", "txtstag", "cboanotheri",
                             "edtcomments", "edtnotes"}) {
    EXPECT_EQ(form().find(absent), nullptr) << absent;
  }
}

TEST_F(RawroadTest, EveryEntryTakesItsFieldsWidth) {
  ui::FormDriver f = open();
  // Record 6 has no leg_color, so the text typed is all that the field can hold afterwards.
  go(6);
  f.click("cmdedit");
  f.focus("txtleg_color");
  f.type("FLUORESCENT GRN{TAB}");  // 15 characters, the field's width
  EXPECT_EQ(field("leg_color"), "FLUORESCENT GRN");
  EXPECT_EQ(f.text("txtleg_color"), "FLUORESCENT GRN");
}

TEST_F(RawroadTest, ANewRecordIsRoadInventoryAndItsQuantityOnHandStaysReadOnly) {
  // The marker is set before the form opens. On the form of raww_test.cpp it makes the quantity
  // editable from the first Add on; here it must change nothing.
  marker("qtyedit");
  ui::FormDriver f = open();
  f.click("cmdadd");
  EXPECT_EQ(field("loc"), "MAIN      ");
  EXPECT_EQ(field("acode"), "Y");
  EXPECT_EQ(field("anotheri"), "Y");
  EXPECT_EQ(focused(), "txttagnum");
  ui::Control* qty = form().find("txtqtyhand");
  EXPECT_TRUE(qty->read_only());
  EXPECT_FALSE(qty->enabled());
  f.type("sign-r2-1{TAB}");
  f.click("cmdadd");  // Save
  EXPECT_FALSE(form().EditMode);
  // The fixtures stock seven raw records, so the new one is number 8.
  EXPECT_EQ(on_disk(8, "anotheri"), "Y");
  // The new item is reached only because its anotheri is Y; without that the limit would hide it
  // right after the save.
  app_.runtime().handle_input([&] {
    std::vector<std::string> with_new = kRoadItems;
    with_new.push_back("SIGN-R2-1");
    EXPECT_EQ(items_reached(), with_new);
  });
}

TEST_F(RawroadTest, AnOrdinaryItemAtTheLocationRefusesTheNewItem) {
  ui::FormDriver f = open();
  f.click("cmdadd");  // at the default location MAIN, where FILTER-OIL is no road item
  // FILTER-OIL at MAIN is record 2, which the limit hides. The duplicate check must look beyond
  // the filter, or the item could be entered twice at one location.
  f.type("filter-oil{TAB}");
  EXPECT_EQ(waits(), std::vector<std::string>{std::string(forms::kDuplicateItem)});
  EXPECT_EQ(focused(), "txttagnum");
  EXPECT_TRUE(form().EditMode);
}

// The item rules of the master forms reach the road form's own placing of the fields.
TEST_F(RawroadTest, VendorFillAndPhysicalCountWorkOnTheRoadForm) {
  ui::FormDriver f = open();
  go(7);  // CULV-24: no vendor, no receipts or usage
  f.click("cmdedit");
  f.focus("txtsupnum");
  // Vendor 12's account has 22 characters and code takes the first 18, so 01-4410-5500-000-12345
  // becomes 01-4410-5500-000-1.
  f.type("12{TAB}");
  EXPECT_EQ(core::trim_right(field("supname")), "Acme Parts Supply");
  EXPECT_EQ(core::trim_right(field("code")), "01-4410-5500-000-1") << "not shown, still filled";
  f.focus("txtpiqty");
  // With no receipts or usage on the item, the count replaces the quantity on hand: 6 becomes 9.
  f.type("9{TAB}");
  EXPECT_EQ(field("qtyhand"), "9");
}

// --- the legend look-up --------------------------------------------------------------

struct LegendCase {
  const char* name;
  bool legends;      // sleg in the data folder
  uint32_t record;
  std::string keys;  // typed in "MUTCD Code:" before the focus leaves it
  // Expected contents once the focus has left the legend box. The texts are compared trimmed; an
  // untouched acost reads "0".
  std::string acost, back_color, leg_color, size, desc, mattype, signtype;
};
// GoogleTest prints the parameter through this when a case fails, giving the name instead of raw
// bytes.
void PrintTo(const LegendCase& c, std::ostream* os) { *os << c.name; }

class LegendTest : public RawroadTest, public ::testing::WithParamInterface<LegendCase> {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can be used here
  // to decide on the sleg table.
  LegendTest() : RawroadTest(GetParam().legends) {}
};

TEST_P(LegendTest, FillsOnlyTheEmptyFields) {
  const LegendCase& c = GetParam();
  ui::FormDriver f = open();
  go(c.record);
  f.click("cmdedit");
  f.focus("txtlegend");
  f.type(c.keys);
  // Moving the focus to another box is what makes the form look up the legend; nothing is filled
  // while the focus stays in the legend box.
  f.focus("txtsize");
  EXPECT_EQ(field("acost"), c.acost);
  EXPECT_EQ(core::trim_right(field("back_color")), c.back_color);
  EXPECT_EQ(core::trim_right(field("leg_color")), c.leg_color);
  EXPECT_EQ(core::trim_right(field("size")), c.size);
  EXPECT_EQ(core::trim_right(field("desc")), c.desc);
  EXPECT_EQ(core::trim_right(field("mattype")), c.mattype);
  EXPECT_EQ(core::trim_right(field("signtype")), c.signtype);
  EXPECT_EQ(core::trim_right(field("manuf")), "") << "the legends have no sheeting";
  EXPECT_EQ(f.text("txtleg_color"), core::pad_right(c.leg_color, 15)) << "the form redrew";
}

// For W3-1 on record 6 the cost stays 52.5, not 62, and the background stays FLUOR YELLOW, not
// YELLOW, while the empty leg_color and size take BLACK and 36X36. With no keys the legend already
// held is looked up. Leaving with Esc, an unknown legend and a missing table all fill nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegendTest,
    ::testing::Values(
        LegendCase{"EmptyItemTakesTheLegend", true, 5, "", "45", "RED", "WHITE", "30X30",
                   "STOP", "ALUMINUM .080", "REGULATORY"},
        LegendCase{"ValuesHeldStay", true, 6, "W3-1", "52.5", "FLUOR YELLOW", "BLACK",
                   "36X36", "Stop ahead sign, 36 in", "ALUMINUM .080", "WARNING"},
        LegendCase{"LeftWithEsc", true, 5, "{ESC}", "0", "", "", "", "", "", ""},
        LegendCase{"LegendNotOnFile", true, 5, "{DEL}{DEL}{DEL}{DEL}R9-9", "0", "", "", "",
                   "", "", ""},
        LegendCase{"NoLegendTable", false, 5, "", "0", "", "", "", "", "", ""}),
    [](const auto& tp) { return std::string(tp.param.name); });

// --- the standing limit ----------------------------------------------------------------

TEST_F(RawroadTest, TheLimitComesBackAtEveryActivation) {
  ui::FormDriver f = open();
  // A browse choice: the record chosen is shown; the browse's filter gives way to the
  // limit when the form is active again.
  app_.host().when_opens("forms/brsrawrd", ui::Script()
                                               .then([this](ui::Form&) {
                                                 (void)raw().set_filter("loc = 'YARD'");
                                                 (void)raw().go_to(7);
                                               })
                                               .press("ENTER"));
  // The browse script has to be registered before this click, which opens the browse screen by
  // name.
  f.click("cmdbrowse");
  EXPECT_EQ(raw().recno(), 7u);
  EXPECT_EQ(raw().filter_text(), forms::kRoadInventory);
  EXPECT_FALSE(form().EditMode);

  // Ended past the last record: no filter, a new record.
  app_.host().when_opens("forms/brsrawrd", ui::Script()
                                               .then([this](ui::Form&) {
                                                 (void)raw().set_filter("loc = 'NOWHERE'");
                                                 (void)raw().top();
                                               })
                                               .press("ENTER"));
  // No record has the location NOWHERE, so the browse ends with the cursor on no record. The form
  // answers with a new record and drops the filter.
  f.click("cmdbrowse");
  EXPECT_TRUE(form().AddMode);
  EXPECT_FALSE(raw().has_filter());

  // Back from a picker: the limit again, on the new record.
  f.focus("txtlegend");
  app_.host().when_opens("forms/getsleg", ui::Script().press("ESC"));
  f.press("F10");
  EXPECT_EQ(picked_, (Picked{{"forms/getsleg", "raw.legend"}}));
  EXPECT_EQ(raw().filter_text(), forms::kRoadInventory);
  EXPECT_TRUE(form().AddMode);
  // Putting the limit back must not move the cursor: the unsaved record 8, after the seven stocked
  // ones, stays current.
  EXPECT_EQ(raw().recno(), 8u);
}

TEST_F(RawroadTest, ABrowseLeftWithEscReturnsToTheRecordShownBefore) {
  ui::FormDriver f = open();
  go(6);
  app_.host().when_opens("forms/brsrawrd", ui::Script()
                                               .then([this](ui::Form&) { (void)raw().go_to(7); })
                                               .press("ESC"));
  // The browse moves the form's own cursor to 7, so after Esc the form has to go back to 6 itself.
  f.click("cmdbrowse");
  EXPECT_EQ(raw().recno(), 6u);
  EXPECT_FALSE(form().EditMode);
}

// --- pop-ups ---------------------------------------------------------------------------

TEST_F(RawroadTest, F10SendsTheFocusedBindingToTheDispatcherWhileEditing) {
  ui::FormDriver f = open();
  f.focus("txtlegend");
  f.press("F10");
  EXPECT_TRUE(picked_.empty()) << "not editing";
  f.click("cmdedit");
  f.focus("txtsupnum");
  app_.host().when_opens("forms/getvend", ui::Script().press("ESC"));
  f.press("F10");
  f.focus("cboacode");
  f.press("F10");  // a binding without a picker
  f.focus("txtlegend");
  f.press("F11");
  f.focus("cmdexit");
  f.press("F10");  // no binding: nothing
  // The whole lists are compared, so they also show that F11 on the legend box and F10 on the exit
  // button open no picker and give no message. The one message comes from F10 on cboacode.
  EXPECT_EQ(picked_, (Picked{{"forms/getvend", "raw.supnum"}}));
  EXPECT_EQ(waits(), std::vector<std::string>{std::string(libs::kNoPopup)});
}

TEST_F(RawroadTest, ARightClickOpensNoMenu) {
  ui::FormDriver f = open();
  // The form of raww_test.cpp opens a label menu on a right click on its item page; this one has
  // none.
  f.right_click_form();
  EXPECT_TRUE(app_.host().shortcut_menus().empty());
}

}  // namespace
