/*
 * Runs shell commands and captures their output, manages temporary folders, and reads files and
 * FIFOs for tests. The tool checks and index_dump_tag all go through run_command, so a missing
 * program shows up as a nonzero status or as shell text in the output. Problems are reported as
 * GoogleTest failures in some helpers and as empty results in others.
 */
#include "tests/support/test_util.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testing_support {

bool have_tool(const char* name) {
  return run_command(std::string("command -v ") + name + " >/dev/null 2>&1").exit_code == 0;
}

CommandOutput run_command(const std::string& command) {
  CommandOutput r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return r;
  }
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
    r.output.append(buf, n);
  }
  // This is the raw wait status, not the exit code: a command ending with exit 1 gives 256 on
  // Linux. Comparing with 0 still means success.
  r.exit_code = ::pclose(pipe);
  return r;
}

std::optional<CommandOutput> unzip_test(const std::string& archive) {
  if (!have_tool("unzip")) {
    std::cout << "unzip is not installed: the check with an outside reader is skipped\n";
    return std::nullopt;
  }
  return run_command("unzip -t '" + archive + "'");
}

bool have_index_dump() {
  return have_tool("index_dump");
}

std::vector<std::string> index_dump_tag(const std::string& file, const std::string& tag,
                                        const char* type) {
  // Standard error is merged in, so an error message counts as a line and appears in the failure
  // text.
  const CommandOutput out =
      run_command("index_dump -n --type=" + std::string(type) + " '" + file + "' " + tag + " 2>&1");
  std::vector<std::string> lines;
  std::istringstream in(out.output);
  std::string line;
  // Stays at this value when no total line arrives, so the comparison below fails even for empty
  // output.
  size_t total = SIZE_MAX;
  while (std::getline(in, line)) {
    if (line.rfind("Total records: ", 0) == 0) {
      total = std::stoul(line.substr(15));
    } else {
      lines.push_back(line);
    }
  }
  EXPECT_EQ(total, lines.size()) << out.output.substr(0, 400);
  return lines;
}

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("invtest-" + std::to_string(rd()) + "-" +
                             std::to_string(counter.fetch_add(1)));
    std::error_code ec;
    // False for a name that already exists, so an existing folder is never adopted and the next
    // attempt draws a new name.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string samples_dir() {
  const std::filesystem::path dir(INV_SAMPLES_DIR);
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) {
    return dir.string();
  }
  return {};
}

std::string sample(const std::string& name) {
  const auto dir = samples_dir();
  if (dir.empty()) {
    return {};
  }
  return (std::filesystem::path(dir) / name).string();
}

std::vector<std::string> read_fifo_parts(const std::string& fifo) {
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0) << fifo;
  if (fd < 0) return {};
  std::string bytes;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The minute restarts with each poll, so it limits silence, not the whole transfer.
    if (::poll(&p, 1, 60'000) <= 0) {
      ADD_FAILURE() << "nothing was written to " << fifo;
      break;
    }
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      // Data is taken before the hang-up counts, so bytes still in the pipe are drained first.
      bytes.append(buf, static_cast<size_t>(n));
    } else if (n == 0 && (p.revents & POLLHUP) != 0) {
      break;  // the writer has closed
    }
  }
  ::close(fd);
  std::vector<std::string> parts;
  size_t start = 0;
  // Runs one past the end to close the last part: "a\0b" gives "a" and "b", "a\0" gives "a" and
  // "", and no bytes give one empty part.
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\0') {
      parts.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace testing_support
