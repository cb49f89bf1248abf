// The manufacturer parts form driven through the headless host: the date a new record
// starts with, the item look-up and its commit, the vendor number, the bar-code test,
// the pop-up keys and the item editor's caller side.
//
//   raw       1 FILTER-OIL NORTH  cost 9,    vendor 7 "Bolt Barn"
//             2 FILTER-OIL MAIN   cost 12.5, vendor 45 with no name, "Oil filter, spin-on"
//             3 AXLE       MAIN   cost 3,    vendor 12 "Acme Parts Supply"
//   rawparts  1 AXLE       AX-1   no cost, no vendor
//             2 FILTER-OIL PF-100 8.43, vendor 12 "Acme Parts Supply"
//   name      the vendors of vendor_fixture.h (45 is "Cedar Fuel Co")
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/forms/rawparts.h"
#include "app/libs/dispatch.h"
#include "app/libs/form.h"
#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/memory_env.h"
#include "platform/data/session.h"
#include "platform/ui/headless_host.h"
#include "tests/app/vendor/vendor_fixture.h"
#include "tests/support/app_fixture.h"

namespace {

using testing_support::AppFixture;
using Kind = ui::HeadlessHost::Message::Kind;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }
// The parse result is dereferenced unchecked, so s must be a valid decimal.
core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }
core::Date day(int y, int m, int d) { return *core::Date::from_ymd(y, m, d); }

// A modal form in its caller's session; its script decides.
class modal_standin : public libs::form {
 public:
  // Sharing the caller's session lets a script see and change the tables the parts form has open.
  modal_standin(libs::Program& program, std::string name)
      : form(program, std::move(name), libs::DataContext::kCaller) {
    set_modal(true);
  }
};

class RawpartsTest : public ::testing::Test {
 protected:
  RawpartsTest() : app_(env_, "/run") {
    testing_support::stock_vendors(app_.catalog(), app_.folder());
    app_.install("raw");
    // NORTH is stored ahead of MAIN although it sorts after it. A look-up by record order would
    // give cost 9 and Bolt Barn, which makes a wrong order visible.
    app_.add("raw", {{"tagnum", text("FILTER-OIL")}, {"loc", text("NORTH")}, {"acost", num("9")},
                     {"supnum", num("7")}, {"supname", text("Bolt Barn")},
                     {"desc", text("Oil filter at the north shed")}});
    // There is a vendor number but no name, so the name has to come from the vendor table.
    app_.add("raw", {{"tagnum", text("FILTER-OIL")}, {"loc", text("MAIN")}, {"acost", num("12.5")},
                     {"supnum", num("45")}, {"desc", text("Oil filter, spin-on")}});
    app_.add("raw", {{"tagnum", text("AXLE")}, {"loc", text("MAIN")}, {"acost", num("3")},
                     {"supnum", num("12")}, {"supname", text("Acme Parts Supply")},
                     {"desc", text("Axle")}});
    app_.index("raw");
    app_.install("rawparts");
    // Cost and vendor are left out so that moving onto this record has something to fill.
    app_.add("rawparts", {{"tagnum", text("AXLE")}, {"tagnum2", text("AX-1")}});
    app_.add("rawparts", {{"tagnum", text("FILTER-OIL")}, {"tagnum2", text("PF-100")},
                          {"cost", num("8.43")}, {"supnum", num("12")},
                          {"supname", text("Acme Parts Supply")}});
    app_.index("rawparts");
    // The receipt date of the first new record comes from this variable.
    EXPECT_TRUE(app_.program().vars().set_or_create("cfsysdate", core::Value::date(day(2026, 12, 1))).ok());
    ui::Runtime& rt = app_.runtime();
    // The pickers and the item editor the form opens by name: stand-ins that a
    // test's script notes and closes.
    for (const char* name : {"forms/getraw", "forms/getvend", "forms/getname", "forms/rawa"}) {
      rt.register_form(name, [this, name](ui::Runtime&) {
        return std::make_unique<modal_standin>(app_.program(), name);
      });
    }
  }
  ~RawpartsTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  ui::FormDriver open() {
    auto opened = app_.host().open("forms/rawparts");
    EXPECT_TRUE(opened.ok()) << opened.status().to_string();
    return app_.host().form("forms/rawparts");
  }
  forms::rawparts& form() {
    return *static_cast<forms::rawparts*>(app_.runtime().find_form("forms/rawparts"));
  }
  std::string field(const std::string& f) {
    auto v = form().session().get("rawparts." + f);
    return v.ok() ? std::string(core::trim(v->display())) : "<" + v.status().to_string() + ">";
  }
  // Reads the text the control displays, not a field, as the tests of the description need.
  std::string shown(const char* control) { return std::string(core::trim(form().find(control)->value_text())); }
  // A field of a table's record on disk.
  std::string on_disk(const std::string& table, uint32_t recno, const std::string& f) {
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path(table));
    if (!c.ok() || !(*c)->go_to(recno).ok()) return "<none>";
    return std::string(core::trim((*c)->get(f)->display()));
  }
  std::vector<std::string> messages(Kind kind) {
    std::vector<std::string> out;
    for (const auto& m : app_.host().messages()) {
      if (m.kind == kind) out.push_back(m.text);
    }
    return out;
  }

  core::MemoryEnv env_;
  AppFixture app_;
  std::vector<std::string> opened_;
};

// The first new record takes cfsysdate, 12/01/2026. Once 03/15/2026 has been typed and saved, the
// next one starts with that date instead.
TEST_F(RawpartsTest, ANewRecordStartsWithTheLastDateTyped) {
  ui::FormDriver f = open();
  EXPECT_EQ(form().caption(), "RAWPARTS");
  EXPECT_EQ(form().Label1->caption(), "Manufacturer Parts");
  f.click("cmdadd");
  EXPECT_EQ(form().session().get("rawparts.rcvdate")->as_date(), day(2026, 12, 1)) << "cfsysdate";
  EXPECT_EQ(form().focused()->name(), "txttagnum");
  f.focus("txtrcvdate");
  // The digits are month, day and year, typed without separators.
  f.type("03152026{TAB}");
  f.click("cmdadd");  // Save
  f.click("cmdadd");
  EXPECT_EQ(form().session().get("rawparts.rcvdate")->as_date(), day(2026, 3, 15));
  f.click("cmdedit");  // Revert the second
}

// cost, vendor and vendor_name are the expected record values as displayed and trimmed, so a
// number that was not filled is "0" and a name is empty.
struct ItemCase {
  const char* name;
  bool rightj;
  std::string typed;
  std::string item;  // stored, untrimmed
  std::string cost, vendor, vendor_name, description;
};
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class RawpartsItemTest : public RawpartsTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(RawpartsItemTest, LeavingTheItemFillsFromItsFirstMasterRecordAndCommits) {
  const ItemCase& c = GetParam();
  if (c.rightj) {
    // An empty file is enough: its presence in the data folder switches right justification on.
    ASSERT_TRUE(core::write_file_atomic(env_, app_.data_dir() + "rightj", "").ok());
  }
  ui::FormDriver f = open();
  f.click("cmdadd");
  // Add leaves the focus on the item field, so no focus call is needed before typing.
  f.type(c.typed + "{TAB}");
  EXPECT_EQ(form().session().get("rawparts.tagnum")->as_text(), c.item);
  EXPECT_EQ(field("cost"), c.cost);
  EXPECT_EQ(field("supnum"), c.vendor);
  EXPECT_EQ(field("supname"), c.vendor_name);
  EXPECT_EQ(shown("txtdesc"), c.description);
  EXPECT_TRUE(form().AddMode) << "the bar stays in its mode";
  EXPECT_EQ(on_disk("rawparts", 3, "cost"), c.cost) << "committed at once";
  f.click("cmdadd");
}

// The item field is 18 characters wide: FILTER-OIL and 8 blanks, or 14 blanks and AXLE. The
// look-up respects case, so filter-oil finds nothing. The right-justified AXLE finds nothing
// either, because the master holds it left-justified.
INSTANTIATE_TEST_SUITE_P(
    Items, RawpartsItemTest,
    ::testing::Values(
        // MAIN comes before NORTH; the master has no vendor name, so `name` gives it.
        ItemCase{"LowestLocation", false, "FILTER-OIL", "FILTER-OIL        ", "12.5", "45",
                 "Cedar Fuel Co", "Oil filter, spin-on"},
        ItemCase{"LowerCaseFindsNothing", false, "filter-oil", "filter-oil        ", "0", "0",
                 "", ""},
        ItemCase{"RightJustified", true, "AXLE", std::string(14, ' ') + "AXLE", "0", "0", "",
                 ""}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(RawpartsTest, MovingOntoARecordWithoutCostOrVendorFillsAndCommitsIt) {
  ui::FormDriver f = open();
  // This record already has a cost and a vendor, so 8.43 and Acme stay although the master says
  // 12.5 and vendor 45. The description comes from the master all the same.
  f.click("cmdnext");
  EXPECT_EQ(shown("txtdesc"), "Oil filter, spin-on");
  EXPECT_EQ(field("cost"), "8.43") << "a cost is kept";
  EXPECT_EQ(field("supname"), "Acme Parts Supply");
  f.click("cmdprev");
  EXPECT_EQ(shown("txtdesc"), "Axle");
  // Neither Edit nor Save was clicked: arriving on the record filled and stored it. The values are
  // those of AXLE's master record.
  EXPECT_EQ(on_disk("rawparts", 1, "cost"), "3");
  EXPECT_EQ(on_disk("rawparts", 1, "supnum"), "12");
  EXPECT_EQ(on_disk("rawparts", 1, "supname"), "Acme Parts Supply");
  EXPECT_FALSE(form().EditMode);
}

// An unknown number leaves the old name standing: 99 keeps Acme Parts Supply, while 45 brings in
// Cedar Fuel Co.
TEST_F(RawpartsTest, AVendorNumberThatExistsReplacesTheName) {
  ui::FormDriver f = open();
  f.click("cmdnext");
  f.click("cmdedit");
  f.focus("txtsupnum");
  f.type("99{TAB}");
  EXPECT_EQ(field("supname"), "Acme Parts Supply") << "no vendor 99";
  f.focus("txtsupnum");
  f.type("45{TAB}");
  EXPECT_EQ(field("supname"), "Cedar Fuel Co");
  f.click("cmdedit");
}

// Typed in lower case, pf-100 still clashes with the PF-100 of record 2. The form shows one
// message, puts a generated code in the field and stays there.
TEST_F(RawpartsTest, ABarCodeAnotherRecordHoldsIsReplacedAndKeepsTheFocus) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.focus("txttagnum2");
  f.type("pf-100{TAB}");
  EXPECT_EQ(messages(Kind::kWait), std::vector<std::string>{std::string(forms::kBarCodeExists)});
  EXPECT_EQ(form().focused()->name(), "txttagnum2");
  const std::string generated = std::string(core::trim(field("tagnum2")));
  // The generated code is an underscore and nine letters or digits; its exact value is not fixed,
  // so only the shape is checked.
  ASSERT_EQ(generated.size(), 10u);
  EXPECT_EQ(generated[0], '_');
  // The cast matters because isalnum is undefined for a negative char.
  for (char ch : generated.substr(1)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << generated;
  // No focus call comes first: the typing lands in the bar code because the focus stayed, and it
  // replaces the generated code. PF-101 is free, so this time the focus moves on.
  f.type("pf-101{TAB}");
  EXPECT_EQ(field("tagnum2"), "PF-101");
  EXPECT_NE(form().focused()->name(), "txttagnum2");
  EXPECT_EQ(messages(Kind::kWait).size(), 1u);
  f.click("cmdadd");
}

struct KeyCase {
  const char* name;
  bool editing;
  std::string control;
  std::string key;
  std::vector<std::string> messages;
  std::vector<std::string> opened;
};
// Both this file and the vendor tests define a KeyCase; the unnamed namespaces keep the two types
// apart when they are linked into one program.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class RawpartsKeyTest : public RawpartsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(RawpartsKeyTest, TheFieldsAnswerTheirPopupKeys) {
  const KeyCase& c = GetParam();
  // Each expected picker gets a script that notes its name and closes it. The name is captured by
  // value, as the script runs after the loop has ended.
  for (const std::string& picker : c.opened) {
    app_.host().when_opens(
        picker, ui::Script().then([this, picker](ui::Form&) { opened_.push_back(picker); }).close());
  }
  ui::FormDriver f = open();
  if (c.editing) f.click("cmdedit");
  f.focus(c.control);
  f.press(c.key);
  EXPECT_EQ(app_.host().message_texts(), c.messages);
  EXPECT_EQ(opened_, c.opened);
  if (c.editing) f.click("cmdedit");
}

const std::string kNoPopup(libs::kNoPopup);

// The item field answers F10 with its picker but F11 with the no-pop-up message, so the keys are
// told apart within one field. While navigating, F10 on the same field does nothing.
INSTANTIATE_TEST_SUITE_P(
    Fields, RawpartsKeyTest,
    ::testing::Values(KeyCase{"NothingWhileNavigating", false, "txttagnum", "F10", {}, {}},
                      KeyCase{"Item", true, "txttagnum", "F10", {}, {"forms/getraw"}},
                      KeyCase{"VendorNumber", true, "txtsupnum", "F10", {}, {"forms/getvend"}},
                      KeyCase{"VendorName", true, "txtsupname", "F10", {}, {"forms/getname"}},
                      KeyCase{"BarCode", true, "txttagnum2", "F10", {kNoPopup}, {}},
                      KeyCase{"ItemF11", true, "txttagnum", "F11", {kNoPopup}, {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(RawpartsTest, EditInventoryMasterFileEditsTheItemsFirstRecordOrSaysItIsMissing) {
  ui::FormDriver f = open();
  // Moves to the second part record, so that the return to record 2 checked below is not mistaken
  // for a reset to the first.
  f.click("cmdnext");  // FILTER-OIL
  app_.host().when_opens("forms/rawa", ui::Script()
                                           .then([](ui::Form& e) {
                                             auto& s = static_cast<libs::form&>(e).session();
                                             EXPECT_EQ(s.selected_alias(), "RAW");
                                             // FILTER-OIL has two master records; the editor must
                                             // stand on MAIN, the lower location, although NORTH
                                             // is record 1.
                                             EXPECT_EQ(s.find("raw")->recno(), 2u) << "MAIN";
                                             // The script changes the shared session and does not
                                             // save. Releasing the form with true is the editor's
                                             // word to keep the change, and the caller then writes
                                             // it to disk.
                                             ASSERT_TRUE(s.replace("raw.desc", text("Edited")).ok());
                                           })
                                           .then([](ui::Form& e) { e.release(core::Value::logical(true)); }));
  // The menu's answer has to be waiting before the right click that opens the menu.
  app_.host().answer_menu(std::string(forms::kEditItem));
  f.right_click_form();
  EXPECT_EQ(on_disk("raw", 2, "desc"), "Edited");
  EXPECT_TRUE(app_.program().vars().get("keepedit")->as_logical());
  // The editor ran with raw selected, so the form has to select rawparts again and still be on its
  // record.
  EXPECT_EQ(form().session().selected_alias(), "RAWPARTS");
  EXPECT_EQ(form().session().find("rawparts")->recno(), 2u);

  f.click("cmdedit");
  f.focus("txttagnum");
  // An item without a master record is accepted in the field; its absence is reported when the
  // editor is asked for.
  f.type("NOSUCHITEM{TAB}");
  app_.host().answer_menu(std::string(forms::kEditItem));
  f.right_click_form();  // saves the line first, then finds no master record
  EXPECT_EQ(messages(Kind::kNoWait), std::vector<std::string>{std::string(forms::kItemNotInInventory)});
  EXPECT_FALSE(form().EditMode);
  // The save stands although the editor could not open: the new item is on disk in record 2.
  EXPECT_EQ(on_disk("rawparts", 2, "tagnum"), "NOSUCHITEM");
}

}  // namespace
