// The location picker on the picker base: its key rule for every kind of target, its
// list, and the caller's view of the same table left as it was.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "app/forms/getinvl.h"
#include "app/libs/form.h"
#include "app/libs/program.h"
#include "platform/core/memory_env.h"
#include "platform/ui/grid.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace {

using testing_support::AppFixture;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

// A caller with a usage line and its own view of the locations, in name order and
// standing on the last name.
class Caller : public libs::form {
 public:
  explicit Caller(libs::Program& program) : libs::form(program, "forms/caller") {}

 protected:
  // The chain stops at the first failure and hands it back as false. The name order must be set
  // before bottom(), which then lands on "Salt yard", code YARD; in record order the last would be
  // NORTH.
  bool load() override {
    data::UseOptions by_name;
    by_name.order = "cname";
    return use_table("rinvloc", by_name).ok() && session().find("rinvloc")->bottom().ok() &&
           use_table("rsal").ok();
  }
};

class GetinvlTest : public ::testing::Test {
 protected:
  // The locations are records 1 YARD, 2 MAIN and 3 NORTH, so record order differs from code order.
  // The index has to be built before the caller is shown, because its load() asks for the order
  // cname.
  GetinvlTest() : app_(env_, "/run") {
    app_.install("rinvloc");
    for (const auto& [loc, name] : {std::pair{"YARD", "Salt yard"}, std::pair{"MAIN", "Main garage"},
                                    std::pair{"NORTH", "North shed"}}) {
      app_.add("rinvloc", {{"loc", text(loc)}, {"cname", text(name)}});
    }
    app_.index("rinvloc");
    app_.install("rsal");
    // The line starts with a location and a cost of its own, so the tests can see both an unwanted
    // overwrite and a fill that goes too far.
    app_.add("rsal", {{"tagnum", text("A100")}, {"loc", text("MAIN")},
                      {"cost", core::Value::number(*core::Decimal::parse("4.5"))}});
    caller_ = std::make_unique<Caller>(app_.program());
    app_.runtime().handle_input([&] { app_.runtime().show(*caller_); });
  }
  ~GetinvlTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  // Opens the picker for `target` in the caller's session and acts in it.
  void pick(const std::string& target, ui::Script script) {
    app_.host().when_opens("forms/getinvl", std::move(script));
    app_.runtime().handle_input([&] {
      // Names the target and the caller's session for as long as the picker is open; the scope
      // ends with the lambda.
      libs::Program::PopupScope scope(app_.program(), {target, &caller_->session()});
      ASSERT_TRUE(app_.runtime().open_form("forms/getinvl").ok());
    });
  }
  std::string var(const std::string& name) {
    auto v = app_.program().vars().get(name);
    return v.ok() ? v->as_text() : "<missing>";
  }
  // Uses the display form because the tests read a number as well: the cost appears as "4.5".
  // Character values keep their padding.
  std::string field(const std::string& binding) {
    auto v = caller_->session().get(binding);
    return v.ok() ? v->display() : "<missing>";
  }

  core::MemoryEnv env_;
  AppFixture app_;
  // Declared last and so destroyed first, while the program it was built on still exists.
  std::unique_ptr<Caller> caller_;
};

struct KeyCase {
  const char* name;
  std::string target;
  bool variable;  // assigned to the variable of the target's name, else a field
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class GetinvlKeyTest : public GetinvlTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GetinvlKeyTest, TheChosenCodeGoesToAVariableOrToTheCallersField) {
  const KeyCase& c = GetParam();
  pick(c.target, ui::Script().double_click_row("list", 2));  // loc order: MAIN, NORTH, YARD
  EXPECT_EQ(app_.runtime().find_form("forms/getinvl"), nullptr);
  if (c.variable) {
    // The value has the field's full width, five letters and five blanks, so the variable takes
    // the code padded. The usage line must keep MAIN, since a variable target leaves the caller's
    // fields alone.
    EXPECT_EQ(var(c.target), "NORTH     ");
    EXPECT_EQ(field("rsal.loc"), "MAIN      ");
  } else {
    EXPECT_EQ(field(c.target), "NORTH     ");
    EXPECT_EQ(field("rsal.cost"), "4.5") << "nothing but the code is filled";
    EXPECT_FALSE(app_.program().vars().exists(c.target));
  }
}

// Position rules count from 1 and ignore what follows, so "bminvloc6" passes with "invloc" at 3.
// "stockplace" fits no position but has no alias and is still a variable. An alias makes the
// target a field, written with a dot or with an arrow.
INSTANTIATE_TEST_SUITE_P(
    Targets, GetinvlKeyTest,
    ::testing::Values(KeyCase{"DefaultLocation", "cfinvloc", true},      // "invloc" at 3
                      KeyCase{"InvlocAtThree", "bminvloc6", true},      // "invloc" at 3
                      KeyCase{"LocAtFour", "begloc", true},              // "loc" at 4
                      KeyCase{"LocAtTwo", "cloct", true},                // "loc" at 2
                      KeyCase{"MatlocAtTwo", "rmatloc1", true},          // mended
                      KeyCase{"NameWithoutAlias", "stockplace", true},  // mended: no "."
                      KeyCase{"UsageLine", "rsal.loc", false},
                      KeyCase{"ArrowForm", "rsal->loc", false}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(GetinvlTest, ListsTheLocationsInCodeOrderUnderTheirHeadings) {
  pick("cfinvloc", ui::Script()
                       .then([](ui::Form& f) {
                         EXPECT_EQ(f.caption(), "Select Inventory Location");
                         EXPECT_FALSE(f.window_state() == ui::WindowState::kMaximized);
                         auto* list = f.find_as<ui::Grid>("list");
                         ASSERT_NE(list, nullptr);
                         ASSERT_EQ(list->row_count(), 3);
                         EXPECT_EQ(list->column_at(1)->header(), "Location");
                         EXPECT_EQ(list->cell_text(1, *list->column_at(1)).substr(0, 4), "MAIN");
                         EXPECT_EQ(list->cell_text(3, *list->column_at(2)).substr(0, 9), "Salt yard");
                       })
                       .press("ESC"));
  // The variable holds MAIN before the picker opens, so finding the same value afterwards, and not
  // "<missing>", shows that Esc left it alone.
  EXPECT_EQ(var("cfinvloc"), "MAIN      ") << "Esc writes nothing";
}

TEST_F(GetinvlTest, TheCallersViewOfTheSameTableKeepsItsOrderAndRecord) {
  // Refers to the caller's cursor itself, so the later checks see any change that the picker made
  // to it.
  data::Cursor& own = *caller_->session().find("rinvloc");
  // Fixes the selected work area beforehand, so the check for RSAL at the end shows that the
  // picker restored it.
  ASSERT_TRUE(caller_->session().select("rsal").ok());
  pick("rsal.loc", ui::Script().then([](ui::Form& f) {
                     // The caller already has the table open as RINVLOC, so the picker's second
                     // opening in the same session gets a numbered alias. Its separate cursor is
                     // what lets it sort by code and move without disturbing the caller's.
                     EXPECT_EQ(static_cast<libs::picker&>(f).alias(), "RINVLOC_2");
                   }).double_click_row("list", 3));
  EXPECT_EQ(field("rsal.loc"), "YARD      ");
  EXPECT_EQ(own.order(), "CNAME");
  EXPECT_EQ(own.get("loc")->as_text(), "YARD      ");
  EXPECT_EQ(caller_->session().selected_alias(), "RSAL");
  EXPECT_EQ(caller_->session().find("rinvloc_2"), nullptr) << "the picker's view is closed";
}

}  // namespace
