// The warning routines: the warning sound, the box, and the bell given back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/temp/warnings.h"
#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"

namespace {

struct WarningCase {
  const char* routine;
  const char* text;
};
// GoogleTest finds this by argument-dependent lookup, so a failing case shows its routine path and
// not the raw bytes of the struct.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.routine; }

class WarningTest : public ::testing::TestWithParam<WarningCase> {};

// The host records bells and boxes as the routine runs, and the checks read those records
// afterwards. The answer is given before the run because the box comes up inside run_routine. The
// expected wording enters the test there alone; the later checks cover kind, title and buttons.
TEST_P(WarningTest, PlaysUrgentWavShowsTheBoxAndGivesTheBellBack) {
  core::MemoryEnv env;
  testing_support::AppFixture app(env, "/run");
  // Made by System Variables under this name; the routines name it in lower case.
  ASSERT_TRUE(core::write_file_atomic(env, "/run/Urgent.wav", "RIFF").ok());
  app.host().answer_box(ui::Answer::kOk, GetParam().text);
  ASSERT_TRUE(app.runtime().run_routine(GetParam().routine).ok());
  ASSERT_EQ(app.host().messages().size(), 1u);
  const auto& box = app.host().messages()[0];
  EXPECT_EQ(box.kind, ui::HeadlessHost::Message::Kind::kBox);
  EXPECT_EQ(box.title, "W A R N I N G");
  EXPECT_EQ(box.buttons, ui::Buttons::kOk);
  ASSERT_EQ(app.host().bells().size(), 1u);
  EXPECT_EQ(app.host().bells()[0], "/run/Urgent.wav");
  // The next ordinary bell plays the system's own sound.
  app.runtime().ring_bell();
  // A sound left set by the routine would put the Urgent.wav path here again in place of the empty
  // entry.
  EXPECT_EQ(app.host().bells().back(), "");
  EXPECT_TRUE(app.failures().empty());
}

// Test names may hold letters, digits and underscores, so substr(5) drops "temp/": "temp/warnemp"
// becomes "warnemp". A routine from another folder would need a different cut.
INSTANTIATE_TEST_SUITE_P(
    Routines, WarningTest,
    ::testing::Values(
        WarningCase{"temp/warnemp", "Employee Not Found in Employee File"},
        WarningCase{"temp/warnopcd", "Work Code Not Found in Work Code Table File"},
        WarningCase{"temp/warneqp", "Equipment Not Found in Cost Table or Vehicle Master File"},
        WarningCase{"temp/warnmat", "Material Not Found in Cost Table or QMR Master File"},
        WarningCase{"temp/warndept", "Department Not Found in Department File"},
        WarningCase{"temp/warnvend", "Vendor Not Found in Vendor File"},
        WarningCase{"temp/warndate", "Date is not within pay period"},
        WarningCase{"temp/warnpayt", "Pay Type Not Found in Pay Types File"}),
    [](const auto& tp) { return std::string(tp.param.routine).substr(5); });

// Same routine with no Urgent.wav in the folder: one bell is still recorded, with an empty name,
// and no failure is logged.
TEST(WarningWithoutSoundTest, TheBoxIsShownWithTheSystemBell) {
  core::MemoryEnv env;
  testing_support::AppFixture app(env, "/run");
  app.host().answer_box(ui::Answer::kOk, "Vendor Not Found in Vendor File");
  ASSERT_TRUE(app.runtime().run_routine("temp/warnvend").ok());
  ASSERT_EQ(app.host().bells().size(), 1u);
  EXPECT_EQ(app.host().bells()[0], "");
  EXPECT_EQ(app.host().messages().size(), 1u);
  EXPECT_TRUE(app.failures().empty());
}

}  // namespace
