// System Variables driven through the headless host over a fixture working folder
// (/run: control.mem, the data folder data\, the update folder NEWTALVO).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/forms/sysvarj.h"
#include "app/libs/hvljv9_app.h"
#include "app/temp/hvljv9_app.h"
#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/data/session.h"
#include "platform/data/variables.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/keys.h"
#include "tests/support/app_fixture.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_util.h"

namespace {

using testing_support::AppFixture;
using Kind = ui::HeadlessHost::Message::Kind;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

// One workstation run over a working folder: the fixture, the counter installed, the form
// registered.
class Station {
 public:
  // The environment is passed by reference and must outlive the Station. The counter table goes in
  // without a record, so a test that needs a starting number adds one itself before it opens the
  // form.
  Station(core::Env& env, std::string folder, const AppFixture::Vars& extra = {})
      : app(env, std::move(folder), extra) {
    app.install("hvljpono");
  }
  // Whatever failures the host collected during the run become non-fatal test failures here, so a
  // test needs no check of its own for them. The destructor body runs before the member app is
  // destroyed, so the list can still be read.
  ~Station() {
    for (const std::string& f : app.failures()) ADD_FAILURE() << "host: " << f;
  }

  // For tests that count on the form opening: a refused open is recorded as a failure. The test of
  // a refused form calls the host directly instead.
  ui::FormDriver open() {
    auto opened = app.host().open("forms/sysvarj");
    EXPECT_TRUE(opened.ok()) << opened.status().to_string();
    return app.host().form("forms/sysvarj");
  }
  // Confirm and Abort close the form when they succeed, so this tells a finished action from one
  // that was held back.
  bool is_open() { return app.runtime().find_form("forms/sysvarj") != nullptr; }
  // Replaces what a text field holds by `keys`, then leaves it with Tab.
  void retype(ui::FormDriver& form, const char* control, const std::string& keys) {
    // The closing Tab makes the field check its value. A refused value leaves the focus where it
    // was, which CounterTest relies on. Empty keys leave the field blank.
    form.focus(control);
    std::string clear;
    // Forty-five deletes cover the data location, the widest field retyped here: "data\" and 40
    // blanks make 45. A wider field would need a higher count, or old characters could stay behind
    // the typed ones.
    for (int i = 0; i < 45; ++i) clear += "{DEL}";
    form.type(clear + keys + "{TAB}");
  }
  // The value held by the running program, which can differ from the one in control.mem until
  // Confirm saves it. The "<missing>" text keeps an absent variable apart from a blank one.
  std::string var(const char* name) {
    auto v = app.program().vars().get(name);
    return v.ok() ? v->as_text() : "<missing>";
  }
  // A variable of control.mem as the next start reads it.
  std::string saved(const char* name) {
    // A fresh set of variables, filled from the file alone, so nothing the running program holds
    // in memory can show up in the answer.
    data::Variables vars;
    EXPECT_TRUE(vars.restore(app.env(), app.folder() + "/control.mem").ok());
    auto v = vars.get(name);
    return v.ok() ? v->as_text() : "<missing>";
  }
  std::string counter_on_disk() {
    data::Session reader(app.catalog());
    auto c = reader.use(app.table_path("hvljpono"));
    if (!c.ok() || !(*c)->on_record()) return "<none>";
    auto v = (*c)->get("lstpono");
    return v.ok() ? v->as_text() : "?";
  }
  // ASSERT in a helper leaves the helper and not the test, so after a failed write the test goes
  // on and may report further failures.
  void write(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(core::write_file_atomic(app.env(), path, bytes).ok()) << path;
  }
  bool exists(const std::string& path) { return app.env().exists(path); }
  // An empty file gives "" and an unreadable one "<missing>", so comparing with "" also proves
  // that the file exists.
  std::string read(const std::string& path) {
    auto r = core::read_file(app.env(), path);
    return r.ok() ? *r : "<missing>";
  }
  std::vector<std::string> texts() { return app.host().message_texts(); }
  // The program's start-up (application object, menu bar, framework pads), its
  // quick-start picker put away, so that the form runs as from the menu.
  libs::app_application& start_program() {
    // Starts as kEnded so that the check below fails if the start-up lambda never runs.
    temp::Outcome outcome = temp::Outcome::kEnded;
    app.runtime().handle_input([&] { outcome = temp::hvljv9_app(app.program()); });
    EXPECT_EQ(outcome, temp::Outcome::kRunning);
    if (app.runtime().find_form("app_favoritepicker") != nullptr) {
      app.host().form("app_favoritepicker").click("cmdCancel");
    }
    return *app.program().goApp();
  }
  // The path must hold at least one entry, because the failure message names its last one.
  void choose(const std::vector<std::string>& path) {
    EXPECT_TRUE(app.host().choose_menu(path).ok()) << path.back();
  }

  // Public, so that tests can reach the host, the runtime and the program directly for steps that
  // have no helper.
  AppFixture app;
};

class SysvarjTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so files written by one test are not
  // seen by the next. As a member it also outlives the Station, which is a local of the test body.
  core::MemoryEnv env_;
};

// --- the data folder ---------------------------------------------------------------

struct LocationCase {
  const char* name;
  std::string typed;
  // The value expected in the folder variables after upper-casing and after a closing backslash is
  // added where one is lacking and fits.
  std::string stored;
};
// Lets GoogleTest print the case by its name in failure reports instead of dumping the bytes of
// the struct.
void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

// Carries no environment, since the parameter is its whole purpose; the test body makes its own.
class DataLocationTest : public ::testing::TestWithParam<LocationCase> {};

// One letter short of the field's 45, so the added backslash just fits. With one more letter the
// field is full and the value is stored without a backslash.
const std::string k44(44, 'D');

TEST_P(DataLocationTest, ConfirmSavesTheLocationForAllElevenFolders) {
  core::MemoryEnv env;
  // The backup drive is given trailing blanks on purpose: the last check expects Confirm to save
  // it trimmed, as "A:\".
  Station run(env, "/run", {{"cfbakdrv", text("A:\\    ")}});
  ui::FormDriver form = run.open();
  EXPECT_EQ(form.text("txtdataloc"), "data\\" + std::string(40, ' '));
  run.retype(form, "txtdataloc", GetParam().typed);
  form.click("cmdconfirm");
  // Fatal, because the values below mean something only once Confirm has gone through.
  ASSERT_FALSE(run.is_open());
  for (const char* name :
       {"cfi", "cfb", "cfc", "cfs", "cfg", "cfbu", "cff", "cft", "cfm", "cfv", "cfz"}) {
    // Both copies are compared: the program must use the new folder at once, and the next start
    // must find the same one.
    EXPECT_EQ(run.var(name), GetParam().stored) << name;
    EXPECT_EQ(run.saved(name), GetParam().stored) << name;
  }
  EXPECT_EQ(run.saved("cfbakdrv"), "A:\\");
}

// "newdata" gains its backslash, while "garage\data\" must not get a second one. An emptied field
// still gets the backslash and is stored as "\" alone.
INSTANTIATE_TEST_SUITE_P(Cases, DataLocationTest,
                         ::testing::Values(LocationCase{"WithoutBackslash", "newdata", "NEWDATA\\"},
                                           LocationCase{"WithBackslash", "garage\\data\\",
                                                        "GARAGE\\DATA\\"},
                                           LocationCase{"FortyFourLetters", k44, k44 + "\\"},
                                           LocationCase{"FortyFiveLetters", k44 + "E", k44 + "E"},
                                           LocationCase{"Empty", "", "\\"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(SysvarjTest, SelectDirectoryPutsTheChosenFolderAndCancelEmptiesTheField) {
  Station run(env_, "/run");
  ui::FormDriver form = run.open();
  // A folder below the working folder is shown relative to it, so /run/depot/stock becomes
  // "depot\stock\": 12 characters, padded with 33 blanks to 45. A folder elsewhere, as in the next
  // step, keeps its leading backslash.
  run.app.host().answer_folder("/run/depot/stock");
  form.click("cmdselect");
  EXPECT_EQ(form.text("txtdataloc"), "depot\\stock\\" + std::string(33, ' '));
  run.app.host().answer_folder("/srv/shared");
  form.click("cmdselect");
  EXPECT_EQ(form.text("txtdataloc"), "\\srv\\shared\\" + std::string(33, ' '));
  // Cancel does not bring back the previous folder; the field ends up as 45 blanks.
  run.app.host().answer_cancel();
  form.click("cmdselect");
  EXPECT_EQ(form.text("txtdataloc"), std::string(45, ' '));
  // The cancelled dialog counts too, so three clicks give three entries.
  ASSERT_EQ(run.app.host().dialogs().size(), 3u);
  EXPECT_EQ(run.app.host().dialogs()[0].kind, "folder");
}

// --- control.mem ---------------------------------------------------------------------

TEST_F(SysvarjTest, ConfirmKeepsSiblingSettingsAndAddsTheOwnersAddressBlank) {
  Station run(env_, "/run",
              {{"cfpartp", text("Cost Table File")},
               {"cfmatp", text("QMR Master File")},
               {"cfcity", text("Brookfield")},
               {"cfaddr1", text("100 County Garage Rd      ")}});
  ui::FormDriver form = run.open();
  // The company name is not among the values given above; it comes from the fixture's own
  // settings.
  EXPECT_EQ(form.text("txtcompany"), "Test County Road Department");
  form.click("cmdconfirm");
  ASSERT_FALSE(run.is_open());
  EXPECT_EQ(run.saved("cfpartp"), "Cost Table File");
  EXPECT_EQ(run.saved("cfmatp"), "QMR Master File");
  EXPECT_EQ(run.saved("cfcompany"), "Test County Road Department");
  EXPECT_EQ(run.saved("cfaddr1"), "100 County Garage Rd      ");
  // "Brookfield" has 10 letters and is saved padded to 20, while the 26-character address line
  // above is saved at the length it came with.
  EXPECT_EQ(run.saved("cfcity"), "Brookfield" + std::string(10, ' '));
  // State, zip and township were not given, yet Confirm saves them as blanks of their full width,
  // so the next start finds them defined.
  EXPECT_EQ(run.saved("cfstate"), std::string(2, ' '));
  EXPECT_EQ(run.saved("cfzip"), std::string(12, ' '));
  EXPECT_EQ(run.saved("cftwp"), std::string(3, ' '));
  EXPECT_EQ(run.saved("cfinvloc"), "MAIN      ");
  EXPECT_TRUE(run.texts().empty());
}

TEST_F(SysvarjTest, TypedValuesAreUpperCasedWhereTheFieldSaysAndStoredOnLeaving) {
  Station run(env_, "/run", {{"cfphone", text("555-0100")}, {"cfaddr2", text("Box 7   ")}});
  ui::FormDriver form = run.open();
  run.retype(form, "txtphone", "ext twelve");
  // Checked before any Confirm: leaving the field is enough to change the variable. The ten
  // letters are padded to the field's 40.
  EXPECT_EQ(run.var("cfphone"), "EXT TWELVE" + std::string(30, ' '));
  // Address lines keep the stored width and the letters as typed.
  run.retype(form, "txtaddr2", "Box 12");
  // The stored "Box 7   " is 8 characters wide, so "Box 12" is padded to 8 as well.
  EXPECT_EQ(run.var("cfaddr2"), "Box 12  ");
  run.retype(form, "txtinvloc", "shop2");
  EXPECT_EQ(run.var("cfinvloc"), "SHOP2     ");
}

// Abort keeps what was typed into fields bound to run-wide values for the rest of the
// run; control.mem, and so the next start, keep the old default location, and the
// counter keeps its stored number.
TEST_F(SysvarjTest, AbortKeepsATypedDefaultLocationForThisRunOnly) {
  Station run(env_, "/run");
  // The record has to be there before the form opens, because the form shows the counter it finds
  // at that moment.
  run.app.add("hvljpono", {{"lstpono", text("0000000042")}});
  ui::FormDriver form = run.open();
  EXPECT_EQ(form.text("txtlstpono"), "0000000042");
  run.retype(form, "txtinvloc", "yard");
  run.retype(form, "txtlstpono", "77");
  form.click("cmdabort");
  ASSERT_FALSE(run.is_open());
  // The two edits end differently: the location was written to the variable on leaving the field,
  // while the counter was a pending table edit that Abort throws away.
  EXPECT_EQ(run.var("cfinvloc"), "YARD      ");
  EXPECT_EQ(run.saved("cfinvloc"), "MAIN      ");
  EXPECT_EQ(run.counter_on_disk(), "0000000042");
  // Confirm leaves Alt+S as the last key, as the next test shows; Abort must not.
  EXPECT_FALSE(run.app.runtime().last_key() == ui::Key::alt('S'));

  // Reads control.mem again, which replaces the typed YARD with the saved MAIN.
  ASSERT_TRUE(run.app.program().restore_configuration());  // the next start
  EXPECT_EQ(run.var("cfinvloc"), "MAIN      ");
}

TEST_F(SysvarjTest, ConfirmStoresTheCounterClosesAndDropsTheSystemPadAgain) {
  Station run(env_, "/run");  // the counter ships without its record
  ui::FormDriver form = run.open();
  // Without a record the field shows ten blanks, the counter's width.
  EXPECT_EQ(form.text("txtlstpono"), std::string(10, ' '));
  run.retype(form, "txtlstpono", "0000000105");
  form.click("cmdconfirm");
  ASSERT_FALSE(run.is_open());
  // The table had no record at the start, so Confirm must have added one to hold the number.
  EXPECT_EQ(run.counter_on_disk(), "0000000105");
  // Alt+S is the key that drops the menu bar's System pad, as the last test of the file shows with
  // the form closed.
  EXPECT_TRUE(run.app.runtime().last_key() == ui::Key::alt('S'));
}

// --- the requisition counter --------------------------------------------------------

struct CounterCase {
  const char* name;
  std::string typed;
  // Whether Tab may leave the field. If not, the test expects the message, the focus kept in the
  // field and the old number on disk.
  bool accepted;
};
void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }

class CounterTest : public ::testing::TestWithParam<CounterCase> {};

TEST_P(CounterTest, LeavingTheFieldAcceptsBlankOrANumberNotBelowZero) {
  core::MemoryEnv env;
  Station run(env, "/run");
  run.app.add("hvljpono", {{"lstpono", text("0000000042")}});
  ui::FormDriver form = run.open();
  run.retype(form, "txtlstpono", GetParam().typed);
  // A copy taken right after Tab, so that messages from the later Confirm click cannot disturb the
  // count.
  const std::vector<std::string> shown = run.texts();
  if (!GetParam().accepted) {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "P.O. Number must be numeric");
    // A wait message and not a box, so the test queues no answer for it.
    EXPECT_EQ(run.app.host().messages()[0].kind, Kind::kWait);
    ASSERT_NE(form.form()->focused(), nullptr);
    EXPECT_EQ(form.form()->focused()->name(), "txtlstpono");
    // Clicking the button would first have to leave the counter field, so a bad number blocks
    // Confirm as well and nothing is stored.
    form.click("cmdconfirm");  // the field still refuses to be left
    EXPECT_TRUE(run.is_open());
    EXPECT_EQ(run.counter_on_disk(), "0000000042");
    return;
  }
  EXPECT_TRUE(shown.empty());
  form.click("cmdconfirm");
  ASSERT_FALSE(run.is_open());
  std::string stored = GetParam().typed;
  // The counter is text ten characters wide and is stored as typed: "  42" keeps its leading
  // blanks and gains six behind. The blank case replaces the old number with ten blanks.
  stored.resize(10, ' ');
  EXPECT_EQ(run.counter_on_disk(), stored);
}

// "-5" is a number but below zero, so it gets the same message as the letters. "12.5" passes,
// since one decimal point is allowed, and "0000123" keeps its zeros.
INSTANTIATE_TEST_SUITE_P(Cases, CounterTest,
                         ::testing::Values(CounterCase{"Letters", "ABC", false},
                                           CounterCase{"Negative", "-5", false},
                                           CounterCase{"DigitsThenLetter", "12A", false},
                                           CounterCase{"TwoPoints", "1.2.3", false},
                                           CounterCase{"BlankInside", "12 34", false},
                                           CounterCase{"PointAlone", ".", false},
                                           CounterCase{"Blank", "", true},
                                           CounterCase{"LeadingZeros", "0000123", true},
                                           CounterCase{"LeadingBlanks", "  42", true},
                                           CounterCase{"Decimal", "12.5", true}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// Another workstation holds the counter's record: the commit's own message, the form
// stays open, and a later Confirm stores the number.
TEST(SysvarjCommitTest, AFailedCounterCommitIsReportedAndKeepsTheFormOpen) {
  // The peer is a separate process and cannot see an in-memory environment, so this test works on
  // real files in a temporary folder.
  testing_support::TempDir dir;
  Station run(*core::posix_env(), dir.path().string() + "/run");
  run.app.add("hvljpono", {{"lstpono", text("0000000042")}});
  testing_support::PeerProcess peer;
  // The peer opens the table ahead of time, so that taking the lock later is a single step.
  ASSERT_EQ(peer.send("ses B use " + run.app.table_path("hvljpono")), "1");
  ui::FormDriver form = run.open();
  run.retype(form, "txtlstpono", "43");
  // Locked after the typing and just before Confirm, so that the commit is the step that meets the
  // lock.
  ASSERT_EQ(peer.send("ses B lock hvljpono 1"), "ok");
  // Queued before the click, because the box comes up while Confirm is still running. The text
  // given is the message the box is expected to show.
  run.app.host().answer_box(ui::Answer::kOk,
                            "Failed to update table: Record in use by another user");
  form.click("cmdconfirm");
  ASSERT_TRUE(run.is_open());
  // The failed commit also drops the typed 43 and the field shows the stored number again, so the
  // user has to type the number anew.
  EXPECT_EQ(form.text("txtlstpono"), "0000000042");
  EXPECT_EQ(run.saved("cfi"), "data\\");  // the steps before the commit ran
  ASSERT_EQ(peer.send("ses B unlock hvljpono 1"), "ok");
  run.retype(form, "txtlstpono", "44");
  form.click("cmdconfirm");
  EXPECT_FALSE(run.is_open());
  EXPECT_EQ(run.counter_on_disk(), "44        ");
}

// --- option markers --------------------------------------------------------------------

struct MarkerCase {
  const char* control;
  // The marker's file name, without extension; it also names the test case.
  const char* stem;
  bool in_data;     // the data folder, else the program folder
  const char* on;   // the choice that wants the marker present
  const char* off;  // the other
};
// The stem is enough to tell the cases apart in a failure report.
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.stem; }

class MarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerTest, ChoiceShowsTheMarkerAndConfirmMakesOrDeletesIt) {
  const MarkerCase& c = GetParam();
  core::MemoryEnv env;
  Station run(env, "/run");
  const std::string marker = (c.in_data ? "/run/data/" : "/run/") + std::string(c.stem);
  // The template lies in the data folder even for the markers kept in the program folder, and the
  // test expects its content in both kinds.
  run.write("/run/data/FXPCOPY.EXE", "MZ template");

  // Absent: the off choice; every deletion of a missing marker is quiet.
  ui::FormDriver form = run.open();
  EXPECT_EQ(form.text(c.control), c.off);
  form.choose(c.control, c.on);
  form.click("cmdconfirm");
  ASSERT_FALSE(run.is_open());
  // Comparing the content shows that the marker is a copy of the template and not just an empty
  // file.
  EXPECT_EQ(run.read(marker), "MZ template");

  // The second form works out its choice from the file on disk, which shows that the marker itself
  // is the stored setting.
  ui::FormDriver again = run.open();
  EXPECT_EQ(again.text(c.control), c.on);
  again.choose(c.control, c.off);
  again.click("cmdconfirm");
  EXPECT_FALSE(run.exists(marker));
  // Covers both rounds: neither making nor deleting a marker may show a message.
  EXPECT_TRUE(run.texts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Markers, MarkerTest,
    ::testing::Values(MarkerCase{"cborightj", "rightj", true, "Yes", "No"},
                      MarkerCase{"cboqtyedit", "qtyedit", true, "Yes", "No"},
                      // The reverse of its marker: "No" means reqcomp is present.
                      MarkerCase{"cboreqcomp", "reqcomp", true, "No", "Yes"},
                      MarkerCase{"cbomaxk", "maxk", false, "Maximized", "Normal"},
                      MarkerCase{"cbocapslock", "capslock", false, "Yes", "No"}),
    [](const auto& tp) { return std::string(tp.param.stem); });

TEST_F(SysvarjTest, MarkersGoToTheNewDataFolderAsEmptyFilesWithoutTheTemplate) {
  Station run(env_, "/run");
  // Created beforehand, so the test does not depend on Confirm making a missing data folder.
  ASSERT_TRUE(env_.create_dir("/run/depot").ok());
  // The template exists in the old folder only. The empty markers expected below show that Confirm
  // looks for it in the new one.
  run.write("/run/data/FXPCOPY.EXE", "old folder's template");
  run.write("/run/data/rightj", "");
  ui::FormDriver form = run.open();
  EXPECT_EQ(form.text("cborightj"), "Yes");
  run.retype(form, "txtdataloc", "depot");
  form.choose("cboqtyedit", "Yes");
  form.click("cmdconfirm");
  ASSERT_FALSE(run.is_open());
  // The folder on disk is "depot"; the typed location is upper case.
  EXPECT_EQ(run.read("/run/depot/qtyedit"), "");
  // The choice was already "Yes" and was not touched, yet the marker must be made in the new
  // folder too, or the option would be lost with the move.
  EXPECT_EQ(run.read("/run/depot/rightj"), "");
  EXPECT_TRUE(run.exists("/run/data/rightj"));  // the old folder is left alone
  // The new location has to take effect before the markers are written; otherwise qtyedit would
  // land here.
  EXPECT_FALSE(run.exists("/run/data/qtyedit"));
  EXPECT_TRUE(run.texts().empty());
}

TEST_F(SysvarjTest, CapsLockFollowsTheChoiceThroughTheHost) {
  Station run(env_, "/run");
  ui::FormDriver form = run.open();
  form.choose("cbocapslock", "Yes");
  form.click("cmdconfirm");
  EXPECT_TRUE(run.app.host().caps_lock());
  // Confirms without touching the choice, so the form must have read "Yes" from the marker; a
  // wrong default would switch Caps Lock off here.
  ui::FormDriver second = run.open();
  second.click("cmdconfirm");  // the marker stays, and so does Caps Lock
  EXPECT_TRUE(run.app.host().caps_lock());
  ui::FormDriver third = run.open();
  third.choose("cbocapslock", "No");
  third.click("cmdconfirm");
  EXPECT_FALSE(run.app.host().caps_lock());
}

// --- the warning sound -----------------------------------------------------------------

struct SoundCase {
  const char* name;
  // The sound in use is the one of the three missing from the program folder: with whoops.wav and
  // silence.wav present, the box shows Beep.
  std::vector<std::string> present;  // sound files of the program folder before
  std::vector<std::string> update;   // files of NEWTALVO
  const char* shown;                 // what the box shows on opening
  const char* chosen;
  std::vector<std::string> after;  // sound files of the program folder after
  // The contents carry "old" or "new" in front, which tells a file left alone from one taken out
  // of NEWTALVO.
  const char* urgent;              // Urgent.wav's content after
};
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class SoundTest : public ::testing::TestWithParam<SoundCase> {};

// The three sounds that can be chosen. Urgent.wav is not among them, because it holds the sound in
// use under a fixed name.
const std::vector<std::string> kAll = {"beep.wav", "whoops.wav", "silence.wav"};

TEST_P(SoundTest, ConfirmExchangesTheWarningSound) {
  const SoundCase& c = GetParam();
  core::MemoryEnv env;
  Station run(env, "/run");
  ASSERT_TRUE(env.create_dir("/run/NEWTALVO").ok());
  for (const std::string& f : c.present) run.write("/run/" + f, "old " + f);
  // The update copies differ from the program folder's in their first word, so the final check can
  // tell which copy ended up in Urgent.wav.
  for (const std::string& f : c.update) run.write("/run/NEWTALVO/" + f, "new " + f);
  run.write("/run/Urgent.wav", "old urgent");
  ui::FormDriver form = run.open();
  EXPECT_EQ(form.text("cbosound"), c.shown);
  form.choose("cbosound", c.chosen);
  form.click("cmdconfirm");
  ASSERT_FALSE(run.is_open());
  for (const std::string& f : kAll) {
    // Compared in both directions: a sound that should have gone but is still there fails just
    // like one that was not restored.
    const bool expected = std::find(c.after.begin(), c.after.end(), f) != c.after.end();
    EXPECT_EQ(run.exists("/run/" + f), expected) << f;
  }
  EXPECT_EQ(run.read("/run/Urgent.wav"), c.urgent);
  EXPECT_TRUE(run.texts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundTest,
    ::testing::Values(SoundCase{"CurrentChoiceChangesNothing",
                                {"whoops.wav", "silence.wav"},
                                kAll,
                                "Beep",
                                "Beep",
                                {"whoops.wav", "silence.wav"},
                                "old urgent"},
                      SoundCase{"BeepToWhoops",
                                {"whoops.wav", "silence.wav"},
                                kAll,
                                "Beep",
                                "Whoops",
                                {"beep.wav", "silence.wav"},
                                "new whoops.wav"},
                      SoundCase{"SilenceToBeep",
                                {"beep.wav", "whoops.wav"},
                                kAll,
                                "Silence",
                                "Beep",
                                {"whoops.wav", "silence.wav"},
                                "new beep.wav"},
                      SoundCase{"WhoopsToSilence",
                                {"beep.wav", "silence.wav"},
                                kAll,
                                "Whoops",
                                "Silence",
                                {"beep.wav", "whoops.wav"},
                                "new silence.wav"},
                      // NEWTALVO lacks the sound to restore: skipped without a message.
                      SoundCase{"MissingUpdateFile",
                                {"whoops.wav", "silence.wav"},
                                {"silence.wav"},
                                "Beep",
                                "Silence",
                                {"whoops.wav"},
                                "new silence.wav"},
                      SoundCase{
                          "NoneOfTheThreeShowsBeep", {}, kAll, "Beep", "Whoops", {}, "old urgent"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// --- pop-up requests -----------------------------------------------------------------

struct PopupCase {
  const char* name;
  // The field or button that has the focus when the key is pressed.
  const char* control;
  const char* key;
  bool locations;       // rinvloc installed
  std::string message;  // "" none
};
void PrintTo(const PopupCase& c, std::ostream* os) { *os << c.name; }

class PopupTest : public ::testing::TestWithParam<PopupCase> {};

TEST_P(PopupTest, OnlyTheDefaultLocationOffersTheFirstPopup) {
  const PopupCase& c = GetParam();
  core::MemoryEnv env;
  Station run(env, "/run");
  if (c.locations) run.app.install("rinvloc");
  // The location picker's stand-in: a modal form that takes the target and stores a
  // location into it.
  std::string target;
  // Replaces the real picker, so these cases test just the request: which key and field start it,
  // and which variable it is told to fill.
  run.app.runtime().register_form("forms/getinvl", [](ui::Runtime& rt) {
    auto picker = std::make_unique<ui::Form>(rt, "forms/getinvl");
    picker->set_modal(true);
    return picker;
  });
  const std::string key = c.key;
  // The picker is expected for F10 or F5, on the default location, with the table installed. The
  // other cases must end in a message or, for F6, in nothing at all.
  const bool opens =
      c.locations && std::string(c.control) == "txtinvloc" && (key == "F10" || key == "F5");
  if (opens) {
    data::Variables& vars = run.app.program().vars();
    // Set up before the key press, because the modal form runs and closes inside it; afterwards it
    // would be too late to act on it.
    run.app.host().when_opens("forms/getinvl", ui::Script()
                                                   .then([&](ui::Form&) {
                                                     // Popfield1 holds the name of the variable to fill,
                                                     // which is cfinvloc and not the name of the control.
                                                     target = vars.get("popfield1")->as_text();
                                                     (void)vars.set_existing("cfinvloc",
                                                                             text("NORTH     "));
                                                   })
                                                   .close());
  }
  ui::FormDriver form = run.open();
  form.focus(c.control);
  form.press(c.key);
  // Neither a refused request nor a finished pick may close the form.
  EXPECT_TRUE(run.is_open());
  const std::vector<std::string> shown = run.texts();
  if (c.message.empty()) {
    EXPECT_TRUE(shown.empty());
  } else {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], c.message);
  }
  if (opens) {
    EXPECT_EQ(target, "cfinvloc");
    // The script changed the variable alone, so this shows that the form refreshes the field after
    // the picker has closed.
    EXPECT_EQ(form.text("txtinvloc"), "NORTH     ");
  }
  form.click("cmdabort");
}

// The missing table is reported when the request is otherwise valid. A wrong field, a button or
// F11 gets the other message, even with the table installed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupTest,
    ::testing::Values(PopupCase{"NoLocationTable", "txtinvloc", "F10", false,
                                "Inventory Locations File not found"},
                      PopupCase{"PickerOpens", "txtinvloc", "F10", true, ""},
                      PopupCase{"FiveAsksAsTenDoes", "txtinvloc", "F5", true, ""},
                      PopupCase{"SecondPopup", "txtinvloc", "F11", true,
                                "Popup selection is not available for this field"},
                      PopupCase{"OtherField", "txtaddr1", "F10", true,
                                "Popup selection is not available for this field"},
                      PopupCase{"CounterField", "txtlstpono", "F10", true,
                                "Popup selection is not available for this field"},
                      PopupCase{"SixIsNoRequestHere", "txtinvloc", "F6", true, ""},
                      PopupCase{"OnAButton", "cmdconfirm", "F10", true,
                                "Popup selection is not available for this field"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The real location picker: F10 on the default location lists rinvloc, and the row
// chosen becomes cfinvloc; no table changes.
TEST_F(SysvarjTest, F10OnTheDefaultLocationPicksFromTheLocationTable) {
  Station run(env_, "/run");
  run.app.install("rinvloc");
  for (const char* loc : {"YARD", "MAIN", "NORTH"}) run.app.add("rinvloc", {{"loc", text(loc)}});
  run.app.index("rinvloc");
  // Queued ahead of the key press, since the modal picker must be answered before press returns.
  run.app.host().when_opens("forms/getinvl", ui::Script().double_click_row("list", 2));
  ui::FormDriver form = run.open();
  form.focus("txtinvloc");
  form.press("F10");
  EXPECT_EQ(run.var("cfinvloc"), "NORTH     ");
  EXPECT_EQ(form.text("txtinvloc"), "NORTH     ");
  // The variable's name stays in popfield1 after the pick, although the request itself is over.
  EXPECT_EQ(run.var("popfield1"), "cfinvloc");
  EXPECT_EQ(run.app.program().popup(), nullptr) << "the request ended with the call";
  EXPECT_TRUE(run.texts().empty());
  form.click("cmdabort");
}

TEST_F(SysvarjTest, ACounterTableThatCannotOpenRefusesTheForm) {
  Station run(env_, "/run");
  // Removed after the Station has installed it and before the form opens, so the form's own
  // opening of the table is what fails.
  ASSERT_TRUE(env_.remove(run.app.table_path("hvljpono")).ok());
  // The stop box needs an answer waiting. The form is then opened through the host, because the
  // helper open() would count the refusal as a failure.
  run.app.host().answer_box(ui::Answer::kOk);
  (void)run.app.host().open("forms/sysvarj");
  EXPECT_FALSE(run.is_open());
  ASSERT_EQ(run.app.host().messages().size(), 1u);
  EXPECT_EQ(run.app.host().messages()[0].icon, ui::Icon::kStop);
}

// --- the framework's pads on this form ---------------------------------------------

TEST_F(SysvarjTest, FrameworkPadsActOnTheFormsDataContext) {
  Station run(env_, "/run");
  run.app.add("hvljpono", {{"lstpono", text("0000000042")}});
  // The application object must exist before the form opens, since the test asks it for the active
  // session.
  libs::app_application& app = run.start_program();
  ui::FormDriver form = run.open();
  data::Session* session = app.active_session();
  ASSERT_NE(session, nullptr) << "the counter's data context";
  EXPECT_EQ(session->selected_alias(), "HVLJPONO");
  // The form works in a session of its own, so Revert and Save on the menu act on the counter
  // without reaching the program's main session.
  EXPECT_NE(session, &run.app.program().main_session());

  run.retype(form, "txtlstpono", "77");
  run.choose({"File", "Revert"});
  EXPECT_EQ(form.text("txtlstpono"), "0000000042") << "File > Revert discards the edit";
  EXPECT_EQ(run.counter_on_disk(), "0000000042");
  run.retype(form, "txtlstpono", "78");
  run.choose({"File", "Save"});
  // Save writes the counter while the form stays open; no Confirm is involved.
  EXPECT_EQ(run.counter_on_disk(), "78        ") << "File > Save commits it";

  run.choose({"Go", "Bottom"});
  // With a single record, going to the bottom must stay on it and keep showing the saved number.
  EXPECT_EQ(form.text("txtlstpono"), "78        ");
  run.choose({"File", "Print..."});
  ASSERT_EQ(run.app.host().previews().size(), 1u);
  EXPECT_EQ(run.app.host().previews()[0].pages, 1);
  form.click("cmdabort");
  EXPECT_EQ(app.active_session(), nullptr) << "the form's data context left with it";
}

// Under the program's menu bar, whose Favorites and System pads answer Alt+A and Alt+S.
TEST_F(SysvarjTest, ItsAccessLettersWinOverTheMenuBarsKeys) {
  Station run(env_, "/run");
  run.start_program();
  ui::FormDriver form = run.open();
  // The answer has to be waiting before Alt+S, which opens the folder dialog at once.
  run.app.host().answer_folder("/run/depot");
  form.press("ALT+S");
  EXPECT_EQ(form.text("txtdataloc"), "depot\\" + std::string(39, ' ')) << "Select Directory";
  form.press("ALT+A");
  EXPECT_FALSE(run.is_open()) << "Abort";
  // Both keys were used up by the form, so neither dropped a pad of the menu bar.
  EXPECT_TRUE(run.app.host().dropped_pads().empty());
  // Sent through the runtime, because the form that the driver stood for is closed.
  run.app.runtime().press(ui::Key::parse("ALT+S").value());
  EXPECT_EQ(run.app.host().dropped_pads(), std::vector<std::string>{"system"})
      << "with the form gone the key is the menu's";
}

}  // namespace
