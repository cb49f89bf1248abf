// The earlier receipt form over the tables of receipt_fixture.h: the receipt form's
// fields less the sign attributes, the bar code and the PDF page, and a posting that
// keeps what the master has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/forms/rrcpsave.h"
#include "platform/ui/control.h"
#include "platform/ui/headless_host.h"
#include "tests/app/receipt_extras/receipt_fixture.h"

namespace {

using testing_support::rdec;
using testing_support::rtext;

class RrcpsaveTest : public testing_support::ReceiptFormTest {
 protected:
  RrcpsaveTest() : ReceiptFormTest("forms/rrcpsave") {}
  std::string master(uint32_t recno, const std::vector<std::string>& fields) {
    return records("raw", fields).at(recno - 1);
  }
  // Add, the item, the quantity, the vendor, category and shelf/bin, Save.
  void receive(ui::FormDriver& f, const char* item, const char* vendor, const char* name,
               const char* category, const char* shelf) {
    f.click("cmdadd");
    f.focus("tagnum1");
    f.type(std::string(item) + "{TAB}");
    set_line("rcvqty", rdec("2"));
    set_line("supnum", rdec(vendor));
    set_line("supname", rtext(name));
    set_line("catagory", rtext(category));
    set_line("loc2", rtext(shelf));
    set_line("legend", rtext("R1-1"));
    set_line("tagnum2", rtext("NEW-CODE"));
    f.click("cmdadd");
  }
};

TEST_F(RrcpsaveTest, TheMasterKeepsItsVendorCategoryAndShelfAndGetsNoSignFieldsOrBarCodes) {
  app_.add("rrcp", {});  // a line to open on
  ui::FormDriver f = open();
  const std::vector<std::string> fields = {"qtyhand", "supnum", "supname", "catagory", "loc2",
                                           "legend",  "anotheri"};
  // A has vendor 12 and shelf S-1: they stay; its empty category is filled.
  receive(f, "A", "7", "Beta Tools", "HW", "S-9");
  EXPECT_EQ(master(1, fields), "22/12/Acme Parts Supply/HW/S-1//");
  // B has no vendor, category or shelf: the line's fill them.
  receive(f, "B", "7", "Beta Tools", "EL", "B-2");
  EXPECT_EQ(master(2, fields), "32/7/Beta Tools/EL/B-2//");
  EXPECT_EQ(records("rawparts", {"tagnum2"}), std::vector<std::string>{"PF-100"});
}

TEST_F(RrcpsaveTest, HasNoSignFieldsBarCodePdfPageOrSecondPopUp) {
  ui::FormDriver f = open();
  for (const char* gone : {"legend1", "back_color1", "leg_color1", "size1", "mattype1", "manuf1",
                           "signtype1", "lblsign", "tagnum21", "lblvehicle", "olepdf",
                           "cmdfindpdf", "txtpdffile", "pageframe1"}) {
    EXPECT_EQ(form().find(gone), nullptr) << gone;
  }
  EXPECT_EQ(form().caption(), "RRCP");
  EXPECT_EQ(form().find("loc21_label")->caption(), "Shelf/Bin or Vehicle:");
  EXPECT_EQ(form().find("tagnum1")->status_text(),
            "Press F10 for Popup of Inventory Items - RIGHT MOUSE CLICK TO SELECT ORDER");
  EXPECT_EQ(form().find("catagory1")->status_text(), "");
  ASSERT_NE(form().find("cmdaddvend"), nullptr);
  ASSERT_NE(form().find("cmdupdvend"), nullptr);

  // F11 does nothing, the requisition field (whose status text names it) included.
  app_.install("hvljpono");
  app_.add("hvljpono", {{"lstpono", rtext("1000")}});
  f.click("cmdadd");
  for (const char* field : {"req1", "tagnum1", "loc21"}) {
    f.focus(field);
    f.type("{F11}");
  }
  EXPECT_EQ(line("req"), "");
  EXPECT_TRUE(records("rhead", {"req"}).empty());
  EXPECT_TRUE(app_.host().shown_forms().size() == 1) << "no picker opened";

  // The menu outside a field: the item editor only.
  app_.host().answer_cancel();
  f.right_click_form();
  ASSERT_EQ(app_.host().shortcut_menus().size(), 1u);
  const auto& entries = app_.host().shortcut_menus()[0].entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].prompt, "Edit Inventory Master File");
}

TEST_F(RrcpsaveTest, OnlyItsNameOpensIt) {
  EXPECT_TRUE(app_.runtime().has_form("forms/rrcpsave"));
  ASSERT_TRUE(app_.host().open("forms/rrcpsave").ok());
  EXPECT_EQ(form().find("Label1") != nullptr ? form().find("Label1")->caption() : "",
            "Receipt Transaction File");
}

}  // namespace
