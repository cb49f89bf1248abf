// The replacement intent file: the commit point of replace_table_files()
// (replace_files.h). It lies beside the table under the table's stem with extension
// ".rpl" (".RPL" beside an upper-case ".DBF": "RAW.DBF" -> "RAW.RPL") and exists only
// while a replacement of the table's files is committed but not finished.
//
// Text, one step per line, each line ended by '\n'; fields separated by one TAB.
// Names are bare file names in the table's folder (no folder: another workstation
// reaches the same folder by another path), never holding TAB, LF, '/' or '\'.
//
//   line        fields                  meaning
//   first       "table files replacement 1"   the format and its version
//   step        "rename" <fresh> <live>       put the new file <fresh> in place of <live>
//   step        "remove" <live>               <live> has no successor and goes
//   last        "end"                         the file is whole
//
// Steps are carried out in the order written, the table file's own rename last. A
// step is done when its source is gone (rename: <fresh> missing; remove: <live>
// missing), so carrying the list out again after an interruption finishes it.
//
// Written through core::write_file_atomic (a temporary name, synced, renamed), after
// every <fresh> file is synced: a present intent file is whole and its new files are
// complete. A file that fails these rules is damage (kCorruption naming it and the
// line); the table then does not open.
#pragma once

#include <string_view>

namespace table::rpl {

inline constexpr std::string_view kExtension = ".rpl";
inline constexpr std::string_view kFirstLine = "table files replacement 1";
inline constexpr std::string_view kRename = "rename";
inline constexpr std::string_view kRemove = "remove";
inline constexpr std::string_view kEnd = "end";
inline constexpr char kSeparator = '\t';

}  // namespace table::rpl
