// forms/xlexport: System > "Export Tables to Excel". A modal dialog on rptform in the
// main data context (DataContext::kMain); caption "XLEXPORT".
//
// Its table list is `xlsfile` of the data folder (optimistic table buffering), opened
// when the dialog loads (a table without a record gets a blank one, pending) and closed
// when it closes, so a path typed but not exported is dropped. Controls: the path field
// `txtfilename` (bound to xlsfile.filename, selected on entry), "Select Table to Export"
// (the file-open dialog for tables; its choice, or "" when cancelled, replaces the
// path), "Continue" (export_table() with the path; the dialog stays open) and "Exit".
// A missing or unreadable xlsfile refuses the dialog with the reason in a stop box.
#pragma once

#include <string>
#include <string_view>

#include "app/libs/program.h"
#include "app/libs/quillmere_rpt.h"
#include "platform/core/status.h"
#include "platform/ui/runtime.h"

namespace forms {

inline constexpr std::string_view kTableNotFound = "Can not find that table";
inline constexpr std::string_view kNoRecords = "There are no records in that table";
inline constexpr std::string_view kDeletingWorkFile = "deleting work file";
inline constexpr std::string_view kExportErrorHeading =
    "The error provided the following information";

// A failure that stops the export: a stop box of kExportErrorHeading and the reason.
// Returns `failure`.
core::Status show_export_failure(ui::Runtime& runtime, const core::Status& failure);

// "Continue", over the main data context of `program`:
//   1. no table file at `path` (trailing blanks removed; a stored path goes through the
//      drive table; any case): kTableNotFound, waiting for a key, and nothing more;
//   2. xlsfile's pending change is committed (when the alias is open);
//   3. the table's records that are not deleted, with every field but those kept in the
//      memo file, are copied in field order to a new work table ("_" and 7 letters or
//      digits) in the data folder, opened and selected under its name;
//   4. with at least one record the routine temp/xlexport runs on it, else kNoRecords
//      waits for a key;
//   5. the work table is closed, kDeletingWorkFile + its path without extension waits
//      for a key, and its files are deleted.
// Step 5 runs whenever step 3 made a work table, whatever happened in step 4. A failure
// of steps 3 and 5 is shown in a stop box headed kExportErrorHeading and returned; a
// missing temp/xlexport is reported by the runtime and returned; OK otherwise
// (temp/xlexport shows its own failures).
core::Status export_table(libs::Program& program, std::string_view path);

class xlexport : public libs::rptform {
 public:
  xlexport(libs::Program& program, std::string name);

 protected:
  bool load() override;
  void unload() override;

 private:
  void select_table();
  void continue_export();
};

}  // namespace forms
