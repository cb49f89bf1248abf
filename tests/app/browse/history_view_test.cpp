// The history views run from the inventory browse: the lines they list, the keys they
// clear and arm again, and F4 where the caller has no manufacturer parts open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/env.h"
#include "tests/app/browse/browse_fixture.h"

namespace {

using browse_testing::BrowseTest;
using browse_testing::text;

// The text of column `header`'s cells, trailing blanks removed.
std::vector<std::string> column(ui::Form& view, const std::string& header) {
  // The cast has no run-time check, so `view` must really be a ui::BrowseWindow. Grid rows are
  // numbered from 1, and the blanks that pad a cell are trimmed so that the expected lists can
  // hold bare words.
  ui::Grid& grid = static_cast<ui::BrowseWindow&>(view).grid();
  for (const auto& c : grid.columns()) {
    if (c->header() != header) continue;
    std::vector<std::string> out;
    for (int r = 1; r <= grid.row_count(); ++r) {
      out.emplace_back(core::trim(grid.cell_text(r, *c)));
    }
    return out;
  }
  // A function that returns a value cannot use gtest's fatal FAIL, so the failure is recorded here
  // and an empty list goes back, which also fails a comparison with expected lines.
  ADD_FAILURE() << "no column " << header;
  return {};
}

TEST_F(BrowseTest, F1ListsTheReceiptsOfTheItemAtItsLocationNewestFirst) {
  // The scripts are registered from the inside out before anything opens: the click on cmdcont in
  // the last statement opens the browse, F1 there opens this view, and each window then plays its
  // own script.
  app_.host().when_opens(
      "temp/viewrrcp",
      ui::Script()
          .then([&](ui::Form& view) {
            EXPECT_EQ(view.caption(), "RECEIPT ENTRIES - PRESS ESC TO QUIT or CTRL+W TO SAVE");
            EXPECT_EQ(column(view, "Location"), (std::vector<std::string>{"MAIN", "MAIN", "MAIN"}));
            // The date and total lists match by position: the line of 06/01/2024 is the one of
            // 6.00, so a wrong sort order shows in both.
            EXPECT_EQ(column(view, "Date"),
                      (std::vector<std::string>{"06/01/2024", "09/09/2023", "01/05/2023"}));
            EXPECT_EQ(column(view, "Total"), (std::vector<std::string>{"6.00", "1.00", "2.50"}));
            ui::Grid& grid = static_cast<ui::BrowseWindow&>(view).grid();
            for (const char* h : {"Inventory Item", "Location", "Qty.", "Total"}) {
              for (const auto& c : grid.columns()) {
                if (c->header() == h) {
                  EXPECT_TRUE(c->read_only()) << h;
                }
              }
            }
            // All four keys must be dead while a view is open. The F4 pressed next in this script
            // must therefore open nothing on top of the view.
            for (int f = 1; f <= 4; ++f) EXPECT_FALSE(armed(f)) << "F" << f;
          })
          .press("F1")
          .press("F4")
          .press("ESC"));
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form&) {
                                         // The start value BOLT puts the browse on that item, and
                                         // the view opened by F1 lists the receipts of the record
                                         // the browse stands on.
                                         EXPECT_EQ(raw().get("tagnum")->as_text().substr(0, 5), "BOLT ");
                                       })
                                       .press("F1")
                                       .then([&](ui::Form&) {
                                         for (int f = 1; f <= 4; ++f) EXPECT_TRUE(armed(f)) << "F" << f;
                                         // Armed alone is not enough: the key must run the same
                                         // routine as before the view, or a second press would do
                                         // something else.
                                         EXPECT_EQ(app_.runtime().key_bindings().routine(ui::Key::function(1)),
                                                   "temp/viewrrcp");
                                         // The view works under its own alias, rrcpview. After ESC
                                         // that alias must be gone and RAW selected again, because
                                         // the browse goes on with the selected table.
                                         EXPECT_EQ(entry_->session().selected_alias(), "RAW");
                                         EXPECT_EQ(entry_->session().find("rrcpview"), nullptr);
                                       })
                                       .press("ESC"));
  open("forms/brsraw", ui::Script()
                           .then([&](ui::Form&) { set("btagnumB", text("BOLT")); })
                           .click("cmdcont"));
  // The bindings belong to the runtime, not to the form, so keys left armed would still fire after
  // the screen has closed.
  for (int f = 1; f <= 4; ++f) EXPECT_FALSE(armed(f)) << "F" << f << " after the screen";
}

TEST_F(BrowseTest, AnEditInAViewIsStoredInTheLineTableAtOnce) {
  // ENTER finishes the cell and CTRL+W closes the view with saving. The typed text lands in the
  // comments field of the line table, as the read below shows.
  app_.host().when_opens("temp/viewradj",
                         ui::Script().click_cell("grid", 1, 7).type("COUNTED{ENTER}").press("CTRL+W"));
  app_.host().when_opens("browse", ui::Script().press("F3").press("ESC"));
  open("forms/brsraw", ui::Script()
                           .then([&](ui::Form&) { set("btagnumB", text("BOLT")); })
                           .click("cmdcont"));
  // A second session opens the table for itself, so the check does not go through the session in
  // which the edit was made.
  data::Session reader(app_.catalog());
  auto radj = reader.use(app_.table_path("radj"));
  ASSERT_TRUE(radj.ok());
  ASSERT_TRUE((*radj)->top().ok());
  // The field comes back padded with blanks. Eight characters are compared, the seven of COUNTED
  // and one blank, so that leftover text directly after the word would show.
  EXPECT_EQ((*radj)->get("comments")->as_text().substr(0, 8), "COUNTED ");
  EXPECT_FALSE(raw().has_pending());
}

TEST_F(BrowseTest, F4ShowsTheItemsManufacturerPartsAtAnyLocation) {
  app_.host().when_opens("temp/viewmfgr", ui::Script()
                                              .then([&](ui::Form& view) {
                                                EXPECT_EQ(column(view, "Manufacturer Inventory Item"),
                                                          std::vector<std::string>{"MFG-77"});
                                              })
                                              .press("ESC"));
  // Clicking row 4 first moves the browse to a record of another location; F4 must follow that
  // record's item and leave its location out of the choice.
  app_.host().when_opens("browse", ui::Script().click_cell("grid", 4).press("F4").press("ESC"));
  open("forms/brsraw", ui::Script()
                           .then([&](ui::Form&) { set("incactm", text("All")); })
                           .click("cmdcont"));
  // The record pointer still stands on the clicked row, which proves that the part was listed for
  // a record at NORTH.
  EXPECT_EQ(raw().get("loc")->as_text().substr(0, 5), "NORTH");
  // In this fixture rawparts is opened by the caller, so the view may borrow it but must leave it
  // open and without the order it used.
  EXPECT_EQ(entry_->session().find("rawparts")->order(), "") << "the caller's view is given back";
}

TEST_F(BrowseTest, F4IsDeadOnTheRoadScreenAlsoAfterAView) {
  app_.host().when_opens("temp/viewrrcp", ui::Script().press("ESC"));
  // F4 is tested before and after a view: closing the view must bring back the keys this screen
  // had, not simply arm all four. No script is registered for a parts view, since neither press of
  // F4 may open one.
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form&) { EXPECT_FALSE(armed(4)); })
                                       .press("F4")
                                       .press("F1")
                                       .then([&](ui::Form&) {
                                         EXPECT_TRUE(armed(1) && armed(2) && armed(3));
                                         EXPECT_FALSE(armed(4));
                                       })
                                       .press("F4")
                                       .press("ESC"));
  open("forms/brsrawrd", ui::Script().click("Command2"));
  for (int f = 1; f <= 4; ++f) EXPECT_FALSE(armed(f)) << "F" << f;
}

// Runs the browse with the fixture's constructor argument false, which leaves the caller without
// an open rawparts. The view must then open and close the manufacturer parts on its own.
class WithoutPartsTest : public BrowseTest {
 protected:
  WithoutPartsTest() : BrowseTest(false) {}
};

TEST_F(WithoutPartsTest, F4OpensTheManufacturerPartsItselfWhenTheCallerHasNone) {
  app_.host().when_opens("temp/viewmfgr", ui::Script()
                                              .then([&](ui::Form& view) {
                                                EXPECT_EQ(column(view, "Manufacturer Inventory Item"),
                                                          std::vector<std::string>{"MFG-88"});
                                              })
                                              .press("ESC"));
  app_.host().when_opens("browse", ui::Script().press("F4").press("ESC"));
  // Begin and end are both NUT, so the browse holds that item alone and F4 needs no click on a row
  // first.
  open("forms/brsraw", ui::Script()
                           .then([&](ui::Form&) {
                             set("btagnumB", text("NUT"));
                             set("etagnumB", text("NUT"));
                           })
                           .click("cmdcont"));
  // What the view opened itself it must also close, in contrast to a rawparts lent by the caller.
  // Nothing may be left under either alias, and RAW must be selected again.
  EXPECT_EQ(entry_->session().find("mfgrview"), nullptr) << "closed with the view";
  EXPECT_EQ(entry_->session().find("rawparts"), nullptr);
  EXPECT_EQ(entry_->session().selected_alias(), "RAW");
}

}  // namespace
