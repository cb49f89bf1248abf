// The application framework's features over a small menu: the start-up toolbar and
// quick-start picker, the tidy-up of bars without a feature, favourites kept per
// workstation, the options dialog, the user log-in and the help topics.
#include "platform/framework/application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/memory_env.h"
#include "platform/framework/dialogs.h"
#include "platform/table/table_ops.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/menu.h"

namespace {

// Expected texts are built from this caption too: the About bar and the question asked on exit.
const std::string kCaption = "Test Program";

// Refuses each request to close, so a test that shows it has to take it down itself with
// release().
class StubbornForm final : public ui::Form {
 public:
  explicit StubbornForm(ui::Runtime& rt) : ui::Form(rt, "forms/stubborn") {}

 protected:
  bool query_unload() override { return false; }
};

// Holds one in-memory folder, one headless host and one runtime for the whole test, while make()
// can replace the application over them. That is how a test plays a second run of the program:
// files saved by the first application are still in env_ for the next.
class ApplicationTest : public ::testing::Test {
 protected:
  // The host reports its failures into failures_, which TearDown expects to find empty. The list
  // is declared before the host, so it exists before the host can write to it and outlives it.
  ApplicationTest() : host_([this](const std::string& m) { failures_.push_back(m); }), rt_(host_) {}

  void SetUp() override {
    ASSERT_TRUE(env_.create_dir("/run").ok());
    for (const char* name : {"forms/parts", "forms/vendors"}) {
      // The lambda copies only the pointer, which stays valid because the names are string
      // literals.
      rt_.register_form(name, [name](ui::Runtime& rt) { return std::make_unique<ui::Form>(rt, name); });
    }
    rt_.register_routine("temp/partsrep", [this] { ++report_runs_; });
  }
  void TearDown() override {
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(failures_.empty()) << failures_.front();
  }

  // Static because make() uses it as a default argument, where a non-static member could not be
  // called. Each call returns a fresh object that a test may change.
  static framework::AppSettings settings() {
    framework::AppSettings s;
    s.caption = kCaption;
    s.main_menu = "temp/menu";
    s.user_table = "AppUser";
    s.password_cost = {1, 1};
    return s;
  }

  // A fresh application object over the same folder (as a later run would make).
  framework::Application& make(framework::AppSettings s = settings()) {
    // The new application is built before the assignment destroys the old one, so for a moment
    // both exist over the same runtime.
    app_ = std::make_unique<framework::Application>(rt_, std::move(s));
    framework::Application& app = *app_;
    app.set_files({&env_, &catalog_, "/run", "WS1"});
    app.documents().add({"Parts", framework::Document::Kind::kForm, "forms/parts"});
    app.documents().add({"Vendors", framework::Document::Kind::kForm, "forms/vendors"});
    app.documents().add({"Parts Report", framework::Document::Kind::kReport, "temp/partsrep"});
    // The name is the same as main_menu in settings(), which is how showing the application gets
    // to install_menu(). The routine only runs then, after the documents below and above have been
    // set.
    app.register_routine("temp/menu", [this, &app] { install_menu(app); });
    // Starting from zero makes the count belong to this application alone, not to one that an
    // earlier make() built.
    hooks_ran_ = 0;
    app.add_shutdown_hook([this] { ++hooks_ran_; });
    return app;
  }

  // Builds a small menu with the commands the framework knows. The prompts matter: tests choose
  // bars by them, and the tidy-up test lists them.
  void install_menu(framework::Application& app) {
    auto menu = std::make_unique<ui::Menu>();
    ui::Popup& file = menu->add_pad("file", "File").popup();
    // The toolbar button for this bar takes its tooltip from the message.
    file.add_bar("Quick Start...").set_message("Picks a document").call([&app] { app.quick_start(); });
    file.add_bar("Close").call([this] {
      // With no form open the bar does nothing.
      if (ui::Form* f = rt_.active_form()) f->close_box();
    });
    file.add_bar("User Login...").call([&app] { app.user_login(); });
    file.add_bar("Exit").call([&app] { app.exit(); });
    ui::Popup& tools = menu->add_pad("tools", "Tools").popup();
    tools.add_bar("Options...").call([&app] { app.options_dialog(); });
    tools.add_bar("Change Password...").call([] {});
    ui::Popup& fav = menu->add_pad("fav", "Favorites").popup();
    fav.add_bar("Add to Favorites...").call([&app] { app.add_to_favorites(); });
    fav.add_bar("Clear Favorites").call([&app] { app.clear_favorites(); });
    // This separator is the third entry of the pad. Favourites are added after it, and
    // favorite_bars() relies on that.
    fav.add_separator();
    ui::Popup& help = menu->add_pad("help", "Help").popup();
    help.add_bar("Help").call([&app] { app.help(); });
    help.add_separator();
    help.add_bar("About " + kCaption + "...").call([&app] { app.about(); });
    // The tidy-up needs the menu while this function still owns it, since the move on the next
    // line leaves the pointer null.
    app.tidy_menu(*menu);
    rt_.set_menu(std::move(menu));
    app.set_favorites_pad("fav");
  }

  void show() {
    core::Status s;
    rt_.handle_input([&] { s = app_->show(); });
    // A failed ASSERT in a helper returns only from the helper, and the calling test carries on.
    // The status is therefore checked here, outside the lambda that handles the input.
    ASSERT_TRUE(s.ok()) << s.to_string();
  }
  // Shows the application and closes the start-up picker.
  void show_bare() {
    show();
    // Only for runs whose settings and saved options open the picker. A test that turned it off
    // has to call show() instead.
    ASSERT_NE(rt_.find_form("app_favoritepicker"), nullptr);
    host_.form("app_favoritepicker").click("cmdCancel");
  }
  // The path is the pad's prompt followed by the bar's full prompt, dots included, as in File,
  // Quick Start...
  void choose(const std::vector<std::string>& path) {
    EXPECT_TRUE(host_.choose_menu(path).ok()) << path.back();
  }
  std::vector<std::string> favorite_bars() {
    std::vector<std::string> out;
    const auto& bars = rt_.menu()->find_pad("fav")->popup().bars();
    // Skips the two commands and the separator that install_menu() puts first. With five entries
    // in the pad, the last two are favourites. A change to those fixed bars has to be matched
    // here.
    for (size_t i = 3; i < bars.size(); ++i) out.push_back(bars[i]->prompt());
    return out;
  }
  std::vector<std::string> offered() {
    const auto* picker = dynamic_cast<framework::FavoritePicker*>(rt_.find_form("app_favoritepicker"));
    std::vector<std::string> out;
    // An empty list means either that no picker is open or that it offers nothing, so a test that
    // expects nothing must also check that the picker is there.
    if (picker == nullptr) return out;
    for (const auto& d : picker->offered()) out.push_back(framework::document_label(d));
    return out;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& m : host_.messages()) out.push_back(m.text);
    return out;
  }

  core::MemoryEnv env_;
  table::Catalog catalog_{env_};
  std::vector<std::string> failures_;
  ui::HeadlessHost host_;
  ui::Runtime rt_;
  // Declared after the runtime it is built over, so it is destroyed first.
  std::unique_ptr<framework::Application> app_;
  int report_runs_ = 0;
  int hooks_ran_ = 0;
};

TEST_F(ApplicationTest, ShowPutsUpTheToolbarAndTheQuickStartPicker) {
  make();
  show();
  // Add Favorite stands for the Add to Favorites... bar. The menu has more bars than these, and
  // only some commands have a button.
  EXPECT_EQ(host_.toolbar_buttons(),
            (std::vector<std::string>{"Quick Start", "Close", "Add Favorite", "Options", "Exit"}))
      << "buttons only for the bars the menu has";
  EXPECT_EQ(rt_.toolbar()->find("cmdQuickStart")->tooltip(), "Picks a document");
  ASSERT_NE(rt_.active_form(), nullptr);
  EXPECT_EQ(rt_.active_form()->name(), "app_favoritepicker");
  // Being modeless, the picker leaves the toolbar usable, so Close can be clicked below while it
  // is open.
  EXPECT_FALSE(rt_.active_form()->modal());
  EXPECT_EQ(offered(), (std::vector<std::string>{"Form: Parts", "Form: Vendors",
                                                 "Report: Parts Report"}));
  // A toolbar button runs its bar.
  EXPECT_TRUE(host_.click_tool("cmdClose").ok());
  EXPECT_EQ(rt_.find_form("app_favoritepicker"), nullptr);
}

TEST_F(ApplicationTest, TidyUpDisablesTheBarsOfFeaturesNotConfigured) {
  struct Case {
    std::string what;
    framework::AppSettings settings;
    std::vector<std::string> disabled;
  };
  // Each case starts from the plain settings and changes only what it tests, so a difference in
  // the disabled bars comes from those changes.
  framework::AppSettings plain = settings();
  framework::AppSettings no_start = plain;
  no_start.startup_form = false;
  framework::AppSettings bare = plain;
  bare.options_dialog = false;
  bare.about_box = false;
  // These two settings work the other way: they turn on Change Password... and Help, which the
  // plain settings leave disabled. Both are therefore absent from the expected list of this case.
  bare.user_preferences = true;
  bare.help_file = "guide.hlp";
  const std::vector<Case> cases = {
      {"as the program sets it", plain, {"Change Password...", "Help"}},
      {"no start-up form", no_start, {"Quick Start...", "Change Password...", "Help"}},
      {"no options or about box", bare, {"Options...", "About " + kCaption + "..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.settings);
    show();
    std::vector<std::string> disabled;
    for (const auto& pad : rt_.menu()->pads()) {
      for (const auto& bar : pad->popup().bars()) {
        // Separators are passed over, so the list holds only commands, in menu order.
        if (!bar->separator() && !bar->enabled()) disabled.push_back(bar->prompt());
      }
    }
    EXPECT_EQ(disabled, c.disabled);
    EXPECT_EQ(rt_.find_form("app_favoritepicker") != nullptr, c.settings.startup_form);
    // All cases share one runtime, and a picker left open would still be found in a case that
    // expects none.
    if (ui::Form* picker = rt_.find_form("app_favoritepicker")) picker->release();
  }
}

TEST_F(ApplicationTest, QuickStartRunsTheChosenDocument) {
  make();
  show();
  // Nothing is picked before OK, so this runs whatever the picker has selected by itself.
  host_.form("app_favoritepicker").click("cmdOK");
  ASSERT_NE(rt_.find_form("forms/parts"), nullptr) << "the first document is chosen at first";

  choose({"File", "Quick Start..."});
  // Documents are chosen by their label, the kind followed by the caption, not by the name of the
  // form.
  host_.form("app_favoritepicker").choose("cboDocuments", "Form: Vendors");
  host_.form("app_favoritepicker").click("cmdOK");
  EXPECT_EQ(rt_.find_form("app_favoritepicker"), nullptr);
  ASSERT_NE(rt_.active_form(), nullptr);
  EXPECT_EQ(rt_.active_form()->name(), "forms/vendors");

  choose({"File", "Quick Start..."});
  host_.form("app_favoritepicker").choose("cboDocuments", "Report: Parts Report");
  host_.form("app_favoritepicker").click("cmdOK");
  // The report opens no form to look for, so the counter in its routine shows that it ran.
  EXPECT_EQ(report_runs_, 1);
}

TEST_F(ApplicationTest, FavoritesBecomeBarsAndAreKeptForTheWorkstation) {
  make();
  show_bare();
  EXPECT_TRUE(favorite_bars().empty());
  choose({"Favorites", "Add to Favorites..."});
  EXPECT_EQ(rt_.find_form("app_favoritepicker")->caption(), "Add to Favorites");
  host_.form("app_favoritepicker").choose("cboDocuments", "Report: Parts Report");
  host_.form("app_favoritepicker").click("cmdOK");
  choose({"Favorites", "Add to Favorites..."});
  EXPECT_EQ(offered(), (std::vector<std::string>{"Form: Parts", "Form: Vendors"}))
      << "a favourite is not offered twice";
  host_.form("app_favoritepicker").choose("cboDocuments", "Form: Vendors");
  host_.form("app_favoritepicker").click("cmdOK");
  // The bars follow the order in which favourites were added, not the order in which the program
  // lists its documents.
  EXPECT_EQ(favorite_bars(), (std::vector<std::string>{"Parts Report", "Vendors"}));
  choose({"Favorites", "Parts Report"});
  EXPECT_EQ(report_runs_, 1);
  // The file name carries the workstation given to set_files(). Each line holds the document's
  // name, a tab and its caption, and ends with a carriage return and line feed.
  EXPECT_EQ(core::read_file(env_, "/run/appfav_WS1.txt").value(),
            "temp/partsrep\tParts Report\r\nforms/vendors\tVendors\r\n");

  // The next run finds them, favourites first in the quick-start list; a favourite
  // the program no longer offers is dropped.
  ASSERT_TRUE(core::write_file_atomic(env_, "/run/appfav_WS1.txt",
                                      "forms/gone\tGone\r\nforms/vendors\tVendors\r\n"
                                      "temp/partsrep\tParts Report\r\n")
                  .ok());
  make();
  show();
  EXPECT_EQ(favorite_bars(), (std::vector<std::string>{"Vendors", "Parts Report"}));
  EXPECT_EQ(offered(), (std::vector<std::string>{"Form: Vendors", "Report: Parts Report",
                                                 "Form: Parts"}));
  host_.form("app_favoritepicker").click("cmdCancel");

  // Answers are queued before the action that raises the box, because the box is answered while
  // that action runs. The text given here is the question the box is expected to show.
  host_.answer_box(ui::Answer::kNo, "Remove every document from your favorites?");
  choose({"Favorites", "Clear Favorites"});
  EXPECT_EQ(favorite_bars().size(), 2u);
  host_.answer_box(ui::Answer::kYes);
  choose({"Favorites", "Clear Favorites"});
  EXPECT_TRUE(favorite_bars().empty());
  // Clearing leaves an empty file rather than removing it.
  EXPECT_EQ(core::read_file(env_, "/run/appfav_WS1.txt").value(), "");
}

TEST_F(ApplicationTest, AddModeWithEveryDocumentAFavoriteOffersNothing) {
  // These lines have no tab or caption, and the bars still read Parts, Vendors and Parts Report,
  // so the captions come from the documents the program registered.
  ASSERT_TRUE(core::write_file_atomic(env_, "/run/appfav_WS1.txt",
                                      "forms/parts\r\nforms/vendors\r\ntemp/partsrep\r\n")
                  .ok());
  make();
  show_bare();
  EXPECT_EQ(favorite_bars(), (std::vector<std::string>{"Parts", "Vendors", "Parts Report"}));
  choose({"Favorites", "Add to Favorites..."});
  EXPECT_TRUE(offered().empty());
  // The picker still opens when it has nothing to offer, and its prompt says why.
  EXPECT_EQ(rt_.find_form("app_favoritepicker")->find("lblPrompt")->caption(),
            "Every document is among your favorites already.");
  host_.answer_box(ui::Answer::kOk, "Please choose a document.");
  host_.form("app_favoritepicker").click("cmdOK");
  EXPECT_NE(rt_.find_form("app_favoritepicker"), nullptr) << "stays without a choice";
  EXPECT_EQ(favorite_bars().size(), 3u);
}

TEST_F(ApplicationTest, OptionsAreSavedAppliedAndReadByTheNextRun) {
  make();
  show_bare();
  // The script is set before the bar is chosen, since it plays as the dialog opens.
  host_.when_opens("app_options", ui::Script().click("chkToolbar").click("cmdCancel"));
  choose({"Tools", "Options..."});
  EXPECT_FALSE(env_.exists("/run/appopt_WS1.mem")) << "Cancel saves nothing";
  EXPECT_FALSE(host_.toolbar_buttons().empty());

  // Each click flips a box. The saved result of off, off and on shows that the toolbar and quick
  // start began on and the exit question off. The toolbar box clicked before Cancel must have gone
  // back to on, or this click would turn it on instead of off.
  host_.when_opens("app_options", ui::Script()
                                      .click("chkToolbar")
                                      .click("chkQuickStart")
                                      .click("chkAskExit")
                                      .click("cmdOK"));
  choose({"Tools", "Options..."});
  EXPECT_TRUE(host_.toolbar_buttons().empty()) << "hidden at once";
  const framework::UserOptions saved =
      framework::load_options(env_, "/run/appopt_WS1.mem").value();
  EXPECT_EQ(saved, (framework::UserOptions{false, false, true}));

  make();
  // Uses show() and not show_bare(), since the saved options keep the picker from opening.
  show();
  EXPECT_TRUE(host_.toolbar_buttons().empty());
  EXPECT_EQ(rt_.find_form("app_favoritepicker"), nullptr);
  host_.answer_box(ui::Answer::kNo, "Do you want to exit " + kCaption + "?");
  choose({"File", "Exit"});
  // Answering No leaves the run going. Only the Yes below ends it and runs the shutdown hook,
  // exactly once.
  EXPECT_FALSE(rt_.quitting());
  host_.answer_box(ui::Answer::kYes);
  choose({"File", "Exit"});
  EXPECT_TRUE(rt_.quitting());
  EXPECT_EQ(hooks_ran_, 1);
}

TEST_F(ApplicationTest, FirstLoginSetsUpTheAdministratorThenChecksPasswords) {
  make();
  show();
  // The two answers are used in the order of the refusals that the script provokes: first a
  // password that is too short, then two that differ.
  host_.answer_box(ui::Answer::kOk, "The password must have at least 8 characters.");
  host_.answer_box(ui::Answer::kOk, "The two passwords differ. Please type them again.");
  // With no user table yet, the log-in becomes a set-up. The first try has 5 characters, the
  // second has the required 8 but a different confirmation, and the third matches. The user name
  // is typed only once, so it must survive both refusals.
  host_.when_opens("app_userlogin", ui::Script()
                                        .then([](ui::Form& f) {
                                          EXPECT_EQ(f.caption(), "Set Up the First Administrator");
                                        })
                                        .focus("txtUser").type("Boss")
                                        .focus("txtPassword").type("gears")
                                        .focus("txtConfirm").type("gears")
                                        .click("cmdOK")
                                        .focus("txtPassword").type("gear box")
                                        .focus("txtConfirm").type("gearbox")
                                        .click("cmdOK")
                                        .focus("txtPassword").type("gear box")
                                        .focus("txtConfirm").type("gear box")
                                        .click("cmdOK"));
  choose({"File", "User Login..."});
  EXPECT_EQ(rt_.find_form("app_favoritepicker"), nullptr) << "every form closed first";
  EXPECT_EQ(app_->current_user(), "Boss");
  EXPECT_FALSE(rt_.quitting());
  // A store opened separately on the same table shows that the account was really written. Looking
  // up boss finds Boss, so the case of a user name does not count.
  framework::UserStore store(catalog_, "/run/AppUser", {1, 1});
  EXPECT_TRUE(store.verify("boss", "gear box").value());

  // The table now exists, so the same bar asks for an ordinary log-in without a confirmation.
  host_.when_opens("app_userlogin", ui::Script()
                                        .then([](ui::Form& f) { EXPECT_EQ(f.caption(), "User Login"); })
                                        .focus("txtUser").type("BOSS")
                                        .focus("txtPassword").type("gear box")
                                        .click("cmdOK"));
  choose({"File", "User Login..."});
  // The current user is kept as typed at log-in, not as spelled in the account.
  EXPECT_EQ(app_->current_user(), "BOSS");
  for (const std::string& text : texts()) {
    // Each password typed in this test contains gear, so one search covers them all, refused ones
    // included.
    EXPECT_EQ(text.find("gear"), std::string::npos) << "a password was shown: " << text;
  }
}

TEST_F(ApplicationTest, NoUserLoggedInEndsTheRun) {
  struct Case {
    std::string what;
    ui::Script script;
    int misses;
  };
  // The script has no Cancel after the third try, so the third refusal must itself end the log-in.
  ui::Script three_misses;
  for (int i = 0; i < 3; ++i) {
    three_misses.focus("txtUser").type("Boss").focus("txtPassword").type("guess").click("cmdOK");
  }
  const std::vector<Case> cases = {
      {"three wrong passwords", three_misses, 3},
      {"Cancel", ui::Script().focus("txtUser").type("Boss").click("cmdCancel"), 0},
      {"the close box", ui::Script().close(), 0},
  };
  framework::UserStore store(catalog_, "/run/AppUser", {1, 1});
  // An account has to exist first, or the application would open the set-up instead of the log-in.
  ASSERT_TRUE(store.create_with_administrator("Boss", "right-key").ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case ends its run, and a runtime that is quitting cannot serve the next one, so every
    // case gets its own host, runtime and application. The folder and the user table are shared,
    // and failures still go to the fixture's list.
    ui::HeadlessHost host([this](const std::string& m) { failures_.push_back(m); });
    ui::Runtime rt(host);
    framework::Application app(rt, settings());
    app.set_files({&env_, &catalog_, "/run", "WS1"});
    int hooks = 0;
    app.add_shutdown_hook([&] { ++hooks; });
    // Queues one answer for each refused password. The other two cases close without a message.
    for (int i = 0; i < c.misses; ++i) {
      host.answer_box(ui::Answer::kOk, "Unknown user name or wrong password.");
    }
    host.when_opens("app_userlogin", c.script);
    rt.handle_input([&] { app.user_login(); });
    EXPECT_TRUE(rt.quitting());
    EXPECT_EQ(hooks, 1) << "ended as Exit ends it";
    EXPECT_EQ(app.current_user(), "");
  }
  // The account still works after three wrong passwords, so the refusals do not lock or change it.
  EXPECT_TRUE(store.verify("Boss", "right-key").value());
}

TEST_F(ApplicationTest, AccountOfAnEarlierVersionAsksForTheAdministrator) {
  framework::UserStore store(catalog_, "/run/AppUser", {1, 1});
  ASSERT_TRUE(store.create_with_administrator("Boss", "right-key").ok());
  {
    auto t = catalog_.open("/run/AppUser.dbf").value();
    // Rewrites the algorithm recorded for the only account, in record 1, to make it look like one
    // saved by an earlier version. The block closes the table before the application opens it.
    ASSERT_TRUE(t->replace(1, *t->field_index("ALGORITHM"), core::Value::text("PBKDF2-SHA256")).ok());
  }
  make();
  show_bare();
  host_.answer_box(ui::Answer::kOk,
                   "The password of this account was saved by an earlier version and cannot be "
                   "checked. Please ask the administrator to reset it.");
  // An unknown user gets the ordinary refusal, so the special message is kept for accounts that
  // exist but cannot be checked.
  host_.answer_box(ui::Answer::kOk, "Unknown user name or wrong password.");
  // The password typed for Boss is the right one, which shows that it is the recorded algorithm
  // that stops the log-in. The form stays open after both messages, so Cancel is needed to end it.
  host_.when_opens("app_userlogin", ui::Script()
                                        .focus("txtUser").type("Boss")
                                        .focus("txtPassword").type("right-key")
                                        .click("cmdOK")
                                        .then([](ui::Form& f) {
                                          EXPECT_TRUE(f.is_open()) << "asked again";
                                        })
                                        .focus("txtUser").type("nobody")
                                        .focus("txtPassword").type("right-key")
                                        .click("cmdOK")
                                        .click("cmdCancel"));
  choose({"File", "User Login..."});
  EXPECT_TRUE(rt_.quitting());
  EXPECT_EQ(app_->current_user(), "");
}

TEST_F(ApplicationTest, SetUpCancelledMakesNoTableAndEndsTheRun) {
  make();
  show_bare();
  host_.when_opens("app_userlogin", ui::Script().focus("txtUser").type("Boss").click("cmdCancel"));
  choose({"File", "User Login..."});
  EXPECT_TRUE(rt_.quitting());
  // The table is not created when the set-up opens, so backing out leaves the next run to start
  // with a set-up again.
  EXPECT_FALSE(env_.exists("/run/AppUser.dbf"));
}

TEST_F(ApplicationTest, AFormThatWillNotCloseKeepsTheRunAndAsksNoUser) {
  make();
  show_bare();
  StubbornForm form(rt_);
  rt_.handle_input([&] { rt_.show(form); });
  // Log-in closes every open form first, and one refusal is enough to call it off.
  choose({"File", "User Login..."});  // no script: the log-in must not open
  EXPECT_TRUE(form.is_open());
  EXPECT_FALSE(rt_.quitting());
  // The form lives on the test's stack, so it has to leave the runtime before the test returns.
  form.release();
}

// Adds a help table to the fixture. Tests write it when they choose, so they can also see what
// happens while it is missing.
class HelpTest : public ApplicationTest {
 protected:
  void write_help_table() {
    ASSERT_TRUE(table::create_table(catalog_, "/run/QMRHELP.DBF",
                                    {{"HELPID", table::FieldType::kNumeric, 6, 0},
                                     {"TOPIC", table::FieldType::kCharacter, 40, 0},
                                     {"DETAILS", table::FieldType::kMemo, 0, 0}})
                    .ok());
    auto t = catalog_.open("/run/QMRHELP.DBF").value();
    // The ids 3 and 7 differ from the record numbers 1 and 2, so a lookup by position would show
    // the wrong topic or none.
    const std::vector<std::pair<int, std::string>> rows = {{3, "Vendors"}, {7, "Receipts"}};
    for (const auto& [id, topic] : rows) {
      // The first number of each value is the position of its column in the table created above,
      // so the two lists must stay in the same order.
      const std::vector<table::FieldValue> values = {
          {0, core::Value::integer(id), false},
          {1, core::Value::text(topic), false},
          {2, core::Value::text("How to enter " + topic + ".\r\nSecond line."), false}};
      ASSERT_TRUE(t->append(values).ok());
    }
  }
};

TEST_F(HelpTest, ShowsTheTopicOfTheIdInAWindow) {
  write_help_table();
  make();
  // The name differs in case from the file that was written, and the table must be found all the
  // same.
  app_->set_help_source("qmrHelp.DBF");
  rt_.handle_input([&] { app_->show_help_topic(7); });
  ui::Form* window = rt_.find_form("app_helptopic");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->find("lblTopic")->caption(), "Receipts");
  // The memo text arrives with its line break intact.
  EXPECT_EQ(window->find("edtText")->value().as_text(), "How to enter Receipts.\r\nSecond line.");
  EXPECT_TRUE(window->find("edtText")->read_only());
  host_.form("app_helptopic").click("cmdClose");
  EXPECT_EQ(rt_.find_form("app_helptopic"), nullptr);
}

TEST_F(HelpTest, MissingTableOrTopicIsToldNamingTheFile) {
  make();
  app_->set_help_source("qmrHelp.DBF");
  // The message repeats the name as it was given to set_help_source() and adds the folder.
  host_.answer_box(ui::Answer::kOk, "The help table qmrHelp.DBF was not found in /run/.");
  rt_.handle_input([&] { app_->show_help_topic(7); });
  // The table appears while the same application is running, so the earlier miss must not be
  // remembered.
  write_help_table();
  host_.answer_box(ui::Answer::kOk, "Help topic 99 is not in the help table qmrHelp.DBF.");
  rt_.handle_input([&] { app_->show_help_topic(99); });
  // Neither failure leaves an empty help window open.
  EXPECT_TRUE(rt_.forms().empty());
}

}  // namespace
