// qmframe's page frame under the bar, and resizable's fitting of the controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/libs/quillmere_frame.h"
#include "platform/core/env.h"
#include "platform/table/table.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/runtime.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_util.h"

namespace {

// Shows a two-page form through the runtime and switches its pages by the headless host, then
// scales a plain form that is not shown. Neither test opens a table, so the first can also check
// that navigation returns false. The second resizes its form directly and asks for the scaling by
// hand.
class FrameTest : public testing_support::DiskAppTest {};

class TwoPages : public libs::qmframe {
 public:
  explicit TwoPages(libs::Program& program) : qmframe(program, "forms/testraww") {
    ui::Page& one = qmframe1->add_page("page1", "Item");
    ui::Page& two = qmframe1->add_page("page2", "Vendors");
    // Both boxes can share one rectangle because each has a different page as its parent.
    add<ui::TextBox>("first", ui::Rect{16, 48, 100, 24}, &one);
    add<ui::TextBox>("second", ui::Rect{16, 48, 100, 24}, &two);
    two.on_activate = [this] { ++activations; };
  }
  int activations = 0;
};

TEST_F(FrameTest, QmframeCarriesTheBarAndThePagesTheFormAdds) {
  TwoPages form(program_);
  rt_.handle_input([&] { rt_.show(form); });
  ASSERT_TRUE(form.is_open());
  EXPECT_EQ(form.qmframe1->page_count(), 2);
  EXPECT_NE(form.find("cmdadd"), nullptr);
  host_.form("forms/testraww").activate_page("qmframe1", 2);
  EXPECT_EQ(form.qmframe1->active_page(), 2);
  EXPECT_EQ(form.activations, 1);
  EXPECT_FALSE(form.Navigate("TOP")) << "no table open: nothing moves";
}

TEST_F(FrameTest, AdjustControlsScalesTheDesignedLayoutAndReturnsToIt) {
  ui::Form form(rt_, "forms/sysvar");
  form.set_rect(ui::Rect{0, 0, 400, 300});
  ui::TextBox& box = form.add<ui::TextBox>("cfcompany", ui::Rect{40, 30, 200, 24});
  // Built while the form still measures 400x300, the size both later calls scale from: 800/400
  // doubles x and width, 450/300 takes y from 30 to 45 and height from 24 to 36.
  libs::resizable fit(form);
  form.set_rect(ui::Rect{0, 0, 800, 450});
  fit.AdjustControls();
  EXPECT_EQ(box.rect(), (ui::Rect{80, 45, 400, 36}));
  form.set_rect(ui::Rect{0, 0, 400, 300});
  fit.AdjustControls();
  EXPECT_EQ(box.rect(), (ui::Rect{40, 30, 200, 24}));
}

}  // namespace
