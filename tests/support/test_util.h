// Helpers shared by the test binaries: a temporary folder per test, whole-file
// reading and writing, and the location of the third-party samples.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with its contents
// when the object is destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// What a shell command printed on its standard output, and its wait status from
// pclose (-1 when the command could not be started).
struct CommandOutput {
  int exit_code = -1;
  std::string output;
};
// Runs `command` with /bin/sh and captures its standard output.
CommandOutput run_command(const std::string& command);
// Whether `name` is a command on the PATH (zbarimg, pdftotext: tools some tests check
// their outputs with, and skip without).
bool have_tool(const char* name);

// `unzip -t` of `archive` (the outside reader's test of every entry); nullopt, with a
// line saying the check is skipped, when unzip is not installed.
std::optional<CommandOutput> unzip_test(const std::string& archive);

// Whether Perl's index_dump (the independent index reader) is on the PATH.
bool have_index_dump();
// index_dump's lines for tag `tag` of index file `file`, read as `type` ("char" or
// "num"), without its "Total records: N" line; fails the calling test when N does not
// match the number of lines.
std::vector<std::string> index_dump_tag(const std::string& file, const std::string& tag,
                                        const char* type);

std::string read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

// Everything one writer writes to the FIFO `fifo`, split at NUL bytes. Opening
// non-blocking and polling lets a program that never comes fail the test (after a
// minute: a safety net, never what a test measures) instead of hanging it.
std::vector<std::string> read_fifo_parts(const std::string& fifo);

// The folder of third-party sample files, or "" when it is absent (interop tests then
// call GTEST_SKIP with a message).
std::string samples_dir();
// Path of a sample file; "" when the samples folder is absent.
std::string sample(const std::string& name);

}  // namespace testing_support

// Skips the current test with a message when the samples folder is absent.
#define SKIP_WITHOUT_SAMPLES()                                                  \
  do {                                                                          \
    if (::testing_support::samples_dir().empty()) {                             \
      GTEST_SKIP() << "sample folder ../shared/samples is absent; interop skipped"; \
    }                                                                           \
  } while (false)
