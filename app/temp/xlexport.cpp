/*
 * Turns the selected table into a workbook beside its table file and opens the result in the
 * viewer. xlexport() takes the cursor's alias and folder, and from them come the workbook path,
 * the sheet name and the record source. An existing workbook is removed only after two
 * confirmations and before any column is gathered. Each early return leaves the later steps
 * undone, so the viewer only sees a workbook that was written.
 */
#include "app/temp/xlexport.h"

#include <utility>
#include <vector>

#include "app/forms/xlexport.h"
#include "app/libs/declare.h"
#include "app/libs/messages.h"
#include "platform/bind/session_source.h"
#include "platform/report/workbook.h"
#include "platform/ui/host.h"

namespace temp {

namespace {

// The slash stays on the result so a file name can be appended directly: "data/raw.dbf" gives
// "data/", and a path without a slash gives "".
std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

// The name comes from the alias, not from the table file: "data/raw.dbf" open under the alias
// "work" gives "data/work.xlsx".
std::string workbook_path(const data::Cursor& cursor) {
  return folder_of(cursor.table().path()) + cursor.alias() + ".xlsx";
}

core::Status xlexport(libs::Program& program, const core::DateTime& created) {
  ui::Runtime& runtime = program.runtime();
  runtime.nowait_message(std::string(kCreatingFile));
  data::Session& session = program.main_session();
  data::Cursor* cursor = session.selected();
  // This test must precede the alias and path lines below, which dereference the cursor.
  if (cursor == nullptr) {
    ui::MessageBox box;
    box.text = std::string(kNoTableSelected);
    (void)runtime.message_box(box);
    return core::Status::Ok();
  }
  const std::string alias = cursor->alias();
  const std::string workbook = workbook_path(*cursor);
  if (program.env().exists(workbook)) {
    const std::string replace = "An Excel file by the name of " + alias +
                                ".xlsx\nalready exists at location:\n" + folder_of(workbook) +
                                "\nDo you want to delete it now and replace it?";
    if (!libs::yes_no(runtime, replace, "", {.no_preselected = true})) {
      return core::Status::Ok();
    }
    const std::string certain =
        "This will delete the exist file:\n" + workbook + "\nAre you certain?";
    if (!libs::yes_no(runtime, certain, "",
                      {.icon = ui::Icon::kExclamation, .no_preselected = true})) {
      return core::Status::Ok();
    }
    if (const core::Status removed = program.env().remove(workbook); !removed.ok()) {
      return forms::show_export_failure(runtime, removed);
    }
  }

  runtime.nowait_message("Developing Microsoft Excel File...\n\nPassing formatting information "
                         "to Excel.\n");
  std::vector<report::FieldInfo> columns;
  // Columns keep the table's field order, with type, width and decimals passed along for the
  // writer.
  for (const table::Field& f : cursor->table().fields()) {
    columns.push_back(report::FieldInfo{f.name, f.type, f.width, f.decimals});
  }
  report::WorkbookOptions options;
  options.sheet_name = alias;
  options.header = workbook;
  options.created = created;
  // The source finds its records through the session by alias, so the table has to stay open under
  // that alias until the writer returns.
  bind::SessionSource source(session, alias);
  runtime.nowait_message("Developing Excel File Report\n\nsetting print area and final formatting");
  if (const core::Status written =
          report::write_table_workbook(program.env(), workbook, source, columns, options);
      !written.ok()) {
    return forms::show_export_failure(runtime, written);
  }

  libs::info_box(runtime, std::string(kWorkbookReady));
  // A viewer failure is only shown; the status stays OK because the workbook is already written.
  if (const core::Status opened = runtime.host().open_in_viewer(workbook); !opened.ok()) {
    ui::MessageBox box;
    box.text = workbook + " is saved but could not be opened:\n" + opened.message();
    box.icon = ui::Icon::kExclamation;
    (void)runtime.message_box(box);
  }
  return core::Status::Ok();
}

namespace {
// Its failures are shown by itself, under the export's heading.
const libs::DeclareRoutine kDeclared("temp/xlexport",
                                     [](libs::Program& p) { (void)xlexport(p); });
}  // namespace

}  // namespace temp
