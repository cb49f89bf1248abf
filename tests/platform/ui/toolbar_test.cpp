// The toolbar model: buttons run their actions through the runtime, refusals say
// why, and the host sees what to draw.
#include "platform/ui/toolbar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {

using ui_test::UiTest;

class ToolbarTest : public UiTest {
 protected:
  // The bar names its routine and form by string, and both are registered here under the same
  // names. The bar is then moved into the runtime, so tests reach it through rt_.toolbar().
  void SetUp() override {
    rt_.register_routine("temp/count", [this] { ++routine_runs_; });
    rt_.register_form("forms/things", [](ui::Runtime& rt) {
      return std::make_unique<ui::Form>(rt, "forms/things");
    });
    auto bar = std::make_unique<ui::Toolbar>("std", "Standard");
    bar->add_button("cmdRun", "Run").set_tooltip("Runs the count").run_routine("temp/count");
    bar->add_button("cmdOpen", "Open").open_form("forms/things");
    bar->add_button("cmdCall", "Call").call([this] { ++calls_; });
    // Shares its counter with cmdCall, so calls_ also shows when a disabled button has run.
    bar->add_button("cmdOff", "Off").set_enabled(false).call([this] { ++calls_; });
    bar->add_button("cmdNone", "None");
    rt_.set_toolbar(std::move(bar));
  }
  int routine_runs_ = 0;
  int calls_ = 0;
};

TEST_F(ToolbarTest, ButtonsRunTheirActions) {
  EXPECT_TRUE(host_.click_tool("cmdRun").ok());
  EXPECT_TRUE(host_.click_tool("CMDCALL").ok()) << "names ignore case";
  EXPECT_TRUE(host_.click_tool("cmdOpen").ok());
  EXPECT_EQ(routine_runs_, 1);
  EXPECT_EQ(calls_, 1);
  EXPECT_NE(rt_.find_form("forms/things"), nullptr);
  EXPECT_EQ(rt_.toolbar()->find("cmdRun")->tooltip(), "Runs the count");
}

TEST_F(ToolbarTest, RefusedClicksRunNothingAndSayWhy) {
  struct Case {
    std::string button;
    core::StatusCode code;
  };
  // A button that exists but can't run gives kInvalidArgument; a name not on the bar gives
  // kNotFound.
  const std::vector<Case> cases = {{"cmdOff", core::StatusCode::kInvalidArgument},
                                   {"cmdNone", core::StatusCode::kInvalidArgument},
                                   {"cmdMissing", core::StatusCode::kNotFound}};
  for (const Case& c : cases) {
    EXPECT_EQ(host_.click_tool(c.button).code(), c.code) << c.button;
  }
  // cmdCall is enabled and has an action, so the refusal below can come only from the hidden bar.
  // The bar is changed in place, and toolbar_changed() tells the runtime.
  rt_.toolbar()->set_visible(false);
  rt_.toolbar_changed();
  EXPECT_EQ(host_.click_tool("cmdCall").code(), core::StatusCode::kInvalidArgument);
  EXPECT_EQ(calls_, 0);
}

TEST_F(ToolbarTest, HostSeesTheVisibleButtons) {
  // The host gets captions, not names, in the order they were added. Disabled buttons and those
  // without an action are listed too.
  EXPECT_EQ(host_.toolbar_buttons(),
            (std::vector<std::string>{"Run", "Open", "Call", "Off", "None"}));
  rt_.toolbar()->set_visible(false);
  rt_.toolbar_changed();
  EXPECT_TRUE(host_.toolbar_buttons().empty());
  // A removed bar differs from a hidden one: a click then gives kNotFound, where the hidden bar
  // gave kInvalidArgument.
  rt_.set_toolbar(nullptr);
  EXPECT_TRUE(host_.toolbar_buttons().empty());
  EXPECT_EQ(host_.click_tool("cmdRun").code(), core::StatusCode::kNotFound);
}

}  // namespace
