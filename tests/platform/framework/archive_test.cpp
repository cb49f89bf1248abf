/*
 * Packs a folder into a zip archive, unpacks archives into new folders and swaps one folder for
 * another, then checks what remains on success and on failure. Sample files go in through
 * write_files and come back through read_tree, so whole trees compare as one map. Tests that
 * involve libzip's own file access or an outside unzip work in a temporary directory on disk. The
 * fault tests wrap a MemoryEnv in a FaultEnv: a good run counts the changes made, then each change
 * is made to fail in turn, and the outcome is read through the base environment.
 */
#include "platform/framework/archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/fault_env.h"
#include "platform/core/memory_env.h"
#include "tests/support/status_testing.h"
#include "tests/support/test_util.h"

namespace {

using status_testing::has_code;
using status_testing::is_ok;

using Files = std::map<std::string, std::string>;  // relative path -> bytes

// Repeatable pseudo-random bytes from a linear congruential generator; unsigned arithmetic wraps
// at 2^32. With the fixed seed every run gets the same content, starting with byte 0xD3.
std::string binary_bytes(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    // The top byte is used because the low bits of such a generator repeat after very short
    // periods.
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// Four files of 70000, 100000, 0 and 7 bytes, 170007 in all, which the round trip test expects as
// its total. Between them they cover data that hardly compresses, data that compresses very well,
// an empty file, and a subfolder with CR LF text that must not be translated.
const Files& sample_files() {
  static const Files files = {
      {"RAW.DBF", binary_bytes(70000)},
      {"RAW.CDX", std::string(100000, 'A')},
      {"EMPTY.TXT", ""},
      {"sub/NOTES.TXT", "notes\r\n"},
  };
  return files;
}

// Returns nothing because ASSERT macros need a void function; a failed one leaves only this
// helper, and the calling test goes on.
void write_files(core::Env& env, const std::string& dir, const Files& files) {
  ASSERT_TRUE(is_ok(env.create_dir(dir)));
  for (const auto& [name, bytes] : files) {
    const size_t slash = name.rfind('/');
    // For "sub/NOTES.TXT" the slash is at 3, so the folder "sub" is made before the file is
    // written into it.
    if (slash != std::string::npos) {
      ASSERT_TRUE(is_ok(env.create_dir(dir + "/" + name.substr(0, slash))));
    }
    ASSERT_TRUE(is_ok(core::write_file_atomic(env, dir + "/" + name, bytes)));
  }
}

// Every file under `dir`, by relative path.
Files read_tree(core::Env& env, const std::string& dir, const std::string& prefix = "") {
  // Recurses with a growing prefix, so a file NOTES.TXT found in "sub" gets the key
  // "sub/NOTES.TXT". Folders have no key of their own: an empty one leaves no trace in the result
  // and has to be checked separately.
  Files out;
  auto entries = env.list(dir);
  EXPECT_TRUE(is_ok(entries));
  if (!entries.ok()) return out;
  for (const auto& e : *entries) {
    if (e.is_dir) {
      Files sub = read_tree(env, dir + "/" + e.name, prefix + e.name + "/");
      out.insert(sub.begin(), sub.end());
    } else {
      out[prefix + e.name] = core::read_file(env, dir + "/" + e.name).value();
    }
  }
  return out;
}

// An archive written by libzip itself, holding `entries` as given (names unchecked).
void write_raw_archive(const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& entries) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, bytes] : entries) {
    // The last argument 0 leaves ownership of the buffer with the caller. libzip reads the data
    // only in zip_close, so the strings in `entries` must stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW), 0) << name;
  }
  ASSERT_EQ(zip_close(za), 0);
}

// The source is passed with a trailing slash and the archive path without one. The empty folder
// adds nothing to the file count, yet it must come back, so the archive has to carry folders as
// well as files.
TEST(ArchiveTest, RoundTripIsByteForByteAndReadableByUnzip) {
  testing_support::TempDir tmp;
  core::Env& env = *core::posix_env();
  const std::string data = tmp.file("data");
  write_files(env, data, sample_files());
  ASSERT_TRUE(is_ok(env.create_dir(data + "/emptydir")));
  const std::string archive = tmp.file("PDATA.ZIP");

  auto made = framework::zip_folder(env, data + "/", archive);
  ASSERT_TRUE(is_ok(made));
  EXPECT_EQ(made->files, 4u);
  EXPECT_EQ(made->bytes, 170007u);
  EXPECT_FALSE(env.exists(archive + ".tmp"));
  EXPECT_EQ(env.list(tmp.path().string())->size(), 2u);  // data and the archive only

  // The outside check runs only when unzip_test gives a result; otherwise the test relies on the
  // round trip alone.
  if (const auto tested = testing_support::unzip_test(archive)) {
    EXPECT_EQ(tested->exit_code, 0) << tested->output;
    EXPECT_NE(tested->output.find("No errors detected"), std::string::npos) << tested->output;
  }

  const std::string back = tmp.file("back");
  auto restored = framework::unzip_to_new_folder(env, archive, back);
  ASSERT_TRUE(is_ok(restored));
  EXPECT_EQ(restored->files, 4u);
  EXPECT_EQ(read_tree(env, back), sample_files());
  EXPECT_TRUE(env.is_dir(back + "/emptydir"));
}

// A name ending in a slash stands for a folder and passes. Backslashes are treated like slashes
// and "C:x" is refused, although both would be ordinary names on a POSIX system. "a/.." is refused
// even though it would not climb above the target: no ".." part is accepted, wherever it leads.
TEST(ArchiveTest, EntryNames) {
  struct Case {
    const char* name;
    bool ok;
  };
  const Case cases[] = {
      {"RAW.DBF", true},    {"sub/NOTES.TXT", true},
      {"sub/", true},       {"../x", false},
      {"a/../../x", false}, {"a/..", false},
      {"..", false},        {"/etc/passwd", false},
      {"\\x", false},       {"C:x", false},
      {"a\\..\\x", false},  {"a//b", false},
      {"./x", false},       {"", false},
  };
  for (const Case& c : cases) {
    const core::Status st = framework::check_entry_name(c.name);
    EXPECT_EQ(st.ok(), c.ok) << '"' << c.name << "\": " << st.to_string();
    if (!c.ok) {
      EXPECT_TRUE(has_code(st, core::StatusCode::kInvalidArgument)) << c.name;
    }
  }
}

TEST(ArchiveTest, AnEntryLeavingTheFolderExtractsNothing) {
  testing_support::TempDir tmp;
  core::Env& env = *core::posix_env();
  const std::string archive = tmp.file("PDATA.ZIP");
  // The good entry comes first, so code that checked each name only when extracting it would
  // already have written RAW.DBF. From the folder "out", "../x" would land beside it, which is the
  // path tested last.
  write_raw_archive(archive, {{"RAW.DBF", "good"}, {"../x", "escaped"}});
  const std::string target = tmp.file("out");

  auto r = framework::unzip_to_new_folder(env, archive, target);
  EXPECT_TRUE(has_code(r, core::StatusCode::kInvalidArgument));
  EXPECT_NE(r.status().message().find("../x"), std::string::npos);
  EXPECT_FALSE(env.exists(target));
  EXPECT_FALSE(env.exists(tmp.file("x")));
}

TEST(ArchiveTest, RefusalsAndDamage) {
  testing_support::TempDir tmp;
  core::Env& env = *core::posix_env();
  const std::string data = tmp.file("data");
  write_files(env, data, sample_files());

  // The archive may not archive itself, nor be made of nothing.
  EXPECT_TRUE(has_code(framework::zip_folder(env, data, data + "/sub/../PDATA.ZIP"),
                       core::StatusCode::kInvalidArgument));
  // "DATA" differs from the existing folder only in case, so it is missing where the file system
  // tells case apart. The archive path also lies inside the source, which shows that a missing
  // source is reported ahead of the rule against archiving into itself.
  EXPECT_TRUE(
      has_code(framework::zip_folder(env, tmp.file("DATA") + "/", tmp.file("DATA") + "/P.ZIP"),
               core::StatusCode::kNotFound));
  ASSERT_TRUE(is_ok(env.create_dir(tmp.file("none"))));
  EXPECT_TRUE(has_code(framework::zip_folder(env, tmp.file("none"), tmp.file("N.ZIP")),
                       core::StatusCode::kInvalidArgument));
  EXPECT_TRUE(has_code(framework::zip_folder(env, tmp.file("missing"), tmp.file("M.ZIP")),
                       core::StatusCode::kNotFound));
  EXPECT_TRUE(has_code(framework::zip_folder(env, data, tmp.file("nofolder/P.ZIP")),
                       core::StatusCode::kNotFound));

  EXPECT_TRUE(has_code(framework::unzip_to_new_folder(env, tmp.file("missing.zip"), tmp.file("o1")),
                       core::StatusCode::kNotFound));
  ASSERT_TRUE(
      is_ok(core::write_file_atomic(env, tmp.file("junk.zip"), "not a zip archive at all")));
  EXPECT_TRUE(has_code(framework::unzip_to_new_folder(env, tmp.file("junk.zip"), tmp.file("o2")),
                       core::StatusCode::kCorruption));
  EXPECT_FALSE(env.exists(tmp.file("o2")));
  // Both things are wrong here, a junk archive and a target that exists; the existing folder is
  // the one reported.
  EXPECT_TRUE(has_code(framework::unzip_to_new_folder(env, tmp.file("junk.zip"), data),
                       core::StatusCode::kExists));

  // A flipped byte in the middle of the archive, inside the data of RAW.DBF.
  const std::string archive = tmp.file("PDATA.ZIP");
  ASSERT_TRUE(is_ok(framework::zip_folder(env, data, archive)));
  std::string bytes = core::read_file(env, archive).value();
  // XOR with a nonzero value always changes the byte. RAW.DBF hardly compresses while the run of
  // one letter shrinks to almost nothing, so in a compressed archive the middle falls within
  // RAW.DBF whichever file is stored first.
  bytes[bytes.size() / 2] ^= 0x55;
  ASSERT_TRUE(is_ok(core::write_file_atomic(env, tmp.file("bad.zip"), bytes)));
  auto damaged = framework::unzip_to_new_folder(env, tmp.file("bad.zip"), tmp.file("o3"));
  EXPECT_TRUE(has_code(damaged, core::StatusCode::kCorruption)) << damaged.status().to_string();
  EXPECT_FALSE(env.exists(tmp.file("o3")));
}

// Every write, rename and create of a backup fails in turn: the old archive stays
// whole and no temporary is left behind.
TEST(ArchiveTest, FailedBackupKeepsTheOldArchive) {
  core::MemoryEnv base;
  write_files(base, "/w/data", sample_files());
  ASSERT_TRUE(is_ok(core::write_file_atomic(base, "/w/PDATA.ZIP", "old archive")));
  core::FaultEnv env(&base);
  env.reset();
  ASSERT_TRUE(is_ok(framework::zip_folder(env, "/w/data", "/w/PDATA.ZIP")));
  // The count from the successful run sets the range of the loop, so steps added to zip_folder
  // later are covered without changing the test.
  const int n = env.mutation_count();
  ASSERT_GT(n, 2);
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE("mutation " + std::to_string(i));
    // Written through the base, so this reset is neither counted as a mutation nor made to fail.
    ASSERT_TRUE(is_ok(core::write_file_atomic(base, "/w/PDATA.ZIP", "old archive")));
    env.fail_at(i);
    EXPECT_FALSE(framework::zip_folder(env, "/w/data", "/w/PDATA.ZIP").ok());
    EXPECT_TRUE(env.fired());
    EXPECT_EQ(core::read_file(base, "/w/PDATA.ZIP").value(), "old archive");
    // The two entries are the data folder and the archive; a leftover temporary would make three.
    EXPECT_EQ(base.list("/w")->size(), 2u);
  }
}

// Every write and create of an extraction fails in turn: the target is gone again.
TEST(ArchiveTest, FailedExtractionLeavesNoFolder) {
  core::MemoryEnv base;
  write_files(base, "/w/data", sample_files());
  ASSERT_TRUE(is_ok(framework::zip_folder(base, "/w/data", "/w/PDATA.ZIP")));
  core::FaultEnv env(&base);
  env.reset();
  ASSERT_TRUE(is_ok(framework::unzip_to_new_folder(env, "/w/PDATA.ZIP", "/w/new")));
  EXPECT_EQ(read_tree(base, "/w/new"), sample_files());
  // The folder must go before the loop, since an existing target is refused up front and the
  // planned fault would never fire. Removing it through the base keeps it out of the mutation
  // count read next.
  ASSERT_TRUE(is_ok(framework::remove_tree(base, "/w/new")));
  const int n = env.mutation_count();
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE("mutation " + std::to_string(i));
    env.fail_at(i);
    EXPECT_FALSE(framework::unzip_to_new_folder(env, "/w/PDATA.ZIP", "/w/new").ok());
    EXPECT_TRUE(env.fired());
    EXPECT_FALSE(base.exists("/w/new"));
  }
}

TEST(ArchiveTest, ReplaceFolder) {
  core::MemoryEnv env;
  write_files(env, "/w/data", {{"OLD.DBF", "old"}});
  write_files(env, "/w/new", {{"NEW.DBF", "new"}});
  ASSERT_TRUE(is_ok(framework::replace_folder(env, "/w/data/", "/w/new")));
  EXPECT_EQ(read_tree(env, "/w/data"), (Files{{"NEW.DBF", "new"}}));
  // Only "data" remains: the new folder was renamed into place and the old one did not stay behind
  // under another name.
  EXPECT_EQ(env.list("/w")->size(), 1u);

  // A replacement that is not there changes nothing.
  EXPECT_FALSE(framework::replace_folder(env, "/w/data", "/w/gone").ok());
  EXPECT_EQ(read_tree(env, "/w/data"), (Files{{"NEW.DBF", "new"}}));
  EXPECT_EQ(env.list("/w")->size(), 1u);
}

TEST(ArchiveTest, ReplaceFolderThatCannotPutTheOldOneBackSaysWhereItIs) {
  core::MemoryEnv base;
  write_files(base, "/w/data", {{"OLD.DBF", "old"}});
  write_files(base, "/w/new", {{"NEW.DBF", "new"}});
  core::FaultEnv env(&base);
  env.stop_after(1);  // the old folder moves aside; nothing after that succeeds
  const core::Status st = framework::replace_folder(env, "/w/data", "/w/new");
  ASSERT_FALSE(st.ok());
  // The first change, moving the old folder aside, succeeds; putting the new one in place fails,
  // and so does moving the old one back. The text is matched only up to "/w/" because the name
  // given to the folder set aside is not fixed here.
  EXPECT_NE(st.message().find("could not be put back and stays at /w/"), std::string::npos)
      << st.message();
  EXPECT_FALSE(base.exists("/w/data"));
  EXPECT_EQ(base.list("/w")->size(), 2u);  // the replacement and the old folder aside
}

}  // namespace
