// The toolbar under the main window's menu bar, drawn from the model's toolbar.

#include <QAction>
#include <QToolBar>

#include "platform/qtui/main_window.h"
#include "platform/ui/toolbar.h"
#include "tests/platform/qtui/qt_fixture.h"

namespace qtui_test {
namespace {

// The buttons are compared by index, so the order of the add_button calls is the order the drawn
// actions must have. The routine's lambda writes to ran by reference, and the trigger further down
// fills it.
TEST_F(QtUiTest, TheToolbarIsDrawnFromTheModelAndRunsItsButtons) {
  std::vector<std::string> ran;
  rt_->register_routine("temp/quick", [&] { ran.push_back("quick"); });
  auto bar = std::make_unique<ui::Toolbar>("app_standardtoolbar", "Standard");
  bar->add_button("cmdQuick", "Quick Start").set_tooltip("Picks a document").run_routine("temp/quick");
  bar->add_button("cmdSave", "Save").set_tooltip("Saves the editing").set_enabled(false);
  rt_->set_toolbar(std::move(bar));

  qtui::MainWindow& main = host_->main_window();
  // ASSERT rather than EXPECT, since the next line goes through the pointer.
  ASSERT_NE(main.tool_bar(), nullptr);
  const QList<QAction*> actions = main.tool_bar()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Quick Start"));
  EXPECT_EQ(actions[0]->toolTip(), QStringLiteral("Picks a document"));
  EXPECT_TRUE(actions[0]->isEnabled());
  EXPECT_EQ(actions[1]->text(), QStringLiteral("Save"));
  EXPECT_FALSE(actions[1]->isEnabled());

  actions[0]->trigger();
  EXPECT_EQ(ran, std::vector<std::string>{"quick"});
  EXPECT_TRUE(errors_.empty());

  // The model is changed first and toolbar_changed() called after it, before each check. Hidden
  // means that tool_bar() is null, so the bar must be fetched again after each change; the actions
  // list above belongs to the first drawing.
  rt_->toolbar()->set_visible(false);
  rt_->toolbar_changed();
  EXPECT_EQ(main.tool_bar(), nullptr) << "a hidden toolbar is not drawn";
  rt_->toolbar()->set_visible(true);
  rt_->toolbar_changed();
  ASSERT_NE(main.tool_bar(), nullptr);
  rt_->set_toolbar(nullptr);
  EXPECT_EQ(main.tool_bar(), nullptr);
}

}  // namespace
}  // namespace qtui_test
