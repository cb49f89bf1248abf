// core::start_detached: the argument vector reaches the program unchanged (no shell
// sees it), the call does not wait, and the program is detached (not our child, its
// own session, none of our descriptors).
#include "platform/core/process.h"

#include <fcntl.h>
#include <poll.h>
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

// Everything written to `fifo` by one writer, NUL-separated. Opening non-blocking and
// polling lets a program that never comes fail the test instead of hanging it; the
// limit is a safety net, never what the test measures.
std::vector<std::string> read_fifo(const std::string& fifo) {
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  if (fd < 0) return {};
  std::string bytes;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 60'000);
    if (ready <= 0) {
      ADD_FAILURE() << "the started program never wrote to " << fifo;
      break;
    }
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      bytes.append(buf, static_cast<size_t>(n));
    } else if (n == 0 && (p.revents & POLLHUP) != 0) {
      break;  // the writer has closed
    }
  }
  ::close(fd);
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\0') {
      parts.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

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
  const std::vector<std::string> got = read_fifo(fifo);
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
