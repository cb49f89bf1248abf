// The menu model runs the action of a bar by name and answers hot keys.

#include <gtest/gtest.h>

#include "platform/ui/menu.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ui_test {
namespace {

using ui::Key;
using ui::KeyCode;

// Builds one menu and registers its routines before each test. Whatever a bar runs adds its name
// to ran_, which makes the order of the calls, or their absence, checkable.
class MenuTest : public UiTest {
 protected:
  void SetUp() override {
    // The menu is built locally and then handed over to the runtime, so the tests reach it through
    // rt_.menu() afterwards.
    auto menu = std::make_unique<ui::Menu>();
    ui::Pad& reports = menu->add_pad("reports", "Reports");
    reports.set_access_letter('R').set_hot_key(Key::alt('R'));
    reports.popup().add_bar("Vendor Reports").run_routine("selname");
    ui::Popup& trans = reports.popup().add_bar("Transaction Reports").add_submenu("trans");
    trans.add_bar("Quote Reports").run_routine("selrquo");
    trans.add_bar("Usage Reports").run_routine("selrsal").set_message("Usage by item");
    reports.popup().add_bar("Old Reports").run_routine("selold").set_enabled(false);
    ui::Pad& system = menu->add_pad("system", "System");
    system.set_hot_key(Key::alt('S'));
    system.popup().add_bar("System Variables").open_form("sysvarj");
    // This name is never registered. Building the menu accepts it, and the failure appears only
    // when the bar is chosen.
    system.popup().add_bar("Missing").run_routine("nosuchroutine");
    ui::Pad& help = menu->add_pad("help", "Help");
    help.set_message("Help and about");
    help.popup().add_bar("Help").set_hot_key(Key(KeyCode::kF1)).call([this] {
      ran_.push_back("help");
    });
    // The separator takes a position of its own: Help is bar 1, the separator bar 2 and About bar
    // 3.
    help.popup().add_separator();
    help.popup().add_bar("About");
    // Inserted in front of reports, this pad comes first in the menu although it is added last.
    menu->insert_pad("file", "File", "reports");
    rt_.set_menu(std::move(menu));
    for (const char* r : {"selname", "selrquo", "selrsal", "selold"}) {
      // The lambda copies r because the loop variable is gone by the time the routine runs; the
      // pointer stays good since it refers to a string literal.
      rt_.register_routine(r, [this, r] { ran_.push_back(r); });
    }
    rt_.register_form("sysvarj",
                      [](ui::Runtime& rt) { return std::make_unique<ui::Form>(rt, "sysvarj"); });
  }
  std::vector<std::string> ran_;
};

TEST_F(MenuTest, BarsRunTheirRoutineOrOpenTheirFormByName) {
  // The path is followed from pad to sub-menu to bar, and only the last step runs something: here
  // selrsal.
  EXPECT_TRUE(host_.choose_menu({"Reports", "Transaction Reports", "Usage Reports"}).ok());
  EXPECT_TRUE(host_.choose_menu({"reports", "Vendor Reports"}).ok());
  EXPECT_EQ(ran_, (std::vector<std::string>{"selrsal", "selname"}));
  EXPECT_TRUE(host_.choose_menu({"System", "System Variables"}).ok());
  ASSERT_NE(rt_.find_form("SYSVARJ"), nullptr) << "form names ignore case";
  EXPECT_TRUE(rt_.find_form("sysvarj")->is_open()) << "a form opened from a bar is modeless";
  EXPECT_EQ(rt_.menu()->pads().front()->name(), "file");
  // Installing the menu in SetUp was the one update; choosing bars causes no more.
  EXPECT_EQ(host_.menu_updates(), 1);
}

// Covers a disabled bar, an unknown prompt, an unregistered routine, a bar with no action and a
// disabled pad. Each is reported by status code, and ran_ must still be empty at the end.
TEST_F(MenuTest, RefusalsAreStatusesAndRunNothing) {
  EXPECT_EQ(host_.choose_menu({"Reports", "Old Reports"}).code(),
            core::StatusCode::kInvalidArgument);
  EXPECT_EQ(host_.choose_menu({"Reports", "No Such Bar"}).code(), core::StatusCode::kNotFound);
  EXPECT_EQ(host_.choose_menu({"System", "Missing"}).code(), core::StatusCode::kNotFound);
  EXPECT_EQ(host_.choose_menu({"Help", "About"}).code(), core::StatusCode::kInvalidArgument);
  EXPECT_TRUE(host_.choose_menu({"Reports", "Transaction Reports"}).ok()) << "a sub-menu bar";
  // Disabling the pad also refuses the bars below it, even though Vendor Reports itself stays
  // enabled.
  rt_.menu()->find_pad("reports")->set_enabled(false);
  EXPECT_EQ(host_.choose_menu({"Reports", "Vendor Reports"}).code(),
            core::StatusCode::kInvalidArgument);
  EXPECT_TRUE(ran_.empty());
}

TEST_F(MenuTest, HotKeysWorkFromAnyFormUnlessBoundForTheRun) {
  ui::Form form(rt_, "raww");
  form.add<ui::TextBox>("t", {});
  host_.show(form);
  // A pad's hot key only drops its popup down, while a bar's hot key runs the bar at once. The two
  // presses therefore show up in different lists.
  host_.press("ALT+S");
  host_.press("F1");
  EXPECT_EQ(host_.dropped_pads(), std::vector<std::string>{"system"});
  EXPECT_EQ(ran_, std::vector<std::string>{"help"});
  // A history browse binds F1 for its duration: the binding wins over the bar.
  rt_.key_bindings().set(Key(KeyCode::kF1), "selrquo");
  // The binding was made with a name only, so the press runs the routine registered under selrquo;
  // help is not added a second time.
  host_.press("F1");
  EXPECT_EQ(ran_, (std::vector<std::string>{"help", "selrquo"}));
  // ALT+S put into the keyboard buffer drops the pad down again after the handler.
  rt_.handle_input([&] { ASSERT_TRUE(rt_.keyboard("{ALT+S}").ok()); });
  EXPECT_EQ(host_.dropped_pads(), (std::vector<std::string>{"system", "system"}));
}

TEST_F(MenuTest, HighlightingShowsTheStatusMessage) {
  host_.highlight_menu({"Reports", "Transaction Reports", "Usage Reports"});
  EXPECT_EQ(host_.status_text(), "Usage by item");
  // With a path of one step the pad itself is highlighted, so the pad's message is shown and not
  // that of a bar.
  host_.highlight_menu({"Help"});
  EXPECT_EQ(host_.status_text(), "Help and about");
  const ui::Popup& help = rt_.menu()->find_pad("help")->popup();
  EXPECT_TRUE(help.bar(2)->separator());
  EXPECT_EQ(help.bar(3)->prompt(), "About");
}

}  // namespace
}  // namespace ui_test
