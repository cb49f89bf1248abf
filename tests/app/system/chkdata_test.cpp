// temp/chkdata: the table check is started on the data folder with its argument
// vector, without waiting, and the user is told where the report will be.
#include "app/temp/chkdata.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/env.h"
#include "platform/core/process.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_util.h"

namespace {

// The check runs as a separate process, so the tests replace it with a small Python script that
// reports the arguments it was given. temp::chkdata starts the script, shows its box and returns;
// the test then reads the arguments from a named pipe in the report's place. The other tests cover
// a start that fails and the way the real checker's path is found.
constexpr const char* kPython = "/usr/bin/python3";

class ChkdataTest : public ::testing::Test {
 protected:
  ChkdataTest() : fixture_(*core::posix_env(), dir_.file("work")) {}

  std::string data_folder() const { return fixture_.folder() + "/data"; }
  std::string report() const { return data_folder() + "/TABLECHK.TXT"; }

  // A stand-in for the table-check program: writes its arguments, NUL-separated, to
  // the report file it is given (a FIFO here, so the test waits for it without
  // sleeping).
  std::string fake_checker() {
    // The blank in the name is deliberate: a command line split at blanks would not find the
    // program.
    const std::string path = dir_.file("fake check");
    // In the script sys.argv[0] is its own path, so with "--repair", "--report", report, folder
    // the report path is argv[3].
    testing_support::write_bytes(path, std::string("#!") + kPython + R"(
import sys
with open(sys.argv[3], 'wb') as out:
    out.write(b'\0'.join(a.encode() for a in sys.argv[1:]))
)");
    ::chmod(path.c_str(), 0700);
    return path;
  }

  testing_support::TempDir dir_;
  testing_support::AppFixture fixture_;
};

TEST_F(ChkdataTest, StartsTheCheckOnTheDataFolderAndSaysWhereTheReportGoes) {
  if (::access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is missing";
  // The pipe must exist before the start, or the script would create an ordinary file there.
  // Opening it for writing blocks until a reader comes, which happens only after chkdata has
  // returned; a chkdata that waited for the script would hang here.
  ASSERT_EQ(::mkfifo(report().c_str(), 0600), 0);
  fixture_.host().answer_box(ui::Answer::kOk);
  temp::chkdata(fixture_.program(), fake_checker());
  ASSERT_EQ(fixture_.host().messages().size(), 1u);
  const auto& box = fixture_.host().messages()[0];
  EXPECT_EQ(box.title, "Scan and Repair Data Files");
  EXPECT_EQ(box.icon, ui::Icon::kInformation);
  EXPECT_NE(box.text.find("The report will be in " + report()), std::string::npos) << box.text;
  EXPECT_EQ(testing_support::read_fifo_parts(report()),
            (std::vector<std::string>{"--repair", "--report", report(), data_folder()}));
  for (const std::string& f : fixture_.failures()) ADD_FAILURE() << f;
}

TEST_F(ChkdataTest, TellsWhyTheCheckCouldNotStart) {
  struct Case {
    const char* name;
    bool remove_data_folder;
    const char* reason;
  };
  // The order matters, because the removed folder is not put back. In the second case the program
  // is missing as well, and the folder is the reason that must be given.
  for (const Case& c : {Case{"missing program", false, "no such program"},
                        Case{"missing data folder", true, "does not exist"}}) {
    SCOPED_TRACE(c.name);
    if (c.remove_data_folder) std::filesystem::remove_all(data_folder());
    // Both cases share one host, so the count is taken relative to the messages already there.
    const size_t before = fixture_.host().messages().size();
    fixture_.host().answer_box(ui::Answer::kOk);
    temp::chkdata(fixture_.program(), dir_.file("no such checker"));
    ASSERT_EQ(fixture_.host().messages().size(), before + 1);
    const auto& box = fixture_.host().messages().back();
    EXPECT_EQ(box.icon, ui::Icon::kStop);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(box.text.rfind("The data check could not be started:\n", 0), 0u) << box.text;
    EXPECT_NE(box.text.find(c.reason), std::string::npos) << box.text;
  }
  for (const std::string& f : fixture_.failures()) ADD_FAILURE() << f;
}

TEST_F(ChkdataTest, RegistersTheRoutineAndFindsTheCheckerBesideTheProgram) {
  EXPECT_TRUE(fixture_.runtime().has_routine("temp/chkdata"));
  auto checker = temp::tablecheck_program();
  ASSERT_TRUE(checker.ok()) << checker.status().to_string();
  // The expected path is derived from the test's own executable, so the check holds wherever the
  // build puts it.
  auto self = core::running_program_path();
  ASSERT_TRUE(self.ok());
  EXPECT_EQ(*checker, std::filesystem::path(*self).parent_path().string() + "/tablecheck");
}

}  // namespace
