// The coded-field drop-down lists: which box a binding gives, the limit they put on
// their option table while they have the focus, and account's typing and adding.
#include "app/libs/combos.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bind/session_binding.h"
#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/data/session.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/runtime.h"
#include "tests/support/app_fixture.h"
#include "tests/support/status_testing.h"
#include "tests/support/test_util.h"

namespace {

using libs::combos::cr86_box;
using libs::combos::cr87_box;
using libs::combos::options_box;
using libs::combos::sqlopt_box;
using status_testing::is_ok;

// Tests the drop-down lists in three steps: the functions that turn a binding into a box number,
// the defaults of the list classes on a form that is not shown, and lists at work on an open form
// over real table files. For the last, SetUp makes the tables, a test adds and binds its lists,
// and show() opens the form. Moving the focus then drives everything: entering a list selects and
// limits its option table, and leaving it stores the value and lifts the limit. Answers to a
// question are queued before the move that raises it. The graph preview window is checked
// separately.
struct BoxCase {
  // A plain function pointer lets one table of cases serve all four rules, so they have to share
  // this signature.
  std::optional<int> (*rule)(std::string_view);
  const char* binding;
  // No value means that no rule names the binding. A list bound that way shows its whole option
  // table.
  std::optional<int> box;
};

TEST(CombosBoxTest, BindingsGiveTheirBoxes) {
  // The near misses matter most. For options_box, oh1.hazmat and oh1.hazmatre have boxes but
  // oh1.hazmatr has none, trailing blanks are ignored, and capitals do not match. For sqlopt_box
  // the order of the stems decides: airbagsb also begins with airbag, yet must give 64 and not the
  // 63 of airbagb.
  const BoxCase cases[] = {
      // options and account: whole texts.
      {options_box, "oh1.airbags_b", 64},
      {options_box, "oh1.airbag_b", 63},
      {options_box, "oh1.hazmatre", 129},
      {options_box, "oh1.hazmat", 109},
      {options_box, "oh1.hazmatr", std::nullopt},
      {options_box, "oh1.severe", 2},
      {options_box, "oh1.severe   ", 2},
      {options_box, "OH1.SEVERE", std::nullopt},
      {options_box, "oh1.pos_d", 61},
      {options_box, "oh1.pos_e", std::nullopt},
      {options_box, "oh1.soe_b4", 82},
      {options_box, "oh1.drugtr_b2", 97},
      {options_box, "oh1.drugtr_a3", std::nullopt},
      {options_box, "oh1.type_inter", 98},
      {options_box, "oh1.type_int", std::nullopt},
      {options_box, "oh1.type_b", 71},
      {options_box, "oh1.light_2", 107},
      {options_box, "oh1.drugts_a", 92},
      {options_box, "oh1.workers", 109},
      {options_box, "oh1.unit", std::nullopt},
      {options_box, "severeb", std::nullopt},
      // sqlopt: stems as beginnings, in the prefix order.
      {sqlopt_box, "typezoneb", 110},
      {sqlopt_box, "type_intb", 98},
      {sqlopt_box, "typeb", 71},
      {sqlopt_box, "injuryc", 67},
      {sqlopt_box, "defecta", 81},
      {sqlopt_box, "airbagsb", 64},
      {sqlopt_box, "airbagb", 63},
      {sqlopt_box, "duitsb", 92},
      {sqlopt_box, "duib", 91},
      {sqlopt_box, "hazmatreb", 129},
      {sqlopt_box, "hazmatb", 109},
      {sqlopt_box, "roadcontb", 100},
      {sqlopt_box, "roadcb", 101},
      {sqlopt_box, "severeb", 2},
      {sqlopt_box, "oh1.severe", std::nullopt},
      // cr87 and cr86: whole texts.
      {cr87_box, "culvert.roadid", 8},
      {cr87_box, "culvert.inmat", 14},
      {cr87_box, "culvert.outgage", 18},
      {cr87_box, "culvert.cpoutlet", 48},
      {cr87_box, "culvert.gage3", std::nullopt},
      {cr86_box, "cr86.one", 1},
      {cr86_box, "cr86.fifteen", 1},
      {cr86_box, "cr86.sixteen", 16},
      {cr86_box, "cr86.seventeen", 17},
      {cr86_box, "cr86.eighteen", 18},
      {cr86_box, "cr86.nineteen", std::nullopt},
  };
  for (const BoxCase& c : cases) {
    // The quotes make trailing blanks in a binding visible when a case fails.
    EXPECT_EQ(c.rule(c.binding), c.box) << '"' << c.binding << '"';
  }
}

TEST(CombosClassTest, EachClassNamesItsTablesColumnsAndDefaultBinding) {
  // Declared before the host, whose callback holds a reference to it.
  std::vector<std::string> failures;
  ui::HeadlessHost host([&](const std::string& m) { failures.push_back(m); });
  ui::Runtime rt(host);
  ui::Form form(rt, "forms/coded");
  // Expected defaults of one list. The base class pointer lets a single loop check all six
  // classes; the controls stay with the form, which outlives the table of cases.
  struct Case {
    libs::combos::OptionList* list;
    const char* option_table;
    const char* record_table;
    std::vector<int> widths;
    const char* binding;
    std::optional<int> box;
  };
  // No binding is set here, so binding and box are the ones each class starts with. The box
  // follows from the binding: oh1.severe and severeb both give 2, while township has none.
  const Case cases[] = {
      {&form.add<libs::combos::township>("a", {}),
       "town",
       "oh1",
       {60, 200},
       "OH1.UNIT",
       std::nullopt},
      {&form.add<libs::combos::options>("b", {}), "oh1opt", "oh1", {49, 350}, "oh1.severe", 2},
      {&form.add<libs::combos::sqlopt>("c", {}), "oh1opt", "oh1", {49, 350}, "severeb", 2},
      {&form.add<libs::combos::account>("d", {}), "oh1opt", "oh1", {49, 350}, "oh1.severe", 2},
      {&form.add<libs::combos::cr87>("e", {}),
       "copts",
       "culvert",
       {49, 250, 250},
       "culvert.roadid",
       8},
      {&form.add<libs::combos::cr86>("f", {}), "cr86opts", "cr86", {49, 250, 250}, "cr86.one", 1},
  };
  // The control names a to f tell in a failure message which class was being checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list->name());
    EXPECT_EQ(c.list->row_source(), c.option_table);
    EXPECT_EQ(c.list->spec().record_table, c.record_table);
    std::vector<int> widths;
    for (const auto& column : c.list->columns()) widths.push_back(column.width);
    EXPECT_EQ(widths, c.widths);
    EXPECT_EQ(c.list->binding(), c.binding);
    EXPECT_EQ(c.list->box(), c.box);
    EXPECT_EQ(c.list->style(), ui::ComboBox::Style::kDropDownList);
  }
  EXPECT_TRUE(failures.empty());
}

// A form over oh1opt (options of boxes 63 and 64, in that order of records), town and
// the record table oh1.
class CombosFormTest : public ::testing::Test {
 protected:
  // The callback only collects messages; TearDown turns them into test failures.
  CombosFormTest() : host_([this](const std::string& m) { failures_.push_back(m); }), rt_(host_) {}

  void SetUp() override {
    using table::FieldType;
    ASSERT_TRUE(is_ok(table::create_table(catalog_, path("oh1opt"),
                                          {{"BOX", FieldType::kNumeric, 3},
                                           {"OPTION", FieldType::kCharacter, 6},
                                           {"DESC", FieldType::kCharacter, 30}})));
    ASSERT_TRUE(is_ok(table::create_table(catalog_, path("oh1"),
                                          {{"AIRBAGS_B", FieldType::kCharacter, 6},
                                           {"UNIT", FieldType::kCharacter, 4},
                                           {"OTHER", FieldType::kCharacter, 6}})));
    ASSERT_TRUE(is_ok(table::create_table(
        catalog_, path("town"),
        {{"UNIT", FieldType::kCharacter, 4}, {"TNAME", FieldType::kCharacter, 20}})));
    // Box 64 owns records 2 to 4, with a record of box 63 on either side, so a missing limit shows
    // up as extra rows at both ends. ABC and ABD share their first two letters for the typing
    // test, and ABX begins the same way but belongs to the other box.
    add_option(63, "BAG1", "Air bag deployed");
    add_option(64, "NONE", "Not deployed");
    add_option(64, "ABC", "First A");
    add_option(64, "ABD", "Second A");
    add_option(63, "ABX", "Of the other box");
    ASSERT_TRUE(is_ok(session_.use(path("oh1opt"))));
    ASSERT_TRUE(is_ok(session_.use(path("town"))));
    // oh1 is opened last and is therefore the selected table, which the tests expect to find
    // selected again when a list loses the focus.
    auto oh1 = session_.use(path("oh1"));
    ASSERT_TRUE(is_ok(oh1));
    // The lists are bound to fields of oh1, so it needs a record to take their values.
    ASSERT_TRUE(is_ok((*oh1)->append()));
    form_.set_data(std::make_shared<bind::SessionBinding>(session_));
  }
  void TearDown() override {
    // An open form is released as an input step while the runtime and session still exist. The
    // failures are read afterwards, so one raised by the release counts too.
    if (form_.is_open()) rt_.handle_input([&] { form_.release(); });
    for (const std::string& f : failures_) ADD_FAILURE() << f;
  }

  std::string path(const std::string& name) const { return dir_.file(name + ".dbf"); }
  // Adds the row through a table handle of its own, before the session opens oh1opt. The numbers
  // 0, 1 and 2 are the positions of BOX, OPTION and DESC in SetUp, so the two places have to
  // change together.
  void add_option(int box, const char* option, const char* desc) {
    auto t = catalog_.open(path("oh1opt"));
    ASSERT_TRUE(is_ok(t));
    ASSERT_TRUE(is_ok((*t)->append(std::vector<table::FieldValue>{
        {0, core::Value::number(core::Decimal::from_int(box)), false},
        {1, core::Value::text(option), false},
        {2, core::Value::text(desc), false}})));
  }
  // Call this after the test has added its lists. The extra text box gives the focus somewhere to
  // go, since a list stores its value and lifts its limit on being left.
  void show() {
    form_.add<ui::TextBox>("other", {0, 100, 80, 20}).set_binding("oh1.other");
    rt_.handle_input([&] { rt_.show(form_); });
    ASSERT_TRUE(form_.is_open());
  }
  // A failed read gives "?", so it cannot be taken for an empty field, which one test expects.
  std::string field(const char* name) {
    auto v = session_.get(std::string("oh1.") + name);
    return v.ok() ? std::string(core::trim_right(v->as_text())) : "?";
  }

  // The order of these members matters. Each one is built from those above it, and destruction
  // runs backwards: the form goes before the runtime and host, and the session before its catalog
  // and the folder with the files.
  testing_support::TempDir dir_;
  table::Catalog catalog_{*core::posix_env()};
  data::Session session_{catalog_};
  std::vector<std::string> failures_;
  ui::HeadlessHost host_;
  ui::Runtime rt_;
  ui::Form form_{rt_, "forms/coded"};
};

TEST_F(CombosFormTest, AListLimitsItsOptionTableToItsBoxWhileItHasTheFocus) {
  auto& list = form_.add<libs::combos::options>("cboAirbag", {0, 0, 400, 20});
  EXPECT_EQ(list.binding(), "oh1.severe");
  // Replaces the default binding, and with it the box: 2 for oh1.severe becomes 64.
  list.set_binding("oh1.airbags_b");
  EXPECT_EQ(list.columns().size(), 2u);
  EXPECT_EQ(list.columns()[1].width, 350);
  show();
  auto driver = host_.active();
  ASSERT_TRUE(driver.focus("cboAirbag"));
  EXPECT_EQ(session_.selected_alias(), "OH1OPT");
  EXPECT_EQ(session_.find("oh1opt")->filter_text(), "box = 64");
  EXPECT_EQ(list.items(), (std::vector<std::string>{"NONE", "ABC", "ABD"}));
  EXPECT_EQ(list.cells(1), (std::vector<std::string>{"NONE", "Not deployed"}));
  // Record 1 belongs to box 63, so standing on NONE means that the table has moved to the first
  // record of the list's own box.
  EXPECT_EQ(session_.get("oh1opt.option")->as_text().substr(0, 4), "NONE");
  // Rows count from 1 within the limited list, so 3 is ABD, although it is the fourth record of
  // the table.
  driver.choose("cboAirbag", 3);
  ASSERT_TRUE(driver.focus("other"));
  EXPECT_EQ(field("airbags_b"), "ABD");
  EXPECT_EQ(session_.selected_alias(), "OH1");
  EXPECT_FALSE(session_.find("oh1opt")->has_filter());
}

TEST_F(CombosFormTest, ABindingNoRuleNamesShowsEveryOptionAndTownshipSetsNoLimit) {
  auto& list = form_.add<libs::combos::options>("cboOther", {0, 0, 400, 20});
  // No rule names this binding, so all five options appear, those of both boxes.
  list.set_binding("oh1.other");
  auto& town = form_.add<libs::combos::township>("cboTown", {0, 30, 260, 20});
  town.set_binding("oh1.unit");
  show();
  auto driver = host_.active();
  ASSERT_TRUE(driver.focus("cboOther"));
  EXPECT_FALSE(session_.find("oh1opt")->has_filter());
  EXPECT_EQ(list.items().size(), 5u);
  ASSERT_TRUE(driver.focus("other"));
  // Set by hand while no list has the focus. If township handled limits as the other lists do,
  // entering it would change or clear this filter.
  ASSERT_TRUE(is_ok(session_.find("oh1opt")->set_filter("box = 63")));
  ASSERT_TRUE(driver.focus("cboTown"));
  EXPECT_EQ(session_.selected_alias(), "TOWN");
  EXPECT_EQ(session_.find("oh1opt")->filter_text(), "box = 63") << "township leaves it alone";
  ASSERT_TRUE(driver.focus("other"));
  EXPECT_EQ(session_.selected_alias(), "OH1");
}

TEST_F(CombosFormTest, AccountCompletesTypingFromTheFirstRowThatBeginsWithIt) {
  auto& list = form_.add<libs::combos::account>("cboAccount", {0, 0, 400, 20});
  list.set_binding("oh1.airbags_b");
  show();
  auto driver = host_.active();
  ASSERT_TRUE(driver.focus("cboAccount"));
  // What the box holds after the keys: the text shown, the cursor behind the typed part, and the
  // number of completed characters selected after it.
  struct Step {
    const char* keys;
    const char* shown;
    int cursor;
    int selected;
  };
  // Each step types on from the one before, so their order is fixed. After "a" the box shows ABC
  // with BC selected; "B" replaces that selection and leaves only C completed; "d" replaces the C,
  // which makes ABD with nothing left to complete.
  const Step steps[] = {
      {"a", "ABC", 1, 2},  // first in list order, either case
      {"B", "ABC", 2, 1},           {"d", "ABD", 3, 0},
      {"q", "ABDq", 4, 0},  // no row begins so: the typing stands
      {"{BACKSPACE}", "ABD", 3, 0},
  };
  for (const Step& s : steps) {
    driver.type(s.keys);
    EXPECT_EQ(list.value().as_text(), s.shown) << s.keys;
    EXPECT_EQ(list.cursor(), s.cursor) << s.keys;
    EXPECT_EQ(list.selection_length(), s.selected) << s.keys;
  }
  ASSERT_TRUE(driver.focus("other"));
  EXPECT_TRUE(host_.messages().empty()) << "ABD is one of the box's rows";
  EXPECT_EQ(field("airbags_b"), "ABD");
}

TEST_F(CombosFormTest, AccountAsksToAddAValueNotInTheTable) {
  auto& list = form_.add<libs::combos::account>("cboAccount", {0, 0, 400, 20});
  list.set_binding("oh1.airbags_b");
  show();
  auto driver = host_.active();

  // No: the text is emptied, and so is the field.
  ASSERT_TRUE(driver.focus("cboAccount"));
  driver.type("zz");
  // Queued before the focus moves, because leaving the list is what raises the question.
  host_.answer_box(ui::Answer::kNo, std::string(libs::combos::account::kNotFoundQuestion));
  ASSERT_TRUE(driver.focus("other"));
  ASSERT_EQ(host_.messages().size(), 1u);
  EXPECT_EQ(host_.messages()[0].title, "");
  EXPECT_EQ(host_.messages()[0].icon, ui::Icon::kQuestion);
  EXPECT_EQ(field("airbags_b"), "");
  // Still the five rows from SetUp, so answering No added nothing.
  EXPECT_EQ(session_.find("oh1opt")->record_count(), 5u);

  // Yes: the option is added to the table in the list's box and the field keeps it.
  ASSERT_TRUE(driver.focus("cboAccount"));
  driver.type("zz");
  host_.answer_box(ui::Answer::kYes, std::string(libs::combos::account::kNotFoundQuestion));
  ASSERT_TRUE(driver.focus("other"));
  EXPECT_EQ(field("airbags_b"), "zz");
  data::Cursor* options = session_.find("oh1opt");
  ASSERT_EQ(options->record_count(), 6u);
  // A new record goes to the end of the table, so after the five from SetUp it is number 6.
  ASSERT_TRUE(is_ok(options->go_to(6)));
  EXPECT_EQ(core::trim_right(options->get("option")->as_text()), "zz");
  // The new option must carry the list's box, or it would be missing from the list under the limit
  // box = 64.
  EXPECT_EQ(options->get("box")->to_decimal()->to_int64().value(), 64);
  // The record has to be written out already, not waiting as an unsaved change in the session.
  EXPECT_FALSE(options->has_pending());
  // Entering the list again reads its rows anew, and the added option comes last, in record order.
  ASSERT_TRUE(driver.focus("cboAccount"));
  EXPECT_EQ(list.items(), (std::vector<std::string>{"NONE", "ABC", "ABD", "zz"}));
}

TEST(GraphPreviewTest, ModalWindowThatReturnsToTheWizard) {
  core::MemoryEnv env;
  testing_support::AppFixture fixture(env, "/run");
  libs::combos::graphpreview preview(fixture.program());
  EXPECT_EQ(preview.caption(), "Graph Preview");
  EXPECT_TRUE(preview.modal());
  EXPECT_TRUE(preview.always_on_top());
  EXPECT_FALSE(preview.closable());
  EXPECT_FALSE(preview.owns_session());
  // The script is registered before show() because the window is modal and needs its click while
  // it is open. It cannot be closed by other means, as closable() is false, so cmdReturn is the
  // way out.
  fixture.host().when_opens("graphpreview", ui::Script().click("cmdReturn"));
  fixture.runtime().handle_input([&] { fixture.runtime().show(preview); });
  EXPECT_FALSE(preview.is_open());
  EXPECT_TRUE(fixture.failures().empty());
}

}  // namespace
