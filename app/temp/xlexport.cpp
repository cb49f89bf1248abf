#include "app/temp/xlexport.h"

#include <vector>

#include "app/forms/xlexport.h"
#include "app/libs/quillmere_rpt.h"
#include "app/temp/hvljv9_app.h"
#include "platform/report/workbook.h"
#include "platform/ui/host.h"

namespace temp {

namespace {

ui::Answer ask(Program& program, std::string text, ui::Icon icon) {
  ui::MessageBox box;
  box.text = std::move(text);
  box.icon = icon;
  box.buttons = ui::Buttons::kYesNo;
  box.default_button = 2;
  return program.runtime().message_box(box);
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

std::string workbook_path(const data::Cursor& cursor) {
  return folder_of(cursor.table().path()) + cursor.alias() + ".xlsx";
}

core::Status xlexport(Program& program, const core::DateTime& created) {
  ui::Runtime& runtime = program.runtime();
  runtime.nowait_message(std::string(kCreatingFile));
  data::Session& session = program.main_session();
  data::Cursor* cursor = session.selected();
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
                                ".xlsx\nalready exists at location:\n" +
                                folder_of(workbook) +
                                "\nDo you want to delete it now and replace it?";
    if (ask(program, replace, ui::Icon::kQuestion) != ui::Answer::kYes) {
      return core::Status::Ok();
    }
    const std::string certain =
        "This will delete the exist file:\n" + workbook + "\nAre you certain?";
    if (ask(program, certain, ui::Icon::kExclamation) != ui::Answer::kYes) {
      return core::Status::Ok();
    }
    if (const core::Status removed = program.env().remove(workbook); !removed.ok()) {
      return forms::show_export_failure(runtime, removed);
    }
  }

  runtime.nowait_message("Developing Microsoft Excel File...\n\nPassing formatting information "
                         "to Excel.\n");
  std::vector<report::FieldInfo> columns;
  for (const table::Field& f : cursor->table().fields()) {
    columns.push_back(report::FieldInfo{f.name, f.type, f.width, f.decimals});
  }
  report::WorkbookOptions options;
  options.sheet_name = alias;
  options.header = workbook;
  options.created = created;
  libs::SessionSource source(session, alias);
  runtime.nowait_message("Developing Excel File Report\n\nsetting print area and final formatting");
  if (const core::Status written =
          report::write_table_workbook(program.env(), workbook, source, columns, options);
      !written.ok()) {
    return forms::show_export_failure(runtime, written);
  }

  ui::MessageBox ready;
  ready.text = std::string(kWorkbookReady);
  ready.icon = ui::Icon::kInformation;
  (void)runtime.message_box(ready);
  if (const core::Status opened = runtime.host().open_in_viewer(workbook); !opened.ok()) {
    ui::MessageBox box;
    box.text = workbook + " is saved but could not be opened:\n" + opened.message();
    box.icon = ui::Icon::kExclamation;
    (void)runtime.message_box(box);
  }
  return core::Status::Ok();
}

void register_xlexport(Program& program) {
  program.runtime().register_routine("temp/xlexport", [&program] { (void)xlexport(program); });
}

}  // namespace temp
