// The start-up over fixture folders: configuration restored from control.mem, the
// single-instance lock taken before the password, the password dialog, the emergency
// exit and the splash timing, all through the headless driver.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/libs/hvljv9_app.h"
#include "app/libs/program.h"
#include "app/temp/hvljv9_app.h"
#include "platform/core/date.h"
#include "platform/core/instance_lock.h"
#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "platform/framework/application.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/runtime.h"

namespace {

using core::Value;
using Outcome = temp::Outcome;
using Kind = ui::HeadlessHost::Message::Kind;

// The tests drive one start-up routine, temp::hvljv9_app, over an in-memory file system, so a
// start reads and writes no real folder. A fixture writes the .mem files, builds the Program on
// first use and runs the routine inside the runtime's input handler. Window scripts and box
// answers are queued on the headless host beforehand, because the start has finished by the time
// control returns to the test. The tests then look at the outcome, the variables, the recorded
// messages and the lock. The last tests leave the program out and drive the timed splash alone on
// the same hand-moved clock.
constexpr const char* kFolder = "/run";
constexpr const char* kStation = "GARAGE1JSMITH";

// Driver time: moves only when a wait asks it to, or when a test says so.
class DriverClock final : public framework::SplashClock {
 public:
  int64_t now_ms() override { return now_; }
  bool wait_for_input(int64_t ms) override {
    // An input due within the wait ends it at the input's time, not at the full length: at 300
    // with an input at 1000, a wait of 1700 leaves the clock at 1000. An input already past
    // returns true without moving time, since max keeps the clock from going back. The input stays
    // set, so later waits see it too.
    if (input_at_ && *input_at_ <= now_ + ms) {
      now_ = std::max(now_, *input_at_);
      return true;
    }
    now_ += ms;
    return false;
  }
  void advance(int64_t ms) { now_ += ms; }
  void input_at(int64_t ms) { input_at_ = ms; }

 private:
  int64_t now_ = 0;
  std::optional<int64_t> input_at_;
};

Value text(const std::string& s) { return Value::text(s); }
core::Date ymd(int y, int m, int d) { return core::Date::from_ymd(y, m, d).value(); }

// Member order matters here. The host's callback writes to failures_, the runtime refers to the
// host and the splash to the clock, so each is declared after what it uses. The program holds
// pointers to the environment and the splash as well as the runtime, and comes last so that it is
// destroyed first.
class StartupTest : public ::testing::Test {
 protected:
  StartupTest()
      : host_([this](const std::string& m) { failures_.push_back(m); }), rt_(host_), splash_(clock_) {
    EXPECT_TRUE(env_.create_dir(kFolder).ok());
    EXPECT_TRUE(env_.create_dir("/tmp").ok());
  }

  // The ASSERT lines leave this helper, not the calling test, so after a failed write the test
  // goes on and reports its own failures too.
  void write_mem(const std::string& name, const std::vector<std::pair<std::string, Value>>& vars) {
    data::MemFile mem = data::MemFile::empty();
    for (const auto& [n, v] : vars) ASSERT_TRUE(mem.set(n, v).ok()) << n;
    ASSERT_TRUE(mem.write(env_, std::string(kFolder) + "/" + name).ok());
  }
  // The values are chosen to show what the start changes. Four texts carry trailing blanks, of
  // which three are trimmed and cfcompany is not; cfsysdate holds an old date that must be
  // replaced by today's. from_units(125, 1) is 125 with one decimal place, 12.5.
  void write_control() {
    write_mem("control.mem", {{"cfi", text("/data/   ")},
                              {"cfb", text("/backup/  ")},
                              {"cfsysdrv", text("C:  ")},
                              {"cfcompany", text("Demo County  ")},
                              {"cfrate", Value::number(core::Decimal::from_units(125, 1))},
                              {"cfstart", Value::date(ymd(2020, 1, 2))},
                              {"cfonline", Value::logical(true)},
                              {"cfsysdate", Value::date(ymd(2001, 1, 1))}});
  }

  // Built on the first call and then kept for the whole test, so a second start() runs in the same
  // program, with the variables and application object the first one left.
  libs::Program& program() {
    if (!program_) {
      libs::StartOptions options;
      options.env = &env_;
      options.folder = kFolder;
      options.workstation = kStation;
      options.temp_folder = "/tmp/";
      options.splash = &splash_;
      program_ = std::make_unique<libs::Program>(rt_, options);
    }
    return *program_;
  }
  Outcome start() {
    // Starts as kEnded, so a handler that did not run would read as a start that ended and not as
    // a running one. The lambda writes to this local by reference, which needs handle_input to run
    // it before returning.
    Outcome outcome = Outcome::kEnded;
    rt_.handle_input([&] { outcome = temp::hvljv9_app(program()); });
    return outcome;
  }
  // Gives /run/QMRGARAGE1JSMITH.dbf for the station above. The station name is part of the file
  // name, which is what gives two users on one machine separate locks.
  std::string lock_path() const { return std::string(kFolder) + "/QMR" + kStation + ".dbf"; }
  // A missing variable and one that is not text both read as "<absent>", so a comparison fails
  // with a readable value instead of reading an error result.
  std::string var_text(const std::string& name) {
    const core::Result<Value> v = program().vars().get(name);
    return v.ok() && v->kind() == core::ValueKind::kText ? v->as_text() : "<absent>";
  }
  int shown(const std::string& form) const {
    int n = 0;
    for (const std::string& f : host_.shown_forms()) n += f == form ? 1 : 0;
    return n;
  }

  // Script failures reach the host's callback outside the test's own checks, so they are gathered
  // and reported here. front() is evaluated only when the check fails, when the list has at least
  // one element.
  void TearDown() override { EXPECT_TRUE(failures_.empty()) << failures_.front(); }

  core::MemoryEnv env_;
  std::vector<std::string> failures_;
  ui::HeadlessHost host_;
  ui::Runtime rt_;
  DriverClock clock_;
  framework::TimedSplash splash_;
  std::unique_ptr<libs::Program> program_;
};

TEST_F(StartupTest, RestoresControlTrimsFolderValuesAndSetsRunWideValues) {
  write_control();
  ASSERT_EQ(start(), Outcome::kRunning);
  data::Variables& vars = program().vars();

  EXPECT_EQ(var_text("cfi"), "/data/");
  EXPECT_EQ(var_text("cfb"), "/backup/");
  EXPECT_EQ(var_text("cfsysdrv"), "C:");
  EXPECT_EQ(var_text("cfcompany"), "Demo County  ") << "only the fifteen folder values are trimmed";
  EXPECT_EQ(vars.get("cfrate")->display(), "12.5");
  EXPECT_EQ(vars.get("cfstart")->as_date(), ymd(2020, 1, 2));
  EXPECT_TRUE(vars.get("cfonline")->as_logical());
  EXPECT_EQ(vars.get("cfsysdate")->as_date(), core::Date::today());
  // control.mem has no cfinvloc here, so the start supplies ten blanks, the full width of the
  // field. The next test stores a ten-character value and expects it back with its padding.
  EXPECT_EQ(var_text("cfinvloc"), std::string(10, ' '));
  EXPECT_EQ(var_text("hvlmodule"), "QMR");
  for (std::string_view name : libs::kTrimmedConfig) {
    EXPECT_TRUE(vars.exists(name)) << name << " exists even when control.mem lacks it";
  }
  // An ASSERT, because the next line reads the object through the pointer. The application is
  // reachable both as the variable goApp and through program().goApp().
  ASSERT_TRUE(vars.holds_object("goApp"));
  EXPECT_EQ(vars.get_object("goApp")->type_name(), "app_application");
  EXPECT_EQ(program().goApp()->run_wide_name(), "goApp");
  EXPECT_EQ(program().goApp()->mediator_name(), "app_mediator");
  EXPECT_TRUE(program().lock_held());
  EXPECT_TRUE(env_.exists(lock_path()));
  EXPECT_TRUE(rt_.key_bindings().routine(ui::Key::alt(ui::KeyCode::kF1)) == "temp/endprg");
  EXPECT_TRUE(host_.messages().empty());
  EXPECT_EQ(shown("forms/password"), 0) << "no PWORD.MEM, no prompt";
  EXPECT_NE(rt_.menu(), nullptr);
}

TEST_F(StartupTest, StoredLocationIsKept) {
  write_mem("control.mem", {{"cfi", text("/d/")}, {"cfinvloc", text("SHOP2     ")}});
  ASSERT_EQ(start(), Outcome::kRunning);
  EXPECT_EQ(var_text("cfinvloc"), "SHOP2     ");
}

TEST_F(StartupTest, MissingControlRefusesTheStart) {
  // The answer has to be queued before the start, since the stop box opens and is answered inside
  // it.
  host_.answer_box(ui::Answer::kOk);
  EXPECT_EQ(start(), Outcome::kEnded);
  ASSERT_EQ(host_.messages().size(), 1u);
  EXPECT_EQ(host_.messages()[0].icon, ui::Icon::kStop);
  EXPECT_NE(host_.messages()[0].text.find("control.mem"), std::string::npos);
  EXPECT_TRUE(host_.quit_requested());
  EXPECT_FALSE(program().lock_held());
}

// An empty control.mem is one cut off before its first byte: refused as a truncated
// one is, rather than started with no configuration.
TEST_F(StartupTest, EmptyOrTruncatedControlRefusesTheStart) {
  write_mem("control.mem", {{"cfi", text("/d/")}});
  // A valid file is written first so that the truncated case is a real prefix of one and not
  // arbitrary bytes.
  const std::string whole = *core::read_file(env_, std::string(kFolder) + "/control.mem");
  for (const std::string& bytes : {std::string(), whole.substr(0, whole.size() / 2)}) {
    SCOPED_TRACE(bytes.size());
    ASSERT_TRUE(core::write_file_atomic(env_, std::string(kFolder) + "/control.mem", bytes).ok());
    host_.answer_box(ui::Answer::kOk);
    EXPECT_EQ(start(), Outcome::kEnded);
    ASSERT_FALSE(host_.messages().empty());
    // Both passes share one host, whose messages add up, so the newest message is the one to look
    // at.
    EXPECT_EQ(host_.messages().back().icon, ui::Icon::kStop);
    EXPECT_NE(host_.messages().back().text.find("control.mem"), std::string::npos);
  }
}

TEST_F(StartupTest, SecondCopyIsRefusedBeforeAnyPasswordPrompt) {
  write_control();
  write_mem("PWORD.MEM", {{"xxpwenter", text("secret")}});
  {
    // Holds the lock as another copy would, until the end of this block. PWORD.MEM exists, so a
    // prompt would have opened had the password been asked for before the lock was tried.
    core::Result<core::SingleInstanceLock> first =
        core::SingleInstanceLock::acquire(env_, lock_path());
    ASSERT_TRUE(first.ok());
    host_.answer_box(ui::Answer::kOk, "Application is already running");
    EXPECT_EQ(start(), Outcome::kEnded);
    ASSERT_EQ(host_.messages().size(), 1u);
    EXPECT_EQ(host_.messages()[0].title, "Title");
    EXPECT_EQ(host_.messages()[0].icon, ui::Icon::kStop);
    EXPECT_EQ(shown("forms/password"), 0);
    EXPECT_TRUE(rt_.quitting());
    // The refusal comes before the application object is made, so there is nothing to shut down.
    EXPECT_EQ(program().goApp(), nullptr);
  }
  // The lock file stays on disk and does not block the next start.
  EXPECT_TRUE(env_.exists(lock_path()));
  // The refused start left the first runtime quitting, so the next copy gets a host and runtime of
  // its own. It shares env_, and with it the lock file and the password file left on disk.
  ui::HeadlessHost host([this](const std::string& m) { failures_.push_back(m); });
  ui::Runtime rt(host);
  libs::Program next(rt, {&env_, kFolder, kStation, "/tmp/", nullptr});
  host.when_opens("forms/password", ui::Script().type("secret{ENTER}"));
  Outcome outcome = Outcome::kEnded;
  rt.handle_input([&] { outcome = temp::hvljv9_app(next); });
  EXPECT_EQ(outcome, Outcome::kRunning);
  EXPECT_TRUE(next.lock_held());

  // Another user on the same machine has a lock file of its own.
  ui::HeadlessHost other_host([this](const std::string& m) { failures_.push_back(m); });
  ui::Runtime other_rt(other_host);
  // Started while next still holds its lock. GARAGE1OTHER leads to a different lock file name, so
  // the two run side by side.
  libs::Program other(other_rt, {&env_, kFolder, "GARAGE1OTHER", "/tmp/", nullptr});
  other_host.when_opens("forms/password", ui::Script().type("secret{ENTER}"));
  other_rt.handle_input([&] { outcome = temp::hvljv9_app(other); });
  EXPECT_EQ(outcome, Outcome::kRunning);
}

// One dialog opening is expected for each entry. misses counts the "incorrect password" messages,
// and runs tells whether the start goes on after the last entry.
struct PasswordCase {
  const char* name;
  const char* stored;
  std::vector<std::string> entries;
  bool runs;
  int misses;
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class PasswordTest : public StartupTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordTest, ComparesTrimmedUpperCasedWholeTexts) {
  const PasswordCase& c = GetParam();
  write_control();
  write_mem("PWORD.MEM", {{"xxpwenter", text(c.stored)}});
  std::vector<std::string> masked;
  for (const std::string& entry : c.entries) {
    // Scripts for the same form queue up, one for each opening. The field is read after typing and
    // before ENTER, while the dialog still exists.
    host_.when_opens("forms/password",
                     ui::Script()
                         .then([](ui::Form& f) {
                           EXPECT_EQ(f.caption(), "Please Enter Password");
                           EXPECT_FALSE(f.closable());
                         })
                         .type(entry)
                         .then([&masked](ui::Form& f) {
                           masked.push_back(f.find("okpass")->value_text());
                         })
                         .press("ENTER"));
  }
  EXPECT_EQ(start(), c.runs ? Outcome::kRunning : Outcome::kEnded);
  EXPECT_EQ(shown("forms/password"), static_cast<int>(c.entries.size()));

  // The list is compared whole, so an extra message fails too. ThirdMissEnds expects four texts:
  // three times "incorrect password", then the contact message.
  std::vector<std::string> expected(c.misses, "Sorry - incorrect password");
  if (!c.runs) expected.push_back("Contact Administrator for Password");
  EXPECT_EQ(host_.message_texts(), expected);
  for (const auto& m : host_.messages()) EXPECT_EQ(m.kind, Kind::kWait);
  EXPECT_FALSE(program().vars().exists("xxpwenter")) << "released after the check";
  EXPECT_FALSE(program().vars().exists("runnow"));
  EXPECT_EQ(rt_.quitting(), !c.runs);
  // The lock is taken before the prompt, so a refused password has to give it back, or the next
  // start would be blocked.
  EXPECT_EQ(program().lock_held(), c.runs);
  for (size_t i = 0; i < masked.size(); ++i) {
    EXPECT_EQ(masked[i].find_first_not_of("* "), std::string::npos) << masked[i];
    // A star appears exactly when something was typed, so an empty entry must leave the field
    // without one.
    EXPECT_EQ(masked[i].find('*') != std::string::npos, !c.entries[i].empty()) << masked[i];
  }
  // An empty text is found at position 0 of every string, so an empty stored password would make
  // the check below fail wrongly.
  if (!std::string(c.stored).empty()) {
    for (const std::string& t : host_.message_texts()) {
      EXPECT_EQ(t.find(c.stored), std::string::npos) << "the stored password is never shown";
    }
  }
}

// Both sides are trimmed and upper-cased, so " Secret " and "secret" both become SECRET. The
// comparison covers the whole text: "secr" is too short and "secrets" too long, and both count as
// misses. A stored text of three blanks trims to nothing and matches an empty entry, though the
// dialog still opens once.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordTest,
    ::testing::Values(PasswordCase{"BlanksAndCaseIgnored", "secret", {" Secret "}, true, 0},
                      PasswordCase{"PrefixFailsThenRight", "secret", {"secr", "SECRET"}, true, 1},
                      PasswordCase{"LongerFails", "secret", {"secrets", "secret"}, true, 1},
                      PasswordCase{"ThirdMissEnds", "secret", {"a", "secre", "x"}, false, 3},
                      PasswordCase{"BlankStoredTakesEmpty", "   ", {""}, true, 0}),
    [](const auto& param_info) { return param_info.param.name; });

TEST_F(StartupTest, AltF1InThePasswordDialogEndsAtOnce) {
  write_control();
  write_mem("PWORD.MEM", {{"xxpwenter", text("secret")}});
  // The half-typed "sec" is dropped, not compared: no miss is reported and no second prompt
  // follows, although two attempts would remain.
  host_.when_opens("forms/password", ui::Script().type("sec").press("ALT+F1"));
  EXPECT_EQ(start(), Outcome::kEnded);
  EXPECT_EQ(shown("forms/password"), 1) << "no second prompt";
  EXPECT_TRUE(host_.message_texts().empty());
  EXPECT_TRUE(host_.quit_requested());
  EXPECT_FALSE(program().lock_held());
  EXPECT_FALSE(program().vars().exists("xxpwenter"));
}

TEST_F(StartupTest, AltF1InAModalDialogRunsShutdownAndReleasesTheLock) {
  write_control();
  ASSERT_EQ(start(), Outcome::kRunning);
  std::vector<std::string> closed;
  // The hook looks at the lock from inside the shutdown, which fixes the order: hooks first, then
  // the release. Letting the lock go first would allow another copy to start while tables are
  // still open. The exact list below also shows that the hook ran once.
  program().goApp()->add_shutdown_hook([&] {
    closed.push_back("tables");
    EXPECT_TRUE(program().lock_held()) << "tables close before the lock goes";
  });
  ui::Form dialog(rt_, "dlgconfirm");
  dialog.set_modal(true);
  host_.when_opens("dlgconfirm", ui::Script().press("ALT+F1"));
  rt_.handle_input([&] { rt_.show(dialog); });
  EXPECT_EQ(closed, std::vector<std::string>{"tables"});
  EXPECT_TRUE(rt_.quitting());
  EXPECT_FALSE(dialog.is_open());
  EXPECT_FALSE(program().lock_held());
  EXPECT_TRUE(host_.messages().empty()) << "no question asked";
  // The lock can be had again at once.
  EXPECT_TRUE(core::SingleInstanceLock::acquire(env_, lock_path()).ok());
}

TEST_F(StartupTest, StartingAgainInTheSameRunKeepsTheRunningApplication) {
  write_control();
  ASSERT_EQ(start(), Outcome::kRunning);
  // Kept to show that the second start neither replaces nor frees the running application object.
  // Unlike the refusal of a second copy, this one shows an exclamation icon and leaves both the
  // lock and the runtime alone.
  libs::app_application* first = program().goApp();
  host_.answer_box(ui::Answer::kOk, "Application already running.");
  EXPECT_EQ(start(), Outcome::kEnded);
  ASSERT_EQ(host_.messages().size(), 1u);
  EXPECT_EQ(host_.messages()[0].icon, ui::Icon::kExclamation);
  EXPECT_EQ(host_.messages()[0].title, "Orvantis 9.0 by Quillmere, Inc.");
  EXPECT_EQ(program().goApp(), first);
  EXPECT_FALSE(rt_.quitting()) << "the running copy goes on";
  EXPECT_TRUE(program().lock_held());
}

TEST_F(StartupTest, NoPicMarkerSetsTheTitleAndNoPicture) {
  write_control();
  ASSERT_TRUE(core::write_file_atomic(env_, "/tmp/HVL.bmp", "BM").ok());
  ASSERT_EQ(start(), Outcome::kRunning);
  EXPECT_EQ(program().main_window().background, "/tmp/HVL.bmp");
  EXPECT_EQ(program().main_window().title, "");
  // The marker is an empty file, so its presence alone counts. The bitmap is still in /tmp at this
  // point, yet the background comes back empty: the marker wins over the picture.
  ASSERT_TRUE(core::write_file_atomic(env_, std::string(kFolder) + "/nopic", "").ok());
  const libs::MainWindowSetup setup = libs::main_window_setup(env_, kFolder, "/tmp");
  EXPECT_EQ(setup.title, "Quillmere, Inc.");
  EXPECT_EQ(setup.background, "");
}

TEST_F(StartupTest, SplashHoldsTwoSecondsFromItsShowing) {
  write_control();
  // Moves the clock off zero before the splash shows. Two seconds from the showing end at 500 +
  // 2000 = 2500; a hold counted from zero would have waited 1500 and ended at 2000.
  clock_.advance(500);
  ASSERT_EQ(start(), Outcome::kRunning);
  EXPECT_FALSE(splash_.showing());
  EXPECT_EQ(splash_.waited_ms(), 2000) << "the start took no driver time";
  EXPECT_EQ(clock_.now_ms(), 2500);
}

struct SplashCase {
  const char* name;
  int64_t busy_ms;                 // driver time between show and finish
  std::optional<int64_t> key_at;   // a key press at this time after show
  int64_t waited_ms;
  bool by_input;
};

void PrintTo(const SplashCase& c, std::ostream* os) { *os << c.name; }

class SplashTest : public ::testing::TestWithParam<SplashCase> {};

TEST_P(SplashTest, HoldsTheRestOfTwoSecondsUnlessAKeyEndsIt) {
  const SplashCase& c = GetParam();
  DriverClock clock;
  framework::TimedSplash splash(clock);
  splash.show();
  clock.advance(c.busy_ms);
  if (c.key_at) clock.input_at(*c.key_at);
  splash.finish();
  EXPECT_FALSE(splash.showing());
  EXPECT_EQ(splash.waited_ms(), c.waited_ms);
  EXPECT_EQ(splash.ended_by_input(), c.by_input);
}

// The wait is 2000 less the busy time: 300 leaves 1700. A key at 1000 cuts that to 1000 - 300 =
// 700. At 2000 or 2600 nothing is left, so the finish does not wait and input is not what ended
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplashTest,
    ::testing::Values(SplashCase{"QuickStartWaitsTheRest", 300, std::nullopt, 1700, false},
                      SplashCase{"KeyEndsTheWait", 300, 1000, 700, true},
                      SplashCase{"SlowStartGoesAtOnce", 2600, std::nullopt, 0, false},
                      SplashCase{"ExactlyTwoSeconds", 2000, std::nullopt, 0, false}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
