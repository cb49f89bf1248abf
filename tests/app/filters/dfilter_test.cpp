// The saved browse filters: what a closing browse screen writes to dfilter, what
// temp/setfiltr puts back and what temp/savefilt forgets, over dfilter with its tag
// and, where that matters, without it.
#include "app/libs/dfilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/libs/schema.h"
#include "app/temp/savefilt.h"
#include "app/temp/setfiltr.h"
#include "platform/core/memory_env.h"
#include "platform/data/session.h"
#include "platform/table/structural_index.h"
#include "tests/support/app_fixture.h"
#include "tests/support/status_testing.h"

namespace {

using status_testing::has_code;
using status_testing::is_ok;

// Runs the save routine and the two temp routines against an application fixture held in memory,
// then compares the records in dfilter with the order and filter of the open views. A test
// installs its tables first, opens views with browse(), saves or runs a routine, and reads dfilter
// back through saved(). The save is handed a session to work on, while routines started by run()
// are given none and act on the program's main session. The table selected at that moment is the
// one they serve, so the order of browse() calls matters. Anything the fixture recorded as a
// failure fails the test at teardown.
constexpr const char* kFolder = "/run";
// Two different filters that raw accepts, so a rewritten record can be told from one left alone.
// kActive is also set on name in the savefilt test.
constexpr const char* kInStock = "qtyhand > 5";
constexpr const char* kActive = "acode = 'Y'";

// One dfilter record without its padding. The members stand in the order the expected lists use in
// braces: table, filter, order.
struct Saved {
  std::string table1;
  std::string filter1;
  std::string order1;
  friend bool operator==(const Saved&, const Saved&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Saved.
// The bars keep an empty filter or order visible in a failure message.
void PrintTo(const Saved& s, std::ostream* os) {
  *os << "{" << s.table1 << "|" << s.filter1 << "|" << s.order1 << "}";
}

// Field text comes back padded with blanks, which would make it differ from the plain literals.
// Only the end is trimmed, so a stray leading blank would still show up as a difference.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class DfilterTest : public ::testing::Test {
 protected:
  DfilterTest() : app_(env_, kFolder) {}

  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  void TearDown() override { EXPECT_TRUE(app_.failures().empty()) << app_.failures().front(); }

  // dfilter from its template, with its tag `table1` when `indexed`.
  void install_dfilter(bool indexed) {
    app_.install("dfilter");
    if (indexed) build_tags("dfilter");
  }
  // A table of the data folder with the tags of its structure.
  std::string install_table(const std::string& name) {
    const std::string path = app_.install(name);
    build_tags(name);
    return path;
  }
  // Turns the schema's tag definitions into those of the table layer and creates them in the table
  // just installed. A failed ASSERT leaves only this helper: the failure is recorded, but the
  // calling test runs on.
  void build_tags(const std::string& name) {
    const app::schema::TableDef* def = app::schema::find_table(name);
    ASSERT_NE(def, nullptr);
    std::vector<table::TagDefinition> tags;
    for (const auto& t : def->tags) {
      tags.emplace_back(t.name, t.key, t.for_clause, table::TagKind::kRegular, t.descending);
    }
    // The table is opened exclusively while its tags are made, so this has to run before a session
    // opens the same table. The tests install everything first for that reason.
    table::OpenOptions exclusive;
    exclusive.mode = table::ShareMode::kExclusive;
    auto t = app_.catalog().open(app_.table_path(name), exclusive);
    ASSERT_TRUE(is_ok(t));
    ASSERT_TRUE(is_ok(table::create_tags(**t, *app_.catalog().key_compiler(), tags)));
  }

  // dfilter's records as another session reads them, in record order, without the
  // ones marked deleted.
  std::vector<Saved> saved() {
    // A separate session leaves the selected table and the open aliases of the session under test
    // alone. Tests check both after calling saved().
    data::Session reader(app_.catalog());
    auto c = reader.use(app_.table_path("dfilter"));
    EXPECT_TRUE(is_ok(c));
    std::vector<Saved> out;
    // The failed EXPECT above has already marked the test, so this empty list cannot pass for a
    // dfilter without records.
    if (!c.ok()) return out;
    EXPECT_TRUE(is_ok((*c)->scan(data::RecordPredicate{}, [&](data::Cursor& r) -> core::Status {
      Saved s;
      s.table1 = rtrim(r.get("table1")->as_text());
      s.filter1 = rtrim(r.get("filter1")->as_text());
      s.order1 = rtrim(r.get("order1")->as_text());
      out.push_back(s);
      return core::Status::Ok();
    })));
    return out;
  }

  // A browse screen's view of `table`, ordered and filtered, selected.
  data::Cursor* browse(data::Session& s, const std::string& table, const std::string& alias,
                       const std::string& order, const std::string& filter) {
    // The table opened last becomes the selected one, so a test browses the table it wants served
    // at the end. Null comes back only when the table cannot be opened; a refused order or filter
    // is recorded as a failure, but the cursor is still returned.
    data::UseOptions options;
    options.alias = alias;
    auto c = s.use(app_.table_path(table), options);
    EXPECT_TRUE(is_ok(c));
    if (!c.ok()) return nullptr;
    EXPECT_TRUE(is_ok((*c)->set_order(order)));
    EXPECT_TRUE(is_ok((*c)->set_filter(filter)));
    return *c;
  }

  // Tests that start routines with run() open their views in this session, because a routine is
  // not passed one.
  data::Session& main() { return app_.program().main_session(); }
  ui::HeadlessHost& host() { return app_.host(); }
  core::Status run(const char* routine) { return app_.runtime().run_routine(routine); }

  // Must stay above app_: members are built in this order, and app_ is given env_ in the
  // constructor.
  core::MemoryEnv env_;
  testing_support::AppFixture app_;
};

// table1 is saved in this form: raw has the alias RAW but is stored as Raw. The third case shows
// that capitals after the first letter are lowered, not kept.
TEST(ProperCaseTest, FirstLetterUpperTheRestLower) {
  EXPECT_EQ(libs::proper_case("RAWPARTS"), "Rawparts");
  EXPECT_EQ(libs::proper_case("raw"), "Raw");
  EXPECT_EQ(libs::proper_case("rQUO"), "Rquo");
  EXPECT_EQ(libs::proper_case(""), "");
}

// The parameter says whether dfilter gets its tag. Both runs expect the same records, so the
// result may not depend on the index being there.
class DfilterWriteTest : public DfilterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DfilterWriteTest, AFirstCloseAddsOneRecordAndLaterClosesRewriteIt) {
  install_dfilter(GetParam());
  install_table("raw");
  install_table("name");
  data::Session screen(app_.catalog(), &app_.program().vars());
  // name is opened first so that raw ends up selected. Its order must not reach dfilter until name
  // itself is selected further down.
  data::Cursor* other = browse(screen, "name", "name", "supnum", "");
  data::Cursor* raw = browse(screen, "raw", "raw", "rtag", kInStock);
  ASSERT_NE(raw, nullptr);
  ASSERT_NE(other, nullptr);

  ASSERT_TRUE(is_ok(libs::save_browse_filter(app_.program(), screen)));
  EXPECT_EQ(saved(), (std::vector<Saved>{{"Raw", kInStock, "RTAG"}}));
  // The screen's session is as it was: its table selected, nothing else open, the
  // view's order and filter untouched.
  EXPECT_EQ(screen.selected_alias(), "RAW");
  EXPECT_EQ(screen.aliases(), (std::vector<std::string>{"NAME", "RAW"}));
  EXPECT_EQ(raw->view_state(), (data::ViewState{"RTAG", kInStock}));

  // Two closes follow each other, the first with an empty view. Only the state after the second is
  // compared: a single record, now with CATGY and kActive, shows that neither close added another.
  ASSERT_TRUE(is_ok(raw->restore_view_state({"", ""})));
  ASSERT_TRUE(is_ok(libs::save_browse_filter(app_.program(), screen)));
  ASSERT_TRUE(is_ok(raw->restore_view_state({"CATGY", kActive})));
  ASSERT_TRUE(is_ok(libs::save_browse_filter(app_.program(), screen)));
  EXPECT_EQ(saved(), (std::vector<Saved>{{"Raw", kActive, "CATGY"}}));

  // Selecting name is all that changes here. The next save adds a record for it and leaves the one
  // of raw as it was.
  ASSERT_TRUE(is_ok(screen.select("name")));
  ASSERT_TRUE(is_ok(libs::save_browse_filter(app_.program(), screen)));
  EXPECT_EQ(saved(), (std::vector<Saved>{{"Raw", kActive, "CATGY"}, {"Name", "", "SUPNUM"}}));
  EXPECT_EQ(screen.selected_alias(), "NAME");
}

TEST_P(DfilterWriteTest, TheInventoryScreensShareOneRawRecordAndTheLastCloseWins) {
  install_dfilter(GetParam());
  install_table("raw");
  install_table("rawparts");
  // This record stands first and its name begins with Raw, so a lookup that compared only
  // beginnings would overwrite it. It has to come through all three saves unchanged.
  app_.add("dfilter", {{"table1", core::Value::text("Rawparts")},
                       {"filter1", core::Value::text("supnum = 7")},
                       {"order1", core::Value::text("RAWPARTS1")}});
  // The inventory browse, and the physical count screen under an alias of its own.
  data::Session inventory(app_.catalog(), &app_.program().vars());
  // Same table, other session, other alias. The expected table1 is Raw and not the alias, so both
  // screens write to one record.
  data::Session count(app_.catalog(), &app_.program().vars());
  ASSERT_NE(browse(inventory, "raw", "raw", "rtag", kInStock), nullptr);
  ASSERT_NE(browse(count, "raw", "brsqmrpi", "", kActive), nullptr);

  // The first save stores RTAG with kInStock, and the second replaces that with no order and
  // kActive. Saving the inventory view once more brings its own pair back.
  ASSERT_TRUE(is_ok(libs::save_browse_filter(app_.program(), inventory)));
  ASSERT_TRUE(is_ok(libs::save_browse_filter(app_.program(), count)));
  EXPECT_EQ(saved(),
            (std::vector<Saved>{{"Rawparts", "supnum = 7", "RAWPARTS1"}, {"Raw", kActive, ""}}));
  ASSERT_TRUE(is_ok(libs::save_browse_filter(app_.program(), inventory)));
  EXPECT_EQ(saved(), (std::vector<Saved>{{"Rawparts", "supnum = 7", "RAWPARTS1"},
                                         {"Raw", kInStock, "RTAG"}}));
}

// Bool() supplies false and true, so each write test runs twice, and the suffix tells which of the
// two failed.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutItsTag, DfilterWriteTest, ::testing::Bool(),
                         [](const auto& param_info) {
                           return param_info.param ? "Indexed" : "Scanned";
                         });

TEST_F(DfilterTest, AFilterLongerThanACharacterFieldIsKeptWhole) {
  install_dfilter(true);
  install_table("raw");
  // Starts at 45 characters and grows by 19 a turn, so 61 turns give 1204, far beyond the 254 a
  // character field can hold. Whole conditions are appended because browse() sets the text as a
  // real filter.
  std::string filter = "tagnum >= '0000000' .AND. tagnum <= '9999999'";
  while (filter.size() < 1200) filter += " .AND. qtyhand >= 0";
  ASSERT_NE(browse(main(), "raw", "raw", "", filter), nullptr);
  ASSERT_TRUE(is_ok(libs::save_browse_filter(app_.program(), main())));
  EXPECT_EQ(saved(), (std::vector<Saved>{{"Raw", filter, ""}}));
}

// One saved record and the view it should lead to. Without has_record, order1 and filter1 are not
// used.
struct RestoreCase {
  const char* name;
  bool has_record;
  const char* order1;
  const char* filter1;
  data::ViewState after;  // the selected view's order and filter afterwards
  bool refused;           // a stop box, the view as it was
};

void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class SetfiltrTest : public DfilterTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(SetfiltrTest, PutsTheSavedOrderAndFilterBackOnTheSelectedTable) {
  const RestoreCase& c = GetParam();
  install_dfilter(true);
  install_table("raw");
  install_table("name");
  // A record for another table is present in each case and comes first. Taking it by mistake would
  // put SUPNUM on raw, which no case expects.
  app_.add("dfilter", {{"table1", core::Value::text("Name")},
                       {"filter1", core::Value::text("acode = 'N'")},
                       {"order1", core::Value::text("SUPNUM")}});
  if (c.has_record) {
    app_.add("dfilter", {{"table1", core::Value::text("Raw")},
                         {"filter1", core::Value::text(c.filter1)},
                         {"order1", core::Value::text(c.order1)}});
  }
  data::Cursor* name = browse(main(), "name", "name", "", "");
  // raw starts with an order that no saved record holds, so a view left alone differs from a
  // restored one.
  data::Cursor* raw = browse(main(), "raw", "raw", "catgy", "acode = 'N'");
  ASSERT_NE(raw, nullptr);
  // The answer has to be waiting before the routine runs, because the box comes up during the run.
  if (c.refused) host().answer_box(ui::Answer::kOk);

  ASSERT_TRUE(is_ok(run("temp/setfiltr")));
  // A refused record may not be applied by halves: BadFilterLeavesTheView has the valid order
  // RTAG, yet CATGY must still be set afterwards.
  EXPECT_EQ(raw->view_state(), c.after);
  EXPECT_EQ(main().selected_alias(), "RAW");
  EXPECT_EQ(main().aliases(), (std::vector<std::string>{"NAME", "RAW"}));
  EXPECT_EQ(name->view_state(), (data::ViewState{"", ""})) << "other views stay";
  if (c.refused) {
    ASSERT_EQ(host().messages().size(), 1u);
    EXPECT_EQ(host().messages()[0].icon, ui::Icon::kStop);
    // rfind with position 0 can match only at the start, so this tests the beginning of the text
    // and leaves the reason after it open.
    EXPECT_EQ(host().messages()[0].text.rfind("The saved filter could not be restored: ", 0), 0u)
        << host().messages()[0].text;
  } else {
    EXPECT_TRUE(host().messages().empty());
  }
}

// The case names become part of the test names, so they must be unique and contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetfiltrTest,
    ::testing::Values(
        RestoreCase{"TagAndFilter", true, "RTAG", kInStock, {"RTAG", kInStock}, false},
        RestoreCase{"TagNameInAnyCase", true, "rtag", "", {"RTAG", ""}, false},
        RestoreCase{"RecordNumberMeansRecordOrder", true, "Record#", kActive, {"", kActive}, false},
        RestoreCase{"EmptyMeansRecordOrderAndNoFilter", true, "", "", {"", ""}, false},
        RestoreCase{"NoRecordLeavesTheView", false, "", "", {"CATGY", "acode = 'N'"}, false},
        RestoreCase{
            "UnknownTagLeavesTheView", true, "GONE", kInStock, {"CATGY", "acode = 'N'"}, true},
        RestoreCase{
            "BadFilterLeavesTheView", true, "RTAG", "qtyhand >", {"CATGY", "acode = 'N'"}, true}),
    [](const auto& param_info) { return param_info.param.name; });

TEST_F(DfilterTest, SavefiltBlanksTheSavedFilterAndKeepsTheOrder) {
  install_dfilter(true);
  install_table("raw");
  install_table("name");
  app_.add("dfilter", {{"table1", core::Value::text("Raw")},
                       {"filter1", core::Value::text(kInStock)},
                       {"order1", core::Value::text("RTAG")}});
  // The view differs from the record in both order and filter. RTAG surviving in the record
  // therefore shows that savefilt kept the saved order and did not copy the view's CATGY.
  data::Cursor* raw = browse(main(), "raw", "raw", "catgy", kActive);
  ASSERT_NE(raw, nullptr);
  ASSERT_TRUE(is_ok(run("temp/savefilt")));
  EXPECT_EQ(saved(), (std::vector<Saved>{{"Raw", "", "RTAG"}}));
  EXPECT_EQ(raw->view_state(), (data::ViewState{"CATGY", kActive})) << "the table's own filter";
  EXPECT_EQ(main().selected_alias(), "RAW");

  // A table without a saved record: nothing is added.
  ASSERT_NE(browse(main(), "name", "name", "", kActive), nullptr);
  // name is selected now, and the unchanged list shows that the record of raw was not taken in its
  // place.
  ASSERT_TRUE(is_ok(run("temp/savefilt")));
  EXPECT_EQ(saved(), (std::vector<Saved>{{"Raw", "", "RTAG"}}));
  // setfiltr afterwards: the saved order, no filter.
  ASSERT_TRUE(is_ok(main().select("raw")));
  ASSERT_TRUE(is_ok(run("temp/setfiltr")));
  EXPECT_EQ(raw->view_state(), (data::ViewState{"RTAG", ""}));
  EXPECT_TRUE(host().messages().empty());
}

TEST_F(DfilterTest, RecordsMarkedDeletedAreNotSeen) {
  install_dfilter(true);
  install_table("raw");
  // The record number is kept for the deletion below. Its order, CATGY, would appear on the view
  // if setfiltr still used the record.
  const uint32_t old = app_.add(
      "dfilter", {{"table1", core::Value::text("Raw")}, {"order1", core::Value::text("CATGY")}});
  {
    auto t = app_.catalog().open(app_.table_path("dfilter"));
    ASSERT_TRUE(is_ok(t));
    ASSERT_TRUE(is_ok((*t)->delete_record(old)));
  }
  data::Cursor* raw = browse(main(), "raw", "raw", "", "");
  ASSERT_TRUE(is_ok(run("temp/setfiltr")));
  EXPECT_EQ(raw->view_state(), (data::ViewState{"", ""}));
  // With the old record deleted, the save must leave a live one, or saved() would come back empty.
  ASSERT_TRUE(is_ok(raw->set_order("rtag")));
  ASSERT_TRUE(is_ok(libs::save_browse_filter(app_.program(), main())));
  EXPECT_EQ(saved(), (std::vector<Saved>{{"Raw", "", "RTAG"}}));
}

TEST_F(DfilterTest, WithoutDfilterNothingHappensAndNothingIsShown) {
  install_table("raw");
  data::Cursor* raw = browse(main(), "raw", "raw", "rtag", kInStock);
  ASSERT_NE(raw, nullptr);
  // The save has to report success although there is no table to write to. The checks below make
  // sure that no table was created, opened or complained about.
  EXPECT_TRUE(is_ok(libs::save_browse_filter(app_.program(), main())));
  ASSERT_TRUE(is_ok(run("temp/setfiltr")));
  ASSERT_TRUE(is_ok(run("temp/savefilt")));
  EXPECT_EQ(raw->view_state(), (data::ViewState{"RTAG", kInStock}));
  EXPECT_EQ(main().aliases(), std::vector<std::string>{"RAW"});
  EXPECT_TRUE(host().messages().empty());
  EXPECT_TRUE(has_code(env_.resolve_case(app_.table_path("dfilter")), core::StatusCode::kNotFound));
}

// No view is opened, so the main session has nothing selected. dfilter does exist here, and it
// must still be empty after all three calls.
TEST_F(DfilterTest, NoSelectedTableIsNoTable) {
  install_dfilter(true);
  EXPECT_TRUE(is_ok(libs::save_browse_filter(app_.program(), main())));
  ASSERT_TRUE(is_ok(run("temp/setfiltr")));
  ASSERT_TRUE(is_ok(run("temp/savefilt")));
  EXPECT_TRUE(saved().empty());
  EXPECT_TRUE(main().aliases().empty());
  EXPECT_TRUE(host().messages().empty());
}

}  // namespace
