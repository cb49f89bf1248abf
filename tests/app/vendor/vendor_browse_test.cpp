// The vendor and manufacturer-parts browse selection screens over an entry form's
// table: their orders, filters and bounds, their browse windows and the saved filter
// records they write.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/libs/form.h"
#include "app/libs/program.h"
#include "platform/core/decimal.h"
#include "platform/core/memory_env.h"
#include "platform/ui/browse.h"
#include "platform/ui/grid.h"
#include "platform/ui/headless_host.h"
#include "tests/app/vendor/vendor_fixture.h"
#include "tests/support/app_fixture.h"

namespace {

using Saved = std::vector<std::tuple<std::string, std::string, std::string>>;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }
// The parse result is dereferenced unchecked, so the argument has to be a literal that parses,
// such as "-1.00".
core::Value num(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }

// An entry form's stand-in: its table opened under table buffering and selected.
class EntryForm : public libs::form {
 public:
  EntryForm(libs::Program& program, std::string table)
      : libs::form(program, "forms/entry"), table_(std::move(table)) {}

 protected:
  // A failed open or a failed move to the first record makes the load return false. Table
  // buffering holds edits back as pending changes on this cursor, which is what lets the last test
  // ask has_pending() whether typing reached the table.
  bool load() override {
    data::UseOptions buffered;
    buffered.buffering = data::Buffering::kOptimisticTable;
    return use_table(table_, buffered).ok() && session().find(table_)->top().ok();
  }

 private:
  std::string table_;
};

// Scripts drive the whole flow: a test queues one script per window it expects, then calls open(),
// which runs the selection screen from the entry form. A button in that screen may open the
// "browse" window, whose script runs nested and copies what it sees into locals of the test. The
// checks on those locals follow once open() has returned.
class VendorBrowseTest : public ::testing::Test {
 protected:
  VendorBrowseTest() : app_(env_, "/run") {
    testing_support::stock_vendors(app_.catalog(), app_.folder());
    app_.install("rawparts");
    // Added in neither item order nor its reverse, so a list in record order cannot pass for one
    // in item order. The three costs lie above, below and exactly at zero, the edge the cost test
    // depends on.
    for (const auto& [item, code, cost] :
         {std::tuple{"FILTER-OIL", "PF-100", "8.43"}, std::tuple{"BOLT-1/2", "HB-12-2", "-1.00"},
          std::tuple{"AXLE", "AX-1", "0"}}) {
      app_.add("rawparts", {{"tagnum", text(item)}, {"tagnum2", text(code)}, {"cost", num(cost)}});
    }
    app_.index("rawparts");
    app_.install("dfilter");
    app_.index("dfilter");
  }
  // Failures the host collected while scripts ran surface here, so a test whose own expectations
  // all hold still fails on them.
  ~VendorBrowseTest() override {
    for (const std::string& f : app_.failures()) ADD_FAILURE() << "host: " << f;
  }

  // Shows the entry form over `table`, then opens `screen` from it with `script`.
  void open(const std::string& table, const std::string& screen, ui::Script script) {
    // The entry form is built on the first call and kept, so a later call ignores its `table`
    // argument while entry_ is set. A test that moves to another table has to release and reset
    // entry_ first, as the saved-filter test does.
    if (entry_ == nullptr) {
      entry_ = std::make_unique<EntryForm>(app_.program(), table);
      app_.runtime().handle_input([&] { app_.runtime().show(*entry_); });
    }
    app_.host().when_opens(screen, std::move(script));
    // A failed ASSERT inside this lambda leaves the lambda, not open() or the test, so the caller
    // carries on and its later expectations run as well.
    app_.runtime().handle_input([&] { ASSERT_TRUE(app_.runtime().open_form(screen).ok()); });
  }
  // Called from script steps inside the open selection screen, before the button that reads the
  // choice is clicked. A name that set_existing() rejects fails the test with that name in the
  // message.
  void set(const std::string& variable, core::Value value) {
    ASSERT_TRUE(app_.program().vars().set_existing(variable, std::move(value)).ok()) << variable;
  }
  // The browse window's rows by `field`, trimmed.
  static std::vector<std::string> rows(ui::Form& browse, const std::string& field) {
    // The cast is unchecked, so the form passed in has to be the browse window. The column lookup
    // below is dereferenced unchecked too, so `field` must be one of the grid's columns. Grid rows
    // count from 1.
    ui::Grid& grid = static_cast<ui::BrowseWindow&>(browse).grid();
    std::vector<std::string> out;
    for (int r = 1; r <= grid.row_count(); ++r) {
      out.push_back(std::string(core::trim(grid.cell_text(r, *grid.column(field)))));
    }
    return out;
  }
  // Reads dfilter through a session of its own, leaving the entry form's selection and record
  // position alone. If the table cannot be opened the result is an empty list, which then fails
  // any comparison that expects records. Trailing blanks are trimmed so the expected texts can be
  // written without padding.
  Saved saved() {
    data::Session s(app_.catalog());
    auto c = s.use(app_.table_path("dfilter"));
    Saved out;
    if (!c.ok()) return out;
    EXPECT_TRUE((*c)->scan(data::RecordPredicate{}, [&](data::Cursor& r) {
      out.emplace_back(std::string(core::trim_right(r.get("table1")->as_text())),
                       std::string(core::trim_right(r.get("filter1")->as_text())),
                       std::string(core::trim_right(r.get("order1")->as_text())));
      return core::Status::Ok();
    }).ok());
    return out;
  }
  // Usable only after open() has created the entry form and while it is alive, with an alias its
  // session knows: neither pointer is checked.
  data::Cursor& table(const char* alias) { return *entry_->session().find(alias); }

  // Order matters: app_ is constructed from env_, and entry_ from app_'s program. Members are
  // destroyed in reverse, so the form goes first and the environment last.
  core::MemoryEnv env_;
  testing_support::AppFixture app_;
  std::unique_ptr<EntryForm> entry_;
};

// --- the vendor screen ---------------------------------------------------------------

struct SortCase {
  const char* name;
  std::string sort;
  std::vector<std::string> numbers;  // vendorno of the rows
};
// Found by GoogleTest through argument lookup, so a failing case prints its name instead of the
// raw bytes of the struct.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class VendorSortTest : public VendorBrowseTest, public ::testing::WithParamInterface<SortCase> {};

// With no bounds typed in, the new filter keeps all five vendors and the sort choice alone decides
// the rows. For Township the units run A01, A02, B01, B02, C03, giving vendors 12, 3, 45, 30, 7. A
// choice the screen doesn't know falls back to company name: Acme 12, Bolt 7, Cedar 45, Delta 3,
// Zenith 30.
TEST_P(VendorSortTest, ANewFilterOrdersEveryVendorByTheSortChoice) {
  std::vector<std::string> shown;
  // Queued before open(), because the click on cmdcont opens the browse window while the selection
  // screen's script is still running.
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form& f) { shown = rows(f, "vendorno"); })
                                       .press("ESC"));
  open("name", "forms/brsname", ui::Script()
                                    .then([&](ui::Form&) { set("rpt_srtv", text(GetParam().sort)); })
                                    .click("cmdcont"));
  EXPECT_EQ(shown, GetParam().numbers) << "inactive vendors show too";
  // Read from the entry form's own cursor after both windows have closed: the screen sets its
  // filter there and leaves it in place.
  EXPECT_EQ(table("name").filter_text(), "vendorno >= 0");
}

INSTANTIATE_TEST_SUITE_P(
    Orders, VendorSortTest,
    ::testing::Values(SortCase{"Township", "Township", {"12", "3", "45", "30", "7"}},
                      SortCase{"Contact", "Contact", {"7", "45", "3", "12", "30"}},
                      SortCase{"VendorNumber", "Vendor Number", {"3", "7", "12", "30", "45"}},
                      SortCase{"OutsideTheListByName", "Nonsense", {"12", "7", "45", "3", "30"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Typing 5552 into the masked field leaves "555-2  -    ", with blanks where digits are missing. A
// blank sorts below any digit, so as a lower bound this admits 555-222-3333 and 555-999-0000,
// while 555-000, 555-111 and 555-123 fall below it at the fifth character.
TEST_F(VendorBrowseTest, APartialPhoneBoundKeepsThePhonesFromItsDigitsOn) {
  std::vector<std::string> shown;
  app_.host().when_opens("browse", ui::Script()
                                       .then([&](ui::Form& f) { shown = rows(f, "hphone"); })
                                       .press("ESC"));
  open("name", "forms/brsname", ui::Script()
                                    .focus("bphone")
                                    .type("5552{TAB}")
                                    .then([&](ui::Form&) {
                                      // The variable is checked after the TAB, once the field has
                                      // been left and its text stored.
                                      EXPECT_EQ(app_.program().text_var("bphone"), "555-2  -    ");
                                      set("rpt_srtv", text("Phone"));
                                    })
                                    .click("cmdcont"));
  EXPECT_EQ(shown, (std::vector<std::string>{"555-222-3333", "555-999-0000"}));
}

TEST_F(VendorBrowseTest, TheWindowsColumnsAndWhatEachModeAllows) {
  for (const char* mode : {"No", "Yes"}) {
    const bool edit = std::string(mode) == "Yes";
    // A fresh script is queued on each pass, as each opening of the browse window uses up one.
    app_.host().when_opens(
        "browse", ui::Script()
                      .then([&](ui::Form& f) {
                        auto& w = static_cast<ui::BrowseWindow&>(f);
                        const auto& cols = w.options().columns;
                        // Has to be an ASSERT: the checks below index up to column 20 and would
                        // read past the end of a shorter list.
                        ASSERT_EQ(cols.size(), 21u);
                        EXPECT_EQ(cols[0].header, "Company Name");
                        EXPECT_EQ(cols[5].header, "Phone 1");
                        EXPECT_EQ(cols[5].input_mask, "999-999-9999");
                        EXPECT_EQ(cols[7].input_mask, "999-999-9999");
                        EXPECT_EQ(cols[20].field, "comments");
                        // The two modes use different layout names, so what is kept for the
                        // editable window stays apart from what is kept for the read-only one.
                        EXPECT_EQ(w.options().layout_name, edit ? "name" : "nameNE");
                        EXPECT_EQ(w.grid().read_only(), !edit);
                        EXPECT_EQ(w.grid().allow_append(), edit);
                        EXPECT_EQ(w.grid().allow_delete(), edit);
                      })
                      .press("ESC"));
    open("name", "forms/brsname",
         ui::Script().then([&](ui::Form&) { set("brsed1a", text(mode)); }).click("Command2"));
  }
}

TEST_F(VendorBrowseTest, F10OnTheBoundsServesThemFromTheVendorPickers) {
  // Row 2 of this picker is vendor 12, since it lists active vendors by number: 3, 12, 45.
  app_.host().when_opens("forms/getvend", ui::Script().double_click_row("list", 2));  // 12
  open("name", "forms/brsname",
       ui::Script()
           .focus("bsupnum")
           .press("F10")
           .then([&](ui::Form& f) {
             EXPECT_EQ(app_.program().vars().get("bsupnum")->display(), "12");
             // The field shows the number right-aligned in seven places, five blanks and then 12.
             // Checking the text as well as the variable proves that the pick reached the display.
             EXPECT_EQ(f.find("bsupnum")->value_text(), "     12") << "redrawn";
           })
           .focus("bmcode")
           .press("F10")
           .press("F11")
           .click("cmdexit"));
  // The whole message list is compared, so F10 and F11 on bmcode together produce exactly one
  // message, and the F10 that was served on bsupnum produces none.
  EXPECT_EQ(app_.host().message_texts(),
            std::vector<std::string>{"Popup selection is not available for this field"});
}

TEST_F(VendorBrowseTest, TheScreenIsMaximisedUnderTheMarkerMaxk) {
  // The marker lies in the folder the fixture runs in and is empty: its presence counts, not its
  // content. It has to exist before the screen opens.
  ASSERT_TRUE(core::write_file_atomic(env_, "/run/maxk", "").ok());
  open("name", "forms/brsname", ui::Script()
                                    .then([](ui::Form& f) {
                                      EXPECT_EQ(f.window_state(), ui::WindowState::kMaximized);
                                    })
                                    .click("cmdexit"));
}

TEST_F(VendorBrowseTest, EachScreenWritesItsOwnSavedFilterRecord) {
  // Leaving without a browse still writes a record, with blank filter and order. The next run
  // fills in that same record rather than adding a second one.
  open("name", "forms/brsname", ui::Script().click("cmdexit"));
  EXPECT_EQ(saved(), (Saved{{"Name", "", ""}}));
  app_.host().when_opens("browse", ui::Script().press("ESC"));
  open("name", "forms/brsname", ui::Script().click("cmdcont"));
  EXPECT_EQ(saved(), (Saved{{"Name", "vendorno >= 0", "NAME8"}}));
  // Without this release and reset, open() would keep the vendor entry form and never open
  // rawparts.
  app_.runtime().handle_input([&] { entry_->release(); });
  entry_.reset();

  open("rawparts", "forms/brsrawp", ui::Script().click("cmdexit"));
  EXPECT_EQ(saved(), (Saved{{"Name", "vendorno >= 0", "NAME8"}, {"Rawparts", "", ""}}));
}

// --- the manufacturer parts screen ---------------------------------------------------

TEST_F(VendorBrowseTest, ANegativeCostNeverPassesANewFilterButClearFilterShowsIt) {
  std::vector<std::vector<std::string>> shown;
  // Two scripts wait under the same name and are used in order, so shown[0] belongs to the cmdcont
  // run and shown[1] to the Command2 run.
  for (int i = 0; i < 2; ++i) {
    app_.host().when_opens("browse", ui::Script()
                                         .then([&](ui::Form& f) { shown.push_back(rows(f, "tagnum")); })
                                         .press("ESC"));
  }
  open("rawparts", "forms/brsrawp", ui::Script().click("cmdcont"));
  open("rawparts", "forms/brsrawp", ui::Script().click("Command2"));
  ASSERT_EQ(shown.size(), 2u);
  // BOLT-1/2 costs -1.00 and drops out, while AXLE at exactly 0 stays, so the new filter's lower
  // cost limit includes zero.
  EXPECT_EQ(shown[0], (std::vector<std::string>{"AXLE", "FILTER-OIL"})) << "item order";
  EXPECT_EQ(shown[1], (std::vector<std::string>{"AXLE", "BOLT-1/2", "FILTER-OIL"}));
}

TEST_F(VendorBrowseTest, ThePartsItemColumnIsNeverEditableAndNoRowIsAddedOrDeleted) {
  for (const char* mode : {"Yes", "No"}) {
    const bool edit = std::string(mode) == "Yes";
    app_.host().when_opens("browse", ui::Script()
                                         .then([&](ui::Form& f) {
                                           auto& w = static_cast<ui::BrowseWindow&>(f);
                                           EXPECT_TRUE(w.grid().column("tagnum")->read_only());
                                           // Editing can be blocked on the column or on the whole
                                           // grid, so either one counts as read-only. In "Yes"
                                           // mode both must be open for tagnum2, while tagnum
                                           // stays locked.
                                           EXPECT_EQ(w.grid().column("tagnum2")->read_only() ||
                                                         w.grid().read_only(),
                                                     !edit);
                                           EXPECT_FALSE(w.grid().allow_append());
                                           EXPECT_FALSE(w.grid().allow_delete());
                                           EXPECT_EQ(w.options().layout_name,
                                                     edit ? "rawparts" : "rawpartsNE");
                                         })
                                         .click_cell("grid", 1, 1)
                                         .type("CHANGED{ENTER}")
                                         .press("ESC"));
    open("rawparts", "forms/brsrawp",
         ui::Script().then([&](ui::Form&) { set("brsed1b", text(mode)); }).click("cmdcont"));
  }
  // Both passes clicked the first cell and typed CHANGED. No pending change and still three
  // records show that the typing neither edited a row nor added one.
  EXPECT_FALSE(table("rawparts").has_pending());
  EXPECT_EQ(table("rawparts").record_count(), 3u);
}

}  // namespace
