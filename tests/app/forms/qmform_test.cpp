// The entry-form base over a fixture table, driven through the headless host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/libs/framework_hooks.h"
#include "app/libs/quillmere.h"
#include "platform/framework/application.h"
#include "platform/core/env.h"
#include "platform/data/session.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/runtime.h"
#include "tests/support/peer_process.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_util.h"

namespace {

// Builds two small tables on disk for each test, shows an entry form over them and works its
// buttons, keys and menu pads through the headless host. TestForm opens the tables and records the
// calls its base makes to the overridden hooks, so tests can count them. Results are read in two
// places: the form's own cursor and flags, and a second session that shows what really reached the
// file. Answers to message boxes and scripts for windows are queued before the action that opens
// them.
core::Value text(std::string s) { return core::Value::text(std::move(s)); }
core::Value num(int64_t i) { return core::Value::number(core::Decimal::from_int(i)); }

// items.dbf TAGNUM C(10), QTY N(9,2): 1 A100 5, 2 A200 7, 3 B100 1
// lines.dbf TAGNUM C(10), LINE N(4):  1 A100 1
class TestForm : public libs::qmform {
 public:
  // The default name is the one the tests give to host_.form, so a form made under another name is
  // not reached by click().
  TestForm(libs::Program& program, std::string dir, std::string name = "forms/testraw")
      : qmform(program, std::move(name)), dir_(std::move(dir)) {
    Label1->set_caption("Inventory Master File");
    add<ui::TextBox>("tagnum", ui::Rect{8, 40, 100, 24}).set_binding("items.tagnum");
  }
  int positioned = 0;
  std::vector<int> popups;

 protected:
  core::Status open_tables() override {
    // A failure here returns before items is tried. Items comes last, and the form is expected to
    // come up with ITEMS as its work area while lines stays open beside it for the child row test.
    INV_RETURN_IF_ERROR(session().use(dir_ + "/lines.dbf").status());
    return session().use(dir_ + "/items.dbf").status();
  }
  // Counting the calls lets tests tell Add, which runs this once, from Save and Revert, which must
  // not run it again.
  void positioncursor() override { ++positioned; }
  void popup(int request) override { popups.push_back(request); }

 private:
  std::string dir_;
};

class QmformTest : public testing_support::DiskAppTest {
 protected:

  void SetUp() override {
    // Both tables must exist before the form is shown, because showing it opens them.
    make("items.dbf", {{"TAGNUM", table::FieldType::kCharacter, 10},
                       {"QTY", table::FieldType::kNumeric, 9, 2}},
         {{"A100", 5}, {"A200", 7}, {"B100", 1}});
    make("lines.dbf", {{"TAGNUM", table::FieldType::kCharacter, 10},
                       {"LINE", table::FieldType::kNumeric, 4}},
         {{"A100", 1}});
    form_ = std::make_unique<TestForm>(program_, dir());
    rt_.handle_input([&] { rt_.show(*form_); });
    ASSERT_TRUE(form_->is_open());
  }

  std::string dir() const { return folder_.path().string(); }
  void make(const std::string& name, std::vector<table::FieldSpec> fields,
            const std::vector<std::pair<std::string, int>>& rows) {
    const std::string p = folder_.file(name);
    ASSERT_TRUE(table::create_table(catalog_, p, fields).ok());
    auto t = catalog_.open(p);
    ASSERT_TRUE(t.ok());
    // Values go in by field position, 0 for the tag and 1 for the number, so a table made here
    // needs a character field first and a numeric one second.
    for (const auto& [tag, n] : rows) {
      ASSERT_TRUE((*t)->append(std::vector<table::FieldValue>{{0, text(tag), false},
                                                               {1, num(n), false}})
                      .ok());
    }
  }
  data::Cursor& items() { return *form_->session().find("items"); }
  // What another session reads from the file now.
  std::string on_disk(uint32_t recno, const char* field = "qty") {
    // The form's cursor buffers its edits, so a separate session sees a change only once it has
    // been stored. The form's own cursor would show the pending value instead.
    data::Session reader(catalog_);
    auto c = reader.use(folder_.file("items.dbf"));
    // A failed open, move or read gives "?", which matches no expected value, so the comparison
    // fails without a null or error result being used.
    if (!c.ok() || !(*c)->go_to(recno).ok()) return "?";
    auto v = (*c)->get(field);
    // The tests expect the short form here: 5 in the N(9,2) field reads as "5", with no decimals.
    return v.ok() ? v->display() : "?";
  }
  void click(const char* button) { host_.form("forms/testraw").click(button); }
  const ui::HeadlessHost::Message& last_message() {
    // Static, so the returned reference stays valid when no message has been shown yet.
    static const ui::HeadlessHost::Message none;
    return host_.messages().empty() ? none : host_.messages().back();
  }

  std::unique_ptr<TestForm> form_;
};

TEST_F(QmformTest, OpensOnTheFirstRecordWithTheBarNotEditingAndItsTitle) {
  EXPECT_EQ(form_->nWorkArea, "ITEMS");
  EXPECT_EQ(items().recno(), 1u);
  EXPECT_FALSE(form_->EditMode);
  EXPECT_TRUE(form_->cmdbrowse->enabled());
  EXPECT_EQ(form_->Label1->caption(), "Inventory Master File");
  // The field is ten wide and its text comes padded with blanks, hence the cut to four characters.
  EXPECT_EQ(host_.form("forms/testraw").text("tagnum").substr(0, 4), "A100");
  // Table buffering is what keeps edits pending until they are saved or reverted, which the
  // has_pending checks below depend on.
  EXPECT_EQ(items().buffering(), data::Buffering::kOptimisticTable);
}

TEST_F(QmformTest, AddRunsPositioncursorAndRevertMakesTheFirstRecordCurrent) {
  // Starting from record 3 makes the later check telling: Revert goes to record 1, not back to the
  // record that was current before Add. Lower case "end" works as "END" does elsewhere.
  ASSERT_TRUE(form_->Navigate("end"));
  click("cmdadd");
  EXPECT_TRUE(form_->EditMode);
  EXPECT_TRUE(form_->AddMode);
  EXPECT_FALSE(form_->TopFile);
  EXPECT_FALSE(form_->cmdbrowse->enabled());
  EXPECT_EQ(form_->cmdadd->caption(), "Save");
  EXPECT_EQ(form_->positioned, 1);
  // The new row follows the three stored ones, so its number is 4.
  EXPECT_EQ(form_->OldRec, 4u);
  // While editing, cmdedit acts as Revert, just as cmdadd acts as Save.
  click("cmdedit");
  EXPECT_FALSE(form_->EditMode);
  EXPECT_FALSE(form_->AddMode);
  EXPECT_EQ(items().recno(), 1u);
  EXPECT_FALSE(form_->session().has_pending());
  // The appended row is dropped altogether, so the count is three again and no blank row is left
  // behind.
  EXPECT_EQ(items().record_count(), 3u);
  EXPECT_EQ(form_->positioned, 1);
}

TEST_F(QmformTest, SaveStoresTheAddedRecordWithoutAnotherPositioncursor) {
  click("cmdadd");
  ASSERT_TRUE(form_->data()->set("items.tagnum", text("C100")).ok());
  // The second click on the same button saves, because the first one put the bar into add mode.
  click("cmdadd");
  EXPECT_FALSE(form_->EditMode);
  EXPECT_FALSE(form_->AddMode);
  EXPECT_EQ(form_->positioned, 1);
  EXPECT_FALSE(form_->session().has_pending());
  EXPECT_EQ(on_disk(4, "tagnum").substr(0, 4), "C100");
}

TEST_F(QmformTest, DeleteAnsweredNoChangesNothingAndYesOnTheLastMovesToTheNewLast) {
  ASSERT_TRUE(form_->Navigate("END"));
  // The answer is tied to the exact question and has to be queued before the click that asks it.
  host_.answer_box(ui::Answer::kNo, "Do you want to delete this record?");
  click("cmddelete");
  EXPECT_EQ(last_message().icon, ui::Icon::kQuestion);
  EXPECT_EQ(last_message().buttons, ui::Buttons::kYesNo);
  EXPECT_EQ(items().recno(), 3u);
  EXPECT_FALSE(form_->session().has_pending());

  host_.answer_box(ui::Answer::kYes, "Do you want to delete this record?");
  click("cmddelete");
  // With record 3 gone there is no next row, so the form steps back to 2 and does not stand past
  // the end.
  EXPECT_EQ(items().recno(), 2u);
  EXPECT_FALSE(form_->session().has_pending());
  // The two messages are the two delete questions; an error box would make it three.
  EXPECT_EQ(host_.messages().size(), 2u) << "no failure reported";
  data::Session reader(catalog_);
  auto c = reader.use(folder_.file("items.dbf"));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(*(*c)->row_count(), 2u);
}

TEST_F(QmformTest, NextOnTheLastMovesPastItUntilPrevComesBack) {
  ASSERT_TRUE(form_->Navigate("END"));
  EXPECT_TRUE(form_->EndFile);
  // From record 3 this goes past the last row. EndFile was already true on the row itself, so
  // on_record is what tells the two positions apart.
  click("cmdnext");
  EXPECT_TRUE(form_->EndFile);
  EXPECT_FALSE(items().on_record());
  // A further next still reports success and stays past the end.
  EXPECT_TRUE(form_->Navigate("next"));
  EXPECT_FALSE(items().on_record());
  EXPECT_TRUE(form_->Navigate("Prev"));
  EXPECT_EQ(items().recno(), 3u);
  // Prev clears EndFile although record 3 is the last row; END had set it on that same row. The
  // flag tells how the form got there, not only where it stands.
  EXPECT_FALSE(form_->EndFile);
  EXPECT_TRUE(form_->Navigate("TOP"));
  EXPECT_TRUE(form_->TopFile);
  EXPECT_FALSE(form_->EndFile);
  // Prev on the first row also succeeds and stays; only the unknown word below returns false.
  EXPECT_TRUE(form_->Navigate("PREV"));
  EXPECT_TRUE(form_->TopFile);
  EXPECT_FALSE(form_->Navigate("sideways"));
}

TEST_F(QmformTest, AnUnchangedItemWithANewChildRowCommitsTheRow) {
  click("cmdedit");
  data::Cursor* lines = form_->session().find("lines");
  ASSERT_NE(lines, nullptr);
  const data::Assignment row[] = {{"tagnum", text("A100")}, {"line", num(2)}};
  // The new row belongs to lines while items has no change, so UpdateRows must look beyond the
  // form's main table to store it.
  ASSERT_TRUE(lines->append(row).ok());
  EXPECT_TRUE(form_->UpdateRows());
  EXPECT_FALSE(form_->session().has_pending());
  EXPECT_TRUE(host_.messages().empty());
  data::Session reader(catalog_);
  auto c = reader.use(folder_.file("lines.dbf"));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ((*c)->record_count(), 2u);
}

// F5 and F6, which the key routines of F10 and F11 type, ask as F10 and F11 do; all
// four do nothing while the bar is not editing.
TEST_F(QmformTest, PopUpKeysReachTheFormWhicheverControlHasTheFocusWhileEditing) {
  auto driver = host_.form("forms/testraw");
  ASSERT_TRUE(driver.focus("tagnum"));
  for (const char* key : {"F10", "F11", "F5", "F6"}) driver.press(key);
  // Keys pressed before Edit must leave no request behind, or the exact list compared at the end
  // would be longer.
  EXPECT_TRUE(form_->popups.empty()) << "not editing: the Browse button is enabled";
  driver.click("cmdedit");
  ASSERT_TRUE(driver.focus("tagnum"));
  driver.press("F10");
  driver.press("F11");
  // The second pair of keys is pressed from a button, to show that they do not depend on a text
  // box having the focus.
  ASSERT_TRUE(driver.focus("cmdexit"));
  driver.press("F5");
  driver.press("F6");
  // F10 and F5 both ask for 1, F11 and F6 for 2, and each key press gives exactly one request.
  EXPECT_EQ(form_->popups, (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(items().recno(), 1u);
}

// Closing while editing asks; Cancel keeps the form and its edit, No discards, and
// Yes (on a second form) stores.
TEST_F(QmformTest, ClosingWhileEditingAsksSaveDiscardOrCancel) {
  click("cmdedit");
  ASSERT_TRUE(form_->data()->set("items.qty", num(50)).ok());
  host_.answer_box(ui::Answer::kCancel, "Do you want to save your changes?");
  host_.form("forms/testraw").close();
  EXPECT_TRUE(form_->is_open());
  EXPECT_TRUE(form_->EditMode);
  EXPECT_EQ(last_message().buttons, ui::Buttons::kYesNoCancel);
  host_.answer_box(ui::Answer::kNo, "Do you want to save your changes?");
  // The Exit button must ask the same question as closing the window did above. The edit survived
  // Cancel, so No still has the 50 to discard, and the file keeps 5.
  click("cmdexit");
  EXPECT_FALSE(form_->is_open());
  EXPECT_EQ(on_disk(1), "5");

  // The first form is closed by now, so the shared name leads the host to this one.
  TestForm second(program_, dir());
  rt_.handle_input([&] { rt_.show(second); });
  host_.form("forms/testraw").click("cmdedit");
  ASSERT_TRUE(second.data()->set("items.qty", num(60)).ok());
  host_.answer_box(ui::Answer::kYes, "Do you want to save your changes?");
  host_.form("forms/testraw").close();
  EXPECT_FALSE(second.is_open());
  EXPECT_EQ(on_disk(1), "60");
}

// The framework's File and Go pads on an entry form keep its record button bar's rules.
TEST_F(QmformTest, TheFrameworksPadsKeepTheRecordBarsRules) {
  framework::Application app(rt_, framework::AppSettings{});
  // The hooks let the framework's commands follow the form's bar; without an edit they move the
  // record, during one they save or revert through the bar.
  app.set_form_hooks(libs::form_hooks(program_));
  EXPECT_EQ(app.active_session(), &form_->session());
  rt_.handle_input([&] { app.go("END"); });
  EXPECT_EQ(items().recno(), 3u);
  EXPECT_TRUE(form_->EndFile) << "the bar's own navigation";
  // The script must be waiting before the dialog opens. It types 1 and Enter, which takes the form
  // from record 3 back to 1.
  host_.when_opens("app_goto", ui::Script().focus("txtRecord").type("1{ENTER}"));
  rt_.handle_input([&] { app.go_to_record(); });
  EXPECT_EQ(items().recno(), 1u);
  EXPECT_FALSE(form_->EndFile) << "a move of the framework sets the bar's state";

  click("cmdedit");
  rt_.handle_input([&] { app.go("NEXT"); });
  // A move would have given record 2.
  EXPECT_EQ(items().recno(), 1u) << "no move while editing";
  ASSERT_TRUE(form_->data()->set("items.qty", num(50)).ok());
  rt_.handle_input([&] { app.revert(); });
  EXPECT_FALSE(form_->EditMode) << "File > Revert is the bar's Revert";
  EXPECT_FALSE(form_->session().has_pending());
  EXPECT_EQ(on_disk(1), "5");
  // Revert ended the edit, so saving needs a new one.
  click("cmdedit");
  ASSERT_TRUE(form_->data()->set("items.qty", num(60)).ok());
  rt_.handle_input([&] { app.save(); });
  EXPECT_FALSE(form_->EditMode) << "File > Save is the bar's Save";
  EXPECT_EQ(on_disk(1), "60");
}

// Another process changed the record being edited: the question with its icon; No
// fails the table silently and keeps the other user's value.
TEST_F(QmformTest, OverwriteQuestionAnsweredNoFailsTheTableWithoutAMessage) {
  testing_support::PeerProcess peer;
  const std::string path = folder_.file("items.dbf");
  ASSERT_EQ(peer.send("ses B use " + path), "1");
  click("cmdedit");
  ASSERT_TRUE(form_->data()->set("items.qty", num(50)).ok());
  // The peer writes after the form's edit has begun, so the file holds 9 where the edit started
  // from 5. Saving 50 then meets a value it did not start from, which raises the question.
  ASSERT_EQ(peer.send("ses B write items 1 QTY=9"), "ok");
  host_.answer_box(ui::Answer::kNo,
                   "Data has been changed by another user. Overwrite changes with your edits?");
  // This is Save, since the bar is editing.
  click("cmdadd");
  ASSERT_EQ(host_.messages().size(), 1u);
  EXPECT_EQ(host_.messages()[0].icon, ui::Icon::kExclamation);
  EXPECT_EQ(host_.messages()[0].buttons, ui::Buttons::kYesNo);
  EXPECT_FALSE(form_->EditMode);
  // Refusing the overwrite also drops the 50 and ends the edit, so the user is not left with a
  // change that cannot be stored.
  EXPECT_FALSE(form_->session().has_pending());
  EXPECT_EQ(on_disk(1), "9");
}

TEST_F(QmformTest, ALockHeldElsewhereFailsTheTableWithTheReason) {
  testing_support::PeerProcess peer;
  const std::string path = folder_.file("items.dbf");
  ASSERT_EQ(peer.send("ses B use " + path), "1");
  click("cmdedit");
  ASSERT_TRUE(form_->data()->set("items.qty", num(50)).ok());
  ASSERT_EQ(peer.send("ses B lock items 1"), "ok");
  // The box text joins the general failure to its reason, here the lock the peer holds on record
  // 1.
  host_.answer_box(ui::Answer::kOk, "Failed to update table: Record in use by another user");
  EXPECT_FALSE(form_->UpdateRows());
  EXPECT_EQ(host_.messages().size(), 1u);
  // The failed edit is discarded and not kept for another try, so the file still has 5 once the
  // lock is gone.
  EXPECT_FALSE(form_->session().has_pending());
  ASSERT_EQ(peer.send("ses B unlock items 1"), "ok");
  EXPECT_EQ(on_disk(1), "5");
}

}  // namespace

// Browse leaves the work area on the highlighted row unless left with Esc, which puts
// back the record current before; the form shows the record current afterwards.
struct BrowseExitCase {
  const char* keys;
  uint32_t recno_after;
  const char* tag_shown;
};

class QmformBrowseTest : public QmformTest,
                         public ::testing::WithParamInterface<BrowseExitCase> {};

TEST_P(QmformBrowseTest, ExitDecidesTheCurrentRecord) {
  ui::Grid* grid = nullptr;
  // The checks on the grid run when the window opens, before the keys that close it. The script is
  // queued first because the click below opens the window.
  host_.when_opens("browse", ui::Script()
                                 .then([&](ui::Form& f) {
                                   grid = f.find_as<ui::Grid>("grid");
                                   ASSERT_NE(grid, nullptr);
                                   EXPECT_NE(grid->column("TAGNUM"), nullptr);
                                   EXPECT_NE(grid->column("QTY"), nullptr);
                                 })
                                 .type(GetParam().keys));
  click("cmdbrowse");
  EXPECT_EQ(items().recno(), GetParam().recno_after);
  EXPECT_EQ(host_.form("forms/testraw").text("tagnum").substr(0, 4), GetParam().tag_shown);
}

// Two steps down from record 1 highlight record 3. Esc goes back to 1 and A100, while Ctrl+W keeps
// 3 and B100.
INSTANTIATE_TEST_SUITE_P(Exits, QmformBrowseTest,
                         ::testing::Values(BrowseExitCase{"{DNARROW}{DNARROW}{ESC}", 1, "A100"},
                                           BrowseExitCase{"{DNARROW}{DNARROW}{CTRL+W}", 3,
                                                          "B100"}));

TEST_F(QmformTest, RowsReadAnyRowAndLeaveThePointerWhereItStood) {
  ui::RowSource* rows = form_->data()->rows("items");
  ASSERT_NE(rows, nullptr);
  // Names match in either case and give the same object, while an unknown table gives null.
  EXPECT_EQ(form_->data()->rows("ITEMS"), rows);
  EXPECT_EQ(form_->data()->rows("nosuch"), nullptr);
  EXPECT_EQ(rows->row_count(), 3);
  EXPECT_EQ(rows->current_row(), 1);
  EXPECT_EQ(rows->get(3, "tagnum")->as_text().substr(0, 4), "B100");
  // Reading row 3 has left the cursor on record 1; only go_to below moves it.
  EXPECT_EQ(items().recno(), 1u);
  // Rows count from 1, so 4 is just past the end. A bad row and an unknown field give different
  // codes.
  EXPECT_EQ(rows->get(4, "tagnum").status().code(), core::StatusCode::kInvalidArgument);
  EXPECT_EQ(rows->get(1, "nosuch").status().code(), core::StatusCode::kNotFound);
  EXPECT_EQ(rows->info("qty")->width, 9);
  ASSERT_TRUE(rows->go_to(2).ok());
  EXPECT_EQ(items().recno(), 2u);
}

TEST_F(QmformTest, OpensMaximisedOnlyWhenTheProgramFolderHoldsTheMarker) {
  // The case without the marker must come first, because the file written for the other stays in
  // the folder.
  for (const bool marker : {false, true}) {
    if (marker) {
      ASSERT_TRUE(core::write_file_atomic(app_.env(), app_.folder() + "/MAXK", "").ok());
    }
    TestForm f(program_, dir(), marker ? "forms/withmaxk" : "forms/withoutmaxk");
    rt_.handle_input([&] { rt_.show(f); });
    ASSERT_TRUE(f.is_open());
    EXPECT_EQ(f.window_state(),
              marker ? ui::WindowState::kMaximized : ui::WindowState::kNormal);
    // The form is a local of the loop body, so it is released before it goes out of scope.
    rt_.handle_input([&] { f.release(); });
  }
}
