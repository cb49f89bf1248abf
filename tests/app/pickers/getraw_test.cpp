// The item picker and its sort twins: the opening filter and the location buttons,
// the key and fill rules by target, and the hand-over to a twin.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/pickers/item_picker_fixture.h"

namespace pickers_test {
namespace {

// Drives the item picker and its sort twins with scripted clicks and keys in a headless host, then
// reads the caller's fields, variables and session to see what was written. The pick helper
// registers the script before it opens the form, so lists gathered inside a script are compared
// once it has returned. The expected rows follow from the flags, locations and sort fields of the
// fixture's six raw records. The first tests leave with Esc and cover filters, hand-over and
// order; the parameterised one takes a row by double click and checks what the target receives.
const std::vector<std::string> kMain = {"A100/MAIN", "C300/MAIN"};
// B200 at MAIN has acode N and is in neither list, while C300 with a blank acode is in both, so
// only an explicit N hides an item here. D400 has a blank location, and rows() gives it as "D400/"
// with nothing after the slash.
const std::vector<std::string> kActive = {"A050/NORTH", "A100/MAIN", "A100/NORTH", "C300/MAIN",
                                          "D400/"};

class GetrawTest : public ItemPickerTest {
 protected:
  using ItemPickerTest::ItemPickerTest;
};

TEST_F(GetrawTest, OpensOnTheActiveItemsOfTheDefaultLocationAndWidensAndNarrows) {
  std::vector<std::vector<std::string>> seen;
  const auto look = [&](ui::Form& f) { seen.push_back(rows(f)); };
  pick("forms/getraw", "rsal.tagnum",
       ui::Script()
           .then([&](ui::Form& f) {
             auto& p = static_cast<libs::picker&>(f);
             EXPECT_EQ(f.caption(), "Select Inventory Item");
             EXPECT_EQ(p.Label1->caption(), "Select Inventory Item");
             EXPECT_TRUE(f.window_state() == ui::WindowState::kMaximized);
             EXPECT_EQ(p.alias(), "RAW2");
             EXPECT_EQ(headings(f), (std::vector<std::string>{
                                        "Item", "Location", "Shelf/Bin", "Qty Hand", "Description",
                                        "Cost", "Units", "Type", "Supplier Name", "Supplier #"}));
             auto* hint = f.find_as<ui::Label>("lblhint");
             // A failed ASSERT leaves only this lambda, not the test. The look call below is then
             // skipped and seen comes out one list short, so the comparison at the end fails as
             // well.
             ASSERT_NE(hint, nullptr);
             EXPECT_EQ(hint->caption(), "Right Mouse Click to Edit Exisiting Inventory Record");
             look(f);
           })
           .click("cmdallloc")
           .then(look)
           .click("cmdmyloc")
           .then(look)
           .press("ESC"));
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{kMain, kActive, kMain}));
  EXPECT_EQ(field("rsal.tagnum"), "OLD") << "Esc writes nothing";
  EXPECT_EQ(caller_->session().find("raw2"), nullptr);
  // The fixture moved the caller's raw to its last record, the sixth, so any movement of the
  // picker that leaked into this view would change the number.
  EXPECT_EQ(caller_->session().find("raw")->recno(), 6u) << "the caller's view stays";
}

class GetrawBlankLocationTest : public ItemPickerTest {
 protected:
  GetrawBlankLocationTest() : ItemPickerTest({{"cfinvloc", text("          ")}}) {}
};

TEST_F(GetrawBlankLocationTest, WithoutADefaultLocationMyLocationMeansTheBlankOne) {
  std::vector<std::vector<std::string>> seen;
  const auto look = [&](ui::Form& f) { seen.push_back(rows(f)); };
  pick("forms/getraw", "rsal.tagnum",
       ui::Script().then(look).click("cmdmyloc").then(look).click("cmdallloc").then(look).press(
           "ESC"));
  // A default location of ten blanks does not filter the opening list, so all five active items
  // show. The location button still filters, now for a blank loc, which leaves only D400. The
  // buttons are clicked in the reverse order of the test above.
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{
                      kActive, {"D400/"}, kActive}));
}

TEST_F(GetrawTest, ASortButtonHandsOverToItsTwinWhoseEscReturnsToTheCaller) {
  std::vector<std::string> twin_rows;
  // Registered ahead of pick, because the twin opens while the first picker's own script is still
  // running.
  app_.host().when_opens("forms/getrawtp", ui::Script()
                                               .then([&](ui::Form& f) {
                                                 twin_rows = rows(f);
                                                 EXPECT_EQ(headings(f).front(), "Type");
                                                 EXPECT_EQ(headings(f)[1], "Item");
                                               })
                                               .press("ESC"));
  // The list is widened to five rows before the hand-over, so the two rows seen in the twin show
  // that the wider filter is not carried along. This script has no Esc: the first picker has to be
  // closed by the hand-over itself.
  pick("forms/getraw", "rsal.tagnum", ui::Script().click("cmdallloc").click("cmdtype"));
  EXPECT_EQ(twin_rows, (std::vector<std::string>{"C300/MAIN", "A100/MAIN"}))
      << "type order (FLUIDS, HARDWARE), the opening filter again";
  EXPECT_EQ(app_.runtime().find_form("forms/getraw"), nullptr);
  EXPECT_EQ(app_.runtime().find_form("forms/getrawtp"), nullptr);
  EXPECT_EQ(field("rsal.tagnum"), "OLD");
  EXPECT_EQ(caller_->session().selected_alias(), "RSAL");
}

TEST_F(GetrawTest, EachTwinOpensInItsOwnOrderAndItsOwnButtonGoesBackToTheTop) {
  struct Twin {
    const char* form;
    const char* own;
    std::vector<std::string> rows;  // every active item (Show ALL)
  };
  // The orders come from the fixture's fields. Types run BLADES, FLUIDS, HARDWARE, PIPE.
  // Descriptions begin with the item and its location, so they sort like the items. Shelves are
  // BIN followed by 7 minus the record number: A050 is record 6 and gets BIN1, A100 at MAIN is
  // record 1 and gets BIN6. Suppliers are numbered upwards with the records.
  const std::vector<Twin> twins = {
      {"forms/getraw", "cmdmaterial", kActive},
      {"forms/getrawtp", "cmdtype", {"D400/", "C300/MAIN", "A100/MAIN", "A100/NORTH", "A050/NORTH"}},
      {"forms/getrawds", "cmddesc", kActive},
      {"forms/getrawsb", "cmdshelf", {"A050/NORTH", "D400/", "C300/MAIN", "A100/NORTH", "A100/MAIN"}},
      {"forms/getrawsp", "cmdsupplier", {"A100/MAIN", "A100/NORTH", "C300/MAIN", "D400/", "A050/NORTH"}},
  };
  for (const Twin& t : twins) {
    SCOPED_TRACE(t.form);
    std::vector<std::string> before;
    std::vector<std::string> after;
    size_t top = 0;
    pick(t.form, "rsal.tagnum",
         ui::Script()
             .click("cmdallloc")
             .then([&](ui::Form& f) { before = rows(f); })
             .click_cell("list", 3)
             .click(t.own)
             .then([&](ui::Form& f) {
               after = rows(f);
               top = *static_cast<libs::picker&>(f).view()->current_row();
             })
             .press("ESC"));
    EXPECT_EQ(before, t.rows);
    // The twin's own button keeps the wide filter as well as the order; a return to the opening
    // filter would leave only the two items at MAIN.
    EXPECT_EQ(after, t.rows);
    EXPECT_EQ(top, 1u) << "back at the first row";
  }
}

struct ChoiceCase {
  const char* name;
  const char* picker;
  // Counted from 1 in the picker's own order. By item A100 comes first, but by shelf C300 (BIN3)
  // precedes it (BIN6), so the getrawsb case needs row 2.
  int row;  // of the default location's list: the row of A100 at MAIN
  std::string target;
  // Prepares variables or tables before the picker opens; empty when the case needs none. It takes
  // the base class because the class with the helpers is declared further down. The lambdas cast
  // down to it, which is valid because the parameterised test passes itself.
  std::function<void(GetrawTest&)> before;
  // binding or variable name, expected value (trimmed display)
  std::vector<std::pair<std::string, std::string>> expect;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class GetrawChoiceTest : public GetrawTest, public ::testing::WithParamInterface<ChoiceCase> {
 public:
  void declare(const std::string& name, core::Value value) {
    ASSERT_TRUE(app_.program().vars().set_or_create(name, std::move(value)).ok());
  }
  void vjobpart(const char* partcode) {
    sibling("vjobpart",
            {{"PART1", table::FieldType::kCharacter, 18},
             {"LOC1", table::FieldType::kCharacter, 10},
             {"COST1", table::FieldType::kNumeric, 10, 3},
             {"DESC1", table::FieldType::kCharacter, 30},
             {"PARTCODE1", table::FieldType::kCharacter, 6}},
            {{"partcode1", text(partcode)}, {"desc1", text("old")}});
  }
  void quote_line() {
    app_.install("rquo");
    app_.add("rquo", {{"tagnum", text("OLD")}, {"desc", text("old")}});
    ASSERT_TRUE(libs::use_table(app_.program(), caller_->session(), "rquo").ok());
  }
};

TEST_P(GetrawChoiceTest, TheChoiceWritesTheKeyAndFillsByTarget) {
  const ChoiceCase& c = GetParam();
  if (c.before) c.before(*this);
  pick(c.picker, c.target, ui::Script().double_click_row("list", c.row));
  EXPECT_EQ(app_.runtime().find_form(c.picker), nullptr);
  for (const auto& [name, expected] : c.expect) {
    // A name with a dot is read as a binding in the caller's session, any other as a program
    // variable. An expected "<missing>" therefore shows that the choice did not create that
    // variable.
    EXPECT_EQ(name.find('.') == std::string::npos ? var(name) : field(name), expected) << name;
  }
}

// The first 30 characters of the fixture's longer description, which is the width of desc1 in the
// vjobpart table.
const std::string kDesc30 = "Item A100 at MAIN with a descr";

// The chosen row is record 1 of raw, which gives the expected values: cost 2.5, supplier number 10
// + 1 = 11, quantity on hand 40 + 1 = 41 and vcode VA100. Old values such as "kept line text" or
// YARD are expected where the choice must leave a field alone.
INSTANTIATE_TEST_SUITE_P(
    Targets, GetrawChoiceTest,
    ::testing::Values(
        ChoiceCase{"UsageLineOverwrittenButItsDescription", "forms/getraw", 1, "rsal.tagnum", {},
                   {{"rsal.tagnum", "A100"}, {"rsal.loc", "MAIN"}, {"rsal.cost", "2.5"},
                    {"rsal.supnum", "11"}, {"rsal.units", "EA"}, {"rsal.code", "ACCT-A100"},
                    {"rsal.desc1", "kept line text"}, {"rsal.supname", "OLD VENDOR"}}},
        ChoiceCase{"ReportBoundChangesNoTable", "forms/getraw", 1, "btagnum", {},
                   {{"btagnum", "A100"}, {"rsal.tagnum", "OLD"}, {"rsal.loc", "YARD"}}},
        ChoiceCase{"TransferFromPresetsAZeroQuantity", "forms/getraw", 1, "cmatt",
                   [](GetrawTest& fixture) {
                     // Zero counts as not yet entered and is replaced by the 41 on hand; the next
                     // case declares 5 and keeps it.
                     static_cast<GetrawChoiceTest&>(fixture).declare("amt2trx", num("0"));
                     static_cast<GetrawChoiceTest&>(fixture).declare("cloc", text(""));
                   },
                   {{"cmatt", "A100"}, {"cloct", "MAIN"}, {"amt2trx", "41"}, {"cloc", "MAIN"}}},
        ChoiceCase{"TransferFromKeepsATypedQuantityInAnyTwin", "forms/getrawsb", 2, "cmatt",
                   [](GetrawTest& fixture) {
                     static_cast<GetrawChoiceTest&>(fixture).declare("amt2trx", num("5"));
                   },
                   {{"cmatt", "A100"}, {"cloct", "MAIN"}, {"amt2trx", "5"}, {"cloc", "<missing>"}}},
        ChoiceCase{"TransferTo", "forms/getraw", 1, "nmatt", {},
                   {{"nmatt", "A100"}, {"nloct", "MAIN"}, {"nloc", "<missing>"}}},
        ChoiceCase{"ChangeItemLocationWhereDeclared", "forms/getraw", 1, "nmat",
                   [](GetrawTest& fixture) { static_cast<GetrawChoiceTest&>(fixture).declare("nloc", text("")); },
                   {{"nmat", "A100"}, {"nloc", "MAIN"}, {"cloc", "<missing>"}}},
        ChoiceCase{"JobPartKeepsItsCode", "forms/getraw", 1, "vjobpart.part1",
                   [](GetrawTest& fixture) { static_cast<GetrawChoiceTest&>(fixture).vjobpart("KEEP01"); },
                   {{"vjobpart.part1", "A100"}, {"vjobpart.loc1", "MAIN"}, {"vjobpart.cost1", "2.5"},
                    {"vjobpart.desc1", kDesc30}, {"vjobpart.partcode1", "KEEP01"}}},
        ChoiceCase{"JobPartTakesACodeWhenBlank", "forms/getraw", 1, "vjobpart.part1",
                   [](GetrawTest& fixture) { static_cast<GetrawChoiceTest&>(fixture).vjobpart(""); },
                   {{"vjobpart.partcode1", "VA100"}}},
        ChoiceCase{"QuoteLineKeepsTheLeadingCharacters", "forms/getraw", 1, "rquo.tagnum",
                   [](GetrawTest& fixture) { static_cast<GetrawChoiceTest&>(fixture).quote_line(); },
                   {{"rquo.tagnum", "A100"}, {"rquo.desc", kDesc30}, {"rquo.stag", "STA100"},
                    {"rquo.phone", "555-000-0001"}, {"rquo.supname", "VENDOR 1"},
                    {"rquo.type", "HARDWARE"}, {"rsal.tagnum", "OLD"}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace pickers_test
