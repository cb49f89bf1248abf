// core::start_detached: the argument vector reaches the program unchanged (no shell
// sees it), the call does not wait, and the program is detached (not our child, its
// own session, none of our descriptors).
#include "platform/core/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/status_testing.h"
#include "tests/support/test_util.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Writes, NUL-separated, to the FIFO named by argv[1]: its parent's pid, its session
// id, whether descriptor argv[2] is open, what stdin gives, then argv[3:].
constexpr const char* kEcho = R"(
import os, sys
fifo, fd = sys.argv[1], int(sys.argv[2])
parts = [str(os.getppid()), str(os.getsid(0)), str(os.path.exists('/proc/self/fd/%d' % fd)),
         repr(sys.stdin.read())] + sys.argv[3:]
with open(fifo, 'wb') as out:
    out.write(b'\0'.join(p.encode('utf-8', 'surrogateescape') for p in parts))
)";

TEST(StartDetached, ArgumentsArriveUnchangedAndTheProgramIsDetached) {
  if (::access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is missing";
  testing_support::TempDir dir;
  const std::string fifo = dir.file("argv fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A descriptor without close-on-exec, as a careless library might leave one.
  const int leaked = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(leaked, 0);

  const std::vector<std::string> payload = {
      "two words", "it's", "\"double\"",  "$(touch pwned)", "`id`",      "; exit 1",
      "*",         "",     "back\\slash", "tab\there",      "new\nline", "--repair"};
  std::vector<std::string> args = {"-c", kEcho, fifo, std::to_string(leaked)};
  args.insert(args.end(), payload.begin(), payload.end());
  ASSERT_OK(core::start_detached(kPython, args));
  const std::vector<std::string> got = testing_support::read_fifo_parts(fifo);
  ::close(leaked);

  ASSERT_EQ(got.size(), 4 + payload.size());
  EXPECT_NE(got[0], std::to_string(::getpid())) << "the program is not our child";
  EXPECT_NE(got[1], std::to_string(::getsid(0))) << "the program has a session of its own";
  EXPECT_EQ(got[2], "False") << "our descriptors do not reach the program";
  EXPECT_EQ(got[3], "''") << "standard input is /dev/null";
  EXPECT_EQ(std::vector<std::string>(got.begin() + 4, got.end()), payload);
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(StartDetached, RefusalsStartNothing) {
  testing_support::TempDir dir;
  const std::string plain = dir.file("not-executable");
  testing_support::write_bytes(plain, "data");
  ::chmod(plain.c_str(), 0600);
  EXPECT_CODE(core::start_detached(dir.file("missing"), {}), kNotFound);
  EXPECT_CODE(core::start_detached(plain, {}), kIOError);
  EXPECT_CODE(core::start_detached("", {}), kInvalidArgument);
  EXPECT_CODE(core::start_detached("/usr/bin/env", {std::string("a\0b", 3)}), kInvalidArgument);
}

TEST(RunningProgramPath, NamesThisTestBinary) {
  auto path = core::running_program_path();
  ASSERT_OK(path);
  EXPECT_EQ(std::filesystem::path(*path).filename(), "test_platform_core");
  EXPECT_TRUE(std::filesystem::exists(*path));
}

}  // namespace
