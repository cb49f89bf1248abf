// The pop-up target of one request: a picker, a dispatcher called inside it and the
// sort twin the picker hands over to all run within the one request, and each reads
// its own call's target; the choice lands in the caller's record.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/libs/dispatch.h"
#include "app/libs/form.h"
#include "app/libs/picker.h"
#include "app/libs/program.h"
#include "platform/core/memory_env.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace {

using testing_support::AppFixture;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

// A location picker in code order that hands over to its twin in name order.
const libs::PickerDecl& by_code() {
  static const libs::PickerDecl decl = {
      .caption = "Locations by code",
      .table = "rinvloc",
      .alias = "rinvloc",
      .order = "loc",
      .columns = {{.field = "loc", .heading = "Location"}},
      .buttons = {{.kind = libs::PickerButton::Kind::kHandOver,
                   .name = "cmdname",
                   .caption = "By \\<Name",
                   .twin = "forms/getinvl2"}},
      .key = {.field = "loc"},
  };
  return decl;
}
const libs::PickerDecl& by_name() {
  static const libs::PickerDecl decl = {
      .caption = "Locations by name",
      .table = "rinvloc",
      .alias = "rinvloc",
      .order = "cname",
      .columns = {{.field = "cname", .heading = "Facility Name"}},
      .key = {.field = "loc"},
  };
  return decl;
}

class Caller : public libs::form {
 public:
  explicit Caller(libs::Program& program) : libs::form(program, "forms/caller") {
    add<ui::TextBox>("txtloc", ui::Rect{8, 8, 100, 24}).set_binding("rsal.loc");
  }

 protected:
  bool load() override { return use_table("rsal").ok() && use_table("hvljpono").ok(); }
};

TEST(PopfieldTest, NestedCallsAndSortTwinsEachReadTheirOwnRequestsTarget) {
  core::MemoryEnv env;
  AppFixture app(env, "/run");
  app.install("rinvloc");
  app.add("rinvloc", {{"loc", text("YARD")}, {"cname", text("Salt yard")}});
  app.add("rinvloc", {{"loc", text("MAIN")}, {"cname", text("Main garage")}});
  app.index("rinvloc");
  app.install("rsal");
  app.add("rsal", {{"tagnum", text("A100")}, {"loc", text("")}});
  app.install("hvljpono");
  app.install("name");  // the vendor picker of the inner call lists it
  app.index("name");
  libs::Program& program = app.program();
  for (const auto& [name, decl] :
       {std::pair{"forms/getinvl", &by_code()}, std::pair{"forms/getinvl2", &by_name()}}) {
    app.runtime().register_form(name, [&program, name, decl](ui::Runtime&) {
      return std::make_unique<libs::picker>(program, name, *decl);
    });
  }
  Caller caller(program);
  app.runtime().handle_input([&] { app.runtime().show(caller); });
  ASSERT_EQ(caller.session().selected_alias(), "HVLJPONO");

  std::string nested;  // what the picker of the inner call saw
  std::string after;   // the target once the inner call returned
  std::string twin;    // what the twin saw
  app.host().when_opens(
      "forms/getvend",
      ui::Script().then([&](ui::Form&) { nested = program.popup()->target; }).close());
  app.host().when_opens(
      "forms/getinvl",
      ui::Script()
          .then([&](ui::Form&) {
            // A dispatcher asked from inside the picker (an item editor's F10).
            libs::Program::PopupScope inner(program, {"raw2.supnum", &caller.session()});
            ASSERT_TRUE(app.runtime().run_routine("temp/raw2pop").ok());
          })
          .then([&](ui::Form&) { after = program.popup()->target; })
          .click("cmdname"));
  app.host().when_opens("forms/getinvl2", ui::Script()
                                              .then([&](ui::Form& f) {
                                                twin = static_cast<libs::picker&>(f).target();
                                              })
                                              .double_click_row("list", 1));  // Main garage
  ui::FormDriver form = app.host().form("forms/caller");
  ASSERT_TRUE(form.focus("txtloc"));
  app.runtime().handle_input([&] { caller.request_popup("temp/hvljpop"); });

  EXPECT_EQ(nested, "raw2.supnum");
  EXPECT_EQ(after, "rsal.loc") << "the inner call gave the picker's request back";
  EXPECT_EQ(twin, "rsal.loc") << "the twin serves the same request";
  EXPECT_EQ(program.popup(), nullptr) << "the target lives as long as the request";
  EXPECT_EQ(program.text_var("popfield1"), "rsal.loc");
  EXPECT_EQ(form.text("txtloc").substr(0, 4), "MAIN") << "chosen in the twin, shown after";
  EXPECT_EQ(caller.session().selected_alias(), "HVLJPONO");
  EXPECT_EQ(app.runtime().find_form("forms/getinvl"), nullptr);
  EXPECT_EQ(app.runtime().find_form("forms/getinvl2"), nullptr);
  for (const std::string& f : app.failures()) ADD_FAILURE() << "host: " << f;
}

// A dispatcher run outside any request (a routine calling it with popfield1 set)
// serves popfield1 as its own call's target, in the main session.
TEST(PopfieldTest, ADispatcherCalledAloneServesPopfield1ForItsCall) {
  core::MemoryEnv env;
  AppFixture app(env, "/run");
  app.install("raw");  // the item picker's table, with its tags
  app.index("raw");
  libs::Program& program = app.program();
  ASSERT_TRUE(program.vars().declare_public("popfield1").ok());
  ASSERT_TRUE(program.vars().set_existing("popfield1", text("rsal.tagnum")).ok());
  std::string seen;
  app.host().when_opens("forms/getraw", ui::Script()
                                            .then([&](ui::Form&) {
                                              seen = program.popup()->target;
                                              EXPECT_EQ(program.popup()->session,
                                                        &program.main_session());
                                            })
                                            .close());
  app.runtime().handle_input([&] { ASSERT_TRUE(app.runtime().run_routine("temp/hvljpop").ok()); });
  EXPECT_EQ(seen, "rsal.tagnum");
  EXPECT_EQ(program.popup(), nullptr);
  for (const std::string& f : app.failures()) ADD_FAILURE() << "host: " << f;
}

}  // namespace
