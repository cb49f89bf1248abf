// temp/xlexport: the spreadsheet workbook of the table selected in the main data
// context (the export dialog's work table, forms/xlexport), written as .xlsx with the
// report engine's workbook writer and handed to the desktop's spreadsheet program.
//
// In order:
//   1. "Creating File." (not waiting).
//   2. No table selected: kNoTableSelected in a box, and nothing more.
//   3. The workbook W is the selected table's folder + its alias + ".xlsx". When W
//      exists, two Yes/No questions with No preselected (question icon, then
//      exclamation icon); No to either ends the export, two Yes delete W.
//   4. The workbook: every field of the table as a column in field order, titled by
//      its name; row 2 empty; one row per record; a totals row of SUM formulas under
//      the numeric columns; number formats by field type; page setup (report/workbook.h)
//      with W as the left header. Written under a temporary name and renamed to W.
//   5. kWorkbookReady (information icon), then W is opened in the desktop's viewer.
//
// The first failure (deleting W, writing the workbook) stops the export: a stop box
// shows forms::kExportErrorHeading and the reason, no success message follows and
// nothing is opened. A viewer that cannot open W is shown in an exclamation box; W
// stays saved.
#pragma once

#include <string>
#include <string_view>

#include "app/libs/program.h"
#include "platform/core/date.h"
#include "platform/core/status.h"
#include "platform/data/cursor.h"

namespace temp {

inline constexpr std::string_view kCreatingFile = "Creating File.";
inline constexpr std::string_view kNoTableSelected =
    "A table must be open in the currently selected work area\n"
    "in order for this program to work.";
inline constexpr std::string_view kWorkbookReady = "Your Excel File is Ready!";

// The workbook's path for the view `cursor`: the folder of its table file, its alias
// and ".xlsx".
std::string workbook_path(const data::Cursor& cursor);

// The export above over the main data context of `program`. `created` is the footer's
// creation stamp (empty: now). OK when the workbook was made, when nothing was selected
// and when the user declined to replace W; otherwise the failure that stopped it
// (already shown). The routine "temp/xlexport" runs it with the stamp of now.
core::Status xlexport(libs::Program& program, const core::DateTime& created = {});

}  // namespace temp
