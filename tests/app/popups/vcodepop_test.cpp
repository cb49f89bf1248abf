// The automatic maintenance-code pop-up: temp/vcodepop over the system data folder
// (its marker nopopk and the fleet module's table fxrtab), and the field that asks for
// it when the focus enters it blank.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "app/libs/form.h"
#include "app/libs/program.h"
#include "app/libs/quillmere_rpt.h"
#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace {

using testing_support::AppFixture;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

// The folder a file is put in; kNowhere leaves it out.
enum class Where { kNowhere, kSystemData, kData };

// A working folder whose system data folder (cfsysdrv + cfsysdir + cfi) is fleet/data/,
// beside the data folder data/.
struct Fleet {
  explicit Fleet(core::MemoryEnv& env)
      : app(env, "/run", {{"cfsysdir", text("fleet\\")}}), env_(env) {
    EXPECT_TRUE(env.create_dir("/run/fleet").ok());
    EXPECT_TRUE(env.create_dir(system_data()).ok());
  }
  std::string system_data() const { return "/run/fleet/data/"; }
  // Writes an empty file, because the cases depend on the name being present in a folder and not
  // on its content. The folder and the name are joined as they are, so the folder has to end in a
  // slash.
  void put(const std::string& name, Where where) {
    if (where == Where::kNowhere) return;
    const std::string dir = where == Where::kSystemData ? system_data() : app.data_dir();
    EXPECT_TRUE(core::write_file_atomic(env_, dir + name, "").ok());
  }

  AppFixture app;

 private:
  // A reference, so the environment must outlive this object.
  core::MemoryEnv& env_;
};

struct RoutineCase {
  const char* name;
  Where nopopk;
  Where fxrtab;
  bool opens;
};
void PrintTo(const RoutineCase& c, std::ostream* os) { *os << c.name; }

class VcodepopTest : public ::testing::TestWithParam<RoutineCase> {};

// Runs the routine directly, without a form, inside a request for raw.vcode. It checks whether the
// picker opened, that no message came, and that the caller's selected table is the same
// afterwards.
TEST_P(VcodepopTest, OpensThePickerOnlyWithTheFleetTableAndWithoutTheMarker) {
  const RoutineCase& c = GetParam();
  core::MemoryEnv env;
  Fleet fleet(env);
  fleet.put("nopopk", c.nopopk);
  // Written in capitals here and in small letters in the fixture below, and the picker is expected
  // with both, so the lookup must not depend on case.
  fleet.put("FXRTAB.DBF", c.fxrtab);
  AppFixture& app = fleet.app;
  data::Session& caller = app.program().main_session();
  ASSERT_TRUE(caller.use(app.install("rsal")).ok());
  // Opened last, so this is the selected table when the routine starts. The script selects rsal
  // while the picker is open, and the check at the end then shows that the routine puts the
  // selection back.
  ASSERT_TRUE(caller.use(app.install("hvljpono")).ok());
  bool opened = false;
  if (c.opens) {
    app.host().when_opens("forms/getvcode", ui::Script()
                                                .then([&](ui::Form&) {
                                                  opened = true;
                                                  EXPECT_EQ(app.program().popup()->target,
                                                            "raw.vcode");
                                                  (void)caller.select("rsal");
                                                })
                                                .close());
  }
  app.runtime().handle_input([&] {
    // The request lasts as long as this object, so the routine has to run within the same block.
    libs::Program::PopupScope scope(app.program(), {"raw.vcode", &caller});
    ASSERT_TRUE(app.runtime().run_routine("temp/vcodepop").ok());
  });
  EXPECT_EQ(opened, c.opens);
  EXPECT_TRUE(app.host().messages().empty()) << "never a message";
  EXPECT_EQ(caller.selected_alias(), "HVLJPONO");
  for (const std::string& f : app.failures()) ADD_FAILURE() << "host: " << f;
}

// Just the system data folder counts. A table in data/ opens nothing, and a marker in data/ does
// not stop the picker when the table is in fleet/data/.
INSTANTIATE_TEST_SUITE_P(
    Folders, VcodepopTest,
    ::testing::Values(
        RoutineCase{"NoFleetTable", Where::kNowhere, Where::kNowhere, false},
        RoutineCase{"FleetTable", Where::kNowhere, Where::kSystemData, true},
        RoutineCase{"FleetTableOnlyInTheDataFolder", Where::kNowhere, Where::kData, false},
        RoutineCase{"Marker", Where::kSystemData, Where::kSystemData, false},
        RoutineCase{"MarkerOnlyInTheDataFolder", Where::kData, Where::kSystemData, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

// An item form's item and maintenance-code fields over raw.
class ItemForm : public libs::rptform {
 public:
  // The code field has a focus handler of its own as well as the pop-up on blank entry. The
  // counter shows that the first still runs when the second is added.
  explicit ItemForm(libs::Program& program) : rptform(program, "forms/testitem") {
    add<ui::TextBox>("txttagnum", ui::Rect{8, 8, 100, 24}).set_binding("raw.tagnum");
    auto& vcode = add<ui::TextBox>("txtvcode", ui::Rect{8, 40, 100, 24});
    vcode.set_binding("raw.vcode");
    vcode.on_got_focus = [this] { ++entered; };
    popup_on_blank_entry(vcode, "temp/vcodepop");
  }
  int entered = 0;

 protected:
  bool load() override { return use_table("raw").ok() && rptform::load(); }
};

class BlankEntryTest : public ::testing::Test {
 protected:
  // Record 1 has a blank code and record 2 holds OIL. The fleet table is put in place for all the
  // tests here, so a picker that stays shut has another cause.
  BlankEntryTest() : fleet_(env_) {
    app().install("raw");
    app().add("raw", {{"tagnum", text("A100")}, {"vcode", text("")}});
    app().add("raw", {{"tagnum", text("A200")}, {"vcode", text("OIL")}});
    fleet_.put("fxrtab.dbf", Where::kSystemData);
    libs::Program& program = app().program();
    app().runtime().register_form(
        "forms/testitem", [&program](ui::Runtime&) { return std::make_unique<ItemForm>(program); });
    EXPECT_TRUE(app().host().open("forms/testitem").ok());
    form_ = static_cast<ItemForm*>(app().runtime().find_form("forms/testitem"));
  }
  ~BlankEntryTest() override {
    for (const std::string& f : app().failures()) ADD_FAILURE() << "host: " << f;
  }
  AppFixture& app() { return fleet_.app; }
  ui::FormDriver driver() { return app().host().form("forms/testitem"); }

  // Declared before fleet_, which is built from it and must be destroyed first.
  core::MemoryEnv env_;
  Fleet fleet_;
  // Not owned: the runtime holds the form that the factory made.
  ItemForm* form_ = nullptr;
};

// The script writes the code into the form's own record while the picker is open, as a choice
// would. The field must then show it without a further step, padded to six characters: BRAKE and
// one blank.
TEST_F(BlankEntryTest, EnteringABlankCodeOpensThePickerAndTheFieldShowsItsChoice) {
  ASSERT_NE(form_, nullptr);
  app().host().when_opens(
      "forms/getvcode",
      ui::Script()
          .then([&](ui::Form&) {
            EXPECT_EQ(app().program().popup()->target, "raw.vcode");
            ASSERT_TRUE(form_->session().replace("raw.vcode", text("BRAKE")).ok());
          })
          .close());
  ui::FormDriver form = driver();
  ASSERT_TRUE(form.focus("txtvcode"));
  // One entry counts once, although a picker opened and closed in between.
  EXPECT_EQ(form_->entered, 1) << "the field's own focus handler ran too";
  EXPECT_EQ(form_->focused()->name(), "txtvcode");
  EXPECT_EQ(form.text("txtvcode"), "BRAKE ");
  EXPECT_EQ(app().program().text_var("popfield1"), "raw.vcode");
  // Now holding a code, the field opens nothing when entered again.
  ASSERT_TRUE(form.focus("txttagnum"));
  ASSERT_TRUE(form.focus("txtvcode"));
}

TEST_F(BlankEntryTest, AFieldThatHoldsACodeOpensNothing) {
  ASSERT_TRUE(form_->session().find("raw")->go_to(2).ok());
  // The record was changed through the session, so the form has to read it again before the focus
  // moves.
  form_->refresh();
  ASSERT_TRUE(driver().focus("txtvcode"));
  EXPECT_EQ(driver().text("txtvcode"), "OIL   ");
}

// Leaving the picker with ESC writes nothing. The field keeps its six blanks and the focus, so the
// user can type a code.
TEST_F(BlankEntryTest, AClosedPickerLeavesTheFieldBlankAndFocused) {
  app().host().when_opens("forms/getvcode", ui::Script().press("ESC"));
  ASSERT_TRUE(driver().focus("txtvcode"));
  EXPECT_EQ(form_->focused()->name(), "txtvcode");
  EXPECT_EQ(driver().text("txtvcode"), "      ");
}

TEST_F(BlankEntryTest, TheMarkerKeepsThePickerShut) {
  // Written after the form has opened, so the marker must be looked up when the field is entered
  // and not when the form loads.
  fleet_.put("NOPOPK", Where::kSystemData);
  ASSERT_TRUE(driver().focus("txtvcode"));
  EXPECT_TRUE(app().host().messages().empty());
}

}  // namespace
