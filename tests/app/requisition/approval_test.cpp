// The order lines of a garage requisition: the approval list and its pass (amount,
// zeroed lines, lowered quantities on order), Esc putting the list's flags back, and
// the look-only list of approved lines with F1 armed again after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/libs/history_view.h"
#include "platform/ui/browse.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/keys.h"
#include "tests/app/requisition/requisition_fixture.h"

namespace {

using ApprovalTest = requisition_testing::RequisitionFormTest;

// The editable list temp/viewreq2 and the look-only list temp/viewreqo are both expected to carry
// this caption.
const char* const kTitle = "ORDERS ON REQUISITION - PRESS ESC TO QUIT or CTRL+W TO SAVE";

// The script has to be registered before run(), because it plays while the routine has the list
// open. Columns are told apart by header, so one loop checks both sides of the rule: the flag
// column accepts typing and every other column refuses it.
TEST_F(ApprovalTest, TheListShowsTheRequisitionsLinesWithOnlyTheFlagEditable) {
  app_.host().when_opens("temp/viewreq2",
                         ui::Script()
                             .then([&](ui::Form& view) {
                               EXPECT_EQ(view.caption(), kTitle);
                               EXPECT_EQ(column(view, "Item"),
                                         (std::vector<std::string>{"A100", "B200", "C300", "D400", "NOSTK"}));
                               EXPECT_EQ(column(view, "F=Not Approved"),
                                         (std::vector<std::string>{"T", "F", "T", "F", "F"}));
                               ui::Grid& grid = static_cast<ui::BrowseWindow&>(view).grid();
                               for (const auto& c : grid.columns()) {
                                 EXPECT_EQ(c->read_only(), c->header() != "F=Not Approved") << c->header();
                               }
                             })
                             .press("ESC"));
  run("temp/viewreq2");
  // Closing the list must hand back the caller's work area, with rhead selected and rord in REQ
  // order.
  EXPECT_EQ(session().selected_alias(), "RHEAD");
  EXPECT_EQ(session().find("rord")->order(), "REQ");
}

// CTRL+W closes the list and lets the pass run over the requisition's lines. Unapproved lines lose
// their quantity, and the same quantity comes off the item's on-order count, which never drops
// below 0.
TEST_F(ApprovalTest, ThePassTotalsTheApprovedLinesAndTakesTheOthersOffOrder) {
  app_.host().when_opens("temp/viewreq2", ui::Script().press("CTRL+W"));
  run("temp/viewreq2");
  // A100 brings 20.00 and C300 brings 7.25. The header started at 99, so the total replaces the
  // old amount and is not added to it.
  EXPECT_EQ(at("rhead", 1, "amount"), "27.25");
  // Unapproved lines of R-200 go to 0; R-300, r-200 and the blank-number line stay.
  EXPECT_EQ(quantities(), (std::vector<std::string>{"2", "0", "9", "1", "0", "0", "1", "3"}));
  // B200 loses 4 of 10; D400 loses 5 of 3 and stops at 0; the line without a master
  // changes no master record.
  EXPECT_EQ(on_order(), (std::vector<std::string>{"8", "6", "1", "0", "1"}));
  // The new quantities are read back above while still buffered. The pass itself commits nothing,
  // so the form can still save or drop them with its own changes.
  EXPECT_TRUE(session().find("rord")->has_pending()) << "stored by the form's commit";
  EXPECT_EQ(at("rhead", 2, "amount"), "5");
}

// Row 1 is A100 with quantity 2. Clearing its flag takes 20.00 off the total (27.25 to 7.25), sets
// the line to 0 and lowers its on-order count from 8 to 6. No ENTER follows the F, so closing must
// also take the edit still open in the cell, and closing counts as a save.
TEST_F(ApprovalTest, AFlagClearedInTheListIsPassedWithTheOthersOnClose) {
  app_.host().when_opens("temp/viewreq2", ui::Script().click_cell("grid", 1, 1).type("F").close());
  run("temp/viewreq2");
  EXPECT_EQ(at("rord", 1, "approved"), ".F.");
  EXPECT_EQ(at("rhead", 1, "amount"), "7.25");
  EXPECT_EQ(quantities()[0], "0");
  EXPECT_EQ(on_order()[0], "6");
}

// ENTER stores each flag before ESC, so the list has to undo edits already made to two rows, not
// just the cell being typed in. The amount of 99 and the quantities are the starting values, which
// shows that the pass did not run.
TEST_F(ApprovalTest, EscPutsTheListsFlagsBackAndChangesNothing) {
  app_.host().when_opens("temp/viewreq2", ui::Script()
                                              .click_cell("grid", 1, 1)
                                              .type("F{ENTER}")
                                              .click_cell("grid", 2, 1)
                                              .type("T{ENTER}")
                                              .press("ESC"));
  run("temp/viewreq2");
  EXPECT_EQ(at("rord", 1, "approved"), ".T.");
  EXPECT_EQ(at("rord", 2, "approved"), ".F.");
  EXPECT_EQ(at("rhead", 1, "amount"), "99");
  EXPECT_EQ(quantities(), (std::vector<std::string>{"2", "4", "9", "1", "5", "6", "1", "3"}));
  EXPECT_FALSE(session().has_pending());
}

// Record 2 has a blank number, which matches just the line with a blank number and not every line.
// F600 is unapproved with quantity 3 and only 1 on order, so the count stops at 0 instead of going
// to -2.
TEST_F(ApprovalTest, AHeaderWithoutANumberWorksOnTheLinesWithoutOne) {
  ASSERT_TRUE(session().find("rhead")->go_to(2).ok());
  app_.host().when_opens("temp/viewreq2", ui::Script()
                                              .then([&](ui::Form& view) {
                                                EXPECT_EQ(column(view, "Item"), std::vector<std::string>{"F600"});
                                              })
                                              .press("CTRL+W"));
  run("temp/viewreq2");
  EXPECT_EQ(at("rhead", 2, "amount"), "0") << "no approved line";
  EXPECT_EQ(quantities()[7], "0");
  EXPECT_EQ(on_order()[4], "0");
  EXPECT_EQ(at("rhead", 1, "amount"), "99");
}

// The routine unbinds F1 while its list is open and binds it again on the way out, so the key
// cannot open a second list on top of the first.
TEST_F(ApprovalTest, TheApprovedListShowsOnlyApprovedLinesAndF1IsArmedAgainAfterIt) {
  ui::KeyBindings& keys = app_.runtime().key_bindings();
  keys.set(ui::Key::function(1), "temp/viewreqo");
  app_.host().when_opens("temp/viewreqo",
                         ui::Script()
                             .then([&](ui::Form& view) {
                               EXPECT_EQ(view.caption(), kTitle);
                               EXPECT_EQ(column(view, "Item"), (std::vector<std::string>{"A100", "C300"}));
                               EXPECT_EQ(column(view, "Qty"), (std::vector<std::string>{"2.000", "1.000"}));
                               ui::Grid& grid = static_cast<ui::BrowseWindow&>(view).grid();
                               for (const auto& c : grid.columns()) EXPECT_TRUE(c->read_only()) << c->header();
                               EXPECT_FALSE(keys.bound(ui::Key::function(1)));
                             })
                             .press("F1")  // no second view
                             .press("ESC"));
  ASSERT_TRUE(session().select("rord").ok());
  ASSERT_TRUE(session().select("rhead").ok());
  run("temp/viewreqo");
  // The binding must come back with the same routine name, or F1 would stay dead in the form after
  // one use.
  EXPECT_EQ(keys.routine(ui::Key::function(1)), "temp/viewreqo");
  EXPECT_EQ(session().selected_alias(), "RHEAD");
  EXPECT_FALSE(session().has_pending());
}

}  // namespace
