// The inventory master form driven through the headless host over a fixture working
// folder: raw, rawparts and name in its data folder, stand-ins for the dispatchers and
// the browse screen it calls by name.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/forms/raww.h"
#include "app/libs/form.h"
#include "app/libs/framework_hooks.h"
#include "app/libs/templates.h"
#include "platform/core/memory_env.h"
#include "platform/data/mem_file.h"
#include "platform/data/session.h"
#include "platform/framework/application.h"
#include "platform/report/page_model.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/keys.h"
#include "tests/app/master/master_form_test.h"
#include "tests/app/master/raww_fixture.h"
#include "tests/support/app_fixture.h"

namespace {

using testing_support::AppFixture;
using Kind = ui::HeadlessHost::Message::Kind;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

// The form over the tables of raww_fixture.h.
class RawwTest : public testing_support::MasterFormTest {
 protected:
  // The extra variables go to the base class, which gets them before the form is opened;
  // BlankLocationTest uses this to change cfinvloc.
  explicit RawwTest(AppFixture::Vars extra = {})
      : MasterFormTest("forms/raww", "forms/brsraw", extra) {
    testing_support::stock_master_tables(app_.catalog(), app_.folder());
    ui::Runtime& rt = app_.runtime();
    for (const char* routine : {"temp/hvljpop", "temp/vcodepop"}) {
      rt.register_routine(routine,
                          [this, routine] { calls_.push_back({routine, var("popfield1")}); });
    }
  }

  // The cast is unchecked, so call this only after open() has brought up the inventory form.
  forms::raww& form() { return static_cast<forms::raww&>(entry()); }
  // The rawparts rows on disk, as "item/part" in record order.
  std::vector<std::string> parts_on_disk() {
    // A session of its own reads the table, so a row counts only once it has been written. If the
    // table does not open, the list holds the status text in angle brackets, and the failed
    // comparison then shows the reason.
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("rawparts"));
    std::vector<std::string> rows;
    if (!c.ok()) return {"<" + c.status().to_string() + ">"};
    // The walk stops at the first move that fails or that leaves the last record. A part removed
    // through the grid menu no longer appears in the list.
    for (auto st = (*c)->top(); st.ok() && (*c)->on_record(); st = (*c)->skip(1)) {
      rows.push_back(std::string(core::trim_right((*c)->get("tagnum")->as_text())) + "/" +
                     std::string(core::trim_right((*c)->get("tagnum2")->as_text())));
    }
    return rows;
  }

  struct Call {
    std::string routine;
    std::string target;
    // Lets a test compare the whole list of calls, so an extra call or a changed order fails as
    // well.
    friend bool operator==(const Call&, const Call&) = default;
  };

  // In the order the pop-ups were asked for.
  std::vector<Call> calls_;
};

// --- the item number ------------------------------------------------------------

struct ItemCase {
  const char* name;
  // Whether the rightj marker is set before the form opens.
  bool rightj;
  std::string typed;
  // The full 18 characters of tagnum, blanks included, since the position of the text is what is
  // tested.
  std::string stored;
};
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class ItemNumberTest : public RawwTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ItemNumberTest, IsStoredAsTypedOrRightJustified) {
  // The marker comes before open(), so the form finds it from the start.
  if (GetParam().rightj) marker("rightj");
  ui::FormDriver f = open();
  f.click("cmdadd");
  ASSERT_TRUE(form().AddMode);
  // Add puts the focus in the item box, so the text can be typed without choosing a control first.
  f.type(GetParam().typed + "{TAB}");
  EXPECT_EQ(form().session().get("raw.tagnum")->as_text(), GetParam().stored);
  EXPECT_TRUE(waits().empty());
}

// "ab" is stored in capitals: with the marker as 16 blanks and AB, without it as AB and 16 blanks.
// An item left empty stays 18 blanks even with the marker, and leaving it gives no message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemNumberTest,
    ::testing::Values(ItemCase{"RightJustified", true, "ab", std::string(16, ' ') + "AB"},
                      ItemCase{"AsTyped", false, "ab", "AB" + std::string(16, ' ')},
                      ItemCase{"BlankStaysBlank", true, "", std::string(18, ' ')}),
    [](const auto& tp) { return std::string(tp.param.name); });

// --- item and location held by another record ---------------------------------------

TEST_F(RawwTest, ATypedItemThatAnotherRecordHoldsAtTheLocationIsRefused) {
  ui::FormDriver f = open();
  f.click("cmdadd");  // a new record at the default location MAIN
  f.type("filter-oil{TAB}");
  // The typed text becomes FILTER-OIL and, with the default location MAIN, matches record 2. The
  // form keeps the focus in the box and stays in editing, so the user can correct the item.
  EXPECT_EQ(waits(), std::vector<std::string>{std::string(forms::kDuplicateItem)});
  EXPECT_EQ(form().focused()->name(), "txttagnum");
  EXPECT_TRUE(form().EditMode);
}

TEST_F(RawwTest, AChangedLocationWhileNotEditingIsRefusedAndPutsTheBarIntoEditing) {
  ui::FormDriver f = open();
  go(3);  // FILTER-OIL at NORTH; FILTER-OIL at MAIN exists
  ASSERT_FALSE(form().EditMode);
  f.focus("txtloc");
  // Five deletions take out NORTH before MAIN is typed.
  f.type("{DEL}{DEL}{DEL}{DEL}{DEL}MAIN{TAB}");
  EXPECT_EQ(waits(), std::vector<std::string>{std::string(forms::kDuplicateItem)});
  EXPECT_EQ(form().focused()->name(), "txtloc");
  EXPECT_TRUE(form().EditMode);
  // The refusal puts the bar into editing without a click on Edit, so OldRec must be set here too:
  // Revert returns to that record.
  EXPECT_EQ(form().OldRec, 3u);
  f.click("cmdedit");  // Revert
  EXPECT_FALSE(form().EditMode);
  EXPECT_EQ(raw().recno(), 3u);
  // Revert undoes the typed location; the value is padded to the field's 10 characters.
  EXPECT_EQ(field("loc"), "NORTH     ");
}

TEST_F(RawwTest, ARecordThatTheFilterHidesStillHoldsItsItemAndLocation) {
  ui::FormDriver f = open();
  // The filter is set directly on the cursor, which the form does not notice, so refresh() is
  // needed to show record 3. A failing ASSERT inside the lambda leaves only the lambda; the check
  // on recno after it is what stops the test.
  app_.runtime().handle_input([&] {
    ASSERT_TRUE(raw().set_filter("loc = 'NORTH'").ok());
    ASSERT_TRUE(raw().top().ok());
    form().refresh();
  });
  ASSERT_EQ(raw().recno(), 3u);
  f.click("cmdedit");
  f.focus("txtloc");
  f.type("MAIN{DEL}{TAB}");
  // Record 2 holds FILTER-OIL at MAIN and does not pass the filter on NORTH. The check must find
  // it all the same.
  EXPECT_EQ(waits(), std::vector<std::string>{std::string(forms::kDuplicateItem)});
  EXPECT_EQ(form().focused()->name(), "txtloc");
}

TEST_F(RawwTest, TabbingThroughAUniquePairIsAccepted) {
  ui::FormDriver f = open();
  // The check must not take the record being edited for a duplicate of itself, or no existing item
  // could be tabbed through.
  go(2);
  f.click("cmdedit");
  f.focus("txttagnum");
  f.type("{TAB}{TAB}");  // item, then Active?, then location
  f.focus("txtloc");
  f.type("{TAB}");
  EXPECT_TRUE(waits().empty());
  EXPECT_NE(form().focused()->name(), "txtloc");
}

// --- new records -------------------------------------------------------------------

TEST_F(RawwTest, ANewRecordTakesTheDefaultLocationAndIsActive) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  EXPECT_EQ(field("loc"), "MAIN      ");
  EXPECT_EQ(field("acode"), "Y");
  EXPECT_EQ(form().focused()->name(), "txttagnum");
  EXPECT_EQ(f.text("txtloc"), "MAIN      ");
}

class BlankLocationTest : public RawwTest {
 protected:
  // Ten blanks are the width of loc. A blank default must be taken as it is, without a fallback to
  // MAIN.
  BlankLocationTest() : RawwTest({{"cfinvloc", text(std::string(10, ' '))}}) {}
};

TEST_F(BlankLocationTest, ANewRecordGetsABlankLocationWhenNoneIsSet) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  EXPECT_EQ(field("loc"), std::string(10, ' '));
  EXPECT_EQ(field("acode"), "Y");
}

TEST_F(RawwTest, TheQuantityOnHandFollowsTheMarkerFromTheFirstAddOn) {
  marker("qtyedit");
  ui::FormDriver f = open();
  ui::Control* qty = form().find("txtqtyhand");
  // The marker alone does not open the field; the first Add does.
  EXPECT_TRUE(qty->read_only());
  f.click("cmdadd");
  EXPECT_FALSE(qty->read_only());
  EXPECT_TRUE(qty->enabled());
  f.click("cmdedit");  // Revert the new record; the next record shown keeps it editable
  f.click("cmdnext");
  EXPECT_FALSE(qty->read_only());
}

TEST_F(RawwTest, WithoutTheMarkerTheQuantityOnHandStaysReadOnly) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  ui::Control* qty = form().find("txtqtyhand");
  // Same steps as the test before but without the marker: a new record by itself does not make the
  // quantity editable.
  EXPECT_TRUE(qty->read_only());
  EXPECT_FALSE(qty->enabled());
}

// --- vendor fill ---------------------------------------------------------------------

struct VendorCase {
  const char* name;
  uint32_t record;
  std::string typed;
  // The last three members are the expected fields after the focus leaves the vendor number,
  // trimmed.
  std::string supname;
  std::string phone;
  std::string code;
};
void PrintTo(const VendorCase& c, std::ostream* os) { *os << c.name; }

class VendorFillTest : public RawwTest, public ::testing::WithParamInterface<VendorCase> {};

TEST_P(VendorFillTest, CopiesTheVendorOnlyWhileTheNameIsBlank) {
  ui::FormDriver f = open();
  go(GetParam().record);
  f.click("cmdedit");
  f.focus("txtsupnum");
  f.type(GetParam().typed + "{TAB}");
  // All three fields are checked together because the copy is all or nothing: when the name is
  // filled, phone and account stay as they were.
  EXPECT_EQ(core::trim_right(field("supname")), GetParam().supname);
  EXPECT_EQ(core::trim_right(field("phone")), GetParam().phone);
  EXPECT_EQ(core::trim_right(field("code")), GetParam().code);
  // Looking up the vendor uses another table; RAW has to be selected again afterwards.
  EXPECT_EQ(form().session().selected_alias(), "RAW");
}

// Record 1 already names Bolt Barn, so typing 12 changes neither its empty phone nor its account.
// Vendor 999 has no row in name, so record 4 keeps a blank name and OLD-ACCOUNT.
INSTANTIATE_TEST_SUITE_P(
    Cases, VendorFillTest,
    ::testing::Values(
        // The budget account takes the first 18 characters, replacing what it held.
        VendorCase{"BlankName", 4, "12", "Acme Parts Supply", "555-123-4567",
                   "01-4410-5500-000-1"},
        VendorCase{"NameAlreadyThere", 1, "12", "Bolt Barn", "", "OLD-ACCOUNT"},
        VendorCase{"NumberNotOnFile", 4, "999", "", "", "OLD-ACCOUNT"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// --- the physical count ----------------------------------------------------------------

struct CountCase {
  const char* name;
  uint32_t record;  // 0: a new record
  std::string typed;
  std::string qtyhand;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class CountTest : public RawwTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountTest, SetsTheQuantityOnHandOfAnItemWithoutMovement) {
  ui::FormDriver f = open();
  // Add already starts editing, so only an existing record needs the click on Edit.
  if (GetParam().record == 0) {
    f.click("cmdadd");
  } else {
    go(GetParam().record);
    f.click("cmdedit");
  }
  f.focus("txtpiqty");
  // With an empty text only the Tab is sent, which passes the box without changing the count.
  f.type(GetParam().typed + "{TAB}");
  EXPECT_EQ(field("qtyhand"), GetParam().qtyhand);
}

// Record 2 has no receipts or usage, so a count of 30 becomes its stock; passing over its count of
// 5 leaves 12. Record 1 has received 10, so its 40 stay whatever is counted. A new record has no
// movement either and takes 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountTest,
    ::testing::Values(
        CountCase{"CountedItemWithoutMovement", 2, "30", "30"},
        // Stock that came from an adjustment stays when the count is only passed.
        CountCase{"UnchangedCountLeavesStock", 2, "", "12"},
        CountCase{"ItemWithReceipts", 1, "30", "40"},
        CountCase{"NewRecord", 0, "7", "7"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// --- pop-ups ---------------------------------------------------------------------------

TEST_F(RawwTest, F10AsksTheDispatcherForTextBoxesOnlyAndOnlyWhileEditing) {
  ui::FormDriver f = open();
  f.focus("txtsupnum");
  f.press("F10");
  EXPECT_TRUE(calls_.empty()) << "not editing";
  f.click("cmdedit");
  f.focus("txtsupnum");
  f.press("F10");
  f.focus("cboacode");
  f.press("F10");
  f.press("F11");
  // One call and one message in all: F10 on the combo box gives the message, and F11 there adds
  // nothing.
  EXPECT_EQ(calls_, (std::vector<Call>{{"temp/hvljpop", "raw.supnum"}}));
  EXPECT_EQ(waits(), std::vector<std::string>{std::string(forms::kTextBoxFirst)});
}

TEST_F(RawwTest, F10OnTheGridFindsTheColumnTheUserMoved) {
  ui::FormDriver f = open();
  go(2);
  f.click("cmdedit");
  f.activate_page("qmframe1", 2);
  // The grid is designed with tagnum2 first and supnum second. After the move a click on column 1
  // lands on supnum, so the pop-up's target must come from the column itself and not from its
  // designed position.
  f.move_column("grdparts", "supnum", 1);
  f.click_cell("grdparts", 1, 1);
  f.press("F10");
  EXPECT_EQ(calls_, (std::vector<Call>{{"temp/hvljpop", "rawparts.supnum"}}));
}

TEST_F(RawwTest, EnteringABlankMaintenanceCodeAsksItsPopUp) {
  ui::FormDriver f = open();
  // Record 1 has no maintenance code. Merely entering the box calls the pop-up, even without
  // editing, and the focus stays there afterwards.
  f.focus("txtvcode");
  EXPECT_EQ(calls_, (std::vector<Call>{{"temp/vcodepop", "raw.vcode"}}));
  EXPECT_EQ(form().focused()->name(), "txtvcode");
  f.type("AB12{TAB}");
  f.focus("txtvcode");
  EXPECT_EQ(calls_.size(), 1u) << "a field holding a code is entered without it";
}

// --- the manufacturer-parts grid ------------------------------------------------------

TEST_F(RawwTest, TheGridShowsTheRowsOfTheItemShown) {
  ui::FormDriver f = open();
  f.activate_page("qmframe1", 2);
  auto* grid = form().find_as<ui::Grid>("grdparts");
  EXPECT_EQ(grid->row_count(), 1);  // BOLT-1/2
  // Record 2 is FILTER-OIL with two parts. Moving the item must refill the grid and the item
  // number shown on the parts page.
  f.click("cmdnext");
  EXPECT_EQ(grid->row_count(), 2);
  EXPECT_EQ(core::trim_right(grid->cell_text(2, *grid->column("tagnum2"))), "WIX-51515");
  EXPECT_EQ(f.text("txtptagnum"), "FILTER-OIL        ");
}

TEST_F(RawwTest, GridMenuEntriesCommitAtOnceWhileTheBarIsNotEditing) {
  ui::FormDriver f = open();
  go(2);
  f.activate_page("qmframe1", 2);
  auto* grid = form().find_as<ui::Grid>("grdparts");
  // Menu and box answers are queued before the action that asks for them.
  app_.host().answer_menu(std::string(forms::kAddPart));
  f.right_click_row("grdparts", 1, 1);
  EXPECT_FALSE(form().EditMode);
  EXPECT_EQ(grid->row_count(), 3);
  EXPECT_EQ(grid->active_row(), 3);
  EXPECT_EQ(form().focused(), grid);
  EXPECT_EQ(form().session().selected_alias(), "RAW");
  // The added row gets the item number but a blank part, hence "FILTER-OIL/" at the end of the
  // file. It is on disk although nobody pressed Save.
  EXPECT_EQ(parts_on_disk(), (std::vector<std::string>{"FILTER-OIL/PF-100", "BOLT-1/2/HB-12-2",
                                                       "FILTER-OIL/WIX-51515", "FILTER-OIL/"}));

  // Row 1 is made current first, so the duplicate is a copy of PF-100. It goes to the end of the
  // file, not next to its source.
  f.click_cell("grdparts", 1, 1);
  app_.host().answer_menu(std::string(forms::kDuplicatePart));
  f.right_click_row("grdparts", 1, 2);
  EXPECT_EQ(parts_on_disk().back(), "FILTER-OIL/PF-100");

  // Grid row 2 is WIX-51515, record 3 on disk. Removal asks a question first, and after Yes only
  // that row is gone: two rows, plus one added, plus one duplicated, less one, leaves three.
  f.click_cell("grdparts", 2, 1);
  app_.host().answer_menu(std::string(forms::kRemovePart));
  app_.host().answer_box(ui::Answer::kYes, std::string(forms::kRemovePartQuestion));
  f.right_click_row("grdparts", 2, 1);
  EXPECT_EQ(parts_on_disk(), (std::vector<std::string>{"FILTER-OIL/PF-100", "BOLT-1/2/HB-12-2",
                                                       "FILTER-OIL/", "FILTER-OIL/PF-100"}));
  EXPECT_EQ(grid->row_count(), 3);
  EXPECT_FALSE(form().EditMode);
}

TEST_F(RawwTest, TheGridMenuOpensOnDownFromTheLastRowButNotOnComments) {
  ui::FormDriver f = open();
  go(2);
  f.activate_page("qmframe1", 2);
  f.right_click_row("grdparts", 1, 6);  // Comments: no menu (an unexpected one fails)
  EXPECT_TRUE(app_.host().shortcut_menus().empty());
  f.click_cell("grdparts", 1, 1);
  // Down inside the grid is an ordinary move from row 1 to row 2; it opens the menu only when
  // there is no row below.
  f.press("DOWN");
  EXPECT_TRUE(app_.host().shortcut_menus().empty()) << "moved to row 2";
  app_.host().answer_cancel();
  f.press("DOWN");
  ASSERT_EQ(app_.host().shortcut_menus().size(), 1u);
  EXPECT_EQ(app_.host().shortcut_menus()[0].entries.size(), 3u);
  // Cancelling the menu adds no row and leaves the last one current.
  EXPECT_EQ(form().find_as<ui::Grid>("grdparts")->active_row(), 2);
}

TEST_F(RawwTest, MovedAndWidenedColumnsAreSavedAndRestoredNextTime) {
  ui::FormDriver f = open();
  f.activate_page("qmframe1", 2);
  f.move_column("grdparts", "supnum", 1);
  f.set_column_width("grdparts", "supname", 300);
  // Leaving the parts page writes the layout, so the file can be read while the form is still
  // open.
  f.activate_page("qmframe1", 1);
  auto saved = data::MemFile::read(env_, "/run/HVLJPART.MEM");
  ASSERT_TRUE(saved.ok()) << saved.status().to_string();
  EXPECT_EQ(saved->vars().size(), 12u);
  // O is followed by the designed number of the column and holds its position: column 2, supnum,
  // is now 1 and column 1, tagnum2, is 2. W holds the width in the same way, so W3 is the 300
  // given to supname.
  EXPECT_EQ(saved->find("jgrid1O2")->value().display(), "1");
  EXPECT_EQ(saved->find("jgrid1O1")->value().display(), "2");
  EXPECT_EQ(saved->find("jgrid1W3")->value().display(), "300");
  f.click("cmdexit");

  // A second form starts from its designed layout, with supnum at position 2. The saved layout is
  // applied when the parts page is entered, so checking it before that would fail.
  ui::FormDriver again = open();
  auto* grid = form().find_as<ui::Grid>("grdparts");
  EXPECT_EQ(grid->column("supnum")->position(), 2) << "designed until the page is entered";
  again.activate_page("qmframe1", 2);
  EXPECT_EQ(grid->column("supnum")->position(), 1);
  EXPECT_EQ(grid->column("tagnum2")->position(), 2);
  EXPECT_EQ(grid->column("supname")->width(), 300);
  EXPECT_EQ(form().GridAlias, "rawparts");
}

TEST_F(RawwTest, DeletingAnItemLeavesItsManufacturerParts) {
  ui::FormDriver f = open();
  go(2);
  app_.host().answer_box(ui::Answer::kYes);
  f.click("cmddelete");
  // All three rows stay, including the two of the deleted item; record 3 still uses them for the
  // same item at NORTH.
  EXPECT_EQ(parts_on_disk().size(), 3u);
  // A separate session goes straight to record 2. Deleting only marks the record, so it can still
  // be reached by number and its mark read.
  data::Session reader(app_.catalog());
  auto c = reader.use(app_.table_path("raw"));
  ASSERT_TRUE((*c)->go_to(2).ok());
  EXPECT_TRUE(*(*c)->deleted());
}

// --- browse ---------------------------------------------------------------------------

TEST_F(RawwTest, ABrowseLeftWithEscReturnsToTheRecordShownBefore) {
  ui::FormDriver f = open();
  go(2);
  app_.host().when_opens("forms/brsraw", ui::Script()
                                             .then([this](ui::Form&) { (void)raw().go_to(4); })
                                             .press("ESC"));
  // The browse moved the form's own cursor to 4, so the form has to return to 2 after Esc.
  f.click("cmdbrowse");
  EXPECT_EQ(raw().recno(), 2u);
  EXPECT_FALSE(form().EditMode);
}

TEST_F(RawwTest, ABrowseChoiceIsShownAndAFilterWithoutRecordsLeadsToANewRecord) {
  ui::FormDriver f = open();
  app_.host().when_opens("forms/brsraw", ui::Script()
                                             .then([this](ui::Form&) { (void)raw().go_to(4); })
                                             .press("ENTER"));
  // Closing with Enter keeps the record where the browse left the cursor, without going into
  // editing.
  f.click("cmdbrowse");
  EXPECT_EQ(raw().recno(), 4u);
  EXPECT_FALSE(form().EditMode);

  app_.host().when_opens("forms/brsraw", ui::Script()
                                             .then([this](ui::Form&) {
                                               (void)raw().set_filter("loc = 'NOWHERE'");
                                               (void)raw().top();
                                             })
                                             .press("ENTER"));
  f.click("cmdbrowse");
  EXPECT_TRUE(form().AddMode);
  EXPECT_FALSE(raw().has_filter());
  // The form meets an empty choice with a new record: four stocked ones plus one. The browse's
  // filter is dropped, since it would hide that record.
  EXPECT_EQ(raw().record_count(), 5u);
}

// --- the framework's pads ---------------------------------------------------------

// The Go pad moves the item through the bar's navigation whatever page or control has
// the focus, the grid showing the parts of the item reached; Go To Record as well.
TEST_F(RawwTest, TheFrameworksGoPadMovesTheItemAndTheGridFollows) {
  ui::FormDriver f = open();
  framework::Application app(app_.runtime(), framework::AppSettings{});
  // The hooks connect the framework's pads with the form's own navigation. They must be set before
  // the first go().
  app.set_form_hooks(libs::form_hooks(app_.program()));
  // The pads act on the active session, so the steps below mean nothing unless that is the session
  // of this form.
  ASSERT_EQ(app.active_session(), &form().session());
  f.activate_page("qmframe1", 2);
  auto* grid = form().find_as<ui::Grid>("grdparts");
  f.click_cell("grdparts", 1, 1);
  struct Step {
    const char* direction;
    uint32_t recno;  // 0: past the last record
    bool top_file;
    bool end_file;
    int parts;
  };
  // Each step starts where the one before ended, beginning at record 1, so the order is fixed. END
  // reaches WIPER-22, which has no parts. PREV from record 1 leaves no current record: recno is 0,
  // TopFile stays true and the grid is empty. NEXT then returns to record 1, this time with
  // TopFile false.
  for (const Step& s : {Step{"NEXT", 2, false, false, 2}, Step{"END", 4, false, true, 0},
                        Step{"PREV", 3, false, false, 2}, Step{"TOP", 1, true, false, 1},
                        Step{"PREV", 0, true, false, 0}, Step{"NEXT", 1, false, false, 1}}) {
    app_.runtime().handle_input([&] { app.go(s.direction); });
    EXPECT_EQ(raw().recno(), s.recno) << s.direction;
    EXPECT_EQ(form().TopFile, s.top_file) << s.direction;
    EXPECT_EQ(form().EndFile, s.end_file) << s.direction;
    EXPECT_EQ(grid->row_count(), s.parts) << s.direction;
  }
  // The go-to dialog is scripted before it is opened: 3 goes into its record box and Enter accepts
  // it.
  app_.host().when_opens("app_goto", ui::Script().focus("txtRecord").type("3{ENTER}"));
  app_.runtime().handle_input([&] { app.go_to_record(); });
  EXPECT_EQ(raw().recno(), 3u);
  EXPECT_EQ(grid->row_count(), 2);
  EXPECT_EQ(f.text("txtptagnum"), "FILTER-OIL        ");

  f.click("cmdedit");
  app_.runtime().handle_input([&] { app.go("NEXT"); });
  EXPECT_EQ(raw().recno(), 3u) << "no move while editing";
}

// --- labels ----------------------------------------------------------------------------

struct OwnerCase {
  const char* name;
  std::string company;
  std::vector<std::string> entries;
};
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

// label_entries is called without a form, so these cases need neither the fixture nor any tables.
class LabelMenuTest : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(LabelMenuTest, OffersTheEntriesForTheOwner) {
  EXPECT_EQ(forms::raww::label_entries(GetParam().company), GetParam().entries);
}

// The order counts as well, as the vectors are compared whole: the barcode label comes before the
// shelf label.
const std::vector<std::string> kBoth = {std::string(forms::kBarcodeLabel),
                                        std::string(forms::kShelfLabel)};
const std::vector<std::string> kShelfOnly = {std::string(forms::kShelfLabel)};

// The owner's name is matched by case. Written with one leading capital or in capitals throughout,
// it removes the barcode label; in small letters or with a capital inside the word it does not
// count as that owner, and both labels are offered.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelMenuTest,
    ::testing::Values(OwnerCase{"ProperCase", "Dorvane County Road Commission", kShelfOnly},
                      OwnerCase{"Capitals", "DORVANE COUNTY", kShelfOnly},
                      OwnerCase{"SmallLetters", "dorvane county", kBoth},
                      OwnerCase{"MixedCase", "DorVane County", kBoth},
                      OwnerCase{"OtherOwner", "Test County Road Department", kBoth}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(RawwTest, ARightClickOnTheItemPagePrintsTheItemsLabelInAnyMode) {
  ui::FormDriver f = open();
  go(2);
  std::vector<report::Document> printed;
  // Registered before the print so that the document can be caught. It is copied into the list
  // because the checks run after the print is over.
  app_.host().inspect_prints([&](const ui::Printable& p) {
    if (const auto* doc = dynamic_cast<const report::Document*>(&p)) printed.push_back(*doc);
  });
  // The right click asks twice, first for the menu entry and then in the print dialog, so both
  // answers are queued beforehand.
  app_.host().answer_menu(std::string(forms::kShelfLabel));
  app_.host().answer_print({});
  f.right_click_form("page1");
  ASSERT_EQ(app_.host().shortcut_menus().size(), 1u);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].name, "DORVLAB");
  EXPECT_EQ(printed[0].page_count(), 1);
  // PRTTAG keeps the item padded to 18 characters, while the barcode below carries it without the
  // trailing blanks.
  EXPECT_EQ(var("PRTTAG"), "FILTER-OIL        ");
  EXPECT_FALSE(app_.program().vars().exists("loBarcode")) << "released after the run";
  std::vector<std::string> codes;
  // A page holds items of several kinds; only the barcodes are picked out, and the list must hold
  // exactly one.
  for (const auto& item : printed[0].pages[0].items) {
    if (const auto* b = std::get_if<report::BarcodeItem>(&item)) codes.push_back(b->data);
  }
  EXPECT_EQ(codes, std::vector<std::string>{"FILTER-OIL"});
  // Printing must leave the form as it was: same record, no editing and nothing pending.
  EXPECT_EQ(raw().recno(), 2u);
  EXPECT_FALSE(form().EditMode);
  EXPECT_FALSE(form().session().has_pending());

  app_.host().answer_menu(std::string(forms::kBarcodeLabel));
  // The menu choice is accepted and the print dialog cancelled, so the number of printed documents
  // stays at the one from before.
  app_.host().answer_cancel();  // the print dialog
  f.right_click_form("page1");
  EXPECT_EQ(printed.size(), 1u);
}

}  // namespace
