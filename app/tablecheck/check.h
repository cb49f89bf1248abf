// The table check behind System > "Scan and Repair Data Files": every table of a data
// folder checked against its own files, what is wrong reported, and the few safe
// repairs made on request.
//
// What is checked, table by table (each *.dbf of the folder, any case, in name
// order):
//   - the header, through the table layer's own parser: version, header length
//     against the field descriptors and the 0x0D terminator, record length against
//     the widths; and beyond it: memo fields in a version without a memo file. What
//     the reader accepts on purpose (dbf_format.h: a header longer than its
//     descriptors need, displacements of 0 or other values, which it ignores) is no
//     finding;
//   - each field descriptor: a name of letters, digits and '_' (not empty, ended by
//     NUL, not repeated), a type the table's version has, no decimals on types without
//     them;
//   - the record count against the file size: a count past the end of the file, and
//     whole records past the count (an append whose count write was lost);
//   - every record's memo pointers: a number, a block inside the memo file and below
//     its next free block, a readable memo whose stated length stays inside the file,
//     no block used by two pointers;
//   - the structural index: byte 28's flag against the .cdx beside the table, the
//     file readable, each tag's pages sound (CdxFile::verify) and its keys equal, in
//     count and order, to the keys computed from the records (FOR clauses, unique and
//     candidate tags as the index layer keeps them); a table of the module whose
//     structure (app/schema) has tags but that has neither flag nor index;
//   - a replacement of the table's files left half done (its intent file,
//     table/replace_format.h): reported, and with repairs finished as every open of
//     the table would; without repairs the table is then not checked further, as
//     opening it would finish the replacement.
//
// Files of the folder left by an interrupted pack, copy, update or rebuild (names
// ending in ".tmp" or ".pack.bak", tables named "_upd...", an intent file without its
// table) are reported as leftovers, never checked as tables, and never deleted.
//
// Repairs (Options::repair), only with the table open exclusively: a table someone
// has open is reported, checked read-only and left alone. Only two things are ever
// changed: the header's record count (bytes 4-7), set to the whole records the file
// holds; and the structural index, rebuilt from its own tag definitions
// (table::rebuild_index) when a tag's pages are damaged or its keys are wrong. A
// rebuild is not tried when a tag's expression cannot be computed for every record
// (it would fail the same way). Besides, the pending replacement above is finished.
// Everything else is only reported. Without
// Options::repair nothing is written: tables and indexes are opened read-only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"

namespace tablecheck {

enum class FindingKind {
  kUnreadable,   // the table file cannot be opened or read
  kInUse,        // open elsewhere: checked without repairs, or not checked at all
  kHeader,       // the fixed header and its lengths
  kRecordCount,  // the header's count against the file size
  kField,        // one field descriptor
  kMemo,         // the memo file or one memo pointer
  kIndex,        // the structural index as a whole (flag, file, rebuild)
  kTag,          // one tag: damaged pages, or keys unequal to the records'
  kLeftover,     // a file of an interrupted replacement or rebuild
};

// "header", "record count", "field", "memo", "index", "tag", "in use", "unreadable",
// "leftover".
const char* finding_kind_name(FindingKind kind);

// Where in the table a finding is; unset parts are 0 / empty.
struct Where {
  std::optional<uint64_t> offset;  // byte offset in the file the finding is about
  uint32_t record = 0;
  std::string field;
  std::string tag;
};

struct Finding {
  FindingKind kind = FindingKind::kHeader;
  std::string table;  // the table's file name as stored ("RAW.DBF")
  Where where;
  std::string text;
  bool repaired = false;  // a repair of this check's table made it right
};

struct Repair {
  FindingKind kind = FindingKind::kRecordCount;  // kRecordCount, kIndex or kLeftover
  std::string table;
  std::string text;  // what was changed ("record count 12 -> 10")
};

struct TableReport {
  std::string name;  // file name as stored
  std::string path;
  std::vector<Finding> findings;
  std::vector<Repair> repairs;
  bool clean() const { return findings.empty(); }
};

struct FolderReport {
  std::string folder;
  bool repair = false;
  std::vector<TableReport> tables;
  std::vector<Finding> leftovers;  // kLeftover; `table` holds the file's name
  size_t finding_count() const;
  size_t repair_count() const;
  bool clean() const { return finding_count() == 0; }
};

struct Options {
  bool repair = false;
};

// Checks (and with `options.repair` repairs) the table at `path`. Never fails: what
// cannot be read is itself a finding.
TableReport check_table(core::Env& env, const std::string& path, const Options& options);

// Checks every table of `folder`. kNotFound when the folder does not exist, kIOError
// when it cannot be listed; problems of single tables are findings.
core::Result<FolderReport> check_folder(core::Env& env, const std::string& folder,
                                        const Options& options);

// The report as text lines: one per finding ("RAW.DBF: record count: ... [repaired]")
// and per repair ("RAW.DBF: repaired: ..."), a summary line per table ("RAW.DBF: ok",
// "RAW.DBF: 2 findings, 1 repair"), one per leftover ("RAW.DBF.pack.tmp: leftover:
// ...") and a total line; every line ends with '\n'.
std::string format_report(const FolderReport& report);

}  // namespace tablecheck
