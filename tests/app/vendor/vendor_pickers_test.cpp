// The vendor pickers: which vendors each lists and in what order, the key and fill
// rules for this module's and the sibling modules' targets, the by-name twins, and the
// caller's own views of the vendor master left as they were.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/forms/vendor_pickers.h"
#include "app/libs/form.h"
#include "app/libs/picker.h"
#include "app/libs/program.h"
#include "platform/core/memory_env.h"
#include "platform/table/table_ops.h"
#include "platform/ui/grid.h"
#include "platform/ui/headless_host.h"
#include "tests/app/vendor/vendor_fixture.h"
#include "tests/support/app_fixture.h"

namespace {

using testing_support::AppFixture;
using Expect = std::vector<std::pair<std::string, std::string>>;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

// Every test works from a caller form whose session holds the tables a pick may write to. pick()
// opens a picker with a target name and that session, the script chooses a row or leaves, and
// read() then looks at the caller's fields and variables to see what was written.
class VendorPickerTest : public ::testing::Test {
 protected:
  // The item table raw gets two records that differ in code: blank in record 1, "OLD-ACCOUNT" in
  // record 2. The choice cases switch between them to show when a pick fills the code and when it
  // leaves it alone.
  VendorPickerTest() : app_(env_, "/run") {
    testing_support::stock_vendors(app_.catalog(), app_.folder());
    for (const char* t : {"rquo", "rsal", "raw"}) app_.install(t);
    app_.add("rquo", {{"tagnum", text("BOLT-1/2")}});
    app_.add("rsal", {{"tagnum", text("BOLT-1/2")}});
    app_.add("raw", {{"tagnum", text("BOLT-1/2")}});
    app_.add("raw", {{"tagnum", text("FILTER-OIL")}, {"code", text("OLD-ACCOUNT")}});
    // A budget invoice of the budget module, in the data folder.
    const std::string buinv = app_.data_dir() + "BUINV.DBF";
    // Built by hand with just the three fields that a pick for a budget invoice fills: number,
    // vendor code and name.
    EXPECT_TRUE(table::create_table(app_.catalog(), buinv,
                                    {{"VENDORNO", table::FieldType::kNumeric, 7},
                                     {"VEND14C", table::FieldType::kCharacter, 14},
                                     {"VENDOR", table::FieldType::kCharacter, 40}})
                    .ok());
    {
      // An empty value list appends a blank record, giving the picker a current record to write
      // into. The block ends this handle's life before the caller form opens the table for itself.
      table::OpenOptions shared;
      auto t = app_.catalog().open(buinv, shared);
      EXPECT_TRUE(t.ok() && (*t)->append(std::vector<table::FieldValue>{}).ok());
    }
    caller_ = std::make_unique<libs::form>(app_.program(), "forms/caller");
    app_.runtime().handle_input([&] { app_.runtime().show(*caller_); });
    // Each table is placed on its first record, because a pick writes to the caller's current
    // record. For raw that is the item with the blank code, until a test moves it.
    for (const char* t : {"rquo", "rsal", "raw", "buinv"}) {
      EXPECT_TRUE(libs::use_table(app_.program(), caller_->session(), t).ok()) << t;
      EXPECT_TRUE(caller_->session().find(t)->top().ok());
    }
  }
  ~VendorPickerTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  // Opens `picker` for `target` in the caller's session and runs `script` in it.
  void pick(const std::string& picker, const std::string& target, ui::Script script) {
    // The script is queued before the picker opens. The scope naming the target and the caller's
    // session lives until the lambda ends, so it covers everything the script does, including the
    // choice itself. A failed ASSERT in there leaves only the lambda.
    app_.host().when_opens(picker, std::move(script));
    app_.runtime().handle_input([&] {
      libs::Program::PopupScope scope(app_.program(), {target, &caller_->session()});
      ASSERT_TRUE(app_.runtime().open_form(picker).ok());
    });
  }
  // A field of the caller ("alias.field") or a variable, trimmed.
  std::string read(const std::string& name) {
    // A dot decides where to look: "rquo.supnum" is read from the caller's session, "dsupnum" from
    // the program's variables. A failed lookup gives "<missing>", which no expected value in the
    // choice cases matches, so a wrong name cannot pass as a blank.
    const bool field = name.find('.') != std::string::npos;
    auto v = field ? caller_->session().get(name) : app_.program().vars().get(name);
    return v.ok() ? std::string(core::trim(v->display())) : "<missing>";
  }

  // Declaration order is also lifetime order: app_ is built on env_, and caller_ on app_'s
  // program, so the caller form is destroyed first.
  core::MemoryEnv env_;
  AppFixture app_;
  std::unique_ptr<libs::form> caller_;
};

// --- the lists ---------------------------------------------------------------------

struct ListCase {
  const char* name;
  std::string picker;
  std::string title;
  std::string first_heading;
  std::vector<std::string> numbers;  // vendorno of the rows, top to bottom
};
// Lets GoogleTest print the case by name instead of dumping the struct's bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class VendorListTest : public VendorPickerTest, public ::testing::WithParamInterface<ListCase> {};

// The vendors are read by walking the picker's own view from top to end, so the view's order and
// its filter both show in the result. The script then leaves with Esc, which makes the same run
// prove that cancelling writes nothing.
TEST_P(VendorListTest, ListsItsVendorsInItsOrder) {
  const ListCase& c = GetParam();
  std::vector<std::string> numbers;
  pick(c.picker, "bvend1", ui::Script()
                               .then([&](ui::Form& f) {
                                 auto& p = static_cast<libs::picker&>(f);
                                 EXPECT_EQ(f.caption(), "Select Vendor");
                                 EXPECT_EQ(p.Label1->caption(), c.title);
                                 EXPECT_EQ(p.list()->column_at(1)->header(), c.first_heading);
                                 data::Cursor* v = p.view();
                                 // The walk stops when a skip moves past the last vendor or when a
                                 // move fails. A failure part way therefore shows as a short list
                                 // in the comparison below.
                                 for (auto st = v->top(); st.ok() && v->on_record();
                                      st = v->skip(1)) {
                                   numbers.push_back(
                                       std::string(core::trim(v->get("vendorno")->display())));
                                 }
                                 // The walk left the view past its last record, so it is put back
                                 // on the first row before the key press.
                                 EXPECT_TRUE(v->top().ok());
                               })
                               .press("ESC"));
  EXPECT_EQ(numbers, c.numbers);
  // The target variable does not even exist afterwards: read() reports it as missing rather than
  // blank.
  EXPECT_EQ(read("bvend1"), "<missing>") << "Esc writes nothing";
}

// The blank flag of Zenith counts as not active, so vendor 30 is left out of the first three lists
// along with 7. By previous name, Cedar leads because its old name is blank, followed by Able Tire
// and Acme Supply. The contact and employee lists expect 12, 7, 30, 45, 3, which is the record
// order of the stock, while the phone list is sorted from 555-000-1111 to 555-999-0000.
INSTANTIATE_TEST_SUITE_P(
    Pickers, VendorListTest,
    ::testing::Values(
        // Only "Y" vendors by number, name and previous name; everyone by contact,
        // phone and employee.
        ListCase{"ByNumber", "forms/getvend", "Select Vendor By Vendor Number", "Vendor #",
                 {"3", "12", "45"}},
        ListCase{"ByName", "forms/getname", "Select Vendor By Company Name", "Vendor Name",
                 {"12", "45", "3"}},
        ListCase{"ByPreviousName", "forms/getnamep", "Select Vendor By Company Name",
                 "Previously Known As", {"45", "3", "12"}},
        ListCase{"ByContact", "forms/getcntct", "Select Vendor By Contact Name", "Contact",
                 {"12", "7", "30", "45", "3"}},
        ListCase{"ByPhone", "forms/getphone", "Select Vendor By Phone", "Phone",
                 {"7", "3", "12", "45", "30"}},
        ListCase{"ByEmployee", "forms/getvemp", "Select Vendor By Employee Number", "Emp #",
                 {"12", "7", "30", "45", "3"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// --- key and fill rules ------------------------------------------------------------

struct ChoiceCase {
  const char* name;
  std::string picker;
  std::string target;
  int row;              // double-clicked
  uint32_t raw_record;  // the caller's current item
  Expect after;         // caller fields ("alias.field") and variables, trimmed
};
// Same purpose as the printer for list cases: a failure names the case.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class VendorChoiceTest : public VendorPickerTest,
                         public ::testing::WithParamInterface<ChoiceCase> {};

// The target, not the picker, decides what gets written. Quote lines, default vendors and budget
// invoices receive the related values whichever picker was used, whereas a usage line receives
// just the targeted field. A blank item code takes the first 18 of the account's 22 characters,
// "01-4410-5500-000-1", and a code already set is kept. Browse bounds take the one value, as in
// 1234 for bemp1 but EMP-0001234 for eemp14.
TEST_P(VendorChoiceTest, WritesTheKeyAndFillsTheTargetsRecord) {
  const ChoiceCase& c = GetParam();
  // Has to come before the pick, because the fill looks at the code of the current item: record 1
  // has none, record 2 holds "OLD-ACCOUNT".
  ASSERT_TRUE(caller_->session().find("raw")->go_to(c.raw_record).ok());
  pick(c.picker, c.target, ui::Script().double_click_row("list", c.row));
  // A double click both chooses the row and closes the picker, so no form of that name may be left
  // open.
  EXPECT_EQ(app_.runtime().find_form(c.picker), nullptr);
  for (const auto& [name, value] : c.after) EXPECT_EQ(read(name), value) << name;
}

// Shared by the cases below so that a pick by number and a pick by name are held to the same
// vendor values.
const char* const kAcme = "Acme Parts Supply";
const char* const kAcmePhone = "555-123-4567";

// getvend rows: 1 = 3 Delta, 2 = 12 Acme, 3 = 45 Cedar. getname: 1 = Acme, 2 = Cedar.
INSTANTIATE_TEST_SUITE_P(
    Targets, VendorChoiceTest,
    ::testing::Values(
        ChoiceCase{"QuoteLineByNumber", "forms/getvend", "rquo.supnum", 2, 1,
                   {{"rquo.supnum", "12"}, {"rquo.supname", kAcme}, {"rquo.phone", kAcmePhone},
                    {"rquo.code", ""}}},
        ChoiceCase{"QuoteLineByName", "forms/getname", "rquo.supname", 1, 1,
                   {{"rquo.supname", kAcme}, {"rquo.supnum", "12"}, {"rquo.phone", kAcmePhone}}},
        ChoiceCase{"BlankItemCodeTakesTheAccountCut", "forms/getvend", "raw.supnum", 2, 1,
                   {{"raw.supname", kAcme}, {"raw.phone", kAcmePhone},
                    {"raw.code", "01-4410-5500-000-1"}}},
        ChoiceCase{"ItemCodeKeptWhenSet", "forms/getname", "raw.supname", 1, 2,
                   {{"raw.supnum", "12"}, {"raw.code", "OLD-ACCOUNT"}}},
        ChoiceCase{"UsageLineNumberAlone", "forms/getvend", "rsal.supnum", 2, 1,
                   {{"rsal.supnum", "12"}, {"rsal.supname", ""}}},
        ChoiceCase{"UsageLineNameAlone", "forms/getname", "rsal.supname", 1, 1,
                   {{"rsal.supname", kAcme}, {"rsal.supnum", "0"}}},
        ChoiceCase{"DefaultVendorByNumber", "forms/getvend", "dsupnum", 2, 1,
                   {{"dsupnum", "12"}, {"dsupname", kAcme}, {"dphone", kAcmePhone}}},
        ChoiceCase{"DefaultVendorByName", "forms/getname", "dsupname", 1, 1,
                   {{"dsupname", kAcme}, {"dsupnum", "12"}, {"dphone", kAcmePhone}}},
        ChoiceCase{"BudgetInvoiceNumberByName", "forms/getname", "buinv.vendorno", 1, 1,
                   {{"buinv.vendorno", "12"}, {"buinv.vend14c", "ACME0012"},
                    {"buinv.vendor", kAcme}}},
        ChoiceCase{"BudgetInvoiceByNumber", "forms/getvend", "buinv.vendorno", 2, 1,
                   {{"buinv.vendorno", "12"}, {"buinv.vend14c", "ACME0012"},
                    {"buinv.vendor", kAcme}}},
        ChoiceCase{"SiblingNumberPair", "forms/getvend", "cnum", 2, 1,
                   {{"cnum", "12"}, {"ccode", "ACME0012"}}},
        ChoiceCase{"SiblingNumberPairByName", "forms/getname", "nnum", 1, 1,
                   {{"nnum", "12"}, {"ncode", "ACME0012"}}},
        ChoiceCase{"BrowseBound", "forms/getvend", "bsupnum", 3, 1, {{"bsupnum", "45"}}},
        ChoiceCase{"NameBound", "forms/getname", "esupname", 2, 1,
                   {{"esupname", "Cedar Fuel Co"}}},
        ChoiceCase{"ContactBound", "forms/getcntct", "bcontact", 2, 1,
                   {{"bcontact", "Ann Barn"}}},
        ChoiceCase{"PhoneBound", "forms/getphone", "ephone", 1, 1,
                   {{"ephone", "555-000-1111"}}},
        ChoiceCase{"EmployeeNumberBound", "forms/getvemp", "bemp1", 4, 1, {{"bemp1", "1234"}}},
        ChoiceCase{"EmployeeCodeBoundGetsTheCode", "forms/getvemp", "eemp14", 4, 1,
                   {{"eemp14", "EMP-0001234"}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(VendorPickerTest, TheEmployeeCodeBoundIsTextThatTheReportCompares) {
  // The variable starts as 14 blanks, the full width of an employee code.
  ASSERT_TRUE(app_.program().vars().set_or_create("bemp14", text(std::string(14, ' '))).ok());
  pick("forms/getvemp", "bemp14", ui::Script().double_click_row("list", 4));
  // Read directly rather than through read(), which trims. The padding is the point here:
  // "EMP-0001234" has 11 characters and must come back with three blanks to fill 14, still as text
  // and not as a number.
  auto v = app_.program().vars().get("bemp14");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->kind(), core::ValueKind::kText);
  EXPECT_EQ(v->as_text(), "EMP-0001234   ");
}

// --- the by-name twins -------------------------------------------------------------

TEST_F(VendorPickerTest, PreviouslyKnownAsHandsOverAndVendorNameComesBack) {
  // Builds a script step that checks where a picker stands on opening. The inner lambda captures
  // both values by copy, because it runs long after this call has returned.
  const auto at_first_row = [](std::string order, uint32_t recno) {
    return [order, recno](ui::Form& f) {
      data::Cursor* v = static_cast<libs::picker&>(f).view();
      EXPECT_EQ(v->order(), order);
      EXPECT_EQ(v->recno(), recno) << order;
    };
  };
  // Moves to the second vendor, Cedar, before handing over, so that a twin which carried the
  // position along would not be on its own first row. This script serves the first opening of
  // forms/getname, and the one queued further down serves the return to it.
  app_.host().when_opens("forms/getname", ui::Script()
                                              .then([](ui::Form& f) {
                                                ASSERT_TRUE(
                                                    static_cast<libs::picker&>(f).view()->skip(1).ok());
                                              })
                                              .click("cmdprevious"));
  // Each twin opens afresh for the same target, at the first row of its own order
  // (Cedar has no previous name; Acme comes first by name).
  app_.host().when_opens("forms/getnamep",
                         ui::Script().then(at_first_row("PNAME", 4)).click("cmdname"));
  // Row 3 by name is Delta Tire, after Acme and Cedar, since only active vendors are listed.
  app_.host().when_opens("forms/getname",
                         ui::Script().then(at_first_row("NAME8", 1)).double_click_row("list", 3));
  // Opened by hand instead of through pick(), which would queue one more script. A single scope
  // spans all three openings, so the last picker still writes to rquo.supname, the target given to
  // the first.
  app_.runtime().handle_input([&] {
    libs::Program::PopupScope scope(app_.program(), {"rquo.supname", &caller_->session()});
    ASSERT_TRUE(app_.runtime().open_form("forms/getname").ok());
  });
  EXPECT_EQ(read("rquo.supname"), "Delta Tire");
  EXPECT_EQ(read("rquo.supnum"), "3");
}

// --- the caller's views ------------------------------------------------------------

TEST_F(VendorPickerTest, TheCallersOwnViewsOfTheVendorsStayAsTheyWere) {
  data::Session& s = caller_->session();
  data::UseOptions by_name;
  by_name.order = "name8";
  // Opening without selecting keeps the caller's selected table unchanged.
  by_name.select = false;
  ASSERT_TRUE(libs::use_table(app_.program(), s, "name", by_name).ok());
  data::Cursor& own = *s.find("name");
  // Leaves out Delta, vendor 3, which is the vendor picked further down. The pick can succeed only
  // if the picker does not list through this filtered view.
  ASSERT_TRUE(own.set_filter("vendorno > 5").ok());
  ASSERT_TRUE(own.bottom().ok());  // Zenith, record 3
  // A view called name2 of the caller's own, as the ordering confirmation form keeps.
  data::UseOptions second;
  second.alias = "name2";
  second.order = "supnum";
  second.select = false;
  ASSERT_TRUE(libs::use_table(app_.program(), s, "name", second).ok());
  data::Cursor& name2 = *s.find("name2");
  // By number the last vendor is 45, which is record 4. The two views now stand on different
  // records, so a picker that moved either of them would be noticed.
  ASSERT_TRUE(name2.bottom().ok());  // 45 Cedar
  // Gives the session a known selected table, to be compared after the pickers have closed.
  ASSERT_TRUE(s.select("rquo").ok());

  // First three pickers that are cancelled, then one that writes. The view each opens must go by
  // an alias other than the two the caller holds, or it would disturb their order, filter or
  // position.
  for (const char* picker : {"forms/getvend", "forms/getname", "forms/getphone"}) {
    pick(picker, "rquo.supnum",
         ui::Script()
             .then([](ui::Form& f) {
               EXPECT_NE(static_cast<libs::picker&>(f).alias(), "NAME2");
               EXPECT_NE(static_cast<libs::picker&>(f).alias(), "NAME");
             })
             .press("ESC"));
  }
  // Row 1 by number is vendor 3. The name arriving in the quote line shows that a real choice was
  // made before the views are compared.
  pick("forms/getvend", "rquo.supnum", ui::Script().double_click_row("list", 1));
  EXPECT_EQ(read("rquo.supname"), "Delta Tire");
  EXPECT_EQ(s.selected_alias(), "RQUO");
  // Orders and aliases are reported in upper case although they were given in lower case, so the
  // comparisons use NAME8, SUPNUM and RQUO.
  EXPECT_EQ(own.order(), "NAME8");
  EXPECT_EQ(own.filter_text(), "vendorno > 5");
  EXPECT_EQ(own.recno(), 3u);
  EXPECT_EQ(name2.order(), "SUPNUM");
  EXPECT_FALSE(name2.has_filter());
  EXPECT_EQ(name2.recno(), 4u);
  EXPECT_EQ(s.find("name2_2"), nullptr) << "the picker's view closes with it";
}

}  // namespace
