// Paths from stored settings, and finding files whose names differ in case.
//
// Settings tables and saved-variable files hold Windows-style paths
// ("F:\DATA\", "F:\DATA\RAW.DBF", "REPORTS\LABELS"). PathMapper is the one place that
// turns them into host paths; everything after it works with host paths and reaches
// files through an Env. Names in the shared data folder were written by programs that
// ignore case, so the find_* helpers resolve every path component case-insensitively
// (exact match first).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/core/env.h"
#include "platform/core/status.h"

namespace core {

// Maps stored Windows-style paths to host paths through a table of drive letters.
// A value object: copy it freely; it touches no file.
class PathMapper {
 public:
  // Maps drive `letter` (A-Z, either case) to `host_folder` ("/srv/garage"; a
  // trailing '/' is allowed and ignored), replacing an earlier mapping.
  // kInvalidArgument for a letter outside A-Z or an empty folder; the table is then
  // unchanged.
  Status map_drive(char letter, std::string host_folder);
  // Whether `letter` has a mapping.
  bool is_mapped(char letter) const;

  // The host path of a stored path:
  //   - trailing blanks are dropped (fixed-width fields pad with them, and Windows
  //     drops them from names anyway);
  //   - every backslash becomes '/';
  //   - "X:\rest" becomes "<folder of X>/rest", "X:rest" becomes "<folder>/rest" and
  //     "X:" the folder itself;
  //   - a path without a drive stays relative or absolute as written
  //     ("DATA\RAW.DBF" -> "DATA/RAW.DBF", "\DATA" -> "/DATA");
  //   - a trailing separator is kept ("F:\DATA\" -> "/srv/f/DATA/").
  // Case is kept; find_file() deals with it. "" maps to "".
  // kNotFound naming the drive and the path for an unmapped drive, or for a network
  // path ("\\server\share\..."), which has no drive to map.
  Result<std::string> to_host(std::string_view stored) const;

 private:
  std::array<std::string, 26> drives_;
};

// Joins a stored folder setting and a file name in stored form: "F:\DATA\" + "RAW.DBF"
// -> "F:\DATA\RAW.DBF". Adds a backslash unless `folder` is empty or already ends in
// '\', '/' or ':' ("F:" + "RAW.DBF" -> "F:RAW.DBF", drive-relative as on Windows).
// `name` is taken as written (it may hold a subfolder).
std::string join_stored(std::string_view folder, std::string_view name);

// The file name of `path` without its folder (all up to the last '/' or '\') and
// without its extension (from the last '.', unless that is the name's first byte):
// "/d/RAW.DBF" -> "RAW", "F:\DATA\raw" -> "raw", "/d/.hidden" -> ".hidden".
std::string file_stem(std::string_view path);

// The host path of the bare file name `name` inside host folder `folder`
// ("/srv/f/DATA" or "/srv/f/DATA/" + "RAW.DBF" -> "/srv/f/DATA/RAW.DBF"; an empty
// folder gives `name` itself, relative). kInvalidArgument when `name` could leave the
// folder or is no file name: empty, "." or "..", or holding '/', '\', ':' or NUL.
Result<std::string> path_in_folder(std::string_view folder, std::string_view name);

// The existing file or folder at host path `host_path`, every component matched
// ignoring ASCII case, an exact match first ("/d/Dfilter.dbf" finds "/d/DFILTER.DBF",
// "/d/TABSTYPE" finds "/d/tabstype"). kNotFound naming the path when none exists.
Result<std::string> find_file(Env& env, const std::string& host_path);

// The table file of `path_without_extension` ("/d/raw" finds "/d/RAW.DBF",
// "/d/Raw.dbf" or "/d/raw.DBF"). kNotFound naming the table when none exists.
Result<std::string> find_table(Env& env, const std::string& path_without_extension);

// The companion of an existing table file with extension `ext` (".FPT", ".CDX"), in
// any case: "/d/calls.dbf" with ".fpt" finds "/d/calls.FPT". kNotFound when absent.
Result<std::string> find_companion(Env& env, const std::string& table_path, std::string_view ext);

}  // namespace core
