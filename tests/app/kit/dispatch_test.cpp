// Dispatchers as rule tables: the target tests, and temp/hvljpop's rows row by row
// over a folder with and without the location table.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/libs/dispatch.h"
#include "app/libs/program.h"
#include "app/temp/hvljpop.h"
#include "platform/core/memory_env.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace {

using testing_support::AppFixture;

// One target test applied to one target. The test object is built in the table below, so matches()
// is all that runs in the test body.
struct TestCase {
  const char* name;
  libs::TargetTest test;
  std::string target;
  bool matches;
};
void PrintTo(const TestCase& c, std::ostream* os) { *os << c.name; }

class TargetTestTest : public ::testing::TestWithParam<TestCase> {};

TEST_P(TargetTestTest, Matches) {
  EXPECT_EQ(GetParam().test.matches(GetParam().target), GetParam().matches);
}

// Positions count from 1. "breqh" and "areq" both have "req" at 2, while "reqa" has it at 1 and
// fails. at() accepts more text after the match; at_end() accepts only blanks there, so "bloc   "
// matches and "bloc2" does not. A pattern's own trailing blanks also match beyond the end of the
// target, as "loc  " does in "cloc".
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetTestTest,
    ::testing::Values(
        TestCase{"ExactIgnoresTrailingBlanks", libs::exact("rsal.tagnum"), "rsal.tagnum   ", true},
        TestCase{"ExactIsCaseSensitive", libs::exact("rsal.tagnum"), "RSAL.TAGNUM", false},
        TestCase{"ExactIsWhole", libs::exact("rsal.tagnum"), "rsal.tagnum2", false},
        TestCase{"StrictKeepsBlanks", libs::strict("rsal.tagnum"), "rsal.tagnum ", false},
        TestCase{"StrictEqual", libs::strict("rsal.tagnum"), "rsal.tagnum", true},
        TestCase{"AtPosition", libs::at("req", 2), "breqh", true},
        TestCase{"AtPositionElsewhere", libs::at("req", 2), "areq", true},
        TestCase{"AtWrongPosition", libs::at("req", 2), "reqa", false},
        TestCase{"PastTheEndIsBlank", libs::at("loc  ", 2), "cloc", true},
        TestCase{"ShorterTarget", libs::at("loc", 2), "cl", false},
        TestCase{"NeverUpperCase", libs::at("tagnum", 2), "bTAGNUM", false},
        TestCase{"AtEndWhereTheNameEnds", libs::at_end("loc", 2), "bloc", true},
        TestCase{"AtEndTrailingBlanks", libs::at_end("loc", 2), "bloc   ", true},
        TestCase{"AtEndNotBeforeMore", libs::at_end("loc", 2), "bloc2", false},
        TestCase{"AtEndShorterTarget", libs::at_end("loc", 2), "blo", false},
        TestCase{"AnythingEmpty", libs::anything(), "", true},
        TestCase{"AnythingUpperCase", libs::anything(), "RAW.VCODE", true}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The target and the presence of the location table are the two inputs; together they decide
// between the picker and a message.
struct RowCase {
  const char* name;
  std::string target;
  bool locations;        // rinvloc in the data folder
  std::string outcome;   // "picker", or the message shown
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class HvljpopTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(HvljpopTest, TheFirstMatchingRowDecides) {
  const RowCase& c = GetParam();
  core::MemoryEnv env;
  AppFixture app(env, "/run");
  if (c.locations) app.install("rinvloc");
  app.install("rsal");
  data::Session& caller = app.program().main_session();
  ASSERT_TRUE(caller.use(app.table_path("rsal")).ok());
  // Opened last, so this becomes the selected work area. It differs from rsal, which the picker
  // script selects, and that makes a missing restore show up at the end.
  ASSERT_TRUE(caller.use(app.install("hvljpono")).ok());
  ASSERT_EQ(caller.selected_alias(), "HVLJPONO");
  // Stays empty unless the picker opens, so it records both that it opened and which target it
  // saw.
  std::string seen;
  // A bare modal form takes the picker's place under its name. The test is about which row is
  // chosen, so the real picker's list and key rule stay out of it.
  app.runtime().register_form("forms/getinvl", [&](ui::Runtime& rt) {
    auto stand_in = std::make_unique<ui::Form>(rt, "forms/getinvl");
    stand_in->set_modal(true);
    return stand_in;
  });
  app.host().when_opens("forms/getinvl", ui::Script()
                                             .then([&](ui::Form&) {
                                               seen = app.program().popup()->target;
                                               // The picker selects what it likes.
                                               (void)caller.select("rsal");
                                             })
                                             .close());
  // The scope publishes the target for the routine and, through it, for the picker; it has to
  // enclose the whole run.
  app.runtime().handle_input([&] {
    libs::Program::PopupScope scope(app.program(), {c.target, &caller});
    ASSERT_TRUE(app.runtime().run_routine("temp/hvljpop").ok());
  });
  if (c.outcome == "picker") {
    EXPECT_EQ(seen, c.target) << "the target reaches the picker unchanged";
    EXPECT_TRUE(app.host().messages().empty());
  } else {
    EXPECT_TRUE(seen.empty());
    // Comparing the whole list proves that exactly one message was shown, so no later row was
    // tried after the deciding one.
    ASSERT_EQ(app.host().message_texts(), std::vector<std::string>{c.outcome});
    EXPECT_EQ(app.host().messages()[0].kind, ui::HeadlessHost::Message::Kind::kWait);
  }
  EXPECT_EQ(caller.selected_alias(), "HVLJPONO") << "the caller's work area comes back";
  for (const std::string& f : app.failures()) ADD_FAILURE() << "host: " << f;
}

const std::string kMissing = "Inventory Locations File not found";

// Targets such as rsal.loc and workfile.loc open the picker even without the location table,
// whereas cfinvloc and nloc then give the message. "begloc6a" has "loc" at 4 and "cloct" has it at
// 2, each with more text behind it. RSAL.LOC finds no row because case counts, and it ends with
// the general no-popup message.
INSTANTIATE_TEST_SUITE_P(
    Rows, HvljpopTest,
    ::testing::Values(RowCase{"UsageLine", "rsal.loc", false, "picker"},
                      RowCase{"WorkTable", "workfile.loc", false, "picker"},
                      RowCase{"DefaultLocation", "cfinvloc", true, "picker"},
                      RowCase{"DefaultLocationWithoutTable", "cfinvloc", false, kMissing},
                      RowCase{"LocAtFour", "begloc6a", true, "picker"},
                      RowCase{"LocAtTwo", "cloct", true, "picker"},
                      RowCase{"LocAtTwoWithoutTable", "nloc", false, kMissing},
                      RowCase{"UpperCase", "RSAL.LOC", true, std::string(libs::kNoPopup)},
                      RowCase{"NoRule", "amt2trx", true, std::string(libs::kNoPopup)},
                      RowCase{"EmptyTarget", "", true, std::string(libs::kNoPopup)}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
