// Whole-table operations: create a table, copy its structure or its records to a new
// table, append the records of one table to another by field name, and the value
// conversions that appending between different field types uses.
//
// New tables are always in the older format: version 0x03, or 0xF5 with a new .fpt
// when a field is M or G; the code-page mark is the one given (0 is never written:
// 0x03 instead); byte 28 is 0; displacements are running offsets; the header ends with
// 0x0D and the last record with 0x1A.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/table/field.h"
#include "platform/table/table.h"

namespace table {

struct CreateOptions {
  uint8_t code_page_mark = 0;  // 0: write 0x03 (code page 1252)
  uint32_t memo_block_size = 64;
  // Replace an existing table of that name (and its memo file). kInUse when it is
  // open anywhere.
  bool overwrite = false;
};

// The path of a companion of the table at `table_path`: its stem with `ext` (lower
// case, with its dot), upper-cased when the table's extension is upper case
// ("RAW.DBF" with ".fpt" -> "RAW.FPT").
std::string companion_path_for(const std::string& table_path, std::string_view ext);

// The memo file name of a new table: companion_path_for(table_path, ".fpt").
std::string memo_path_for(const std::string& table_path);

// Creates an empty table at `path` from `fields` (checked by normalize_specs()).
// The table file is created exclusively: kExists when a file of that name exists (in
// any case) and `overwrite` is not set. On failure nothing is left behind. The table is
// not opened.
core::Status create_table(Catalog& catalog, const std::string& path, std::vector<FieldSpec> fields,
                          const CreateOptions& options = {});

struct CopyOptions {
  std::vector<std::string> fields;  // names to copy, in this order; empty = every field
  bool include_deleted = false;     // copy deleted records too (they stay deleted)
  CreateOptions create;             // code_page_mark 0 = the source's mark
};

// The structure of `source` (the chosen fields; native types converted by
// older_format_spec()) as a new empty table at `dest`. kInvalidArgument for an unknown
// field name or a structure the older format cannot hold (duplicate names...).
core::Status copy_structure(Catalog& catalog, Table& source, const std::string& dest,
                            const CopyOptions& options = {});

// Copies the records of `source` into a new table at `dest` with copy_structure()'s
// layout; deleted records are skipped unless asked for. Memo texts go to a new memo
// file. The new files are written under temporary names and renamed into place;
// on failure no file is left at `dest`. Returns the number of records copied.
core::Result<uint32_t> copy_records(Catalog& catalog, Table& source, const std::string& dest,
                                    const CopyOptions& options = {});

struct AppendFromOptions {
  bool include_deleted = false;  // append deleted records too, deleted
};

// Appends the records of `source` to `dest`, matching fields by name (case ignored;
// the first of duplicates) and converting values with convert_value(); fields of
// `dest` missing from `source` stay blank. Takes the file lock of `dest` (kLocked when
// another user holds a lock on it) for the whole run. A failure stops the run; its
// Status says how many records were appended before it.
core::Result<uint32_t> append_from(Table& dest, Table& source,
                                   const AppendFromOptions& options = {});

// `value` (read from any field) converted for field `target` (index `target_index`),
// as appending between tables converts it:
//   to C/V/Q  number right-aligned in the width with its decimals ("  12.50"),
//             date MM/DD/YYYY, logical "T"/"F", text as is (cut later);
//   to memo   the same texts, without alignment;
//   to N/F/I/B/Y  text by its leading number ("12abc" -> 12), logical 1/0, numbers
//             as they are; dates give a blank;
//   to D      text "YYYYMMDD" or MM/DD/YYYY (anything else gives the empty date),
//             datetime its date; numbers give a blank;
//   to T      datetime, a date at midnight, or text read as a date;
//   to L      text true when its first non-blank is T, t, Y or y; a number when not 0.
// Null becomes null for a nullable target, else blank. kOverflow when a number does
// not fit a C field's width.
core::Result<FieldValue> convert_value(const core::Value& value, const Field& target,
                                       size_t target_index);

}  // namespace table
