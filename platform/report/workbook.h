// The spreadsheet output: a layout's detail fields as the columns of an .xlsx workbook
// (libxlsxwriter), one row per record of the run.
//
// The sheet:
//   row 1      the column titles, bold (Arial 8);
//   row 2      empty;
//   rows 3..   one row per record, in the run's order, under the run-time condition and
//              the one-to-many relation exactly as the printed report;
//   last row   for every numeric column (N, F, B, I and Y fields, or numbers from
//              expressions) a SUM formula over the rows, stored with its value.
// Columns are the detail band's text elements (not those marked "export": false), left
// to right. Each column has the number format of its field's type: text and logical
// "@", currency "$#,##0.00", numbers "0" or "0." and one 0 per decimal, dates and
// datetimes "yyyy/mm/dd;@"; totals "#,##0" (with "." and the decimals), currency totals
// the currency format. Values go in as values (numbers as numbers, dates as dates), not
// as the report's formatted text.
// write_table_workbook() makes the same sheet from whole records: one column per given
// field, titled by its name, formatted by the type given for it.
// Page setup: rows 1 and 2 repeat on every page, the print area is A1 to the last
// total, left header the given text (the workbook's path by default), left footer the
// creation stamp, right footer "Page &P of &N", centred across the page, portrait,
// letter paper, one page wide. Column widths are fitted to the longest text.
#pragma once

#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/report/engine.h"
#include "platform/report/layout.h"
#include "platform/report/source.h"
#include "platform/ui/host.h"

namespace report {

struct WorkbookOptions {
  std::string sheet_name;  // "" = the layout's name
  std::string header;      // left header; "" = the workbook's path
  core::DateTime created;  // the footer's creation stamp; empty = now
  RunOptions run;          // the run-time condition
};

// Writes the workbook of `layout` over `source` to `path`, under a temporary name in
// the same folder renamed into place (core::write_file_atomic), so the file is the old
// one or the whole new one. libxlsxwriter writes only to named files of the host file
// system: the workbook is first built in the system's temporary folder, then copied
// through `env`.
// Failures: the preparation failures of run_report() (nothing written); the source's
// and evaluation failures; kOverflow for more rows than a sheet holds (1,048,573 after
// the titles and the totals); kIOError when libxlsxwriter fails (with its reason);
// the Env's failures. On failure `path` is unchanged.
core::Status write_workbook(core::Env& env, const std::string& path, const Layout& layout,
                            ReportSource& source, const WorkbookOptions& options = {});

// The workbook of whole records of the source's driving alias: one column per entry of
// `columns`, in that order, titled by its name and holding the field of that name,
// formatted and totalled by the entry's type and decimals (which may differ from the
// source's own: a table copied to the older format keeps its original types here).
// The sheet is named `options.sheet_name` ("Sheet1" when empty). Failures as
// write_workbook(); kInvalidArgument for no columns; kNotFound (nothing written) for a
// column the source does not have.
core::Status write_table_workbook(core::Env& env, const std::string& path, ReportSource& source,
                                  const std::vector<FieldInfo>& columns,
                                  const WorkbookOptions& options = {});

// "Created on Monday, March 4, 2024 @ 4:45pm": weekday, month, day without leading zero,
// year; the hour without leading zero and minus 12 from 13 to 23, two digits from 0 to
// 12 ("09:05am", "12:30pm", "00:15am"); "pm" from 12 on.
std::string creation_stamp(const core::DateTime& when);

// The report forms' spreadsheet output. With a `workbook_name`, the workbook is saved
// there and the host shows "Saved as " + the name (a message that does not wait);
// without one, it is written to a new file in `temp_folder` ("<layout>_<hex>.xlsx") and
// handed to the desktop's spreadsheet program (Host::open_in_viewer). Returns the path
// written. Failures: those of write_workbook() and of open_in_viewer().
core::Result<std::string> export_workbook(ui::Host& host, core::Env& env, const Layout& layout,
                                          ReportSource& source, const std::string& workbook_name,
                                          const std::string& temp_folder,
                                          const WorkbookOptions& options = {});

}  // namespace report
