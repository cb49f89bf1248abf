// The module's table structures, read from the structure files of app/schema that the
// build embeds in the program (one JSON text per table). Every table of the system
// update's manifest has one: its fields in order, its index tags in build order (the
// index programs build exactly these), the records its template ships, its title and
// whether it lives in the data folder or the current folder. A history table names
// its live table and takes that table's fields.
//
// The definitions are parsed once, on first use, and never change during a run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/table/field.h"
#include "platform/table/table.h"

namespace app::schema {

struct TagDef {
  std::string name;        // tag name, lower case
  std::string key;         // key expression over the table's fields
  std::string for_clause;  // "" = every record
  bool descending = false;
  bool unique = false;
};

struct FieldDef {
  std::string name;  // lower case
  table::FieldType type = table::FieldType::kCharacter;
  uint16_t width = 0;
  uint8_t decimals = 0;
};

// One shipped record: the values of the fields it names (others stay blank).
struct RecordDef {
  std::vector<std::pair<std::string, core::Value>> values;
};

struct TableDef {
  std::string table;       // file stem, lower case ("raw")
  std::string title;       // "Inventory Master File"
  bool in_current_folder = false;  // dfilter; every other table is in the data folder
  uint32_t memo_block_size = 64;
  std::string history_of;  // the live table of a history twin, else ""
  std::vector<FieldDef> fields;  // a twin's are its live table's
  std::vector<TagDef> tags;
  std::vector<RecordDef> records;

  bool has_memo_fields() const;
  std::vector<table::FieldSpec> field_specs() const;
};

// Every table definition, in file-name order. Aborts the program with a message when
// an embedded file does not parse (the build checks them, so that is a build fault).
const std::vector<TableDef>& all_tables();

// The definition of `name` (case ignored), or nullptr.
const TableDef* find_table(std::string_view name);

// Writes the template of `def` at `path` (a ".DBF" path; its memo file beside it when
// the table has memo fields) in the older format with the shipped records, replacing
// any table of that name. kInUse when that table is open anywhere; on failure no
// half-written table is left at `path`.
core::Status write_template(table::Catalog& catalog, const TableDef& def,
                            const std::string& path);

}  // namespace app::schema
