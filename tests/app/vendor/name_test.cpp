// The vendor master form and the vendor editor driven through the headless host over
// the vendors of vendor_fixture.h, with the module's own dispatchers and stand-ins for
// the pickers and the browse screen they open by name.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/forms/name.h"
#include "app/forms/namea.h"
#include "app/libs/dispatch.h"
#include "app/libs/form.h"
#include "app/libs/quillmere.h"
#include "platform/core/memory_env.h"
#include "platform/data/session.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/keys.h"
#include "tests/app/vendor/vendor_fixture.h"
#include "tests/support/app_fixture.h"

namespace {

using testing_support::AppFixture;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

// The browse screen's stand-in: modal in its caller's session; Enter closes it as a
// choice, Esc as a cancel. A test's script moves the caller's table first.
class brsname_standin : public libs::form {
 public:
  // With the caller's data context, a script that moves or filters "name" in this form's session
  // acts on the vendor form's own cursor, as the Browse tests need.
  brsname_standin(libs::Program& program, std::string name)
      : form(program, std::move(name), libs::DataContext::kCaller) {
    set_modal(true);
    set_escape_closes(true);
  }

 protected:
  // Enter is marked handled before the form is released; other keys are left unhandled here.
  void key_press(ui::KeyEvent& ev) override {
    if (ev.key == ui::Key(ui::KeyCode::kEnter)) {
      ev.handled = true;
      release();
    }
  }
};

class VendorFormTest : public ::testing::Test {
 protected:
  // The tables are stocked and the names registered here, before a test can open the form. env_ is
  // declared ahead of app_ because app_ is built on it and must be destroyed first.
  VendorFormTest() : app_(env_, "/run") {
    testing_support::stock_vendors(app_.catalog(), app_.folder());
    ui::Runtime& rt = app_.runtime();
    // The pickers the dispatchers open, as routines that note their target.
    for (const char* picker : {"forms/getbuexp", "forms/getbucds", "forms/getbucd2",
                               "forms/getvcat", "forms/getvcls"}) {
      // The pointer is captured by value, since the loop variable is gone when the routine runs;
      // the literal it points to lives on.
      rt.register_routine(picker, [this, picker] { opened_.push_back(picker); });
    }
    rt.register_form("forms/brsname", [this](ui::Runtime&) {
      return std::make_unique<brsname_standin>(app_.program(), "forms/brsname");
    });
  }
  // The fixture is destroyed while its test is still the current one, so a failure added here
  // counts against that test.
  ~VendorFormTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns one.
  ui::FormDriver open() {
    auto opened = app_.host().open("forms/name");
    EXPECT_TRUE(opened.ok()) << opened.status().to_string();
    return app_.host().form("forms/name");
  }
  // The cast is unchecked and the pointer is dereferenced at once, so call this, vendors() and
  // field() only while the form is open.
  forms::name& form() { return *static_cast<forms::name*>(app_.runtime().find_form("forms/name")); }
  data::Cursor& vendors() { return *form().session().find("name"); }
  // A failed read comes back as its status in angle brackets, so the comparison fails and shows
  // the reason.
  std::string field(const std::string& f) {
    auto v = form().session().get("name." + f);
    return v.ok() ? std::string(core::trim(v->display())) : "<" + v.status().to_string() + ">";
  }
  std::string var(const char* name) {
    auto v = app_.program().vars().get(name);
    return v.ok() ? v->as_text() : "<missing>";
  }
  // The vendors on disk as "number name" in record order.
  std::vector<std::string> on_disk() {
    // A fresh session with no order set walks the table in record order, so rows[5] is record 6.
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("name"));
    std::vector<std::string> rows;
    // The status takes the place of the rows, so a failed open shows up in the comparison and is
    // not taken for an empty table.
    if (!c.ok()) return {"<" + c.status().to_string() + ">"};
    for (auto st = (*c)->top(); st.ok() && (*c)->on_record(); st = (*c)->skip(1)) {
      rows.push_back(std::string(core::trim((*c)->get("vendorno")->display())) + " " +
                     std::string(core::trim((*c)->get("supnam")->as_text())));
    }
    return rows;
  }

  core::MemoryEnv env_;
  AppFixture app_;
  std::vector<std::string> opened_;
};

TEST_F(VendorFormTest, OpensOnTheFirstVendorWithItsFourPages) {
  open();
  EXPECT_EQ(form().caption(), "NAME");
  ASSERT_EQ(form().qmframe1->page_count(), 4);
  EXPECT_EQ(form().qmframe1->page(1).caption(), "Vendor Information");
  EXPECT_EQ(form().qmframe1->page(2).caption(), "Notes");
  EXPECT_EQ(form().qmframe1->page(3).caption(), "Remittance Address");
  EXPECT_EQ(form().qmframe1->page(4).caption(), "Previously Known As");
  EXPECT_EQ(vendors().order(), "") << "record order";
  EXPECT_EQ(vendors().recno(), 1u);
  // "Acme Parts Supply" has 17 letters; the cut drops whatever padding follows them in the field.
  EXPECT_EQ(form().find("txtnsupnam")->value().as_text().substr(0, 17), "Acme Parts Supply");
  EXPECT_TRUE(form().find("txtnsupnam")->read_only());
}

TEST_F(VendorFormTest, AddMakesTheVendorActiveAtOnceAndStandsInTheNumber) {
  ui::FormDriver f = open();
  // Starting from the third page makes the return to page 1 below a real change.
  f.activate_page("qmframe1", 3);
  f.click("cmdadd");
  ASSERT_TRUE(form().AddMode);
  EXPECT_EQ(field("acode"), "Y");
  // The field alone could hold Y while the list still showed the old value, so the control is
  // checked as well.
  EXPECT_EQ(form().find_as<ui::ComboBox>("cboacode")->value().as_text(), "Y") << "redrawn";
  EXPECT_EQ(form().qmframe1->active_page(), 1);
  EXPECT_EQ(form().focused()->name(), "txtvendorno");
}

// The form accepts a number already in use and a vendor without a name. cmdadd is Add while
// navigating and Save while editing, so each new vendor takes two clicks.
TEST_F(VendorFormTest, ARepeatedNumberAndABlankNameAreStored) {
  ui::FormDriver f = open();
  f.click("cmdadd");
  f.type("12{TAB}");
  f.click("cmdadd");  // Save
  EXPECT_FALSE(form().EditMode);
  f.click("cmdadd");
  f.click("cmdadd");  // a new vendor with number 0 and no name
  const std::vector<std::string> rows = on_disk();
  // Five stocked vendors and the two added here. Both names are blank, so their rows end in the
  // separating space.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[5], "12 ");
  EXPECT_EQ(rows[6], "0 ");
  // A look-up by number takes the first vendor of the number in tag order.
  data::Session reader(app_.catalog());
  data::UseOptions by_number;
  by_number.order = "supnum";
  auto c = reader.use(app_.table_path("name"), by_number);
  ASSERT_TRUE(c.ok());
  // The key is the number right-aligned in seven characters, five blanks and "12". Records 1 and 6
  // both carry it, and the seek must land on record 1.
  ASSERT_TRUE(*(*c)->seek(text("     12")));
  EXPECT_EQ((*c)->recno(), 1u);
}

TEST_F(VendorFormTest, LeavingTheFirstPagesNotesRedrawsTheSecondPagesMemo) {
  ui::FormDriver f = open();
  f.click("cmdedit");
  f.focus("edtnotes");
  // {END} puts the typing after the stored "Delivers Tuesdays.", and {TAB} leaves the memo, which
  // is what brings the second page's copy up to date.
  f.type("{END} Ring first.{TAB}");
  EXPECT_EQ(form().find("edtnotes2")->value().as_text(), "Delivers Tuesdays. Ring first.");
  f.click("cmdadd");
}

// --- the pop-up keys -----------------------------------------------------------------

struct KeyCase {
  const char* name;
  bool editing;
  std::string control;
  std::string key;
  std::vector<std::string> messages;
  std::vector<std::string> opened;
};
// GoogleTest finds this by argument type and prints the case's name in failure reports instead of
// the bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class VendorKeyTest : public VendorFormTest, public ::testing::WithParamInterface<KeyCase> {};

// Both lists are compared whole, so an extra message or a second picker fails a case just as a
// missing one does.
TEST_P(VendorKeyTest, EachFieldAnswersItsPopupKeys) {
  const KeyCase& c = GetParam();
  ui::FormDriver f = open();
  if (c.editing) f.click("cmdedit");
  f.focus(c.control);
  f.press(c.key);
  EXPECT_EQ(app_.host().message_texts(), c.messages);
  EXPECT_EQ(opened_, c.opened);
  // While editing, cmdedit is Revert, so the test ends with no edit open.
  if (c.editing) f.click("cmdedit");
}

const std::string kTextBoxFirst(libs::kTextBoxFirst);
const std::string kNoPopup(libs::kNoPopup);
const std::string kNoF11 = "F11 Popup selection is not available for this field";

// The first two cases press the same key on the same field and differ only in edit mode: while
// navigating there is no message at all. The two custom fields have separate pickers for each key,
// so F10 opens getbucds on one and getbucd2 on the other. The last argument makes each name part
// of the test's name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fields, VendorKeyTest,
    ::testing::Values(
        KeyCase{"NothingWhileNavigating", false, "txtaccount", "F10", {}, {}},
        KeyCase{"AccountWithoutTheBudgetTable", true, "txtaccount", "F10",
                {"Expenditure Master File Not Found"}, {}},
        KeyCase{"AccountF11", true, "txtaccount", "F11", {kNoF11}, {}},
        KeyCase{"NotesMemo", true, "edtnotes", "F10", {kTextBoxFirst}, {}},
        KeyCase{"ActiveList", true, "cboacode", "F10", {kTextBoxFirst}, {}},
        KeyCase{"Township", true, "txtunit", "F10", {kNoPopup}, {}},
        KeyCase{"CustomCodes", true, "txtcustomn", "F10", {}, {"forms/getbucds"}},
        KeyCase{"CustomCategories", true, "txtcustomn", "F11", {}, {"forms/getvcat"}},
        KeyCase{"CustomCodesByClass", true, "txtcustom2n", "F10", {}, {"forms/getbucd2"}},
        KeyCase{"Classifications", true, "txtcustom2n", "F11", {}, {"forms/getvcls"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(VendorFormTest, AccountOpensTheBudgetPickerWhenItsTableIsThere) {
  ASSERT_TRUE(core::write_file_atomic(env_, app_.data_dir() + "BUEXP.DBF", "").ok());
  ui::FormDriver f = open();
  f.click("cmdedit");
  f.focus("txtaccount");
  f.press("F10");
  EXPECT_EQ(opened_, std::vector<std::string>{"forms/getbuexp"});
  // The picker's target is left in popfield1 as alias and field.
  EXPECT_EQ(var("popfield1"), "name.account");
  f.focus("txtcustomn");
  EXPECT_EQ(form().focused()->status_text(), forms::kCustomCodeStatus);
  f.click("cmdedit");
}

// --- Browse --------------------------------------------------------------------------

TEST_F(VendorFormTest, BrowseEndingPastTheVendorsAddsOneWithTheFilterCleared) {
  ui::FormDriver f = open();
  app_.host().when_opens("forms/brsname",
                         ui::Script()
                             .then([](ui::Form& b) {
                               data::Cursor* c = static_cast<libs::form&>(b).session().find("name");
                               // No stocked vendor has number 99, so after top() the cursor stands
                               // on no record, which is how the form finds it when Enter closes
                               // the screen.
                               ASSERT_TRUE(c->set_filter("vendorno = 99").ok());
                               ASSERT_TRUE(c->top().ok());
                             })
                             .press("ENTER"));
  f.click("cmdbrowse");
  EXPECT_TRUE(form().AddMode);
  // Left in place, the filter would hide the new vendor, whose number is not 99.
  EXPECT_FALSE(vendors().has_filter());
  EXPECT_EQ(field("acode"), "Y");
  f.click("cmdedit");  // Revert
  EXPECT_EQ(on_disk().size(), 5u);
}

TEST_F(VendorFormTest, BrowseLeftWithEscReturnsToTheVendorShownBefore) {
  ui::FormDriver f = open();
  // Starting from record 2 tells a return to the vendor shown apart from a return to the first
  // one.
  f.click("cmdnext");
  app_.host().when_opens("forms/brsname",
                         ui::Script()
                             .then([](ui::Form& b) {
                               ASSERT_TRUE(
                                   static_cast<libs::form&>(b).session().find("name")->go_to(5).ok());
                             })
                             .press("ESC"));
  f.click("cmdbrowse");
  EXPECT_FALSE(form().EditMode);
  EXPECT_EQ(vendors().recno(), 2u);
}

// --- the vendor editor and its caller ------------------------------------------------

// An entry form over rrcp and name, as the receipt form is, whose tests call
// edit_vendor() for its line's vendor.
class receipt_like : public libs::qmform {
 public:
  receipt_like(libs::Program& program, std::string name) : qmform(program, std::move(name)) {}

 protected:
  // rrcp is selected last so that it is the current table, whose line the bar's buttons move and
  // edit. A table that fails to open ends the sequence with its status.
  core::Status open_tables() override {
    data::UseOptions by_number;
    by_number.order = "supnum";
    INV_RETURN_IF_ERROR(use_table("name", by_number).status());
    INV_RETURN_IF_ERROR(use_table("rrcp").status());
    return session().select("rrcp");
  }
};

// keep is the value expected both from edit_vendor() and in the variable keeped2; opens tells
// whether the editor is expected at all.
struct EditorCase {
  const char* name;
  int vendor;
  std::string button;      // "" closes the editor's window
  bool opens;
  bool keep;
  std::string name_after;  // of vendor 12 on disk
};
void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.name; }

class VendorEditorTest : public VendorFormTest, public ::testing::WithParamInterface<EditorCase> {
 protected:
  // The base fixture stocks vendors only, so the caller's table and form are added here. The first
  // line names vendor 12; the second, which the test changes, names none.
  void SetUp() override {
    app_.install("rrcp");
    app_.add("rrcp", {{"tagnum", text("BOLT-1/2")}, {"supnum", core::Value::number(core::Decimal::from_int(12))}});
    app_.add("rrcp", {{"tagnum", text("FILTER-OIL")}});
    app_.runtime().register_form("forms/rrcplike", [this](ui::Runtime&) {
      return std::make_unique<receipt_like>(app_.program(), "forms/rrcplike");
    });
  }
};

TEST_P(VendorEditorTest, TheCallerCommitsOrDiscardsByTheEditorsFlag) {
  const EditorCase& c = GetParam();
  ASSERT_TRUE(app_.host().open("forms/rrcplike").ok());
  auto& caller = *static_cast<libs::qmform*>(app_.runtime().find_form("forms/rrcplike"));
  ui::FormDriver f = app_.host().form("forms/rrcplike");
  f.click("cmdnext");  // the second line, changed and left editing: saved first
  f.click("cmdedit");
  // The change goes in through handle_input, as the user's input would, and stays unsaved for
  // edit_vendor() to deal with.
  app_.runtime().handle_input([&] {
    ASSERT_TRUE(caller.session().replace("rrcp.tagnum", text("CHANGED")).ok());
  });
  // Vendor 99 does not exist, so that case sets no script and expects no editor.
  if (c.opens) {
    ui::Script edit = ui::Script()
                          .then([](ui::Form& e) {
                            EXPECT_EQ(e.caption(), "NAMEA");
                            EXPECT_TRUE(e.always_on_top());
                            EXPECT_EQ(e.find("edtnotes"), nullptr);
                          })
                          .focus("txtsupnam")
                          .type("Acme Renamed Parts{TAB}");  // over all 17 letters
    if (c.button.empty()) {
      edit.close();
    } else {
      edit.click(c.button);
    }
    app_.host().when_opens("forms/namea", std::move(edit));
  }
  // Starts as true so that the cases expecting false fail if the call is not reached.
  bool kept = true;
  app_.runtime().handle_input([&] {
    kept = forms::edit_vendor(caller, core::Value::number(core::Decimal::from_int(c.vendor)));
  });
  EXPECT_EQ(kept, c.keep);
  EXPECT_EQ(app_.program().vars().get("keeped2")->as_logical(), c.keep);
  EXPECT_EQ(on_disk().front(), "12 " + c.name_after);
  // This holds for vendor 99 too: the line is saved even when no editor opens.
  EXPECT_FALSE(caller.EditMode) << "the caller's line was saved first";
  // The editor's work must leave the caller where it was: rrcp selected, on the second line, with
  // nothing pending in its session.
  EXPECT_EQ(caller.session().selected_alias(), "RRCP");
  EXPECT_EQ(caller.session().find("rrcp")->recno(), 2u);
  EXPECT_FALSE(caller.session().has_pending());
  f.click("cmdexit");
}

// Save alone keeps the new name. Closing the window without a button counts as a revert, and a
// missing vendor also returns false.
INSTANTIATE_TEST_SUITE_P(
    Endings, VendorEditorTest,
    ::testing::Values(EditorCase{"Save", 12, "cmdsave", true, true, "Acme Renamed Parts"},
                      EditorCase{"Revert", 12, "cmdrevert", true, false, "Acme Parts Supply"},
                      EditorCase{"ClosedBox", 12, "", true, false, "Acme Parts Supply"},
                      EditorCase{"VendorNotFound", 99, "", false, false, "Acme Parts Supply"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(VendorFormTest, TheEditorAnswersThePopupKeysAsTheMasterFormDoes) {
  app_.install("rrcp");
  app_.add("rrcp", {{"tagnum", text("BOLT-1/2")}});
  app_.runtime().register_form("forms/rrcplike", [this](ui::Runtime&) {
    return std::make_unique<receipt_like>(app_.program(), "forms/rrcplike");
  });
  ASSERT_TRUE(app_.host().open("forms/rrcplike").ok());
  auto& caller = *static_cast<libs::qmform*>(app_.runtime().find_form("forms/rrcplike"));
  // The script presses the keys without clicking Edit first, unlike the master form's tests.
  // Township has no pop-up, the custom field's F11 opens the category picker, and F10 on a button
  // asks for a text box.
  app_.host().when_opens("forms/namea", ui::Script()
                                            .focus("txtunit")
                                            .press("F10")
                                            .focus("txtcustomn")
                                            .press("F11")
                                            .focus("cmdsave")
                                            .press("F10")
                                            .click("cmdrevert"));
  app_.runtime().handle_input([&] {
    EXPECT_FALSE(forms::edit_vendor(caller, core::Value::number(core::Decimal::from_int(3))));
  });
  EXPECT_EQ(app_.host().message_texts(), (std::vector<std::string>{kNoPopup, kTextBoxFirst}));
  EXPECT_EQ(opened_, std::vector<std::string>{"forms/getvcat"});
  app_.host().form("forms/rrcplike").click("cmdexit");
}

}  // namespace
