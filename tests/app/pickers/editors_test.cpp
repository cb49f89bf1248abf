// The item editors: the entry forms' side of forms/rawa (the record it opens on, the
// line's location, keepedit deciding commit or revert), and forms/raw2 reached from
// the item picker (uniqueness over every record, its own commit, the record "Add NEW
// Inventory Item" appends kept or withdrawn, a failed commit reported).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/forms/rawa.h"
#include "app/libs/quillmere.h"
#include "tests/app/pickers/item_picker_fixture.h"
#include "tests/support/peer_process.h"

namespace pickers_test {
namespace {

using Kind = ui::HeadlessHost::Message::Kind;

// An entry form over the usage lines with the inventory master open.
class Entry : public libs::qmform {
 public:
  explicit Entry(libs::Program& program) : libs::qmform(program, "forms/testentry") {}

 protected:
  // Opens the inventory master and the usage lines, stopping at the first table that fails. rsal
  // is selected last so that it is the current work area; the line tests expect RSAL to be current
  // again once the editor has gone.
  core::Status open_tables() override {
    INV_RETURN_IF_ERROR(use_table("raw").status());
    INV_RETURN_IF_ERROR(use_table("rsal").status());
    return session().select("rsal");
  }
};

class EditorTest : public ItemPickerTest {
 protected:
  // Most tests take the default; Raw2LockTest passes true because a second process has to open the
  // same table.
  explicit EditorTest(bool on_disk = false) : ItemPickerTest({}, on_disk) {}

  // Texts of one kind of message, in the order the host recorded them, so comparing the whole
  // vector also proves that no further message of that kind appeared.
  std::vector<std::string> messages(Kind kind) {
    std::vector<std::string> out;
    for (const auto& m : app_.host().messages()) {
      if (m.kind == kind) out.push_back(m.text);
    }
    return out;
  }
  // Field `f` of raw's record `recno` on disk, trailing blanks cut.
  std::string on_disk(uint32_t recno, const char* f) {
    // A session of its own reads the table apart from the form's and the caller's sessions, so an
    // edit still pending in one of their buffers is not mistaken for a stored one.
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("raw"));
    if (!c.ok() || !(*c)->go_to(recno).ok()) return "<missing>";
    return std::string(core::trim_right((*c)->get(f)->display()));
  }
  // False also when the table or the record can't be reached, so a test has to establish that the
  // record exists before it reads false as "not deleted".
  bool deleted_on_disk(uint32_t recno) {
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("raw"));
    return c.ok() && (*c)->go_to(recno).ok() && *(*c)->deleted();
  }
  // A table that fails to open counts as 0 records, which no test here expects, so the failure
  // still shows.
  uint32_t records_on_disk() {
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("raw"));
    return c.ok() ? (*c)->record_count() : 0;
  }
};

// --- forms/rawa from an entry form's line -------------------------------------------

struct LineCase {
  const char* name;
  const char* item;
  const char* loc;
  uint32_t edits;            // raw record the editor opens on; 0: no editor
  const char* button;        // what the editor's user clicks
  std::string line_loc;      // the line's location afterwards
  std::string desc_on_disk;  // of the record edited (or record 1)
};
// GoogleTest finds this overload through the namespace of LineCase when it prints a parameter.
// Without it, a failing case would be shown as the bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class RawaLineTest : public EditorTest, public ::testing::WithParamInterface<LineCase> {};

// Puts the form in edit mode, writes the case's item and location into the line, then calls
// edit_line_item. The editor's script changes the description and leaves by the case's button;
// afterwards the test checks the message, keepedit, the line and the record on disk.
TEST_P(RawaLineTest, TheLineFindsItsRecordAndKeepeditDecides) {
  const LineCase& c = GetParam();
  libs::Program& program = app_.program();
  app_.runtime().register_form("forms/testentry",
                               [&program](ui::Runtime&) { return std::make_unique<Entry>(program); });
  ASSERT_TRUE(app_.host().open("forms/testentry").ok());
  auto* entry = static_cast<Entry*>(app_.runtime().find_form("forms/testentry"));
  ASSERT_NE(entry, nullptr);
  ui::FormDriver driver = app_.host().form("forms/testentry");
  driver.click("cmdedit");
  app_.runtime().handle_input([&] {
    ASSERT_TRUE(entry->session().replace("rsal.tagnum", text(c.item)).ok());
    ASSERT_TRUE(entry->session().replace("rsal.loc", text(c.loc)).ok());
  });
  // Stays 0 unless the editor's script runs, so the later comparison with c.edits also catches an
  // editor that never opened or one that opened on the wrong record.
  uint32_t opened_on = 0;
  if (c.edits != 0) {
    ui::Script edit;
    edit.then([&](ui::Form& f) {
      EXPECT_EQ(f.caption(), "RAWA");
      auto& e = static_cast<libs::form&>(f);
      // The record number comes from the editor's own session, while the editor is open; the form
      // is gone by the time the expectations after edit_line_item run.
      opened_on = e.session().find("raw")->recno();
      ASSERT_TRUE(e.session().replace("raw.desc", text("Edited")).ok());
    });
    // An empty button name means the user closes the window instead of clicking, which has to
    // count as a revert.
    if (*c.button != 0) {
      edit.click(c.button);
    } else {
      edit.close();
    }
    // The script has to be queued before edit_line_item opens the form. In the cases without an
    // editor nothing is queued.
    app_.host().when_opens("forms/rawa", std::move(edit));
  }
  app_.runtime().handle_input([&] { forms::edit_line_item(*entry, "rsal"); });
  EXPECT_EQ(opened_on, c.edits);
  if (c.edits == 0) {
    EXPECT_EQ(messages(Kind::kNoWait), std::vector<std::string>{std::string(forms::kNotInInventory)});
  } else {
    EXPECT_TRUE(messages(Kind::kNoWait).empty());
    // Only cmdsave may leave keepedit true; cmdrevert and the closed window both have to give .F.
    EXPECT_EQ(var("keepedit"), std::string(c.button) == "cmdsave" ? ".T." : ".F.");
    EXPECT_EQ(app_.runtime().find_form("forms/rawa"), nullptr);
  }
  EXPECT_FALSE(entry->EditMode) << "the pending line was saved first";
  EXPECT_EQ(entry->session().selected_alias(), "RSAL");
  EXPECT_EQ(entry->session().find("rsal")->recno(), 1u);
  EXPECT_EQ(std::string(core::trim_right(entry->session().get("rsal.loc")->as_text())), c.line_loc);
  // Six characters are enough to tell the outcomes apart: "Edited" after a commit, "Item A" from
  // "Item A100 at ..." after a revert. When no editor opens, record 1 is checked to show that the
  // master was left alone.
  EXPECT_EQ(on_disk(c.edits == 0 ? 1 : c.edits, "desc").substr(0, 6), c.desc_on_disk);
  // Whichever way the editor ended, the form's view of the master must hold no buffered change
  // that a later save could write.
  EXPECT_FALSE(entry->session().find("raw")->has_pending());
  app_.runtime().handle_input([&] { entry->release(); });
}

// raw holds A100 at MAIN in record 1 and at NORTH in record 2. A blank location therefore opens
// record 1 and puts MAIN in the line, while NORTH opens record 2. A050 is held at NORTH alone, so
// asking for it at MAIN gives the not-in-inventory message, as a blank item does.
INSTANTIATE_TEST_SUITE_P(
    Lines, RawaLineTest,
    ::testing::Values(
        LineCase{"BlankLocationTakesTheFirstLocation", "A100", "", 1, "cmdsave", "MAIN", "Edited"},
        LineCase{"SaveCommitsTheMasterRecord", "A100", "NORTH", 2, "cmdsave", "NORTH", "Edited"},
        LineCase{"RevertDiscardsIt", "A100", "NORTH", 2, "cmdrevert", "NORTH", "Item A"},
        LineCase{"ClosedByItsWindowReverts", "A100", "MAIN", 1, "", "MAIN", "Item A"},
        LineCase{"HeldOnlyAtAnotherLocation", "A050", "MAIN", 0, "", "MAIN", "Item A"},
        LineCase{"BlankItem", "", "MAIN", 0, "", "MAIN", "Item A"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// --- forms/raw2 from the item picker -------------------------------------------------

struct UniqueCase {
  const char* name;
  const char* control;
  const char* keys;
  bool refused;
  const char* fix = "";  // typed after a refusal, to leave the field
};
void PrintTo(const UniqueCase& c, std::ostream* os) { *os << c.name; }

class Raw2UniqueTest : public EditorTest, public ::testing::WithParamInterface<UniqueCase> {};

// The editor opens on A100 at MAIN, and each case changes one half of that pair. B200 is refused
// although the picker's list leaves it out, and NORTH is refused because record 2 already holds
// A100 there. Tabbing through without a change must not make the record clash with itself.
TEST_P(Raw2UniqueTest, EveryRecordOfTheMasterCountsWhateverTheListShows) {
  const UniqueCase& c = GetParam();
  // Taken between the typed keys and the fix, because the fix moves the focus on and would hide
  // whether the refusal had held it.
  std::string focus_after;
  app_.host().when_opens("forms/raw2", ui::Script()
                                           .then([](ui::Form& f) { EXPECT_EQ(f.caption(), "RAW2"); })
                                           .focus(c.control)
                                           .type(c.keys)
                                           .then([&](ui::Form& f) { focus_after = f.focused()->name(); })
                                           .type(c.fix)
                                           .click("cmdrevert"));
  pick("forms/getraw", "rsal.tagnum", ui::Script().right_click_row("list", 1).press("ESC"));
  EXPECT_EQ(messages(Kind::kWait),
            c.refused ? std::vector<std::string>{std::string(forms::kItemExists)}
                      : std::vector<std::string>{});
  // An accepted value lets the focus move to the next control, whose name is not this test's
  // concern, so only refusals are checked.
  if (c.refused) {
    EXPECT_EQ(focus_after, c.control);
  }
  EXPECT_EQ(on_disk(1, "tagnum"), "A100") << "reverted";
  EXPECT_EQ(field("rsal.tagnum"), "OLD");
}

// Typing replaces characters in place. After the refusal the location field holds NORTH; ZONE
// turns it into ZONEH, and {DEL} drops the H to leave a free pair. An accepted case has an empty
// fix, so no more is typed.
INSTANTIATE_TEST_SUITE_P(
    Fields, Raw2UniqueTest,
    ::testing::Values(UniqueCase{"InactiveRecord", "txttagnum", "B200{TAB}", true, "Z999{TAB}"},
                      UniqueCase{"OtherLocation", "txtloc", "NORTH{TAB}", true, "ZONE{DEL}{TAB}"},
                      UniqueCase{"Unchanged", "txttagnum", "{TAB}", false},
                      UniqueCase{"FreePair", "txttagnum", "Z999{TAB}", false}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Row 2 of the list is record 4, C300 at MAIN. The editor stores its change by itself, and the
// picker, which is then left with ESC, has neither a pending change nor a choice to write.
TEST_F(EditorTest, Raw2CommitsItsChangesItselfAndThePickerStaysOpen) {
  bool still_open = false;
  app_.host().when_opens("forms/raw2", ui::Script().focus("txtdesc").type("Changed{TAB}").click("cmdsave"));
  pick("forms/getraw", "rsal.tagnum",
       ui::Script()
           .click_cell("list", 2)  // C300 at MAIN
           .right_click_row("list", 2)
           .then([&](ui::Form& f) {
             // This step runs only if the picker is still there after the editor closes, so the
             // flag proves that saving in the editor did not end the picker.
             still_open = true;
             EXPECT_FALSE(static_cast<libs::picker&>(f).view()->has_pending());
           })
           .press("ESC"));
  EXPECT_TRUE(still_open);
  // "Changed" overwrites the first seven characters of "Item C300 at", that is "Item C3", and
  // leaves "00 at" behind it.
  EXPECT_EQ(on_disk(4, "desc").substr(0, 12), "Changed00 at");
  EXPECT_EQ(on_disk(1, "desc").substr(0, 9), "Item A100");
  EXPECT_EQ(field("rsal.tagnum"), "OLD");
}

struct AddCase {
  const char* name;
  const char* button;
  bool kept;
};
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class AddNewTest : public EditorTest, public ::testing::WithParamInterface<AddCase> {};

// Two scripts are queued for forms/raw2 and used in order: the first for the right-click on row 1,
// the second for the editor that cmdaddnew opens. The second types an item number and then leaves
// by the case's button.
TEST_P(AddNewTest, TheAddedRecordStaysOnlyWhenTheEditorStoresIt) {
  const AddCase& c = GetParam();
  // An editor opened earlier from the list leaves the view buffered.
  app_.host().when_opens("forms/raw2", ui::Script().click("cmdrevert"));
  // Read before anything is typed, so MAIN is the location the new record was given and not one
  // the user entered.
  std::string new_loc;
  ui::Script edit;
  edit.then([&](ui::Form& f) {
        new_loc = static_cast<libs::form&>(f).session().get("raw2.loc")->as_text();
      })
      .focus("txttagnum")
      .type("NEW1{TAB}");
  if (*c.button != 0) {
    edit.click(c.button);
  } else {
    edit.close();
  }
  app_.host().when_opens("forms/raw2", std::move(edit));
  pick("forms/getraw", "rsal.tagnum",
       ui::Script().right_click_row("list", 1).click("cmdaddnew"));
  EXPECT_EQ(app_.runtime().find_form("forms/getraw"), nullptr) << "the picker closed";
  EXPECT_EQ(std::string(core::trim_right(new_loc)), "MAIN");
  // Six records plus the added one. The count is 7 in every case, because an unwanted record is
  // marked deleted and not removed. It is asserted first since deleted_on_disk would answer false
  // for a missing record.
  ASSERT_EQ(records_on_disk(), 7u);
  EXPECT_EQ(deleted_on_disk(7), !c.kept);
  // A revert drops the typed NEW1 and leaves the item number blank, but acode is "Y" in all three
  // cases, so that value was stored apart from the editor's buffered changes.
  EXPECT_EQ(on_disk(7, "tagnum"), c.kept ? "NEW1" : "");
  EXPECT_EQ(on_disk(7, "acode"), "Y");
  EXPECT_EQ(field("rsal.tagnum"), "OLD") << "no choice is written";
  EXPECT_EQ(field("rsal.loc"), "YARD");
}

INSTANTIATE_TEST_SUITE_P(Buttons, AddNewTest,
                         ::testing::Values(AddCase{"Saved", "cmdsave", true},
                                           AddCase{"Reverted", "cmdrevert", false},
                                           AddCase{"Closed", "", false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

struct VendorCase {
  const char* name;
  std::vector<const char*> aliases;  // the caller's views of the vendors
  const char* vendor;                // typed into "Vendor #:"
  const char* supname;               // the record's vendor name before
  std::string supname_after;
  std::string code_after;
};
void PrintTo(const VendorCase& c, std::ostream* os) { *os << c.name; }

class Raw2VendorTest : public EditorTest, public ::testing::WithParamInterface<VendorCase> {};

// Vendor 77 is stored on disk in every case; what varies is which views of it the caller has open,
// the number typed and whether the record already has a vendor name. The expected values are read
// from record 1 after the editor saves.
TEST_P(Raw2VendorTest, ANumberWithABlankNameTakesTheVendorsNamePhoneAndAccount) {
  const VendorCase& c = GetParam();
  app_.install("name");
  app_.add("name", {{"vendorno", num("77")},
                    {"supnam", text("ACME SUPPLY")},
                    {"hphone", text("419-555-0101")},
                    {"account", text("ACCOUNT-OF-VENDOR-77-LONG")}});
  app_.index("name");
  // The views are opened in name order although the editor searches by number, so the later check
  // can show that the search did not leave the caller's view in another order. With no aliases the
  // loop opens nothing.
  for (const char* alias : c.aliases) {
    data::UseOptions by_name;
    by_name.alias = alias;
    by_name.order = "name8";
    ASSERT_TRUE(libs::use_table(app_.program(), caller_->session(), "name", by_name).ok());
  }
  app_.host().when_opens("forms/raw2",
                         ui::Script()
                             .then([&](ui::Form& f) {
                               // The name is set before the focus reaches txtsupnum, because
                               // leaving that field is what triggers the fill and the fill depends
                               // on the name being blank at that moment.
                               ASSERT_TRUE(static_cast<libs::form&>(f)
                                               .session()
                                               .replace("raw2.supname", text(c.supname))
                                               .ok());
                             })
                             .focus("txtsupnum")
                             .type(std::string(c.vendor) + "{TAB}")
                             .click("cmdsave"));
  pick("forms/getraw", "rsal.tagnum", ui::Script().right_click_row("list", 1).press("ESC"));
  EXPECT_EQ(on_disk(1, "supname"), c.supname_after);
  EXPECT_EQ(on_disk(1, "code"), c.code_after);
  for (const char* alias : c.aliases) {
    EXPECT_EQ(caller_->session().find(alias)->order(), "NAME8") << "the caller's order stays";
  }
}

// The account "ACCOUNT-OF-VENDOR-77-LONG" arrives in code as its first 18 characters,
// "ACCOUNT-OF-VENDOR-". Where nothing is filled, code keeps ACCT-A100.
INSTANTIATE_TEST_SUITE_P(
    Views, Raw2VendorTest,
    ::testing::Values(
        VendorCase{"FoundInName", {"name"}, "77", "", "ACME SUPPLY", "ACCOUNT-OF-VENDOR-"},
        VendorCase{"FoundInName2", {"name2"}, "77", "", "ACME SUPPLY", "ACCOUNT-OF-VENDOR-"},
        VendorCase{"NameNotBlankStopsTheFill", {"name"}, "77", "KEPT", "KEPT", "ACCT-A100"},
        VendorCase{"NumberNotFound", {"name"}, "78", "", "", "ACCT-A100"},
        VendorCase{"NoVendorTableOpen", {}, "77", "", "", "ACCT-A100"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// F10 is pressed twice but a single message is expected: the one on cboacode reaches the
// dispatcher with raw2.acode in popfield1, and the one on cmdsave must neither add a message nor
// change that variable.
TEST_F(EditorTest, F10SendsTheFocusedBindingToTheEditorsDispatcherButNotFromAButton) {
  app_.host().when_opens("forms/raw2", ui::Script()
                                           .focus("cboacode")
                                           .press("F10")
                                           .focus("cmdsave")
                                           .press("F10")
                                           .click("cmdrevert"));
  pick("forms/getraw", "rsal.tagnum", ui::Script().right_click_row("list", 1).press("ESC"));
  EXPECT_EQ(messages(Kind::kWait), std::vector<std::string>{std::string(libs::kNoPopup)});
  EXPECT_EQ(var("popfield1"), "raw2.acode");
}

TEST_F(EditorTest, EnteringABlankMaintenanceCodeAsksForItsPopupEachTime) {
  std::vector<std::string> asked;
  // Stands in for the popup and returns without choosing a code, so the field stays blank and the
  // next entry has to ask again. An empty string is recorded if no popup is active.
  app_.runtime().register_routine("temp/vcodepop", [&] {
    asked.push_back(app_.program().popup() != nullptr ? app_.program().popup()->target : "");
  });
  app_.host().when_opens("forms/raw2", ui::Script()
                                           .focus("txtvcode")  // holds VA100
                                           .then([](ui::Form& f) {
                                             ASSERT_TRUE(static_cast<libs::form&>(f)
                                                             .session()
                                                             .replace("raw2.vcode", text(""))
                                                             .ok());
                                           })
                                           .focus("txtdesc")
                                           .focus("txtvcode")
                                           .focus("txtdesc")
                                           .focus("txtvcode")
                                           .click("cmdrevert"));
  pick("forms/getraw", "rsal.tagnum", ui::Script().right_click_row("list", 1).press("ESC"));
  // txtvcode is entered three times. The first time it holds VA100 and nothing is asked; after the
  // code is blanked, each of the two later entries asks once.
  EXPECT_EQ(asked, (std::vector<std::string>{"raw2.vcode", "raw2.vcode"}));
}

class RightjEditorTest : public EditorTest {};

TEST_F(RightjEditorTest, WithTheMarkerATypedItemIsRightJustified) {
  // The marker is an empty file in the data folder: its presence is what matters, not its content.
  // It is written before the picker and the editor open.
  ASSERT_TRUE(core::write_file_atomic(memory_, app_.data_dir() + "rightj", "").ok());
  app_.host().when_opens("forms/raw2", ui::Script()
                                           .focus("txttagnum")
                                           .type("Z9{DEL}{DEL}{TAB}")
                                           .click("cmdsave"));
  pick("forms/getraw", "rsal.tagnum", ui::Script().right_click_row("list", 1).press("ESC"));
  data::Session reader(app_.catalog());
  auto c = reader.use(app_.table_path("raw"));
  ASSERT_TRUE(c.ok());
  ASSERT_TRUE((*c)->go_to(1).ok());
  // Z9 typed over A100 gives Z900, and two {DEL} leave Z9. Right-justified in the 18-character
  // field, that is 16 blanks and then Z9. The value is compared untrimmed because the leading
  // blanks are the result under test.
  EXPECT_EQ((*c)->get("tagnum")->as_text(), std::string(16, ' ') + "Z9");
}

class Raw2LockTest : public EditorTest {
 protected:
  Raw2LockTest() : EditorTest(/*on_disk=*/true) {}
};

// The peer process opens raw in a session of its own and locks record 4, the C300 record on row 2,
// before the editor tries to save it. Both replies are asserted, since without the lock the commit
// would simply succeed.
TEST_F(Raw2LockTest, ACommitRefusedByAnotherUsersLockIsReported) {
  testing_support::PeerProcess peer;
  ASSERT_EQ(peer.send("ses B use " + app_.table_path("raw")), "1");
  ASSERT_EQ(peer.send("ses B lock raw 4"), "ok");
  // The expected box is scripted with its exact text, so a commit that failed silently or with
  // another message would not satisfy it.
  app_.host().answer_box(ui::Answer::kOk, "Failed to update table: Record in use by another user");
  app_.host().when_opens("forms/raw2",
                         ui::Script().focus("txtdesc").type("Changed{TAB}").click("cmdsave"));
  pick("forms/getraw", "rsal.tagnum",
       ui::Script().click_cell("list", 2).right_click_row("list", 2).press("ESC"));
  // The lock is released before the record is read back. The description must still begin with
  // "Item C300", showing that nothing of the refused change was written.
  ASSERT_EQ(peer.send("ses B unlock raw 4"), "ok");
  EXPECT_EQ(on_disk(4, "desc").substr(0, 9), "Item C300");
}

}  // namespace
}  // namespace pickers_test
