// temp/updhvlj: System > "Run System Update". Installs and upgrades the module's
// tables from the template tables of the update folder NEWTALVO (app/libs/
// templates.h), places the option-marker template in the data folder and seeds the
// grid-layout files. No routine defines a table's structure: a table comes into being
// as a copy of its template, and a table whose record size differs from its
// template's is rebuilt from the template with its old records carried over by field
// name. Indexes are not built here; the last message asks for the index rebuild.
//
// The run, in order:
//   1. no RUNUPD in NEWTALVO (any case): "System Update Directory Not Present -- Press
//      Any Key", waiting; then step 8;
//   2. "Press Y to Confirm System Update" waits for one key; any key but Y or y goes
//      to step 8 with nothing changed and no further message. The tables open in the
//      main data context are closed now, so the program's own views do not count as
//      other users;
//   3. NEWTALVO's FXPCOPY.EXE, when present, copied into the data folder as
//      "fxpcopy.exe" (over a file of that name in any case);
//   4. "Checking MEM File" (no wait); grid seeding (seed_grid_file) of HVLJG1O.MEM
//      on JOGRID1O18 and HVLJPART.MEM on jgrid1O6;
//   5. "QMR Files" (no wait), manifest rows 1 to 17;
//   6. "Vehicle Master Files" (no wait), rows 18 to 26;
//   7. "System Update Completed - Please run Index Data Files", waiting;
//   8. every table of the main data context closed, {ALT+S} into the keyboard buffer.
//
// A table that another user (another process, or a form of this run) holds open is
// skipped with "<title> in Use-Can Not Update", waiting for a key so the user sees
// which; it is left exactly as it was and the run goes on. Any other failure stops the
// run after a stop-icon box "Unable to update <title>: <reason>" (title "System
// Update"), then step 8 runs; the failed table is as it was (see update_table), the
// tables of earlier rows are updated, later rows untouched. updhvlj() returns it.
#pragma once

#include <span>
#include <string>

#include "app/libs/schema.h"
#include "app/libs/program.h"
#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/table/table.h"

namespace temp {

enum class UpdateRule {
  // Created from the template when missing; rebuilt when its record size differs.
  kUpgrade,
  // As kUpgrade; a new table gets one blank record after the template's, and a
  // rebuild deletes the old memo file (the counter hvljpono).
  kCounter,
  // The template with its records copied over the table every time (rawrpts,
  // filestat).
  kReplace,
  // Created from the template only when missing (xlsfile).
  kIfAbsent,
};

struct ManifestRow {
  const char* table;  // the structure's name (app/schema): "raw"
  UpdateRule rule;
};

// The 26 rows in the order of the run: dfilter, raw, rawparts, rinvloc, rhead, rsal,
// radj, rrcp, rquo, rord, rsalhst, radjhst, sleg, rrcphst, rquohst, rordhst, name (rows
// 1 to 17), vehicle, hvljpono, rtrans, rawtype, rawcat, rawsrce, rawrpts, xlsfile,
// filestat (18 to 26).
std::span<const ManifestRow> updhvlj_manifest();
// The 0-based index of row 18: the rows before it run after "QMR Files", the rest
// after "Vehicle Master Files".
inline constexpr size_t kVehicleRowsStart = 17;

// The folders of one update, as host paths without a trailing slash.
struct UpdateFolders {
  std::string templates;   // NEWTALVO
  std::string old_tables;  // OLDTALVO: made when an upgrade first needs it
  std::string data;        // cfsysdrv + cfi: every live table but dfilter
  std::string current;     // the current folder: dfilter, the grid-layout files
};

enum class TableOutcome {
  kNoTemplate,  // NEWTALVO has no template for the row: skipped, nothing done
  kCreated,     // the table did not exist and was made from its template
  kUpToDate,    // equal record size: not touched (records, index, deleted records)
  kRebuilt,     // rebuilt from the template with the old records appended
  kReplaced,    // the template copied over the existing table (kReplace)
  kKept,        // kIfAbsent and the table exists: not touched
  kInUse,       // held open by someone else: not touched
};

// Runs one manifest row over `folders`; the non-interactive core of the update, also
// used to install a new data folder. Template "<TABLE>.DBF" in folders.templates and
// the live table (templates::live_file_name, in folders.data or, for dfilter,
// folders.current) are found ignoring case; a table created here takes the live file
// name. Every table written is in the older format (0x03, or 0xF5 with memo fields).
//
// Locks: the record-size test opens the live table shared; a table that must be
// replaced or rebuilt is opened exclusively and held so until the new file is in
// place. Either open refused because the table is open elsewhere gives kInUse as
// the outcome (not as an error), the table untouched.
//
// A rebuild copies the live table's undeleted records into folders.old_tables under
// the live file name (replacing an earlier copy; the folder is made when missing),
// writes the template with its records under a temporary name beside the live table
// ("_upd<table>.dbf", a work-table name the index rebuild sweeps away should a crash
// leave it), appends the old copy's records by field name (table::append_from
// converts changed types and widths), and only then puts it, and its memo file when
// the new structure has memo fields, in place of the live files in one step
// (table::replace_table_files: killed at any point, the table opens as the old pair
// or the new one). The old index file
// stays behind, ignored (the new header's index flag is clear); an old memo file stays
// behind when the new structure has none, except for kCounter, which deletes it.
//
// Errors: the failing step's Status with the table's path. On any failure before the
// new files are committed the live table and its memo file are as they were (the
// temporary files are removed); after it, the new pair is put in place by the next
// open. An OLDTALVO copy made on the way may be left, which is harmless.
core::Result<TableOutcome> update_table(table::Catalog& catalog, const UpdateFolders& folders,
                                        const ManifestRow& row);

// Grid seeding for one saved-variable file `file` ("HVLJG1O.MEM") of the current
// folder: a file that is missing, cannot be read as a saved-variable file, or lacks
// `last_var` is replaced by the copy in folders.templates (any case), the user's
// layout lost; a complete file is left alone. Returns whether it was written. A
// missing template is not an error (nothing is written, false), as for a table
// without template. Errors: the file layer's Status for the copy.
core::Result<bool> seed_grid_file(core::Env& env, const UpdateFolders& folders,
                                  const std::string& file, const std::string& last_var);

// Copies NEWTALVO's FXPCOPY.EXE (any case) into the data folder as "fxpcopy.exe",
// over a file of that name in any case. Ok, copying nothing, when the template is
// missing; the file layer's Status naming the file otherwise.
core::Status copy_option_marker(core::Env& env, const UpdateFolders& folders);

// The folders of `program`: NEWTALVO and OLDTALVO under the current folder, the data
// folder (cfsysdrv + cfi). kNotFound for an unmapped drive.
core::Result<UpdateFolders> update_folders(const libs::Program& program);

// The whole run (file comment). Ok when it ended normally, at any step; otherwise the
// failure that stopped it (already shown to the user).
core::Status updhvlj(libs::Program& program);


}  // namespace temp
