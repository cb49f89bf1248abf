// The location and code-table entry forms on the entry-form base, and the code-table
// pickers: what typing stores, the pop-up key, the type form's code-order Browse, the
// city picker behind the location form's city, and the pickers' key rules.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/libs/dispatch.h"
#include "app/libs/entry_form.h"
#include "app/libs/form.h"
#include "app/libs/picker.h"
#include "app/libs/program.h"
#include "platform/core/memory_env.h"
#include "platform/table/table_ops.h"
#include "platform/ui/browse.h"
#include "platform/ui/grid.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace {

using testing_support::AppFixture;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

// Shared ground for the tests here: four tables are installed before any form opens, and failures
// that the host collected during a test are reported when the fixture is torn down, so the tests
// need not check for them.
class CodeTableTest : public ::testing::Test {
 protected:
  CodeTableTest() : app_(env_, "/run") {
    for (const char* t : {"rinvloc", "rawtype", "rawcat", "rawsrce"}) {
      app_.install(t);
    }
  }
  ~CodeTableTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  // Opens the form through the runtime, then looks it up by name, since open_form gives back only
  // a status here. The cast also checks that the form really sits on the entry-form base, whose
  // members such as EditMode and Navigate the tests use.
  libs::entryform& open(const std::string& name) {
    EXPECT_TRUE(app_.runtime().open_form(name).ok());
    auto* f = dynamic_cast<libs::entryform*>(app_.runtime().find_form(name));
    EXPECT_NE(f, nullptr) << name;
    return *f;
  }
  // The field as another session reads it from the file now.
  std::string on_disk(const std::string& table, uint32_t recno, const std::string& field) {
    // A separate session does not share the form's unsaved edits, so the result shows what was
    // really written. Any failure on the way gives "?", which no test expects, so it surfaces as a
    // plain mismatch.
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path(table));
    if (!c.ok() || !(*c)->go_to(recno).ok()) return "?";
    auto v = (*c)->get(field);
    return v.ok() ? v->as_text() : "?";
  }
  std::vector<std::string> messages() { return app_.host().message_texts(); }

  // Must stay above app_, which is built on it: members are constructed in declaration order and
  // destroyed in reverse, so the environment outlives the fixture that uses it.
  core::MemoryEnv env_;
  AppFixture app_;
};

// One row per form. The table name also becomes the test's name suffix, so it has to be unique
// among the rows and made of letters, digits or underscores.
struct TypedCase {
  const char* form;
  const char* table;
  const char* control;
  const char* field;
  const char* caption;
  const char* title;
  const char* typed;
  const char* stored;  // trimmed
};
// GoogleTest finds this by argument lookup and uses it in failure output; without it the parameter
// would be printed as raw bytes.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.form << " " << c.typed; }

class CodeTableTypedTest : public CodeTableTest, public ::testing::WithParamInterface<TypedCase> {};

// Add focuses the code; what is typed there is stored on Save: the location in
// capitals, every other code in its case and cut to its field's width.
TEST_P(CodeTableTypedTest, AddFocusesTheCodeAndSaveStoresItAsTyped) {
  const TypedCase& c = GetParam();
  libs::entryform& f = open(c.form);
  EXPECT_EQ(f.caption(), c.caption);
  EXPECT_EQ(f.Label1->caption(), c.title);
  ui::FormDriver d = app_.host().form(c.form);
  // The same button has two roles: this click starts a new record, and the later one saves it,
  // which the cleared EditMode confirms.
  d.click("cmdadd");
  ASSERT_NE(f.focused(), nullptr);
  EXPECT_EQ(f.focused()->name(), c.control);
  d.type(c.typed);
  // The first tab leaves the code, the second leaves the field that took "Stock", so no typed text
  // is still sitting in a focused control when Save is clicked.
  d.type("{TAB}Stock{TAB}");
  d.click("cmdadd");
  EXPECT_FALSE(f.EditMode);
  // The table was installed without records, so the one just added is record 1.
  std::string stored = on_disk(c.table, 1, c.field);
  // Character fields come back padded with blanks to their width. If the value is all blanks,
  // find_last_not_of gives npos, npos + 1 wraps to 0, and the whole string is erased.
  stored.erase(stored.find_last_not_of(' ') + 1);
  EXPECT_EQ(stored, c.stored);
}

// The typed values are chosen to tell the rules apart: "north yd" comes back in capitals,
// "Culvert" keeps its mixed case, and "abcd" and "st" are one character too long and end as "abc"
// and "s".
INSTANTIATE_TEST_SUITE_P(
    Forms, CodeTableTypedTest,
    ::testing::Values(TypedCase{"forms/rinvloc", "rinvloc", "txtloc", "loc", "RINVLOC",
                                "Inventory Location File", "north yd", "NORTH YD"},
                      TypedCase{"forms/rawtype", "rawtype", "txttype", "type", "RAWTYPE",
                                "Inventory Type Table File", "Culvert", "Culvert"},
                      TypedCase{"forms/rawcat", "rawcat", "txtcat", "cat", "RAWCAT",
                                "Inventory Category Table File", "abcd", "abc"},
                      TypedCase{"forms/rawsrce", "rawsrce", "txtsrce", "srce", "RAWSRCE",
                                "Inventory Source Table File", "st", "s"}),
    [](const auto& tp) { return std::string(tp.param.table); });

// The same keys are pressed first outside and then inside edit mode, so the empty message list in
// the first half shows that the mode, and not a missing handler, holds the request back.
TEST_F(CodeTableTest, F10AsksTheDispatcherOnlyWhileEditing) {
  app_.add("rinvloc", {{"loc", text("MAIN")}});
  libs::entryform& f = open("forms/rinvloc");
  ui::FormDriver d = app_.host().form("forms/rinvloc");
  d.focus("txtloc");
  d.press("F10");
  d.press("F11");
  EXPECT_TRUE(messages().empty()) << "not editing: nothing happens";
  d.click("cmdedit");
  ASSERT_TRUE(f.EditMode);
  // Focus is set again because the click on the edit button may have moved it, and F10 works on
  // the control that has the focus.
  d.focus("txtloc");
  d.press("F11");
  EXPECT_TRUE(messages().empty()) << "F11 does nothing on these forms";
  d.press("F10");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages().back(), libs::kNoPopup);
  // The key handler leaves the focused control's binding, table and field, in this variable, which
  // shows that the request was made for the code.
  EXPECT_EQ(app_.program().vars().get("popfield1")->as_text(), "rinvloc.loc");
  // Leaves edit mode, so the form is not torn down in the middle of an edit.
  d.click("cmdedit");
}

// The city of a location: the dispatcher's row for it (its table's test and message)
// and the city picker, which copies the route's state and zip.
TEST_F(CodeTableTest, CityComesFromTheMailRoutesWithItsStateAndZip) {
  // The registered routine reads these rules whenever it runs and stays registered in the fixture
  // after this function returns; static storage keeps the rules alive that long.
  static const std::vector<libs::Rule> rules = {
      {libs::exact("rinvloc.city"), "forms/getcity", "mail", "Mail Routes File not found"}};
  // F10 reaches the dispatcher through this routine name, so registering it here puts the single
  // city rule behind the key.
  app_.runtime().register_routine("temp/hvljpop", [&] { libs::dispatch(app_.program(), rules); });
  app_.add("rinvloc", {{"loc", text("MAIN")}, {"city", text("Old town")}});
  libs::entryform& f = open("forms/rinvloc");
  ui::FormDriver d = app_.host().form("forms/rinvloc");
  d.click("cmdedit");
  d.focus("txtcity");
  d.press("F10");
  // There is no mail table yet, so the rule's table test stops the request: its message appears,
  // no picker opens and the city keeps its value.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages().back(), "Mail Routes File not found");
  EXPECT_EQ(f.session().get("rinvloc.city")->as_text().substr(0, 8), "Old town");

  // The table is created halfway through the test so that the same key in the same edit first
  // meets a missing table and then an existing one.
  const std::string mail = app_.data_dir() + "MAIL.DBF";
  ASSERT_TRUE(table::create_table(app_.catalog(), mail,
                                  {{"CITY", table::FieldType::kCharacter, 20},
                                   {"TABVAL", table::FieldType::kCharacter, 10},
                                   {"STATE", table::FieldType::kCharacter, 2},
                                   {"ZIP", table::FieldType::kCharacter, 10},
                                   {"TWP", table::FieldType::kCharacter, 3}})
                  .ok());
  // Ridgeway is appended before Alger, so record order and city order differ and the picker's
  // sorting becomes visible. The field numbers count from 0: 0, 2 and 3 are CITY, STATE and ZIP,
  // while TABVAL and TWP are left out.
  for (const auto& [city, state, zip] :
       {std::tuple{"Ridgeway", "OH", "43345"}, std::tuple{"Alger", "OH", "45812"}}) {
    table::OpenOptions shared;
    auto t = app_.catalog().open(mail, shared);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(
        (*t)->append(std::vector<table::FieldValue>{
                         {0, text(city), false}, {2, text(state), false}, {3, text(zip), false}})
            .ok());
  }
  // The script has to be in place before the key is pressed, because the picker opens, plays it
  // and closes again inside that one press. Row 2 is Ridgeway, since Alger sorts first.
  app_.host().when_opens(
      "forms/getcity",
      ui::Script()
          .then([](ui::Form& p) {
            auto* list = p.find_as<ui::Grid>("list");
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->cell_text(1, *list->column_at(1)).substr(0, 5), "Alger")
                << "city order";
          })
          .double_click_row("list", 2));
  d.press("F10");
  // Still the one message from the first attempt, so the second F10 went to the picker without
  // complaint.
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ(f.session().get("rinvloc.city")->as_text().substr(0, 8), "Ridgeway");
  EXPECT_EQ(f.session().get("rinvloc.state")->as_text(), "OH");
  EXPECT_EQ(f.session().get("rinvloc.zip")->as_text().substr(0, 5), "43345");
  // The picker worked in the location form's own session, so its working list must be gone from
  // there too.
  EXPECT_EQ(f.session().find("citylist"), nullptr);
  EXPECT_EQ(f.session().find("mail"), nullptr) << "the picker's tables close with it";
  // While editing, this button saves. Up to here the copied values were read from the form's
  // session; the next check reads the state from the file.
  d.click("cmdadd");
  EXPECT_EQ(on_disk("rinvloc", 1, "state"), "OH");
}

struct BrowseCase {
  const char* name;
  const char* keys;  // typed in the browse window
  uint32_t recno;    // current afterwards
  bool editing;
};
void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.name; }

class TypeBrowseTest : public CodeTableTest, public ::testing::WithParamInterface<BrowseCase> {
 protected:
  // The index is built after the records are added, and the browse needs it to switch to code
  // order.
  void SetUp() override {
    for (const char* t : {"SIGN", "CULVERT", "PIPE"}) app_.add("rawtype", {{"type", text(t)}});
    app_.index("rawtype");
  }
};

// Records 1 SIGN, 2 CULVERT, 3 PIPE: code order is 2, 3, 1. The form stands on record 3.
TEST_P(TypeBrowseTest, BrowseSwitchesToCodeOrderAndItsExitDecidesTheMode) {
  libs::entryform& f = open("forms/rawtype");
  // Bound to the form's own cursor, so the reference shows the order and record that the browse
  // leaves behind.
  data::Cursor& types = *f.session().find("rawtype");
  EXPECT_EQ(types.order(), "") << "opens in record order";
  // In record order the end is record 3, PIPE, which is the middle one in code order. That leaves
  // room to move up in the browse.
  ASSERT_TRUE(f.Navigate("END"));
  ASSERT_EQ(types.recno(), 3u);
  // The browse window is driven by a script too, so the click on cmdbrowse below returns only
  // after the exit key has closed it.
  app_.host().when_opens("browse", ui::Script()
                                       .then([](ui::Form& b) {
                                         auto& w = static_cast<ui::BrowseWindow&>(b);
                                         EXPECT_TRUE(w.options().allow_append);
                                         EXPECT_FALSE(w.options().allow_delete);
                                         EXPECT_TRUE(w.options().allow_edit);
                                       })
                                       .type(GetParam().keys));
  app_.host().form("forms/rawtype").click("cmdbrowse");
  EXPECT_EQ(types.order(), "TYPE");
  // From record 3 the first up arrow reaches record 2, CULVERT, the first code, and the second has
  // nowhere to go. Esc discards the movement and returns to 3; Ctrl+W keeps 2 and starts editing.
  EXPECT_EQ(types.recno(), GetParam().recno);
  EXPECT_EQ(f.EditMode, GetParam().editing);
  // The flag is expected clear after both exits, even where the browse ends on record 2, the first
  // in code order.
  EXPECT_FALSE(f.TopFile);
  // Top tells the two orders apart: it is record 2 in code order but would be record 1 in record
  // order.
  ASSERT_TRUE(f.Navigate("TOP"));
  EXPECT_EQ(types.recno(), 2u) << "code order stays";
  if (f.EditMode) app_.host().form("forms/rawtype").click("cmdedit");
}

// Both cases type the same movement and differ in the exit key alone, so any difference in record
// or mode comes from the exit.
INSTANTIATE_TEST_SUITE_P(
    Exits, TypeBrowseTest,
    ::testing::Values(BrowseCase{"EscReturns", "{UPARROW}{UPARROW}{ESC}", 3, false},
                      BrowseCase{"OtherExitEdits", "{UPARROW}{UPARROW}{CTRL+W}", 2, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Record 1 is Z and record 2 is A. A step down from record 1 reaches 2 in record order, while in
// code order record 1 is the last and the step would go nowhere. The index exists, so the empty
// order is the form's choice. Ctrl+W does not start an edit here, unlike on the type form.
TEST_F(CodeTableTest, TheOtherFormsBrowseInRecordOrder) {
  for (const char* c : {"Z", "A"}) app_.add("rawcat", {{"cat", text(c)}});
  app_.index("rawcat");
  libs::entryform& f = open("forms/rawcat");
  app_.host().when_opens("browse", ui::Script().type("{DNARROW}{CTRL+W}"));
  app_.host().form("forms/rawcat").click("cmdbrowse");
  EXPECT_EQ(f.session().find("rawcat")->order(), "");
  EXPECT_EQ(f.session().find("rawcat")->recno(), 2u);
  EXPECT_FALSE(f.EditMode);
}

// --- the code-table pickers --------------------------------------------------------

class CodePickerTest : public CodeTableTest {
 protected:
  // Each table gets its later code first, so list row 1 holds the expected code only if the picker
  // sorts by code. The raw record is added without type, category or source, which leaves those
  // fields blank for the pickers to fill.
  CodePickerTest() {
    app_.install("raw");
    for (const auto& [code, desc] : {std::pair{"SIGN", "Signs"}, std::pair{"CULVERT", "Pipe"}}) {
      app_.add("rawtype", {{"type", text(code)}, {"desc", text(desc)}});
    }
    for (const auto& [code, desc] : {std::pair{"ZZZ", "Other"}, std::pair{"AGG", "Stone"}}) {
      app_.add("rawcat", {{"cat", text(code)}, {"desc", text(desc)}});
    }
    for (const auto& [code, desc] : {std::pair{"P", "Purchased"}, std::pair{"M", "Made"}}) {
      app_.add("rawsrce", {{"srce", text(code)}, {"desc", text(desc)}});
    }
    for (const char* t : {"rawtype", "rawcat", "rawsrce"}) app_.index(t);
    app_.add("raw", {{"tagnum", text("A100")}, {"loc", text("MAIN")}});
    // A plain form plays the caller. Its session holds raw, and that is where a picker writes when
    // the target is a field.
    caller_ = std::make_unique<libs::form>(app_.program(), "forms/caller");
    app_.runtime().handle_input([&] { app_.runtime().show(*caller_); });
    EXPECT_TRUE(libs::use_table(app_.program(), caller_->session(), "raw").ok());
  }
  // Runs one complete pick. The script is queued first; the popup scope then tells the picker its
  // target and the session to write to, and it must live until open_form returns, because the
  // picker reads it while open.
  void pick(const std::string& picker, const std::string& target, ui::Script script) {
    app_.host().when_opens(picker, std::move(script));
    app_.runtime().handle_input([&] {
      libs::Program::PopupScope scope(app_.program(), {target, &caller_->session()});
      ASSERT_TRUE(app_.runtime().open_form(picker).ok());
    });
  }
  std::string field(const std::string& binding) {
    auto v = caller_->session().get(binding);
    return v.ok() ? v->as_text() : "<missing>";
  }

  // As a member of the derived class it is destroyed before the base's app_, whose program it
  // refers to, and before the base destructor reports the host's failures.
  std::unique_ptr<libs::form> caller_;
};

struct PickCase {
  const char* picker;
  std::string target;
  bool variable;
  const char* written;  // the first code in code order
};
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.picker << " " << c.target; }

class CodePickerKeyTest : public CodePickerTest, public ::testing::WithParamInterface<PickCase> {};

// Each case double-clicks row 1, and the expected text is compared as a prefix so that the field's
// trailing blanks do not matter.
TEST_P(CodePickerKeyTest, TheFirstCodeGoesToAVariableOrTheField) {
  const PickCase& c = GetParam();
  pick(c.picker, c.target, ui::Script().double_click_row("list", 1));
  EXPECT_EQ(app_.runtime().find_form(c.picker), nullptr);
  if (c.variable) {
    auto v = app_.program().vars().get(c.target);
    ASSERT_TRUE(v.ok()) << c.target;
    EXPECT_EQ(v->as_text().substr(0, std::string(c.written).size()), c.written);
  } else {
    EXPECT_EQ(field(c.target).substr(0, std::string(c.written).size()), c.written);
    // A field target must not also leave behind a variable of the same name.
    EXPECT_FALSE(app_.program().vars().exists(c.target));
  }
}

// Positions count from 1: "type" starts at 2 in btype and at 4 in begtype, so those targets are
// variables. In raw.type it starts at 5, which fits neither position, and the code goes to the
// field.
INSTANTIATE_TEST_SUITE_P(
    Targets, CodePickerKeyTest,
    ::testing::Values(PickCase{"forms/getrawt", "btype", true, "CULVERT"},    // at 2
                      PickCase{"forms/getrawt", "begtype", true, "CULVERT"},  // at 4
                      PickCase{"forms/getrawt", "raw.type", false, "CULVERT"},
                      PickCase{"forms/getrawc", "bcat", true, "AGG"},    // at 2
                      PickCase{"forms/getrawc", "endcat", true, "AGG"},  // at 4
                      PickCase{"forms/getrawc", "raw.catagory", false, "AGG"},
                      PickCase{"forms/getraws", "bsrce", true, "M"},    // at 2
                      PickCase{"forms/getraws", "begsrce", true, "M"},  // at 4
                      PickCase{"forms/getraws", "raw.invsrce", false, "M"}),
    [](const auto& tp) {
      // GoogleTest allows only letters, digits and underscores in these names. Cutting the six
      // characters of "forms/" and replacing dots turns the third case into getrawt_raw_type.
      std::string n = std::string(tp.param.picker).substr(6) + "_" + tp.param.target;
      for (char& ch : n) {
        if (ch == '.') ch = '_';
      }
      return n;
    });

TEST_F(CodePickerTest, ListsCodeAndDescriptionUnderTheirHeadings) {
  struct Shown {
    const char* picker;
    const char* caption;
    const char* title;
    const char* heading;
  };
  for (const Shown& s :
       {Shown{"forms/getrawt", "Select Inventory Type", "Inventory Type Table File", "Type"},
        Shown{"forms/getrawc", "Select Inventory Category", "Inventory Category Table File",
              "Category"},
        Shown{"forms/getraws", "Select Inventory Source", "Inventory Source Table File",
              "Source"}}) {
    // The same target serves all three pickers because each script ends with Esc and nothing is
    // chosen. Capturing the row by reference works since the script has finished when pick
    // returns.
    pick(s.picker, "raw.type",
         ui::Script()
             .then([&](ui::Form& f) {
               EXPECT_EQ(f.caption(), s.caption);
               EXPECT_EQ(static_cast<libs::picker&>(f).Label1->caption(), s.title);
               auto* list = f.find_as<ui::Grid>("list");
               ASSERT_NE(list, nullptr);
               EXPECT_EQ(list->row_count(), 2);
               EXPECT_EQ(list->column_at(1)->header(), s.heading);
               EXPECT_EQ(list->column_at(2)->header(), "Description");
             })
             .press("ESC"));
  }
  EXPECT_EQ(field("raw.type").substr(0, 1), " ") << "Esc writes nothing";
}

TEST_F(CodePickerTest, AnEmptyCodeTableGivesAnEmptyListAndEscWritesNothing) {
  // Installing again replaces the two source codes that the constructor added.
  app_.install("rawsrce");  // the template: no records
  app_.index("rawsrce");
  pick("forms/getraws", "bsrce",
       ui::Script()
           .then([](ui::Form& f) { EXPECT_EQ(f.find_as<ui::Grid>("list")->row_count(), 0); })
           .press("ESC"));
  EXPECT_EQ(app_.runtime().find_form("forms/getraws"), nullptr);
  EXPECT_FALSE(app_.program().vars().exists("bsrce"));
  // Esc must also leave the caller's session without unsaved changes, not just without a variable.
  EXPECT_FALSE(caller_->session().has_pending());
}

}  // namespace
