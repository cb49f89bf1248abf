// Work tables: tables that one run creates in the data folder to hold its selection,
// and deletes when it ends.
//
// Names. Eight characters in one of two forms, chosen by the caller:
//   kDigits       8 digits ("04718236")
//   kUnderscore   "_" and 7 capital letters or digits ("_K3Z09QA")
// The index rebuild sweeps away tables whose names begin with a digit or "_", so a work
// table that a failed run left behind disappears there. The table file is NAME.DBF;
// its memo file NAME.FPT.
//
// Uniqueness. Several workstations create work tables in one shared folder at the same
// moment. A name is taken only when no file NAME.DBF, .FPT, .CDX or .IDX exists in the
// folder in any case of its name, and then only through an exclusive create of the
// table file (and of its memo file): when another process wins that create, the
// attempt fails with kExists and the next candidate name is tried. A name that exists is
// never reused, and no file of another table is ever opened, changed or removed.
//
// Candidates come from a WorkTableNamer: a generator seeded from the clock and the
// system's random source, so that two processes rarely try the same sequence; a seeded
// namer gives a fixed sequence (tests use it to make two processes contend for every
// name).
//
// Life. The table is opened exclusively through the caller's catalog and handed over
// open (the session reopens it under the alias WORKFILE); delete_work_table() removes
// its table, memo, structural index and separate index files once every handle is
// closed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/data/query.h"
#include "platform/table/field.h"
#include "platform/table/table.h"

namespace data {

enum class WorkTableNameForm {
  kDigits,
  kUnderscore,
};

// A source of candidate names. Not thread-safe; one per run (or per test).
class WorkTableNamer {
 public:
  WorkTableNamer();  // seeded from the clock and std::random_device
  explicit WorkTableNamer(uint64_t seed);
  std::string next(WorkTableNameForm form);

 private:
  uint64_t state_;
};

// Whether `name` has the form's shape (8 digits; "_" and 7 capital letters or digits).
bool is_work_table_name(std::string_view name, WorkTableNameForm form);

struct WorkTableOptions {
  WorkTableNameForm form = WorkTableNameForm::kDigits;
  // Candidates; nullptr: a namer of the call's own.
  WorkTableNamer* namer = nullptr;
  // Candidates tried before giving up with kExists.
  int max_attempts = 1000;
};

// Runs `query` into a new work table in host folder `folder` and returns it open
// exclusively through `catalog` (QueryResult::name is the work table's name). kNotFound
// when the folder does not exist; kExists after max_attempts names that were taken;
// the query's errors (query.h). On failure no file of the new table is left.
core::Result<QueryResult> select_into_work_table(const Query& query, table::Catalog& catalog,
                                                 const std::string& folder,
                                                 const WorkTableOptions& options = {},
                                                 const QueryEnvironment& environment = {});

// An empty work table of `fields` (checked as table::normalize_specs() checks them:
// kInvalidArgument / kUnsupported), named, created and opened as above. Its null mask
// has nothing null.
core::Result<QueryResult> create_work_table(table::Catalog& catalog, const std::string& folder,
                                            std::vector<table::FieldSpec> fields,
                                            const WorkTableOptions& options = {});

// Removes every file NAME.DBF, .FPT, .CDX and .IDX of `folder`, in whatever case each is
// named; ok when none exists. kInvalidArgument for a name that is no bare file name;
// kInUse, with nothing removed, while `catalog` still has the table open (close every
// view first: an open file cannot be removed on every system); the Env's status when a
// removal fails (the other files are still removed, and the message names each file
// left).
core::Status delete_work_table(table::Catalog& catalog, const std::string& folder,
                               std::string_view name);

// What one sweep deleted (host paths, in the order deleted) and the work tables it
// left because someone had them open.
struct SweepResult {
  std::vector<std::string> deleted;
  std::vector<std::string> in_use;
};

// The sweep of the index rebuild: every table file (".dbf", any case) of `folder`
// whose name begins with a digit or "_" (either form above, and any table a failed run
// left under such a name; no permanent table is named so). For each, the open-mode
// region of the table file is taken exclusively on the raw file, the lock every open
// holds shared, so a damaged work table whose header the table layer would refuse goes
// too; holding it, the table file is deleted and then its memo (".fpt", ".dbt"),
// structural index (".cdx") and single-tag index (".idx") of that stem, each where it
// exists in any case. A table `catalog` has open, or whose mode region another process
// holds, is left with all its files and listed in in_use. Files that cannot be opened
// or deleted are left for the next sweep; the sweep goes on. Nothing fails.
SweepResult sweep_work_tables(table::Catalog& catalog, const std::string& folder);

}  // namespace data
