// The materials pickers and the sign-inventory item pickers: fills into this module's
// usage line and into sibling tables (made to measure here), variables, the lists and
// their twins, and "Add NEW Inventory Item" through forms/raw3.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/pickers/item_picker_fixture.h"

namespace pickers_test {
namespace {

using FT = table::FieldType;

// Adds sibling tables to the item picker fixture, each with one record and just the columns its
// cases need. The helpers are public because the case table's lambdas call them on a GetmatTest
// from outside the class.
class GetmatTest : public ItemPickerTest {
 public:
  // Sets raw's record `recno` field `f` on disk.
  void set_raw(uint32_t recno, const char* f, const core::Value& v) {
    data::Session writer(app_.catalog());
    auto c = writer.use(app_.table_path("raw"));
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE((*c)->go_to(recno).ok());
    ASSERT_TRUE((*c)->replace(f, v).ok());
  }
  // The quantity of 12.5 is what the cost is multiplied by. fxrcode is left to the caller because
  // a blank one is filled and a set one is kept; mat1 starts as OLD to show that a fuel part
  // choice leaves it alone.
  void rm3det(const char* fxrcode) {
    sibling("rm3det",
            {{"FUELPART", FT::kCharacter, 18}, {"FUELUNIT", FT::kNumeric, 10, 3},
             {"FUELQTY", FT::kNumeric, 10, 2}, {"FUEL", FT::kNumeric, 10, 2},
             {"FXRCODE", FT::kCharacter, 6}, {"MAT1", FT::kCharacter, 18}},
            {{"fuelqty", num("12.5")}, {"fxrcode", text(fxrcode)}, {"mat1", text("OLD")}});
  }
  // Material and location start blank, and empid holds a value that the fill must not disturb.
  void kvtfmast() {
    sibling("kvtfmast",
            {{"EMPID", FT::kCharacter, 5}, {"MATERIAL", FT::kCharacter, 18},
             {"LOCATION", FT::kCharacter, 10}},
            {{"empid", text("E1")}});
  }
  // This table has no location column, so choosing an item can write the key alone; culv_no shows
  // that the rest of the record stays.
  void culvert() {
    sibling("culvert", {{"CULV_NO", FT::kCharacter, 20}, {"MATERIAL", FT::kCharacter, 18}},
            {{"culv_no", text("C-17")}});
  }
};

struct SiblingCase {
  const char* name;
  const char* picker;
  // A name with a dot is a table field the choice is written to; a name without one is a variable.
  std::string target;
  std::function<void(GetmatTest&)> before;
  std::vector<std::pair<std::string, std::string>> expect;  // binding or variable
};
void PrintTo(const SiblingCase& c, std::ostream* os) { *os << c.name; }

class GetmatTargetTest : public GetmatTest, public ::testing::WithParamInterface<SiblingCase> {};

// Gives the first row a cost of 2, makes the case's sibling table, then double-clicks that row in
// the picker. Afterwards the picker must be closed, the expected fields and variables set, and the
// caller's session free of the picker's rawpop view.
TEST_P(GetmatTargetTest, TheChoiceFillsTheTargetsRecordOrVariable) {
  const SiblingCase& c = GetParam();
  set_raw(1, "acost", num("2"));  // A100 at MAIN, the first row
  // The cases on rsal or a variable need no extra table and leave this empty; calling an empty
  // std::function would throw.
  if (c.before) c.before(*this);
  pick(c.picker, c.target, ui::Script().double_click_row("list", 1));
  EXPECT_EQ(app_.runtime().find_form(c.picker), nullptr);
  for (const auto& [name, expected] : c.expect) {
    // The dot decides how a name is looked up: "rm3det.fuel" is read as a field, "cmat" as a
    // variable.
    EXPECT_EQ(name.find('.') == std::string::npos ? var(name) : field(name), expected) << name;
  }
  EXPECT_EQ(caller_->session().find("rawpop"), nullptr);
}

// The first 30 characters of A100's longer description, which is as much as desc1 is expected to
// take.
const std::string kDesc30 = "Item A100 at MAIN with a descr";

// For a fuel part, 12.5 times the cost of 2 gives fuel 25, and the fleet code becomes VA100 only
// where it was blank. The usage line takes location, cost, supplier number, units and description
// but keeps its old code and vendor name. A variable target is given the key alone: no cloc
// appears, and the line stays OLD.
INSTANTIATE_TEST_SUITE_P(
    Targets, GetmatTargetTest,
    ::testing::Values(
        SiblingCase{"FuelPartCostsTheQuantity", "forms/getmatgp", "rm3det.fuelpart",
                    [](GetmatTest& fixture) { fixture.rm3det(""); },
                    {{"rm3det.fuelpart", "A100"}, {"rm3det.fuelunit", "2"},
                     {"rm3det.fuel", "25"}, {"rm3det.fxrcode", "VA100"},
                     {"rm3det.mat1", "OLD"}}},
        SiblingCase{"FuelPartKeepsAFleetCode", "forms/getmatgp", "rm3det.fuelpart",
                    [](GetmatTest& fixture) { fixture.rm3det("KEEP01"); },
                    {{"rm3det.fuel", "25"}, {"rm3det.fxrcode", "KEEP01"}}},
        SiblingCase{"EmployeeMaterial", "forms/getmatgp", "kvtfmast.material",
                    [](GetmatTest& fixture) { fixture.kvtfmast(); },
                    {{"kvtfmast.material", "A100"}, {"kvtfmast.location", "MAIN"},
                     {"kvtfmast.empid", "E1"}}},
        SiblingCase{"CulvertMaterialTakesTheKeyAlone", "forms/getmatgp", "culvert.material",
                    [](GetmatTest& fixture) { fixture.culvert(); },
                    {{"culvert.material", "A100"}, {"culvert.culv_no", "C-17"}}},
        SiblingCase{"UsageLine", "forms/getmatgp", "rsal.tagnum", {},
                    {{"rsal.tagnum", "A100"}, {"rsal.loc", "MAIN"}, {"rsal.cost", "2"},
                     {"rsal.supnum", "11"}, {"rsal.units", "EA"}, {"rsal.desc1", kDesc30},
                     {"rsal.code", "OLDCODE"}, {"rsal.supname", "OLD VENDOR"}}},
        SiblingCase{"VariableIsAssignedAndNothingFilled", "forms/getmatgp", "cmat", {},
                    {{"cmat", "A100"}, {"cloc", "<missing>"}, {"rsal.tagnum", "OLD"}}},
        SiblingCase{"PartVariable", "forms/getmatsp", "xpart9", {}, {{"xpart9", "A100"}}},
        SiblingCase{"SignInventoryUsageLine", "forms/getmatsi", "rsal.tagnum", {},
                    {{"rsal.tagnum", "A100"}, {"rsal.loc", "MAIN"}, {"rsal.cost", "2"},
                     {"rsal.desc1", kDesc30}, {"rsal.supname", "OLD VENDOR"}}},
        SiblingCase{"SignInventoryFuelPart", "forms/getmatsi", "rm3det.fuelpart",
                    [](GetmatTest& fixture) { fixture.rm3det(""); },
                    {{"rm3det.fuel", "25"}, {"rm3det.fxrcode", "VA100"}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Records the rows at three moments: as the list opens, after cmdallloc, and in the twin that
// cmdtype opens. The twin's script ends with ESC, so nothing is chosen and the line must stay OLD.
TEST_F(GetmatTest, TheMaterialsListOpensAtTheDefaultLocationAndATwinStartsAfresh) {
  std::vector<std::vector<std::string>> seen;
  const auto look = [&](ui::Form& f) { seen.push_back(rows(f)); };
  // Copied out while the twin is open, because the form no longer exists when the expectations at
  // the end run.
  std::vector<std::string> twin_headings;
  app_.host().when_opens("forms/getmattp", ui::Script()
                                               .then([&](ui::Form& f) {
                                                 twin_headings = headings(f);
                                                 look(f);
                                               })
                                               .press("ESC"));
  pick("forms/getmatgp", "rsal.tagnum",
       ui::Script()
           .then([&](ui::Form& f) {
             EXPECT_EQ(f.caption(), "Select Materials");
             EXPECT_TRUE(f.window_state() == ui::WindowState::kMaximized);
             EXPECT_EQ(static_cast<libs::picker&>(f).alias(), "RAWPOP");
             EXPECT_EQ(headings(f).front(), "Material");
             look(f);
           })
           .click("cmdallloc")
           .then(look)
           .click("cmdtype"));
  // The first list holds MAIN only and the second every location, including D400 with a blank one.
  // The third is back to MAIN, so the twin does not inherit the wider list, and its order by type
  // puts C300 before A100.
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{
                      {"A100/MAIN", "C300/MAIN"},
                      {"A050/NORTH", "A100/MAIN", "A100/NORTH", "C300/MAIN", "D400/"},
                      {"C300/MAIN", "A100/MAIN"}}));
  // Guards front() and the index below, which would read past the end of an empty vector if the
  // twin had never opened.
  ASSERT_FALSE(twin_headings.empty());
  EXPECT_EQ(twin_headings.front(), "Type");
  EXPECT_EQ(twin_headings[1], "Material");
  EXPECT_EQ(field("rsal.tagnum"), "OLD");
}

// The materials picker adds its record through forms/raw3. The new record becomes the seventh,
// with the typed item number and a location of MAIN that nobody typed, and it must not be marked
// deleted. Adding an item is not choosing one, so the usage line keeps OLD.
TEST_F(GetmatTest, AnItemAddedThroughRaw3IsKeptWhenSavedAndTheTargetStaysAsItWas) {
  app_.host().when_opens("forms/raw3", ui::Script()
                                           .then([](ui::Form& f) { EXPECT_EQ(f.caption(), "RAW3"); })
                                           .focus("txttagnum")
                                           .type("NEW1{TAB}")
                                           .click("cmdsave"));
  pick("forms/getmatgp", "rsal.tagnum", ui::Script().click("cmdaddnew"));
  data::Session reader(app_.catalog());
  auto c = reader.use(app_.table_path("raw"));
  ASSERT_TRUE(c.ok());
  ASSERT_EQ((*c)->record_count(), 7u);
  ASSERT_TRUE((*c)->go_to(7).ok());
  EXPECT_EQ(std::string(core::trim_right((*c)->get("tagnum")->as_text())), "NEW1");
  EXPECT_EQ(std::string(core::trim_right((*c)->get("loc")->as_text())), "MAIN");
  EXPECT_FALSE(*(*c)->deleted());
  EXPECT_EQ(field("rsal.tagnum"), "OLD");
}

// Goes from the item list to its MUTCD twin and back, then chooses a row. Both scripts for
// forms/getmatsi are queued beforehand and used in order: the first leaves by cmdmutcd, the second
// makes the choice.
TEST_F(GetmatTest, TheSignInventoryListsRoadItemsEverywhereAndTheTwinsHandBack) {
  std::vector<std::vector<std::string>> seen;
  const auto look = [&](ui::Form& f) { seen.push_back(rows(f)); };
  app_.host().when_opens("forms/getmutcd", ui::Script()
                                               .then([&](ui::Form& f) {
                                                 EXPECT_EQ(headings(f).front(), "MUTCD");
                                                 look(f);
                                               })
                                               .click("cmditem"));
  app_.host().when_opens("forms/getmatsi",
       ui::Script()
           .then([&](ui::Form& f) {
             EXPECT_EQ(f.caption(), "Select Sign Inventory");
             EXPECT_EQ(headings(f), (std::vector<std::string>{
                                        "Inventory Item", "MUTCD", "Qty Hand", "Description",
                                        "Blank Material", "Sheeting", "Size", "Back Color",
                                        "Legend Color"}));
             EXPECT_EQ(f.find("cmdaddnew"), nullptr);
             EXPECT_EQ(f.find("cmdmyloc"), nullptr);
             look(f);
           })
           .click("cmdmutcd"));
  app_.host().when_opens("forms/getmatsi", ui::Script()
                                               .then([&](ui::Form& f) {
                                                 look(f);
                                                 // The list that is returned to starts on its first
                                                 // row, whatever was shown in the twin.
                                                 EXPECT_EQ(*static_cast<libs::picker&>(f)
                                                                .view()
                                                                ->current_row(),
                                                           1u);
                                               })
                                               .double_click_row("list", 1));
  // The scripts are already queued, so the picker is only opened here; the choice made in the last
  // of the three forms must still reach the target given to the first.
  open_picker("forms/getmatsi", "rsal.tagnum");
  // Unlike the materials list, this one includes B200, and it shows NORTH beside MAIN from the
  // start without a button for all locations.
  const std::vector<std::string> by_item = {"A100/MAIN", "A100/NORTH", "B200/MAIN"};
  // The first and third lists are equal, and the twin between them holds the same three records in
  // MUTCD order, which puts B200 ahead of A100 at NORTH.
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{
                      by_item, {"A100/MAIN", "B200/MAIN", "A100/NORTH"}, by_item}));
  EXPECT_EQ(field("rsal.tagnum"), "A100");
  EXPECT_EQ(field("rsal.loc"), "MAIN");
  EXPECT_EQ(field("rsal.desc1"), kDesc30);
  EXPECT_EQ(field("rsal.supname"), "OLD VENDOR");
}

}  // namespace
}  // namespace pickers_test
