// Helpers shared by the test binaries: a temporary folder per test, whole-file
// reading and writing, and the location of the third-party samples.
#pragma once

#include <filesystem>
#include <string>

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

std::string read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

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
