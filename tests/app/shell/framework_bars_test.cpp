// The framework bars the program wires: the quick-start picker at start-up and on
// File > "Quick Start...", the favourites, the standard toolbar, File > "User
// Login..." and the about box's help topics.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/libs/hvljv9_app.h"
#include "app/libs/program.h"
#include "app/temp/hvljv9_app.h"
#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "platform/framework/dialogs.h"
#include "platform/framework/user_store.h"
#include "platform/table/table_ops.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/menu.h"
#include "platform/ui/runtime.h"
#include "tests/support/app_fixture.h"

namespace {

using Outcome = temp::Outcome;

// Drives whole runs of the program over an in-memory file system and checks what the framework's
// bars and dialogs do to forms, messages and files. SetUp writes the control file. Each start()
// then builds a host, a runtime and a program around the same env_, so what one run leaves on disk
// is there for the next. Tests act through the host and read the outcome from the runtime, the
// program or env_. An answer or dialog script has to be queued before the action that brings up
// its box. Failures the host reports collect in failures_, which TearDown requires to be empty.
const std::string kCaption = "Orvantis 9.0 by Quillmere, Inc.";

class FrameworkBarsTest : public ::testing::Test {
 protected:
  // Only the path setting is stored here; /run/data itself is not created, so a test that opens a
  // form with tables makes the directory and installs them first.
  void SetUp() override {
    ASSERT_TRUE(env_.create_dir("/run").ok());
    data::MemFile mem = data::MemFile::empty();
    ASSERT_TRUE(mem.set("cfi", core::Value::text("/run/data/")).ok());
    ASSERT_TRUE(mem.write(env_, "/run/control.mem").ok());
  }
  // The message after << is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  void TearDown() override { EXPECT_TRUE(failures_.empty()) << failures_.front(); }

  // One run of the program in /run; a later call is a later run on a fresh runtime.
  void start() {
    // The old program goes first, because it was built on the runtime that is replaced just below.
    program_.reset();
    // The callback only records the failure, so the test body runs on and the report comes from
    // TearDown.
    host_ = std::make_unique<ui::HeadlessHost>([this](const std::string& m) { failures_.push_back(m); });
    rt_ = std::make_unique<ui::Runtime>(*host_);
    program_ = std::make_unique<libs::Program>(
        *rt_, libs::StartOptions{&env_, "/run", "WS1USER", "/tmp/", nullptr});
    // Starts as kEnded so that the check below also fails if the lambda is never run. An ASSERT in
    // this helper leaves start() only, not the calling test.
    Outcome outcome = Outcome::kEnded;
    rt_->handle_input([&] { outcome = temp::hvljv9_app(*program_); });
    ASSERT_EQ(outcome, Outcome::kRunning);
  }
  ui::HeadlessHost& host() { return *host_; }
  ui::Runtime& rt() { return *rt_; }
  libs::app_application& app() { return *program_->goApp(); }
  void choose(const std::vector<std::string>& path) {
    EXPECT_TRUE(host().choose_menu(path).ok()) << path.back();
  }
  ui::FormDriver picker() { return host().form("app_favoritepicker"); }
  // Labels in the picker's own order, such as "Form: Vendor Master File". With no picker open the
  // result is empty, so a caller checks for that before using front().
  std::vector<std::string> offered() {
    const auto* p = dynamic_cast<framework::FavoritePicker*>(rt().find_form("app_favoritepicker"));
    std::vector<std::string> out;
    if (p != nullptr) {
      for (const auto& d : p->offered()) out.push_back(framework::document_label(d));
    }
    return out;
  }
  // Favorites > "Add to Favorites..." with the document `label` chosen, the start-up
  // picker put away first.
  void add_favorite(const std::string& label) {
    // The start-up picker and the "Add to Favorites..." dialog share one form name. Closing the
    // first makes sure the later picker() calls reach the second.
    picker().click("cmdCancel");
    choose({"Favorites", "Add to Favorites..."});
    picker().choose("cboDocuments", label);
    picker().click("cmdOK");
  }
  // The pad's first three bars are "Add to Favorites...", "Clear Favorites" and a separator, so
  // favourites start at index 3. With no favourites the loop does not run and the list is empty.
  std::vector<std::string> favorite_bars() {
    std::vector<std::string> out;
    const auto& bars = rt().menu()->find_pad("Favorites")->popup().bars();
    for (size_t i = 3; i < bars.size(); ++i) out.push_back(bars[i]->prompt());
    return out;
  }

  // Members are destroyed in reverse order, so the program, the runtime and the host go before the
  // file system and the failure list they use.
  core::MemoryEnv env_;
  std::vector<std::string> failures_;
  // Remade by each start().
  std::unique_ptr<ui::HeadlessHost> host_;
  std::unique_ptr<ui::Runtime> rt_;
  std::unique_ptr<libs::Program> program_;
};

TEST_F(FrameworkBarsTest, QuickStartAtStartUpOpensTheChosenForm) {
  start();
  ASSERT_TRUE(env_.create_dir("/run/data").ok());
  for (const char* t : {"raw", "rawparts", "name"}) {  // the inventory master form's tables
    testing_support::install_table(program_->catalog(), "/run", t);
    testing_support::index_table(program_->catalog(), "/run", t);
  }
  ASSERT_NE(rt().active_form(), nullptr);
  EXPECT_EQ(rt().active_form()->name(), "app_favoritepicker");
  picker().choose("cboDocuments", "Form: Inventory Master File");
  picker().click("cmdOK");
  EXPECT_EQ(rt().find_form("app_favoritepicker"), nullptr);
  ASSERT_NE(rt().find_form("forms/raww"), nullptr);
  EXPECT_EQ(rt().active_form()->name(), "forms/raww");

  choose({"File", "Quick Start..."});
  host().answer_box(ui::Answer::kOk, "temp/selname is not available in this release.");
  picker().choose("cboDocuments", "Report: Vendor Reports");
  picker().click("cmdOK");
}

TEST_F(FrameworkBarsTest, DocumentTableHoldsTheProgramsFormsAndReports) {
  start();
  const std::vector<std::string> docs = offered();
  struct Case {
    std::string label;
    bool offered;
  };
  // Both directions are covered: labels that must be there and labels that must not. "Recalculate
  // QMR Balance on Hand" sits on two bars of the menu but has to be offered once.
  const std::vector<Case> cases = {
      {"Form: Inventory Master File", true},
      {"Form: Garage Requisition File", true},
      {"Form: Automated Receipt Form", true},
      {"Report: Inventory Master File Reports", true},
      {"Report: Garage Requisition Reports", true},  // the Transaction Reports sub-menu
      {"Form: Recalculate QMR Balance on Hand", true},
      {"Form: System Variables", true},
      {"Form: Inventory Master File Reports", false},  // the report routine opens it
      {"Report: Remove Duplicate Records from Inventory Master File", false},  // a utility
      {"Report: Index Data Files", false},
      {"Form: Open...", false},  // framework bars are no documents
  };
  for (const Case& c : cases) {
    // Counting, rather than searching, makes a label that is listed twice fail as well.
    EXPECT_EQ(std::count(docs.begin(), docs.end(), c.label), c.offered ? 1 : 0) << c.label;
  }
}

TEST_F(FrameworkBarsTest, FavoritesAddedAreOfferedAsBarsInTheNextRunToo) {
  start();
  ASSERT_TRUE(env_.create_dir("/run/data").ok());
  testing_support::install_table(program_->catalog(), "/run", "name");  // the vendor form's
  add_favorite("Form: Vendor Master File");
  EXPECT_EQ(favorite_bars(), std::vector<std::string>{"Vendor Master File"});
  choose({"Favorites", "Vendor Master File"});
  EXPECT_NE(rt().find_form("forms/name"), nullptr);
  // Checked before the exit: the favourite is already on disk, under the user name given in
  // StartOptions.
  EXPECT_TRUE(env_.exists("/run/appfav_WS1USER.txt"));
  choose({"File", "Exit"});

  // A fresh host, runtime and program; the favourite can only come back from the file kept in
  // env_.
  start();
  EXPECT_EQ(favorite_bars(), std::vector<std::string>{"Vendor Master File"});
  ASSERT_FALSE(offered().empty());
  EXPECT_EQ(offered().front(), "Form: Vendor Master File") << "favourites first";
  // Clearing asks for confirmation, and the Yes must be waiting when the bar is chosen.
  host().answer_box(ui::Answer::kYes);
  choose({"Favorites", "Clear Favorites"});
  EXPECT_TRUE(favorite_bars().empty());
}

TEST_F(FrameworkBarsTest, AFavoriteThatFailsIsReportedOnce) {
  start();
  add_favorite("Report: Vendor Reports");
  rt().register_routine("temp/selname", [] { return core::Status::IOError("vendor.dbf is damaged"); });
  // The count is taken here so that only boxes raised by the favourite are measured.
  const size_t before = host().messages().size();
  host().answer_box(ui::Answer::kOk);
  choose({"Favorites", "Vendor Reports"});
  ASSERT_EQ(host().messages().size(), before + 1) << "one stop box";
  EXPECT_EQ(host().messages().back().icon, ui::Icon::kStop);
  EXPECT_NE(host().messages().back().text.find("vendor.dbf is damaged"), std::string::npos);
  // The same failure is also logged exactly once, under the routine's name.
  ASSERT_EQ(app().error_log().entries().size(), 1u);
  EXPECT_EQ(app().error_log().entries()[0].routine, "temp/selname");
}

TEST_F(FrameworkBarsTest, StandardToolbarShowsAtStartUpAndRunsMenuBars) {
  start();
  EXPECT_EQ(host().toolbar_buttons(),
            (std::vector<std::string>{"Quick Start", "Close", "Save", "Revert", "Print", "Reports",
                                      "Add Favorite", "Options", "Exit"}));
  EXPECT_EQ(rt().toolbar()->find("cmdExit")->tooltip(), "Exit " + kCaption);
  // One click on chkToolbar turns the toolbar off, because it is showing at start-up. The script
  // runs when the tool button opens the dialog.
  host().when_opens("app_options", ui::Script().click("chkToolbar").click("cmdOK"));
  EXPECT_TRUE(host().click_tool("cmdOptions").ok());
  EXPECT_TRUE(host().toolbar_buttons().empty());
  EXPECT_EQ(host().choose_menu({"File", "Save"}).code(), core::StatusCode::kInvalidArgument)
      << "no form with an open table";
}

TEST_F(FrameworkBarsTest, UserLoginEndsTheRunWhenNoUserLogsIn) {
  start();
  // No user table exists in /run, and the login is cancelled; together these must end the run and
  // release its lock.
  host().when_opens("app_userlogin", ui::Script().click("cmdCancel"));
  choose({"File", "User Login..."});
  EXPECT_TRUE(rt().quitting());
  EXPECT_FALSE(program_->lock_held());
  EXPECT_FALSE(env_.exists("/run/AppUser.dbf")) << "no account is made unasked";
}

TEST_F(FrameworkBarsTest, UserLoginAgainstAppUserKeepsTheRun) {
  table::Catalog catalog(env_);
  // The account is stored before the run starts, so the login below has a user table to check the
  // name and password against.
  ASSERT_TRUE(framework::UserStore(catalog, "/run/AppUser", {1, 1})
                  .create_with_administrator("garage", "lug nut wrench")
                  .ok());
  start();
  ASSERT_TRUE(env_.create_dir("/run/data").ok());
  testing_support::install_table(program_->catalog(), "/run", "name");  // the vendor form's
  // Gives the login an open form to close, so that the empty form list at the end is its doing.
  choose({"Master Files", "Vendor Master File"});
  host().when_opens("app_userlogin", ui::Script()
                                         .focus("txtUser").type("garage")
                                         .focus("txtPassword").type("lug nut wrench")
                                         .click("cmdOK"));
  choose({"File", "User Login..."});
  EXPECT_FALSE(rt().quitting());
  EXPECT_EQ(app().current_user(), "garage");
  EXPECT_TRUE(rt().forms().empty()) << "every form was closed first";
}

TEST_F(FrameworkBarsTest, AboutBoxHelpIdShowsTheTopicAndRestoresTheSource) {
  start();
  // A marker value: it must be back after both calls, the one that finds no help table and the one
  // that shows a topic.
  app().set_help_source("earlier");
  libs::app_aboutbox about(app());
  host().answer_box(ui::Answer::kOk, "The help table qmrHelp.DBF was not found in /run/.");
  rt().handle_input([&] { about.zcallhelpid(12); });
  EXPECT_EQ(app().help_source(), "earlier");

  {
    // The inner scope lets go of this catalog and its table before the program looks for the
    // topic.
    table::Catalog catalog(env_);
    ASSERT_TRUE(table::create_table(catalog, "/run/qmrHelp.DBF",
                                    {{"HELPID", table::FieldType::kNumeric, 6, 0},
                                     {"TOPIC", table::FieldType::kCharacter, 40, 0},
                                     {"DETAILS", table::FieldType::kMemo, 0, 0}})
                    .ok());
    auto t = catalog.open("/run/qmrHelp.DBF").value();
    // The leading numbers are field positions in the order declared above: 0 is HELPID, 1 TOPIC, 2
    // DETAILS. HELPID 12 is the id passed to zcallhelpid.
    const std::vector<table::FieldValue> row = {
        {0, core::Value::integer(12), false},
        {1, core::Value::text("Receiving parts"), false},
        {2, core::Value::text("Enter the receipt."), false}};
    ASSERT_TRUE(t->append(row).ok());
  }
  rt().handle_input([&] { about.zcallhelpid(12); });
  ASSERT_NE(rt().find_form("app_helptopic"), nullptr);
  EXPECT_EQ(rt().find_form("app_helptopic")->find("lblTopic")->caption(), "Receiving parts");
  EXPECT_EQ(app().help_source(), "earlier");
  EXPECT_EQ(host().choose_menu({"Help", "Help"}).code(), core::StatusCode::kInvalidArgument)
      << "the Help bar stays disabled";
}

}  // namespace
