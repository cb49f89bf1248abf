#include "app/forms/xlexport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/quillmere.h"
#include "app/temp/hvljv9_app.h"
#include "platform/core/path.h"
#include "platform/data/query.h"
#include "platform/data/work_table.h"
#include "platform/ui/host.h"

namespace forms {

namespace {

// The records of the table at `table_path` that are not deleted, without the fields
// kept in the memo file, as a new work table in `folder`.
core::Result<data::QueryResult> copy_to_work_table(table::Catalog& catalog,
                                                   const std::string& table_path,
                                                   const std::string& folder) {
  table::OpenOptions shared;
  shared.read_only = true;
  INV_ASSIGN_OR_RETURN(std::shared_ptr<table::Table> chosen, catalog.open(table_path, shared));
  data::Query query;
  query.from = data::QuerySource{chosen, "first"};
  if (chosen->has_memo_fields()) {
    for (const table::Field& f : chosen->fields()) {
      if (!f.is_memo()) {
        query.select("first." + f.name, f.name);
      }
    }
  }
  data::WorkTableOptions options;
  options.form = data::WorkTableNameForm::kUnderscore;
  return data::select_into_work_table(query, catalog, folder, options);
}

}  // namespace

core::Status show_export_failure(ui::Runtime& runtime, const core::Status& failure) {
  ui::MessageBox box;
  box.text = std::string(kExportErrorHeading) + "\n" + failure.message();
  box.icon = ui::Icon::kStop;
  (void)runtime.message_box(box);
  return failure;
}

core::Status export_table(temp::Program& program, std::string_view path) {
  ui::Runtime& runtime = program.runtime();
  data::Session& session = program.main_session();
  core::Result<std::string> table_path = program.host_path(core::trim_right(path));
  if (table_path.ok()) {
    table_path = core::find_file(program.env(), *table_path);
  }
  if (!table_path.ok() || program.env().is_dir(*table_path)) {
    runtime.wait_message(std::string(kTableNotFound));
    return core::Status::Ok();
  }
  if (data::Cursor* remembered = session.find("xlsfile"); remembered != nullptr) {
    libs::HostCommitUi commit_ui(runtime);
    (void)remembered->commit(commit_ui);  // a failure is the commit's own message
  }

  INV_ASSIGN_OR_RETURN(const std::string folder, program.data_path());
  core::Result<data::QueryResult> work =
      copy_to_work_table(program.catalog(), *table_path, folder);
  if (!work.ok()) {
    return show_export_failure(runtime, work.status());
  }
  const std::string name = work->name;
  const uint32_t rows = work->rows;
  core::Status outcome = core::Status::Ok();
  {
    data::UseOptions use;
    auto opened = session.use_table(std::move(work->table), name, work->nulls, use);
    work->nulls.reset();
    if (!opened.ok()) {
      outcome = show_export_failure(runtime, opened.status());
    } else if (rows == 0) {
      runtime.wait_message(std::string(kNoRecords));
    } else if (const core::Status ran = runtime.run_routine("temp/xlexport"); !ran.ok()) {
      outcome = show_export_failure(runtime, ran);
    }
  }
  (void)session.close(name);

  core::Result<std::string> stem = core::path_in_folder(folder, name);
  runtime.wait_message(std::string(kDeletingWorkFile) + (stem.ok() ? *stem : name));
  if (const core::Status deleted = data::delete_work_table(program.catalog(), folder, name);
      !deleted.ok() && outcome.ok()) {
    outcome = show_export_failure(runtime, deleted);
  }
  return outcome;
}

// --- the dialog --------------------------------------------------------------------

xlexport::xlexport(temp::Program& program)
    : rptform(program.runtime(), "forms/xlexport", program.main_session()), program_(program) {
  set_modal(true);
  set_caption("XLEXPORT");
  set_rect(ui::Rect{0, 0, 560, 170});
  set_data(std::make_shared<libs::SessionBinding>(session()));
  Label1->set_caption("Export a System Table to an Excel Workbook");

  txtfilename = &add<ui::TextBox>("txtfilename", ui::Rect{16, 44, 528, 24});
  txtfilename->set_binding("xlsfile.filename");
  txtfilename->set_select_on_entry(true);
  txtfilename->set_tab_index(1);

  cmdselect = &add<ui::CommandButton>("cmdselect", ui::Rect{16, 80, 200, 28});
  cmdselect->set_caption_with_key("\\<Select Table to Export");
  cmdselect->set_tab_index(2);
  cmdselect->on_click = [this] { select_table(); };

  cmdcontinue = &add<ui::CommandButton>("cmdcontinue", ui::Rect{16, 124, 120, 28});
  cmdcontinue->set_caption("Continue");
  cmdcontinue->set_tab_index(3);
  cmdcontinue->on_click = [this] {
    const core::Value path = txtfilename->value();
    (void)export_table(program_, path.kind() == core::ValueKind::kText ? path.as_text() : "");
    refresh();
  };

  cmdexit = &add<ui::CommandButton>("cmdexit", ui::Rect{424, 124, 120, 28});
  cmdexit->set_caption("Exit");
  cmdexit->set_tab_index(4);
  cmdexit->on_click = [this] { release(); };
}

bool xlexport::load() {
  if (!rptform::load()) {
    return false;
  }
  auto refuse = [this](const core::Status& why) {
    ui::MessageBox box;
    box.text = why.message();
    box.icon = ui::Icon::kStop;
    (void)runtime().message_box(box);
    return false;
  };
  core::Result<std::string> path = program_.data_path("xlsfile");
  if (path.ok()) {
    path = core::find_table(program_.env(), *path);
  }
  if (!path.ok()) {
    return refuse(path.status());
  }
  data::UseOptions use;
  use.alias = "xlsfile";
  use.buffering = data::Buffering::kOptimisticTable;
  auto cursor = session().use(*path, use);
  if (!cursor.ok()) {
    return refuse(cursor.status());
  }
  if ((*cursor)->record_count() == 0) {
    if (const core::Status added = (*cursor)->append(); !added.ok()) {
      (void)session().close("xlsfile");
      return refuse(added);
    }
  }
  return true;
}

void xlexport::unload() { (void)session().close("xlsfile"); }

void xlexport::select_table() {
  ui::FileDialog dialog;
  dialog.title = "Select Table to Export";
  dialog.types = {ui::FileType{"Tables", {"*.dbf"}}};
  const core::Value current = txtfilename->value();
  if (current.kind() == core::ValueKind::kText) {
    dialog.initial = std::string(core::trim_right(current.as_text()));
  }
  const std::optional<std::string> chosen = runtime().host().file_dialog(dialog);
  (void)txtfilename->set_value(core::Value::text(chosen.value_or("")));
}

void register_xlexport(temp::Program& program) {
  program.runtime().register_form(
      "forms/xlexport", [&program](ui::Runtime&) { return std::make_unique<xlexport>(program); });
}

}  // namespace forms
