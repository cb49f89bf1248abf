// The desktop's conventions in the model: a form's access letters over the menu bar's
// hot keys, Enter on the default button and Esc on the cancel button, and a standing
// no-wait message that goes at the next key or click.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/menu.h"
#include "ui_fixture.h"

namespace {

using ui_test::UiTest;

// Sets up a deliberate clash: ALT+A is both the access key of cmdOK and the hot key of a menu pad,
// while ALT+S belongs to a pad alone. The buttons write to log_, so a test can tell which side
// took the key.
class ConventionsTest : public UiTest {
 protected:
  ConventionsTest() : form_(rt_, "forms/dialog", data_) {
    // The field description makes the variable ten characters wide, so a typed "ab" is stored with
    // eight blanks after it.
    data_->set_variable("cname", ui_test::text("          "), ui_test::chars(10));
    auto& name = form_.add<ui::TextBox>("txtName", {10, 10, 100, 22});
    name.set_binding("cname");
    auto& ok = form_.add<ui::CommandButton>("cmdOK", {10, 40, 80, 26});
    ok.set_caption_with_key("\\<Abort");
    ok.on_click = [this] { log_ += "abort;"; };
    auto& cancel = form_.add<ui::CommandButton>("cmdCancel", {100, 40, 80, 26});
    cancel.set_caption("Cancel");
    cancel.on_click = [this] { log_ += "cancel;"; };
    auto menu = std::make_unique<ui::Menu>();
    menu->add_pad("automated", "Automated").set_hot_key(ui::Key::alt('A'));
    menu->add_pad("system", "System").set_hot_key(ui::Key::alt('S'));
    // The runtime takes over the menu here; the local pointer is empty afterwards.
    rt_.set_menu(std::move(menu));
  }
  void press(const char* key) { rt_.press(ui::Key::parse(key).value()); }
  // The result of the search is dereferenced unchecked, so the name must be that of a button on
  // the form.
  ui::CommandButton& button(const char* name) { return *form_.find_as<ui::CommandButton>(name); }

  ui::Form form_;
  std::string log_;
};

TEST_F(ConventionsTest, FormAccessLettersWinOverTheMenuBarsHotKeys) {
  rt_.handle_input([&] { rt_.show(form_); });
  press("ALT+A");
  EXPECT_EQ(log_, "abort;");
  press("ALT+S");
  // The list holds "system" alone, which also proves that the earlier ALT+A dropped no pad.
  EXPECT_EQ(host_.dropped_pads(), std::vector<std::string>{"system"}) << "no button answers S";
  button("cmdOK").set_enabled(false);
  press("ALT+A");
  EXPECT_EQ(host_.dropped_pads().back(), "automated") << "a disabled button gives the key back";
}

TEST_F(ConventionsTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
  rt_.handle_input([&] { rt_.show(form_); });
  press("ENTER");
  EXPECT_EQ(log_, "") << "without a default button Enter moves on";
  EXPECT_EQ(form_.focused()->name(), "cmdOK");
  // Enter on a button presses that button, so the focus must go back to the text box for the
  // default button to be tested.
  rt_.handle_input([&] { form_.set_focus(*form_.find("txtName")); });
  button("cmdOK").set_default(true);
  button("cmdCancel").set_cancel(true);
  host_.form("forms/dialog").type("ab");
  press("ENTER");
  EXPECT_EQ(log_, "abort;");
  EXPECT_EQ(stored("cname"), "ab        ") << "the field was stored before the click";
  press("ESC");
  EXPECT_EQ(log_, "abort;cancel;");
  rt_.handle_input([&] { form_.set_focus(button("cmdCancel")); });
  // cmdOK is still the default, but the focused button comes first, so "cancel" is logged and not
  // "abort".
  press("ENTER");
  EXPECT_EQ(log_, "abort;cancel;cancel;") << "Enter on a button presses that button";
}

// Only user input takes the message away. Both kinds are tried, and neither is used up by it: the
// key is still typed and the click still presses the button.
TEST_F(ConventionsTest, ANoWaitMessageGoesAtTheNextKeyOrClick) {
  rt_.handle_input([&] { rt_.show(form_); });
  rt_.handle_input([&] { rt_.nowait_message("Indexing completed"); });
  EXPECT_EQ(host_.standing_message(), "Indexing completed");
  rt_.handle_input([&] {});  // what the program does meanwhile leaves it standing
  EXPECT_EQ(host_.standing_message(), "Indexing completed");
  press("a");
  EXPECT_EQ(host_.standing_message(), "");
  EXPECT_EQ(form_.find("txtName")->edit_text(), "a") << "the key still acts";

  rt_.handle_input([&] { rt_.nowait_message("Indexing completed"); });
  host_.form("forms/dialog").click("cmdCancel");
  EXPECT_EQ(host_.standing_message(), "");
  EXPECT_EQ(log_, "cancel;");
}

}  // namespace
