// The menu bar the program installs: the whole tree against the system's menu table,
// every program bar reaching its module or the module's stand-in, the framework bars
// and their stand-ins, hot keys shared by two pads, and the error log.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/libs/program.h"
#include "app/libs/standin.h"
#include "app/temp/hvljv9_app.h"
#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/menu.h"
#include "platform/ui/runtime.h"
#include "tests/support/app_fixture.h"

namespace {

// Bars whose module has landed: they run the module itself.

using Outcome = temp::Outcome;

const std::string kCaption = "Orvantis 9.0 by Quillmere, Inc.";

// kind: F opens the form `target`, R runs the routine `target`, C calls a framework
// operation, D disabled, - separator; `sub` lists a sub-menu's bars.
struct BarRow {
  std::string prompt;
  // S marks a sub-menu, the one kind whose `sub` is filled. Only F and R rows have a target.
  char kind;
  std::string target;
  // A row holds rows of its own type, which std::vector allows since C++17 although BarRow is
  // still incomplete here.
  std::vector<BarRow> sub;
};
// One pad of the menu bar; the order of `bars` is the order expected on screen.
struct PadRow {
  std::string prompt;
  // Compared exactly, case included: Favorites has a small 'a', while Automated Ordering/Receiving
  // has a capital one.
  char letter;
  std::string hot_key;  // "" none
  std::string message;
  std::vector<BarRow> bars;
};

// These short builders keep the table readable as a tree. Each is named after the kind it sets,
// apart from sep(), whose kind is '-'.
BarRow F(std::string p, std::string t) { return {std::move(p), 'F', std::move(t), {}}; }
BarRow R(std::string p, std::string t) { return {std::move(p), 'R', std::move(t), {}}; }
BarRow C(std::string p) { return {std::move(p), 'C', "", {}}; }
BarRow D(std::string p) { return {std::move(p), 'D', "", {}}; }
BarRow S(std::string p, std::vector<BarRow> sub) { return {std::move(p), 'S', "", std::move(sub)}; }
BarRow sep() { return {"", '-', "", {}}; }

// Built on the first call and kept for the whole program, so callers may hold the reference. Order
// matters, because pads and bars are compared by position.
const std::vector<PadRow>& expected_menu() {
  // Prompts are matched letter for letter, spelling and dots included, and the tests choose bars
  // by the same text: "Print Setup...." needs its four dots. A bar added to or taken from a
  // program pad also changes the count of 50 checked further down.
  static const std::vector<PadRow> menu = {
      {"File", 'F', "ALT+F", "Creates, opens, saves, prints files or quits " + kCaption,
       // Close, Save, Revert and Print... wait for a form with an open table.
       {C("Open..."), D("Close"), D("Save"), D("Revert"), D("Print..."), C("Print Reports..."),
        C("Print Setup...."), C("Quick Start..."), C("User Login..."), C("Exit")}},
      {"Edit", 'E', "ALT+E", "Edits text or current selection",
       {C("Undo"), C("Redo"), C("Cut"), C("Copy"), C("Paste"), C("Clear"), C("Select All"),
        C("Find..."), C("Find Again"), C("Replace...")}},
      {"Tools", 'T', "ALT+T", "",
       {S("Macros...", {C("Clear macros"), C("Save macros as default"),
                        C("Restore default macros")}),
        S("Error Logs", {C("Display Error Log"), C("Export Log"), C("Purge Log")}),
        C("Options..."), D("Change Password...")}},
      {"Go", 'G', "ALT+G", "Navigates the currently selected table, cursor, or view",
       {C("Top"), C("Bottom"), C("Next"), C("Previous"), sep(), C("Go to..."), C("Locate..."),
        C("Sort Ascending"), C("Sort Descending"), C("Set Filter...")}},
      {"Window", 'W', "ALT+W", "", {C("Cascade"), C("Arrange All"), C("Cycle"), sep()}},
      {"Favorites", 'a', "ALT+A", "Easy access to favorite documents",
       {C("Add to Favorites..."), C("Clear Favorites"), sep()}},
      {"Master Files", 'M', "ALT+M", "",
       {F("Inventory Master File", "forms/raww"),
        F("Inventory Master File-Road Inventory Only", "forms/rawroad"),
        F("Inventory Location File", "forms/rinvloc"),
        F("Manufactuer Parts File", "forms/rawparts"),
        F("Inventory Type Table File Form", "forms/rawtype"),
        F("Inventory Category Table File Form", "forms/rawcat"),
        F("Inventory Source Table File Form", "forms/rawsrce"),
        F("Vendor Master File", "forms/name")}},
      {"Transaction Files", 'T', "ALT+T", "",
       {F("Quote Transaction File", "forms/rquo"), F("Orders Transaction File", "forms/rord"),
        F("Receipt Transaction File", "forms/rrcp"), F("Usage Transaction File", "forms/rsal"),
        F("Adjustment Transaction File", "forms/radj"),
        F("Garage Requisition File", "forms/rhead")}},
      {"Automated Ordering/Receiving", 'A', "ALT+A", "",
       {F("Automated Ordering Form", "forms/makeord"),
        F("Automated Receipt Form", "forms/makercp")}},
      {"Reports", 'R', "ALT+R", "",
       {R("Inventory Master File Reports", "temp/selraw"),
        R("Inventory Locations File Report", "temp/selinvl"),
        R("Inventory Type Table File Report", "temp/selrawt"),
        R("Inventory Category Table FIle Report", "temp/selrawc"),
        R("Inventory Source Table File Report", "temp/selraws"),
        R("Auditor Reports", "temp/selraw2"), R("Overage Reports", "temp/selraw3"),
        R("Total Usage Reports", "temp/selraw4"), R("Vendor Reports", "temp/selname"),
        R("Vendor Labels", "temp/vendlabs"), R("Inventory Barcode Labels", "temp/invlabs"),
        R("Manufacturer Parts Report", "temp/selrawp"),
        S("Transaction Reports",
          {R("Quote Reports", "temp/selrquo"), R("Orders Reports", "temp/selrord"),
           R("Receipts Reports", "temp/selrrcp"), R("Usage Reports", "temp/selrsal"),
           R("Adjustment Reports", "temp/selradj"),
           R("Garage Requisition Reports", "temp/selrhead")})}},
      {"Maintenance", 'M', "ALT+M", "",
       {F("Change Inventory Item", "forms/cmatall"),
        F("Change Inventory Item Cost", "forms/cmatcst2"),
        F("Transfer Inventory", "forms/qmrxfer"),
        F("Archive Inventory Transactions to History", "forms/arcqmr"),
        F("Retrieve Inventory Transactions From History", "forms/retqmr"),
        R("Remove Duplicate Records from Inventory Master File", "temp/fixraw"),
        F("Recalculate QMR Balance on Hand", "forms/qmrcalc"),
        S("Physical Inventory",
          {F("Inventory Master File Reports", "forms/selraw"),
           R("Enter Physical Inventory Counts", "temp/brsqmrpi"),
           F("Recalculate QMR Balance on Hand", "forms/qmrcalc")})}},
      {"System", 'S', "ALT+S", "",
       {R("Index Data Files", "temp/hvljidx"), F("System Variables", "forms/sysvarj"),
        F("Export Tables to Excel", "forms/xlexport"),
        R("Scan and Repair Data Files", "temp/chkdata"),
        R("Print List of HVL Tables", "temp/selfiles"), R("Run System Update", "temp/updhvlj")}},
      {"Help", 'H', "ALT+H", "", {D("Help"), sep(), C("About " + kCaption + "...")}},
  };
  return menu;
}

// The host and runtime are made with the fixture, not by start(), so a test can register its own
// forms and routines on rt_ before the program installs its menu.
class MenuTest : public ::testing::Test {
 protected:
  // The callback writes to failures_, which is declared ahead of host_ and therefore already
  // exists. rt_ comes after host_ because it is built on it.
  MenuTest() : host_([this](const std::string& m) { failures_.push_back(m); }), rt_(host_) {}

  void SetUp() override {
    ASSERT_TRUE(env_.create_dir("/run").ok());
    data::MemFile mem = data::MemFile::empty();
    ASSERT_TRUE(mem.set("cfi", core::Value::text("/run/data/")).ok());
    // The about box test looks for this company name.
    ASSERT_TRUE(mem.set("cfcompany", core::Value::text("Demo County Road Dept")).ok());
    ASSERT_TRUE(mem.write(env_, "/run/control.mem").ok());
  }
  void start() {
    program_ = std::make_unique<libs::Program>(
        rt_, libs::StartOptions{&env_, "/run", "WS1USER", "/tmp/", nullptr});
    // What the module itself has, before the menu adds its stand-ins.
    for (const PadRow& pad : expected_menu()) landed_in(pad.bars);
    // Starts as kEnded so that a lambda that never ran is caught by the assertion below.
    Outcome outcome = Outcome::kEnded;
    rt_.handle_input([&] { outcome = temp::hvljv9_app(*program_); });
    ASSERT_EQ(outcome, Outcome::kRunning);
    ASSERT_NE(rt_.menu(), nullptr);
    // The quick-start picker shows at start-up; these tests start from a bare window.
    ASSERT_NE(rt_.find_form("app_favoritepicker"), nullptr);
    host_.form("app_favoritepicker").click("cmdCancel");
  }
  // Goes down into sub-menus and adds each target the runtime already knows, as a form or as a
  // routine. A target on two bars, such as forms/qmrcalc, is kept once.
  void landed_in(const std::vector<BarRow>& rows) {
    for (const BarRow& row : rows) {
      landed_in(row.sub);
      if (rt_.has_form(row.target) || rt_.has_routine(row.target)) landed_.insert(row.target);
    }
  }
  void choose(const std::vector<std::string>& path) {
    EXPECT_TRUE(host_.choose_menu(path).ok()) << path.back();
  }
  // With no message yet it returns an empty one instead of calling back() on an empty list. That
  // one is static so the returned reference stays valid.
  const ui::HeadlessHost::Message& last_message() {
    static const ui::HeadlessHost::Message none;
    return host_.messages().empty() ? none : host_.messages().back();
  }
  void TearDown() override { EXPECT_TRUE(failures_.empty()) << failures_.front(); }

  // Declaration order matters: destruction runs backwards, so the program goes first, then the
  // runtime, the host and the failure list, and the file system last.
  core::MemoryEnv env_;
  std::vector<std::string> failures_;
  ui::HeadlessHost host_;
  ui::Runtime rt_;
  std::unique_ptr<libs::Program> program_;
  std::set<std::string> landed_;  // menu targets the module registers itself
};

// Compares one popup with its rows and calls itself for each sub-menu, with `where` growing into a
// path such as "Reports > Transaction Reports". The size check comes first because the loop
// indexes both lists together; when it fails, only this call returns and the caller carries on.
void expect_bars(const ui::Popup& popup, const std::vector<BarRow>& rows, const std::string& where) {
  ASSERT_EQ(popup.bars().size(), rows.size()) << where;
  for (size_t i = 0; i < rows.size(); ++i) {
    const ui::Bar& bar = *popup.bars()[i];
    const BarRow& row = rows[i];
    const std::string at = where + " > " + row.prompt;
    SCOPED_TRACE(at);
    // Numbers start at 1 and separators count: in the Go pad "Go to..." is at index 5, after a
    // separator, and must be number 6.
    EXPECT_EQ(bar.number(), static_cast<int>(i) + 1);
    if (row.kind == '-') {
      EXPECT_TRUE(bar.separator());
      // A separator has no prompt, state or action worth comparing.
      continue;
    }
    EXPECT_EQ(bar.prompt(), row.prompt);
    // D is the one disabled kind, so a sub-menu bar must be enabled too.
    EXPECT_EQ(bar.enabled(), row.kind != 'D');
    const ui::MenuAction& action = bar.action();
    switch (row.kind) {
      case 'F':
        EXPECT_EQ(action.kind, ui::MenuAction::Kind::kOpenForm);
        EXPECT_EQ(action.target, row.target);
        break;
      case 'R':
        EXPECT_EQ(action.kind, ui::MenuAction::Kind::kRunRoutine);
        EXPECT_EQ(action.target, row.target);
        break;
      // The table names no target for a framework call, so only the kind is checked here. What
      // such a bar does is left to the tests that choose it.
      case 'C':
        EXPECT_EQ(action.kind, ui::MenuAction::Kind::kCall);
        break;
      case 'S':
        // Must be an ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(bar.submenu(), nullptr);
        expect_bars(*bar.submenu(), row.sub, at);
        break;
      default:
        break;
    }
    // Catches a sub-menu hanging from a bar that the table lists as a plain one.
    if (row.kind != 'S') {
      EXPECT_EQ(bar.submenu(), nullptr);
    }
  }
}

TEST_F(MenuTest, TreeEqualsTheMenuTable) {
  start();
  const ui::Menu& menu = *rt_.menu();
  const std::vector<PadRow>& expected = expected_menu();
  ASSERT_EQ(menu.pads().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ui::Pad& pad = *menu.pads()[i];
    const PadRow& row = expected[i];
    SCOPED_TRACE(row.prompt);
    EXPECT_EQ(pad.prompt(), row.prompt);
    EXPECT_EQ(pad.access_letter(), row.letter);
    // The key is optional; a pad without one compares as "", the table's mark for none.
    EXPECT_EQ(pad.hot_key() ? pad.hot_key()->name() : "", row.hot_key);
    EXPECT_EQ(pad.message(), row.message);
    EXPECT_TRUE(pad.enabled());
    expect_bars(pad.popup(), row.bars, row.prompt);
  }
  EXPECT_EQ(menu.find_pad("Program"), nullptr) << "the delivered program shows no Program pad";
  EXPECT_EQ(menu.find_bar({"File", "Exit"})->message(), "Exit " + kCaption);
  // The program's own bars carry no keys or messages.
  for (const char* pad : {"Master Files", "Reports", "Maintenance", "System"}) {
    for (const auto& bar : menu.find_pad(pad)->popup().bars()) {
      EXPECT_FALSE(bar->hot_key().has_value()) << bar->prompt();
      // Zero stands for no access letter.
      EXPECT_EQ(bar->access_letter(), 0) << bar->prompt();
      EXPECT_EQ(bar->message(), "") << bar->prompt();
    }
  }
}

// Every bar of the program's pads, with its path, from the expected table.
void module_bars(const std::vector<BarRow>& rows, std::vector<std::string> path,
                 std::vector<std::pair<std::vector<std::string>, BarRow>>& out) {
  // `path` is passed by value and copied for each row, so siblings do not pile up on one another.
  // The quote report, for example, comes out as {"Reports", "Transaction Reports", "Quote
  // Reports"}. Framework bars, disabled bars and separators are left out.
  for (const BarRow& row : rows) {
    std::vector<std::string> at = path;
    at.push_back(row.prompt);
    if (row.kind == 'S') {
      module_bars(row.sub, at, out);
    } else if (row.kind == 'F' || row.kind == 'R') {
      out.emplace_back(at, row);
    }
  }
}

TEST_F(MenuTest, EveryModuleBarReachesItsModuleOrAStandInNamingIt) {
  start();
  std::vector<std::pair<std::vector<std::string>, BarRow>> bars;
  for (const PadRow& pad : expected_menu()) module_bars(pad.bars, {pad.prompt}, bars);
  // By pad: 8 master files, 6 transaction files, 2 automated, 18 reports, 10 maintenance and 6
  // system bars. Bars are counted, not targets, so forms/qmrcalc counts twice. The check also
  // keeps the loop below from passing on an empty list.
  ASSERT_EQ(bars.size(), 50u);
  for (const auto& [path, row] : bars) {
    SCOPED_TRACE(row.target);
    // A landed module would run its real code here, which may want tables or answers this loop
    // does not supply.
    if (landed_.count(row.target) != 0) continue;
    if (row.kind == 'F') {
      choose(path);
      ui::Form* form = rt_.find_form(row.target);
      ASSERT_NE(form, nullptr);
      EXPECT_FALSE(form->modal());
      ASSERT_NE(form->find("lblMessage"), nullptr);
      EXPECT_EQ(form->find("lblMessage")->caption(), row.target + " is not available in this release.");
      host_.active().click("cmdClose");
      EXPECT_EQ(rt_.find_form(row.target), nullptr);
    } else {
      host_.answer_box(ui::Answer::kOk, row.target + " is not available in this release.");
      choose(path);
      EXPECT_EQ(last_message().title, kCaption);
    }
  }
  EXPECT_TRUE(rt_.forms().empty());
}

TEST_F(MenuTest, LandedModulesRunThemselvesNotAStandIn) {
  start();
  // The update routine stops for a key press because its directory is missing, SetUp having made
  // only /run. The key is queued with the prompt it belongs to.
  host_.answer_key("N", "System Update Directory Not Present -- Press Any Key");
  choose({"System", "Run System Update"});
  choose({"System", "Index Data Files"});
  EXPECT_EQ(last_message().text, "Indexing completed");
  for (const auto& m : host_.messages()) {
    EXPECT_EQ(m.text.find("is not available in this release"), std::string::npos) << m.text;
  }
}

TEST_F(MenuTest, AModuleRegisteredBeforeTheMenuReplacesItsStandIn) {
  rt_.register_form("forms/cmatall", [](ui::Runtime& rt) {
    auto form = std::make_unique<ui::Form>(rt, "forms/cmatall");
    form->set_caption("the real item-change form");
    return form;
  });
  // Counts runs of the routine registered below; choosing its bar once must run it exactly once.
  // The routine holds a reference to this local, so it must not run after the test body ends.
  int recalc_runs = 0;
  rt_.register_routine("temp/selraw", [&] { ++recalc_runs; });
  start();
  choose({"Maintenance", "Change Inventory Item"});
  ASSERT_NE(rt_.find_form("forms/cmatall"), nullptr);
  EXPECT_EQ(rt_.find_form("forms/cmatall")->caption(), "the real item-change form");
  choose({"Reports", "Inventory Master File Reports"});
  EXPECT_EQ(recalc_runs, 1);
}

TEST_F(MenuTest, FrameworkBarsWithoutAFeatureSayFeatureNotAvailable) {
  start();
  // Two samples, one bar directly on a pad and one inside a sub-menu.
  const std::vector<std::vector<std::string>> paths = {
      {"File", "Print Reports..."}, {"Tools", "Macros...", "Clear macros"}};
  for (const auto& path : paths) {
    SCOPED_TRACE(path.back());
    host_.answer_box(ui::Answer::kOk, "Feature not available.");
    choose(path);
    EXPECT_EQ(last_message().title, kCaption);
  }
  EXPECT_EQ(host_.choose_menu({"Help", "Help"}).code(), core::StatusCode::kInvalidArgument)
      << "no help file is set";
  // This bar is disabled in the table, and choosing a disabled bar is refused with
  // kInvalidArgument.
  EXPECT_EQ(host_.choose_menu({"Tools", "Change Password..."}).code(),
            core::StatusCode::kInvalidArgument);
}

TEST_F(MenuTest, SharedKeysOpenTheFirstPadThenTheOtherAndSystemKeepsAltS) {
  start();
  // Each key is pressed once. T, M and A belong to two pads each, and the pad further left must
  // open: ALT+M gives "master", not "maintenance". ALT+S belongs to System alone.
  for (const char* key : {"ALT+T", "ALT+M", "ALT+A", "ALT+S", "ALT+G", "ALT+F", "ALT+H"}) {
    rt_.handle_input([&] { rt_.dispatch_key(ui::Key::parse(key).value(), nullptr); });
  }
  EXPECT_EQ(host_.dropped_pads(),
            (std::vector<std::string>{"_msm_tools", "master", "_msm_favorites", "system", "_mgo",
                                      "_msm_file", "_msm_systm"}));
  // Pressed again while the pad is open, a shared key moves to the other pad and back.
  const ui::Menu& menu = *rt_.menu();
  // For each shared key, the pad that opens first and the one it moves on to.
  const struct {
    const char* key;
    const char* first;
    const char* second;
  } pairs[] = {{"ALT+T", "_msm_tools", "transaction"},
               {"ALT+M", "master", "maintenance"},
               {"ALT+A", "_msm_favorites", "automated"}};
  for (const auto& p : pairs) {
    const ui::Key key = ui::Key::parse(p.key).value();
    // Without a second argument the search begins at the left of the bar; with a pad given it goes
    // on from that pad and wraps around. Asking after the second pad must therefore give the first
    // again.
    const ui::Pad* first = menu.pad_for_hot_key(key);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), p.first);
    const ui::Pad* second = menu.pad_for_hot_key(key, first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name(), p.second);
    EXPECT_EQ(menu.pad_for_hot_key(key, second), first);
  }
  // Buffered by the System utilities when they end: drops the System pad again.
  rt_.handle_input([&] { ASSERT_TRUE(rt_.keyboard("{ALT+S}").ok()); });
  EXPECT_EQ(host_.dropped_pads().back(), "system");
}

TEST_F(MenuTest, StatusBarShowsThePadMessage) {
  start();
  // Highlighting alone, without opening the pad, is enough to put its message on the status bar.
  host_.highlight_menu({"Go"});
  EXPECT_EQ(host_.status_text(), "Navigates the currently selected table, cursor, or view");
}

TEST_F(MenuTest, AboutBoxShowsReleaseDateAndOwner) {
  start();
  // No text is given, so the answer does not check the wording; the parts that matter are looked
  // for afterwards.
  host_.answer_box(ui::Answer::kOk);
  choose({"Help", "About " + kCaption + "..."});
  const std::string& text = last_message().text;
  EXPECT_NE(text.find("Release Date 02/08/24"), std::string::npos) << text;
  EXPECT_NE(text.find("Demo County Road Dept"), std::string::npos) << text;
  EXPECT_NE(text.find("Version 1.0"), std::string::npos) << text;
}

TEST_F(MenuTest, ErrorLogRecordsFormRoutineAndMessage) {
  start();
  // This routine fails by throwing. The exception must end up as one log entry and one stop box,
  // and must not reach the caller: run_routine still reports success.
  program_->goApp()->register_routine("temp/broken", [] { throw std::runtime_error("boom"); });
  // An open form gives the log entry a form name to record next to the routine.
  ui::Form form(rt_, "forms/rsal");
  rt_.handle_input([&] { rt_.show(form); });
  host_.answer_box(ui::Answer::kOk);
  rt_.handle_input([&] { ASSERT_TRUE(rt_.run_routine("temp/broken").ok()); });
  EXPECT_EQ(last_message().icon, ui::Icon::kStop);
  EXPECT_TRUE(rt_.errors().empty()) << "the framework took it";
  ASSERT_EQ(program_->goApp()->error_log().entries().size(), 1u);
  const framework::ErrorEntry& e = program_->goApp()->error_log().entries()[0];
  EXPECT_EQ(e.form, "forms/rsal");
  EXPECT_EQ(e.routine, "temp/broken");
  EXPECT_EQ(e.message, "boom");
  form.release();

  // The form has been released by now, yet the entry must still show its name: the log keeps the
  // text, with form, routine and message joined by " | ".
  host_.answer_box(ui::Answer::kOk);
  choose({"Tools", "Error Logs", "Display Error Log"});
  EXPECT_NE(last_message().text.find("forms/rsal | temp/broken | boom"), std::string::npos);

  // Stands for the user's choice in the file dialog. The exported file must match the log's text
  // exactly.
  host_.answer_file("/run/errors.txt");
  choose({"Tools", "Error Logs", "Export Log"});
  EXPECT_EQ(core::read_file(env_, "/run/errors.txt").value(),
            program_->goApp()->error_log().text());

  // Purging asks first. No has to leave the log as it was, and only the Yes further down empties
  // it.
  host_.answer_box(ui::Answer::kNo);
  choose({"Tools", "Error Logs", "Purge Log"});
  EXPECT_FALSE(program_->goApp()->error_log().empty());
  host_.answer_box(ui::Answer::kYes);
  choose({"Tools", "Error Logs", "Purge Log"});
  EXPECT_TRUE(program_->goApp()->error_log().empty());
  // With nothing logged, the display bar shows this text instead of an empty list.
  host_.answer_box(ui::Answer::kOk, "The error log is empty.");
  choose({"Tools", "Error Logs", "Display Error Log"});
}

TEST_F(MenuTest, PrintSetupChoosesTheProgramsPrinter) {
  start();
  // The printers are set before the dialog opens, because the script picks one of them by name.
  host_.set_printers({"Office inkjet", "Garage laser"});
  host_.when_opens("app_printsetup", ui::Script()
                                         .choose("cboPrinter", "Garage laser")
                                         .focus("txtCopies").type("2")
                                         .click("cmdOK"));
  choose({"File", "Print Setup...."});
  EXPECT_EQ(program_->goApp()->printer(), (ui::PrintSettings{"Garage laser", 2}));
  // The choice must reach the program as well as the framework object.
  EXPECT_EQ(program_->printer(), (ui::PrintSettings{"Garage laser", 2}))
      << "where the module's print dialogs start";
  EXPECT_TRUE(host_.dialogs().empty()) << "a set-up dialog, not the print dialog";
  // The second opening is left with ESC, and the earlier choice has to survive it.
  host_.when_opens("app_printsetup", ui::Script().press("ESC"));
  choose({"File", "Print Setup...."});
  EXPECT_EQ(program_->goApp()->printer().printer, "Garage laser") << "a cancelled dialog keeps it";
}

TEST_F(MenuTest, ExitEndsTheRunAndReleasesTheLock) {
  start();
  // Checked first, so that the lock being free at the end is known to come from the exit.
  ASSERT_TRUE(program_->lock_held());
  choose({"File", "Exit"});
  EXPECT_TRUE(rt_.quitting());
  EXPECT_FALSE(program_->lock_held());
}

TEST_F(MenuTest, CloseClosesTheActiveForm) {
  start();
  ASSERT_TRUE(env_.create_dir("/run/data").ok());
  testing_support::install_table(program_->catalog(), "/run", "name");  // the vendor form's
  choose({"Master Files", "Vendor Master File"});
  ASSERT_NE(rt_.find_form("forms/name"), nullptr);
  // This bar is disabled at start-up and can be chosen now because the active form has an open
  // table. That is why the vendor table is installed first.
  choose({"File", "Close"});
  EXPECT_EQ(rt_.find_form("forms/name"), nullptr);
}

}  // namespace
