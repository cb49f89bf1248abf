// The kit's own steps: the layout of a declared control table, the declarations every
// Program registers, and the runtime reporting what fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/form.h"
#include "app/libs/layout.h"
#include "platform/core/memory_env.h"
#include "platform/ui/control.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace {

using libs::Ctl;
using libs::Place;
using testing_support::AppFixture;

// Exercises the kit through its visible results: control rectangles, marked captions, registered
// names, message boxes, and the data session a form ends up with. Tests that need a runtime create
// an in-memory environment first and then the fixture that uses it. Showing and releasing forms,
// and the calls expected to fail, run inside handle_input, as they would during a user's input.
// The results are read afterwards from the form, the host or the program.
TEST(LayoutTest, PlacesCaptionsFieldsRowsColumnsAndTheButtonBar) {
  core::MemoryEnv env;
  AppFixture app(env, "/run");
  ui::Form form(app.runtime(), "forms/laidout");
  form.set_rect({0, 0, 600, 300});
  // The first row starts at 10 and rows are 25 apart. Each column triple gives the label's x, the
  // label's width and the field's x, so {300, 80, 390} puts a label at 300 to 380 and its field at
  // 390.
  const libs::LayoutSpec spec = {.top = 10, .row_height = 20, .pitch = 25,
                                 .columns = {{10, 100, 120}, {300, 80, 390}}};
  libs::place_controls(form,
                       {{.name = "one", .caption = "One", .binding = "cfone", .width = 150},
                        {.name = "two", .caption = "Two", .column = 1, .place = Place::kSameRow},
                        {.kind = Ctl::kButton, .name = "pick", .caption = "Pick", .width = 60,
                         .access = 'k', .place = Place::kBeside},
                        {.kind = Ctl::kDropDownList, .name = "three", .caption = "Three", .gap = 5,
                         .items = {"Yes", "No"}},
                        {.kind = Ctl::kButton, .name = "ok", .caption = "OK", .access = 'O',
                         .place = Place::kBar},
                        {.kind = Ctl::kButton, .name = "cancel", .caption = "Cancel",
                         .place = Place::kBar}},
                       spec);
  const auto rect = [&](const char* name) { return form.find(name)->rect(); };
  EXPECT_EQ(rect("one_label"), (ui::Rect{10, 10, 100, 20}));
  EXPECT_EQ(rect("one"), (ui::Rect{120, 10, 150, 20}));
  EXPECT_EQ(form.find("one")->binding(), "cfone");
  EXPECT_EQ(rect("two_label"), (ui::Rect{300, 10, 80, 20}));
  // No width was declared for this field, so it gets the default of 130.
  EXPECT_EQ(rect("two"), (ui::Rect{390, 10, 130, 20}));
  // The field before it ends at 390 + 130 = 520, and a gap of 10 gives 530. The button is 24 high
  // against a row of 20, so it starts 2 above the row to stay centred on it.
  EXPECT_EQ(rect("pick"), (ui::Rect{530, 8, 60, 24}));
  EXPECT_EQ(form.find_as<ui::CommandButton>("pick")->access_key(), 'k');
  // The second row would start at 10 + 25 = 35, and the control's own gap of 5 moves it to 40.
  EXPECT_EQ(rect("three"), (ui::Rect{120, 40, 130, 20}));
  // The bar: two buttons of 110 with 30 between, centred under the last row.
  EXPECT_EQ(rect("ok"), (ui::Rect{175, 80, 110, 30}));
  // The bar is 110 + 30 + 110 = 250 wide, which leaves (600 - 250) / 2 = 175 on the left of the
  // 600 wide form. The second button follows at 175 + 110 + 30 = 315.
  EXPECT_EQ(rect("cancel"), (ui::Rect{315, 80, 110, 30}));
  // Labels come before their fields in the form's controls (and so in tab order).
  std::vector<std::string> names;
  // Only the fields have a separate label; a button's caption is drawn on the button and adds no
  // control.
  for (const auto& c : form.controls()) names.push_back(c->name());
  EXPECT_EQ(names, (std::vector<std::string>{"one_label", "one", "two_label", "two", "pick",
                                             "three_label", "three", "ok", "cancel"}));
}

// The mark is a backslash and a less-than sign put before the first matching letter, so 'o' splits
// "Abort" after "Ab". A letter that isn't in the caption, or a key of 0, leaves the text
// unchanged.
TEST(LayoutTest, AccessKeysMarkTheFirstLetterOfAnyCase) {
  EXPECT_EQ(libs::with_access_key("Select Directory", 'S'), "\\<Select Directory");
  EXPECT_EQ(libs::with_access_key("Abort", 'o'), "Ab\\<ort");
  EXPECT_EQ(libs::with_access_key("Abort", 'z'), "Abort");
  EXPECT_EQ(libs::with_access_key("Abort", 0), "Abort");
}

TEST(DeclareTest, EveryProgramRegistersTheDeclaredFormsAndRoutines) {
  core::MemoryEnv env;
  AppFixture app(env, "/run");
  // The test registers nothing itself, so these names must come from setting up the fixture. They
  // are only looked up, not opened or run.
  for (const char* form : {"forms/sysvarj", "forms/getinvl", "forms/password"}) {
    EXPECT_TRUE(app.runtime().has_form(form)) << form;
  }
  for (const char* routine : {"temp/hvljpop", "temp/hvljpop2", "temp/delwork", "temp/endprg",
                              "temp/hvljv9_app", "temp/updhvlj"}) {
    EXPECT_TRUE(app.runtime().has_routine(routine)) << routine;
  }
}

TEST(ReportTest, AFormThatCannotOpenAndAFailingRoutineAreShownByTheRuntime) {
  core::MemoryEnv env;
  AppFixture app(env, "/run");
  app.runtime().register_routine("temp/failing",
                                 [] { return core::Status::IOError("the disk is full"); });
  // This form is registered, but its factory yields no form, which is a different failure from the
  // unknown name opened first.
  app.runtime().register_form("forms/unmade", [](ui::Runtime&) { return nullptr; });
  // The answers are queued beforehand because the boxes come up inside the calls below, one for
  // each of the three failures.
  for (int i = 0; i < 3; ++i) app.host().answer_box(ui::Answer::kOk);
  app.runtime().handle_input([&] {
    EXPECT_FALSE(app.runtime().open_form("forms/nosuch").ok());
    EXPECT_FALSE(app.runtime().run_routine("temp/failing").ok());
    EXPECT_FALSE(app.runtime().open_form("forms/unmade").ok());
  });
  // An assertion that stops the test, since the lines below index the messages. They are in the
  // order of the calls.
  ASSERT_EQ(app.host().messages().size(), 3u);
  EXPECT_EQ(app.host().messages()[0].icon, ui::Icon::kStop);
  EXPECT_NE(app.host().messages()[0].text.find("forms/nosuch"), std::string::npos);
  EXPECT_NE(app.host().messages()[1].text.find("the disk is full"), std::string::npos);
  EXPECT_NE(app.host().messages()[2].text.find("forms/unmade"), std::string::npos);
  // Failures shown to the user this way are not also recorded as failures of the fixture.
  EXPECT_TRUE(app.failures().empty());
}

TEST(FormTest, AFormsOwnSessionIsEnrolledWhileItIsOpen) {
  core::MemoryEnv env;
  AppFixture app(env, "/run");
  // The table has to be in place before use_table can open it; the name that was not installed
  // gives kNotFound below.
  app.install("rinvloc");
  libs::form form(app.program(), "forms/plain");
  ASSERT_TRUE(form.use_table("rinvloc").ok());
  EXPECT_EQ(app.program().sessions().owned_by(&form), &form.session());
  EXPECT_EQ(form.session().find("rinvloc")->alias(), "RINVLOC");
  EXPECT_EQ(form.use_table("nosuch").status().code(), core::StatusCode::kNotFound);
  app.runtime().handle_input([&] { app.runtime().show(form); });
  app.runtime().handle_input([&] { form.release(); });
  // Release ends the enrolment and closes the session's tables, but the form is a local object and
  // its session can still be asked.
  EXPECT_EQ(app.program().sessions().owned_by(&form), nullptr);
  EXPECT_TRUE(form.session().aliases().empty());
}

// Which session a form gets, opened while a form with a session of its own is active.
TEST(FormTest, DataContextsOverAnActiveForm) {
  core::MemoryEnv env;
  AppFixture app(env, "/run");
  libs::form active(app.program(), "forms/active");
  app.runtime().handle_input([&] { app.runtime().show(active); });
  ASSERT_EQ(app.runtime().active_form(), &active);
  struct Case {
    libs::DataContext context;
    data::Session* expected;  // nullptr: a session of its own
  };
  // Each new form is built while `active` is the active form and is never shown, so the caller is
  // the same for all three cases.
  for (const Case& c : {Case{libs::DataContext::kOwn, nullptr},
                        Case{libs::DataContext::kCaller, &active.session()},
                        Case{libs::DataContext::kMain, &app.program().main_session()}}) {
    libs::form form(app.program(), "forms/next", c.context);
    EXPECT_EQ(form.owns_session(), c.expected == nullptr);
    if (c.expected != nullptr) {
      EXPECT_EQ(&form.session(), c.expected);
    } else {
      // An own session must differ from both sessions it could have shared, not just from the
      // caller's.
      EXPECT_NE(&form.session(), &active.session());
      EXPECT_NE(&form.session(), &app.program().main_session());
    }
  }
  // Only `active` was shown, so only it is released; the forms of the loop simply go out of scope.
  app.runtime().handle_input([&] { active.release(); });
}

}  // namespace
