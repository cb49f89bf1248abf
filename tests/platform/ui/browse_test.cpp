// Modal browse windows over a table: read-only, computed and validated columns; Ctrl+W
// and Esc; keys bound during a browse and a nested browse started by one of them.

#include <gtest/gtest.h>

#include "platform/ui/browse.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/found_rows.h"

namespace ui_test {
namespace {

using core::Value;
using ui::BrowseExit;
using ui::Key;
using ui::KeyCode;
using ui::Script;

// Plays scripted keys and clicks into modal browse windows and checks the grid, the table and the
// exit result. A test first queues a Script under a window's name with when_opens, then starts the
// browse inside handle_input; the order matters because browse returns only once the script has
// closed the window. SetUp supplies a two-row table, options() the columns and run() the call.
// Rows and columns count from 1: item, cost, quantity, Total, On Job.
class BrowseTest : public UiTest {
 protected:
  void SetUp() override {
    // The reference is kept in rows_ for the whole test, so it has to stay valid when a test adds
    // further tables to data_.
    ui::MemoryTable& rrcp = data_->add_table("rrcp", {{"tagnum", chars(6)},
                                                      {"cost", numeric(8, 2)},
                                                      {"rcvqty", numeric(8, 3)},
                                                      {"onjob", chars(1)}});
    ASSERT_TRUE(
        rrcp.add_row({{"tagnum", text("BOLT")}, {"cost", num("2")}, {"rcvqty", num("3")}}).ok());
    ASSERT_TRUE(
        rrcp.add_row({{"tagnum", text("NUT")}, {"cost", num("0.5")}, {"rcvqty", num("10")}}).ok());
    // Starts on row 1, so a test that later finds row 2 current knows that the browse moved there.
    ASSERT_TRUE(rrcp.go_to(1).ok());
    rows_ = &rrcp;
  }

  // Item read-only, cost editable, quantity read-only, total computed, "on job" Y or N.
  ui::BrowseOptions options(std::string name = "browse") {
    ui::BrowseOptions s;
    // Must match the name given to when_opens, or the queued script does not belong to this
    // window.
    s.name = std::move(name);
    s.title = "RECEIPT ENTRIES - PRESS ESC TO QUIT or CTRL+W TO SAVE";
    s.columns.emplace_back("tagnum", "Inventory Item", true);
    s.columns.emplace_back("cost", "Cost Each");
    s.columns.emplace_back("rcvqty", "Qty.", true);
    // There is no field behind this column, so tests look it up by its heading "Total", while the
    // others go by field name.
    ui::BrowseColumn total("", "Total");
    // Reads both factors from the row source at each call, so the total follows a cost once its
    // cell has been stored. A failed read is returned as the error. Row 1 gives 3 * 2 = 6.00.
    total.computed = [](ui::RowSource& rows, int row) -> core::Result<Value> {
      INV_ASSIGN_OR_RETURN(Value q, rows.get(row, "rcvqty"));
      INV_ASSIGN_OR_RETURN(Value c, rows.get(row, "cost"));
      return Value::number((q.as_number() * c.as_number()).rounded(2));
    };
    s.columns.push_back(total);
    ui::BrowseColumn onjob("onjob", "On Job?");
    // Captures the fixture to show its message, so the options must not outlive the test.
    onjob.valid = [this](const Value& v) {
      const std::string t(core::trim(v.as_text()));
      // The comparison is exact after trimming: a lower-case "y" and an empty cell are refused as
      // well.
      if (t == "Y" || t == "N") return true;
      rt_.wait_message("Must be Y or N");
      return false;
    };
    s.columns.push_back(onjob);
    return s;
  }

  ui::BrowseResult run(ui::BrowseOptions s) { return ui::browse(rt_, *rows_, std::move(s)); }

  // Set by SetUp and not owned here; the table belongs to data_.
  ui::MemoryTable* rows_ = nullptr;
};

// The down arrow stores 12.5 and moves to the same column of row 2. There 7.25 is still being
// typed when Ctrl+W arrives, so the save has to store the open cell before the window closes.
TEST_F(BrowseTest, CtrlWKeepsTheEditsIncludingTheCellBeingEdited) {
  host_.when_opens("browse", Script().click_cell("grid", 1, 2).type("12.5{DNARROW}7.25{CTRL+W}"));
  ui::BrowseResult r;
  rt_.handle_input([&] { r = run(options()); });
  EXPECT_EQ(r.exit, BrowseExit::kSave);
  EXPECT_EQ(r.last_key, Key::ctrl('W'));
  EXPECT_EQ(rows_->get(1, "cost")->display(), "12.5");
  EXPECT_EQ(rows_->get(2, "cost")->display(), "7.25");
  EXPECT_EQ(rows_->current_row(), 2) << "the view stands on the highlighted row";
}

// The down arrow has already stored 3 in row 1 when Esc comes, so Esc can undo only 9.99 in row 2.
// It is no rollback of the whole browse.
TEST_F(BrowseTest, EscDropsOnlyTheCellBeingEdited) {
  host_.when_opens("browse", Script().click_cell("grid", 1, 2).type("3{DNARROW}9.99{ESC}"));
  ui::BrowseResult r;
  rt_.handle_input([&] { r = run(options()); });
  EXPECT_EQ(r.exit, BrowseExit::kEscape);
  EXPECT_EQ(r.last_key, Key(KeyCode::kEsc));
  EXPECT_EQ(rows_->get(1, "cost")->display(), "3") << "a cell left before stays";
  EXPECT_EQ(rows_->get(2, "cost")->display(), "0.5") << "the cell in progress is dropped";
}

TEST_F(BrowseTest, ReadOnlyAndComputedColumnsTakeNoTypingAndTotalFollowsTheRow) {
  // Filled by the script's first step and read by later ones through the reference capture; the
  // grid may be used only while its window is open.
  ui::Grid* grid = nullptr;
  host_.when_opens("browse",
                   Script()
                       .then([&](ui::Form& f) { grid = f.find_as<ui::Grid>("grid"); })
                       .click_cell("grid", 1, 1)
                       .type("X")
                       .click_cell("grid", 1, 4)
                       .type("5")
                       .then([&](ui::Form&) {
                         // Neither the X in the read-only item nor the 5 in the computed total may
                         // have opened a cell for editing.
                         EXPECT_FALSE(grid->editing());
                         EXPECT_EQ(core::trim(grid->cell_text(1, *grid->column("Total"))), "6.00");
                       })
                       .click_cell("grid", 1, 2)
                       .type("4{TAB}")
                       .then([&](ui::Form&) {
                         // Tab has stored the new cost by now, so the total is 3 * 4 = 12.00.
                         EXPECT_EQ(core::trim(grid->cell_text(1, *grid->column("Total"))), "12.00");
                       })
                       .press("CTRL+W"));
  rt_.handle_input([&] { run(options()); });
  // Still the stored text, padded to the field's six characters.
  EXPECT_EQ(rows_->get(1, "tagnum")->as_text(), "BOLT  ");
  EXPECT_EQ(rows_->get(1, "cost")->display(), "4");
}

// The field is one character wide, so X fills the cell and is validated at once, without Enter or
// Tab. The refusal leaves the cell open on column 5, Ctrl+W is refused for the same reason, and N
// then lets the second Ctrl+W through.
TEST_F(BrowseTest, ValidatedColumnRefusesAndKeepsTheCellUntilCorrected) {
  ui::Grid* grid = nullptr;
  host_.when_opens("browse", Script()
                                 .then([&](ui::Form& f) { grid = f.find_as<ui::Grid>("grid"); })
                                 .click_cell("grid", 2, 5)
                                 .type("X")
                                 .then([&](ui::Form&) {
                                   EXPECT_TRUE(grid->editing());
                                   EXPECT_EQ(grid->active_column(), 5);
                                 })
                                 .press("CTRL+W")  // refused too: the window stays
                                 .type("N")
                                 .press("CTRL+W"));
  ui::BrowseResult r;
  rt_.handle_input([&] { r = run(options()); });
  EXPECT_EQ(r.exit, BrowseExit::kSave);
  // One message for typing X and one for the first Ctrl+W; the corrected N adds none.
  EXPECT_EQ(host_.message_texts(), (std::vector<std::string>{"Must be Y or N", "Must be Y or N"}));
  EXPECT_EQ(rows_->get(2, "onjob")->as_text(), "N");
}

// Three scripts wait under the same window name and are used in the order queued, one for each
// browse below. The first changes the layout, the second expects the changes back, and the third
// opens under another layout name and expects the original order.
TEST_F(BrowseTest, LayoutIsRememberedByName) {
  host_.when_opens("browse", Script()
                                 .move_column("grid", "Total", 1)
                                 .then([&](ui::Form& f) {
                                   auto* g = f.find_as<ui::Grid>("grid");
                                   // The window is then closed with Esc, which must not discard
                                   // the layout although it drops a cell edit.
                                   g->set_width(*g->column("cost"), 120);
                                 })
                                 .press("ESC"));
  host_.when_opens("browse", Script()
                                 .then([&](ui::Form& f) {
                                   auto* g = f.find_as<ui::Grid>("grid");
                                   EXPECT_EQ(g->column_at(1)->name(), "Total");
                                   // Moving Total to the front pushes the item from position 1 to
                                   // 2.
                                   EXPECT_EQ(g->column_at(2)->name(), "tagnum");
                                   EXPECT_EQ(g->column("cost")->width(), 120);
                                 })
                                 .press("ESC"));
  host_.when_opens("browse", Script()
                                 .then([&](ui::Form& f) {
                                   auto* g = f.find_as<ui::Grid>("grid");
                                   EXPECT_EQ(g->column_at(1)->name(), "tagnum");
                                 })
                                 .press("ESC"));
  // All three windows are called "browse", so the layout name alone decides which of them share a
  // layout.
  auto with_layout = [&](std::string name) {
    ui::BrowseOptions s = options();
    s.layout_name = std::move(name);
    return s;
  };
  rt_.handle_input([&] { run(with_layout("rawNE")); });
  rt_.handle_input([&] { run(with_layout("rawNE")); });
  rt_.handle_input([&] { run(with_layout("rawVW")); });
}

// Appending and deleting are switched on deliberately: without allow_edit they must have no
// effect. Typing, Ctrl+N for a new row and Ctrl+T for a deletion mark are all tried.
TEST_F(BrowseTest, LookOnlyBrowseChangesNothing) {
  host_.when_opens("browse",
                   Script().click_cell("grid", 1, 2).type("99{TAB}{CTRL+N}{CTRL+T}{CTRL+W}"));
  ui::BrowseOptions s = options();
  s.allow_edit = false;
  s.allow_append = true;
  s.allow_delete = true;
  rt_.handle_input([&] { run(std::move(s)); });
  EXPECT_EQ(rows_->row_count(), 2);
  EXPECT_EQ(rows_->get(1, "cost")->display(), "2");
  EXPECT_FALSE(*rows_->deleted(1));
}

// Ctrl+T marks row 1, then Ctrl+N adds row 3 and moves to it in the same column, so 1.5 lands in
// its cost. The marked row still counts, which makes three rows.
TEST_F(BrowseTest, EditingBrowseAppendsAndMarksRowsForDeletion) {
  host_.when_opens(
      "browse",
      Script().click_cell("grid", 1, 2).press("CTRL+T").press("CTRL+N").type("1.5{CTRL+W}"));
  ui::BrowseOptions s = options();
  s.allow_append = true;
  s.allow_delete = true;
  rt_.handle_input([&] { run(std::move(s)); });
  EXPECT_TRUE(*rows_->deleted(1));
  ASSERT_EQ(rows_->row_count(), 3);
  EXPECT_EQ(rows_->get(3, "cost")->display(), "1.5");
}

// F1 bound during the browse runs a history view: it saves and clears the history keys,
// browses another table, and puts the keys back when it ends.
TEST_F(BrowseTest, KeyBoundDuringTheBrowseOpensANestedBrowseAndBindingsComeBack) {
  ui::MemoryTable& view = data_->add_table("rrcpview", {{"comments", chars(10)}});
  ASSERT_TRUE(view.add_row({{"comments", text("first")}}).ok());
  ui::KeyBindings& keys = rt_.key_bindings();
  // Indexes 0 to 3 stand for F1 to F4 in the checks below.
  const std::vector<Key> history{Key(KeyCode::kF1), Key(KeyCode::kF2), Key(KeyCode::kF3),
                                 Key(KeyCode::kF4)};
  int views = 0;
  // Keys are bound to routine names, so this is what F1 runs while the outer browse is still open.
  rt_.register_routine("viewrrcp", [&] {
    ++views;
    // Must come before the clearing loop, since it saves the bindings as they are now. It puts
    // them back when the routine ends, which is after the nested browse has closed.
    ui::ScopedKeyBindings saved(keys);
    for (const Key& k : history) keys.clear(k);
    ui::BrowseOptions s;
    s.name = "viewrrcp";
    s.title = "RECEIPT ENTRIES - PRESS ESC TO QUIT or CTRL+W TO SAVE";
    s.columns.emplace_back("comments");
    ui::browse(rt_, view, std::move(s));
  });
  host_.when_opens("viewrrcp", Script()
                                   .press("F1")  // unbound inside the view: no second view
                                   .then([&](ui::Form&) { EXPECT_FALSE(keys.bound(history[0])); })
                                   .type("seen{CTRL+W}"));
  // Moves to row 2 before pressing F1, so the row check afterwards shows that the outer browse
  // kept its place and did not start again.
  host_.when_opens("browse", Script()
                                 .press("DNARROW")
                                 .press("F1")
                                 .then([&](ui::Form&) {
                                   EXPECT_EQ(keys.routine(history[0]), "viewrrcp");
                                   // F4 is checked too, because the view cleared all four keys and
                                   // not just the one that opened it.
                                   EXPECT_EQ(keys.routine(history[3]), "viewmfgr");
                                   EXPECT_EQ(rows_->current_row(), 2)
                                       << "the browse goes on on its row";
                                 })
                                 .press("CTRL+W"));

  // The browse selection screen's button: arm F1..F4, browse, release them.
  rt_.handle_input([&] {
    // F1 is the only one of these keys the test presses; the other names are there to be saved and
    // restored.
    keys.set(history[0], "viewrrcp");
    keys.set(history[1], "viewrsal");
    keys.set(history[2], "viewradj");
    keys.set(history[3], "viewmfgr");
    run(options());
    for (const Key& k : history) keys.clear(k);
  });
  // A count of 1 also proves that F1 did nothing inside the view.
  EXPECT_EQ(views, 1);
  // Typing overwrites character by character: "seen" replaces "firs" of "first", the t stays, and
  // the text is padded to ten.
  EXPECT_EQ(view.get(1, "comments")->as_text(), "seent     ");
  for (const Key& k : history) EXPECT_FALSE(keys.bound(k)) << k.name();
}

}  // namespace
}  // namespace ui_test

namespace ui_test {
namespace {

// A browse should ask its row source for no more rows than the moves so far need, because counting
// a large table is slow. The row source is wrapped in FoundRows, which records the furthest row
// found and whether a full count was made.
TEST_F(BrowseTest, RowsFoundAsAskedForAreCountedOnlyToGoToTheEnd) {
  // Each step: the keys, then the active row, how far the rows were found at most, and
  // whether they were all counted.
  struct Step {
    const char* keys;
    int row;
    int found_at_most;
    bool counted;
  };
  struct Case {
    int rows;
    std::vector<Step> steps;
  };
  // A page is 10 rows here: three PgDn go from 2 to 32, then PgUp and the up arrow go back to 21
  // while 32 stays the furthest found. Ctrl+End has to count all 95, and the flag stays set from
  // then on. With 12 rows, two PgDn go from 1 to 11 and stop at 12, reaching the end without a
  // count.
  const Case cases[] = {
      {95,
       {{"{DNARROW}", 2, 2, false},
        {"{PGDN}{PGDN}{PGDN}", 32, 32, false},
        {"{PGUP}{UPARROW}", 21, 32, false},
        {"{CTRL+END}", 95, 95, true},
        {"{DNARROW}{PGDN}", 95, 95, true},
        {"{CTRL+HOME}", 1, 95, true}}},
      // Fewer rows than a page: moves stop at the last row without counting.
      {12,
       {{"{PGDN}{PGDN}", 12, 12, false},
        {"{DNARROW}", 12, 12, false},
        {"{TAB}{TAB}", 12, 12, false}}},
  };
  for (const Case& c : cases) {
    // The row count is part of the name, so the two cases get separate tables.
    ui::MemoryTable& all =
        data_->add_table("lines" + std::to_string(c.rows), {{"tagnum", chars(8)}});
    for (int r = 1; r <= c.rows; ++r) {
      ASSERT_TRUE(all.add_row({{"tagnum", text("ROW" + std::to_string(r))}}).ok());
    }
    ASSERT_TRUE(all.go_to(1).ok());
    // New for each case, so found and counted start afresh.
    testing_support::FoundRows lazy(all);
    ui::Grid* grid = nullptr;
    Script script;
    script.then([&](ui::Form& f) { grid = f.find_as<ui::Grid>("grid"); });
    for (const Step& step : c.steps) {
      // The step is copied into the check because the script runs after this loop has ended; the
      // other captures live until the browse below returns.
      script.type(step.keys).then([&, step](ui::Form&) {
        EXPECT_EQ(grid->active_row(), step.row) << c.rows << " rows, " << step.keys;
        // An upper bound, since finding fewer rows than allowed is no failure.
        EXPECT_LE(lazy.found, step.found_at_most) << c.rows << " rows, " << step.keys;
        EXPECT_EQ(lazy.counted, step.counted) << c.rows << " rows, " << step.keys;
      });
    }
    // Closes the window; without it the modal browse would not return.
    script.press("ESC");
    host_.when_opens("lazy", script);
    ui::BrowseOptions s;
    s.name = "lazy";
    s.allow_edit = false;
    // With a single column, Tab has no next column to go to, and on row 12 it must neither leave
    // the row nor cause a count.
    s.columns.emplace_back("tagnum", "Item");
    rt_.handle_input([&] { ui::browse(rt_, lazy, std::move(s)); });
  }
}

}  // namespace
}  // namespace ui_test
