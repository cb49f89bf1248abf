/*
 * Checks how stored DOS-style paths become host paths and how those are then matched to files
 * whose names differ in case. PathMapper swaps a drive letter for a host folder and turns
 * backslashes into slashes, but does not look at the disk. The find functions take such a host
 * path and return the spelling the environment holds. The last test runs the whole chain: map the
 * folder, append a bare name, then find the table. Expected failures are checked by status code.
 */
#include "platform/core/path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/memory_env.h"
#include "tests/platform/core/file_testing.h"

namespace core {
namespace {

using file_testing::put;

// Non-fatal checks are used because gtest's fatal ones need a function returning void. The root
// mapping for R covers a host folder that is itself just a slash: R:\X must give /X, not //X.
PathMapper garage_mapper() {
  PathMapper mapper;
  EXPECT_OK(mapper.map_drive('F', "/srv/f"));
  EXPECT_OK(mapper.map_drive('g', "/mnt/g/"));  // trailing '/' ignored
  EXPECT_OK(mapper.map_drive('R', "/"));
  return mapper;
}

TEST(PathMapperTest, MapsStoredPathsToHostPaths) {
  struct Case {
    const char* stored;
    const char* host;
  };
  // G was registered as a lower-case letter with a trailing slash, so its row checks that neither
  // affects the result. Only the drive and the separators change; letter case in folders and names
  // passes through untouched.
  const std::vector<Case> cases = {
      {"F:\\DATA\\RAW.DBF", "/srv/f/DATA/RAW.DBF"},
      {"f:\\data\\raw.dbf", "/srv/f/data/raw.dbf"},  // drive letters in either case
      {"F:\\DATA\\", "/srv/f/DATA/"},                // trailing separator kept
      {"F:\\", "/srv/f/"},
      {"F:", "/srv/f"},
      {"F:DATA\\RAW.DBF", "/srv/f/DATA/RAW.DBF"},  // drive-relative
      {"F:/DATA/RAW.DBF", "/srv/f/DATA/RAW.DBF"},
      {"G:\\X\\Y.DBF", "/mnt/g/X/Y.DBF"},
      {"R:\\X", "/X"},
      {"F:\\DATA\\      ", "/srv/f/DATA/"},  // blank padding of a fixed-width field
      {"F:\\MY DATA\\A B.DBF", "/srv/f/MY DATA/A B.DBF"},
      {"DATA\\RAW.DBF", "DATA/RAW.DBF"},     // relative stays relative
      {"\\DATA\\RAW.DBF", "/DATA/RAW.DBF"},  // absolute stays absolute
      {"/home/clerk/raw.dbf", "/home/clerk/raw.dbf"},
      {"RAW.DBF", "RAW.DBF"},
      {"", ""},
  };
  const PathMapper mapper = garage_mapper();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto host = mapper.to_host(c.stored);
    ASSERT_OK(host);
    EXPECT_EQ(*host, c.host);
  }
}

TEST(PathMapperTest, RefusesWhatItCannotMap) {
  const PathMapper mapper = garage_mapper();
  auto unmapped = mapper.to_host("H:\\DATA\\RAW.DBF");
  EXPECT_CODE(unmapped, kNotFound);
  // The message has to name the drive, so the reader can tell which mapping is absent.
  EXPECT_NE(unmapped.status().message().find("H:"), std::string::npos)
      << unmapped.status().message();
  // Two leading backslashes mean a network share and are refused, while a single one is taken as
  // an absolute path and becomes /DATA/RAW.DBF.
  EXPECT_CODE(mapper.to_host("\\\\server\\share\\RAW.DBF"), kNotFound);

  PathMapper changed = garage_mapper();
  EXPECT_CODE(changed.map_drive('1', "/x"), kInvalidArgument);
  EXPECT_CODE(changed.map_drive(':', "/x"), kInvalidArgument);
  EXPECT_CODE(changed.map_drive('F', ""), kInvalidArgument);
  EXPECT_EQ(*changed.to_host("F:\\A"), "/srv/f/A");  // a refused mapping changes nothing
  // Mapping a drive again replaces its folder, and f and F are the same drive: F:\A moves from
  // /srv/f/A to /other/A.
  EXPECT_OK(changed.map_drive('f', "/other"));
  EXPECT_EQ(*changed.to_host("F:\\A"), "/other/A");
  EXPECT_TRUE(changed.is_mapped('f'));
  EXPECT_FALSE(changed.is_mapped('H'));
}

TEST(PathTest, JoinStored) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  // A backslash is added only when the folder is not empty and does not already end in a separator
  // or a colon. F: plus RAW.DBF stays drive-relative as F:RAW.DBF, since adding a backslash would
  // point it at the drive's root.
  const std::vector<Case> cases = {
      {"F:\\DATA\\", "RAW.DBF", "F:\\DATA\\RAW.DBF"},
      {"F:\\DATA", "RAW.DBF", "F:\\DATA\\RAW.DBF"},
      {"F:", "RAW.DBF", "F:RAW.DBF"},
      {"DATA/", "RAW.DBF", "DATA/RAW.DBF"},
      {"", "RAW.DBF", "RAW.DBF"},
      {"F:\\DATA\\", "SUB\\RAW.DBF", "F:\\DATA\\SUB\\RAW.DBF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(join_stored(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
  }
  EXPECT_EQ(*garage_mapper().to_host(join_stored("F:\\DATA\\", "RAW.DBF")), "/srv/f/DATA/RAW.DBF");
}

TEST(PathTest, FileStemDropsFolderAndExtension) {
  struct Case {
    const char* path;
    const char* stem;
  };
  // Only the last extension goes, so a.b.c gives a.b. A dot that starts the name or sits in a
  // folder does not count as an extension, and both kinds of slash end the folder part.
  const std::vector<Case> cases = {
      {"/d/RAW.DBF", "RAW"},    {"F:\\DATA\\raw", "raw"}, {"/d/.hidden", ".hidden"},
      {"/d.x/items", "items"},  {"a.b.c", "a.b"},         {"", ""},
      {"DATA\\SUB/x.dbf", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_stem(c.path), c.stem) << c.path;
  }
}

TEST(PathTest, PathInFolderTakesOnlyBareNames) {
  EXPECT_EQ(*path_in_folder("/srv/f/DATA", "RAW.DBF"), "/srv/f/DATA/RAW.DBF");
  EXPECT_EQ(*path_in_folder("/srv/f/DATA/", "RAW.DBF"), "/srv/f/DATA/RAW.DBF");
  EXPECT_EQ(*path_in_folder("/", "x"), "/x");
  EXPECT_EQ(*path_in_folder("", "x"), "x");
  // Two leading dots are fine in a longer name; only the exact names . and .. are refused.
  EXPECT_EQ(*path_in_folder("/d", "..hidden"), "/d/..hidden");
  EXPECT_EQ(*path_in_folder("/d", "_A1B2C3D.DBF"), "/d/_A1B2C3D.DBF");

  // The last entry needs its explicit length: built from a plain C string it would stop at the NUL
  // and become "a", a valid name.
  const std::vector<std::string> bad_names = {"",
                                              ".",
                                              "..",
                                              "../x",
                                              "a/b",
                                              "a\\b",
                                              "..\\x",
                                              "C:x",
                                              "C:\\x",
                                              "/etc/passwd",
                                              std::string("a\0b", 3)};
  for (const auto& bad : bad_names) {
    EXPECT_CODE(path_in_folder("/d", bad), kInvalidArgument) << bad;
  }
}

class FindFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(env_.create_dir("/srv/f/data"));
    for (const char* name : {"DFILTER.DBF", "tabstype.dbf", "calls.dbf", "calls.FPT", "calls.CDX",
                             "Raw.Dbf", "notes"}) {
      // The files are empty because the lookups under test go by name, not content.
      put(env_, std::string("/srv/f/data/") + name, "");
    }
  }

  MemoryEnv env_;
};

TEST_F(FindFileTest, FindsFilesAndTablesInAnyCase) {
  EXPECT_EQ(*find_file(env_, "/srv/f/data/Dfilter.dbf"), "/srv/f/data/DFILTER.DBF");
  // Case is ignored in the folder part too, and the result carries the stored spelling of both
  // parts.
  EXPECT_EQ(*find_file(env_, "/srv/f/DATA/NOTES"), "/srv/f/data/notes");
  EXPECT_CODE(find_file(env_, "/srv/f/data/none.dbf"), kNotFound);

  EXPECT_EQ(*find_table(env_, "/srv/f/data/TABSTYPE"), "/srv/f/data/tabstype.dbf");
  EXPECT_EQ(*find_table(env_, "/srv/f/data/dfilter"), "/srv/f/data/DFILTER.DBF");
  EXPECT_EQ(*find_table(env_, "/srv/f/data/raw"), "/srv/f/data/Raw.Dbf");
  auto missing = find_table(env_, "/srv/f/data/notes");  // exists, but not as a table
  EXPECT_CODE(missing, kNotFound);
  EXPECT_NE(missing.status().message().find("/srv/f/data/notes"), std::string::npos);

  // The companion's extension replaces .dbf rather than following it, and its own case does not
  // matter either.
  EXPECT_EQ(*find_companion(env_, "/srv/f/data/calls.dbf", ".fpt"), "/srv/f/data/calls.FPT");
  EXPECT_EQ(*find_companion(env_, "/srv/f/data/calls.dbf", ".CDX"), "/srv/f/data/calls.CDX");
  EXPECT_CODE(find_companion(env_, "/srv/f/data/tabstype.dbf", ".CDX"), kNotFound);
}

TEST_F(FindFileTest, StoredSettingToExistingFile) {
  const PathMapper mapper = garage_mapper();
  auto host = mapper.to_host("F:\\DATA\\Dfilter.dbf");
  ASSERT_OK(host);
  EXPECT_EQ(*find_file(env_, *host), "/srv/f/data/DFILTER.DBF");

  // The blank-padded setting becomes /srv/f/Data/, whose case differs from the folder created in
  // SetUp, so find_table has to settle both the folder and the name.
  auto folder = mapper.to_host("F:\\Data\\  ");
  ASSERT_OK(folder);
  auto in_folder = path_in_folder(*folder, "CALLS");
  ASSERT_OK(in_folder);
  EXPECT_EQ(*find_table(env_, *in_folder), "/srv/f/data/calls.dbf");
}

}  // namespace
}  // namespace core
