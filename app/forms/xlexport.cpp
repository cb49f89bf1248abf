/*
 * Exports a chosen table by copying its records to a temporary work table, opening that in the
 * main session and running `temp/xlexport` on it. The dialog supplies the path, which is bound to
 * a record of `xlsfile` and so remembered between uses. `export_table` does the work without
 * needing the dialog: it checks the path, commits the remembered one, makes the copy, runs the
 * routine, then closes and deletes the copy. The close must come before the delete, and both also
 * happen when the copy is empty or the export fails.
 */
#include "app/forms/xlexport.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/layout.h"
#include "app/libs/messages.h"
#include "platform/bind/session_binding.h"
#include "platform/core/path.h"
#include "platform/data/query.h"
#include "platform/data/work_table.h"
#include "platform/ui/control.h"
#include "platform/ui/host.h"

namespace forms {

namespace {

using libs::Ctl;
using libs::Place;

const libs::LayoutSpec kLayout = {
    .top = 44,
    .columns = {{16, 0, 16}},
    .button_width = 120,
    .button_height = 28,
    .button_gap = 40,
    .bar_gap = 20,
};

const std::vector<libs::ControlDecl> kControls = {
    {.name = "txtfilename", .binding = "xlsfile.filename", .width = 528},
    {.kind = Ctl::kButton, .name = "cmdselect", .caption = "Select Table to Export", .width = 200,
     .access = 'S'},
    {.kind = Ctl::kButton, .name = "cmdcontinue", .caption = "Continue", .place = Place::kBar},
    {.kind = Ctl::kButton, .name = "cmdexit", .caption = "Exit", .place = Place::kBar},
};

// The records of the table at `table_path` that are not deleted, without the fields
// kept in the memo file, as a new work table in `folder`.
core::Result<data::QueryResult> copy_to_work_table(table::Catalog& catalog,
                                                   const std::string& table_path,
                                                   const std::string& folder) {
  table::OpenOptions shared;
  // The source is only read, so it is opened without write access.
  shared.read_only = true;
  INV_ASSIGN_OR_RETURN(std::shared_ptr<table::Table> chosen, catalog.open(table_path, shared));
  data::Query query;
  query.from = data::QuerySource{chosen, "first"};
  // Naming the ordinary fields one by one is what leaves the memo fields out. A table without memo
  // fields needs no list, and the query keeps its default selection.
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

// Gives an empty string for a null or other non-text value, so callers can trim or pass on the
// result without checking its kind.
std::string text_of(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? v.as_text() : "";
}

}  // namespace

// Hands the same failure back, so a caller can report it and return or store it in one expression.
core::Status show_export_failure(ui::Runtime& runtime, const core::Status& failure) {
  libs::stop_box(runtime, std::string(kExportErrorHeading) + "\n" + failure.message());
  return failure;
}

// A path that is not found and a table without records are told to the user but return Ok; an
// error status is kept for steps that failed.
core::Status export_table(libs::Program& program, std::string_view path) {
  ui::Runtime& runtime = program.runtime();
  data::Session& session = program.main_session();
  // Trailing blanks are trimmed because a value from a table field can be padded to the field's
  // width.
  core::Result<std::string> table_path = program.host_path(core::trim_right(path));
  if (table_path.ok()) {
    table_path = core::find_file(program.env(), *table_path);
  }
  if (!table_path.ok() || program.env().is_dir(*table_path)) {
    libs::transient(runtime, std::string(kTableNotFound));
    return core::Status::Ok();
  }
  // The dialog runs in the main data context, so its pending path is found here. Committing before
  // the copy keeps the path even if the export then fails; a caller without `xlsfile` open skips
  // this step.
  if (data::Cursor* remembered = session.find("xlsfile"); remembered != nullptr) {
    bind::HostCommitUi commit_ui(runtime);
    (void)remembered->commit(commit_ui);  // a failure is the commit's own message
  }

  INV_ASSIGN_OR_RETURN(const std::string folder, program.data_path());
  core::Result<data::QueryResult> work =
      copy_to_work_table(program.catalog(), *table_path, folder);
  if (!work.ok()) {
    return show_export_failure(runtime, work.status());
  }
  // Taken out now because `work` gives up its table below, while the name is still needed for
  // closing, the message and the deletion.
  const std::string name = work->name;
  const uint32_t rows = work->rows;
  core::Status outcome = core::Status::Ok();
  {
    data::UseOptions use;
    auto opened = session.use_table(std::move(work->table), name, work->nulls, use);
    // With the table moved into the session and this reference dropped, `work` no longer holds on
    // to what the close and the deletion have to release.
    work->nulls.reset();
    if (!opened.ok()) {
      outcome = show_export_failure(runtime, opened.status());
    } else if (rows == 0) {
      libs::transient(runtime, std::string(kNoRecords));
    } else {
      // temp/xlexport shows its own failures; a missing one the runtime reports.
      outcome = runtime.run_routine("temp/xlexport");
    }
  }
  (void)session.close(name);

  // The path serves the message alone; if it cannot be formed, the bare name is shown.
  core::Result<std::string> stem = core::path_in_folder(folder, name);
  libs::transient(runtime, std::string(kDeletingWorkFile) + (stem.ok() ? *stem : name));
  // A failed deletion is shown and returned only if everything before it succeeded, so an earlier
  // failure stays the reported outcome.
  if (const core::Status deleted = data::delete_work_table(program.catalog(), folder, name);
      !deleted.ok() && outcome.ok()) {
    outcome = show_export_failure(runtime, deleted);
  }
  return outcome;
}

// --- the dialog --------------------------------------------------------------------

xlexport::xlexport(libs::Program& program, std::string name)
    : rptform(program, std::move(name), libs::DataContext::kMain) {
  set_modal(true);
  set_caption("XLEXPORT");
  set_rect(ui::Rect{0, 0, 560, 170});
  Label1->set_caption("Export a System Table to an Excel Workbook");
  libs::place_controls(*this, kControls, kLayout);
  find_as<ui::TextBox>("txtfilename")->set_select_on_entry(true);
  find("cmdselect")->on_click = [this] { select_table(); };
  find("cmdcontinue")->on_click = [this] { continue_export(); };
  find("cmdexit")->on_click = [this] { release(); };
}

bool xlexport::load() {
  if (!rptform::load()) {
    return false;
  }
  data::UseOptions use;
  // Keeps a typed path pending until `export_table` commits it.
  use.buffering = data::Buffering::kOptimisticTable;
  core::Result<data::Cursor*> cursor = use_table("xlsfile", use);
  core::Status opened = cursor.status();
  // The text box needs a record to be bound to, so an empty `xlsfile` gets one. If the append
  // fails, the cursor is closed again before the form is refused.
  if (cursor.ok() && (*cursor)->record_count() == 0) {
    opened = (*cursor)->append();
    if (!opened.ok()) {
      (void)session().close("xlsfile");
    }
  }
  if (!opened.ok()) {
    libs::stop_box(runtime(), opened.message());
    return false;
  }
  return true;
}

// Undoes the opening done in `load`, while the base class still has its session.
void xlexport::unload() {
  (void)session().close("xlsfile");
  rptform::unload();
}

void xlexport::select_table() {
  ui::Control* path = find("txtfilename");
  ui::FileDialog dialog;
  dialog.title = "Select Table to Export";
  dialog.types = {ui::FileType{"Tables", {"*.dbf"}}};
  dialog.initial = std::string(core::trim_right(text_of(path->value())));
  // A cancelled dialog yields no path, which becomes an empty text and clears the box.
  const std::optional<std::string> chosen = runtime().host().file_dialog(dialog);
  (void)path->set_value(core::Value::text(chosen.value_or("")));
}

void xlexport::continue_export() {
  (void)export_table(program(), text_of(find("txtfilename")->value()));  // shown already
  // Runs whatever the outcome, and the dialog stays open for another table.
  refresh();
}

namespace {
const libs::DeclareForm<xlexport> kDeclared("forms/xlexport");
}  // namespace

}  // namespace forms
