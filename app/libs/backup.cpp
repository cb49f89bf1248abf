/*
 * Moves the data folder into a zip archive and back, and runs the dialog that starts either job.
 * backup_place() turns the configuration into host paths, a step works on them, and an outcome
 * function turns the step's result into the text of a box. archive_dialog::run() joins the three
 * through the function pointers of its declaration, so backup and restore share one flow. Restore
 * prepares a complete new folder first and swaps it in last, so a failure while checking or
 * extracting leaves the data folder alone.
 */
#include "app/libs/backup.h"

#include "app/libs/layout.h"
#include "app/libs/messages.h"
#include "platform/core/path.h"
#include "platform/core/value.h"
#include "platform/ui/control.h"
#include "platform/ui/runtime.h"

namespace libs {

namespace {

// Trailing slashes go because names are built onto the result with "/" and a sibling folder is
// named from it: "/srv/data//" becomes "/srv/data". The size test keeps a lone "/" from becoming
// an empty path.
std::string folder_of(const BackupPlace& place) {
  std::string folder = place.data_folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool is_table_name(const std::string& name) {
  if (name.size() < 4) return false;
  return core::equals_ignore_case(std::string_view(name).substr(name.size() - 4), ".dbf");
}

// Turns a non-empty list of open tables into kInUse with their names, such as "tables in use:
// a.dbf, b.dbf". A folder that can't be listed or a table that can't be tested also stops the
// caller, with that failure's status.
core::Status refuse_when_in_use(table::Catalog& catalog, const std::string& folder) {
  INV_ASSIGN_OR_RETURN(const std::vector<std::string> busy, tables_in_use(catalog, folder));
  if (busy.empty()) return core::Status::Ok();
  std::string names;
  for (const std::string& name : busy) names += (names.empty() ? "" : ", ") + name;
  return core::Status::InUse("tables in use: " + names);
}

std::string counted(const framework::ArchiveCount& count) {
  return std::to_string(count.files) + (count.files == 1 ? " file, " : " files, ") +
         std::to_string(count.bytes) + " bytes.";
}

}  // namespace

std::string backup_archive_setting(std::string_view cfbakdrv) {
  return core::join_stored(core::trim_right(cfbakdrv), kBackupArchive);
}

core::Result<std::vector<std::string>> tables_in_use(table::Catalog& catalog,
                                                     const std::string& data_folder) {
  core::Env& env = catalog.env();
  INV_ASSIGN_OR_RETURN(const std::vector<core::DirEntry> entries, env.list(data_folder));
  std::vector<std::string> busy;
  for (const core::DirEntry& e : entries) {
    // A subfolder is skipped even when its name ends in ".dbf", since the in-use test is meant for
    // table files.
    if (e.is_dir || !is_table_name(e.name)) continue;
    INV_ASSIGN_OR_RETURN(const bool used, catalog.in_use(data_folder + "/" + e.name));
    if (used) busy.push_back(e.name);
  }
  return busy;
}

core::Result<framework::ArchiveCount> back_up_data(core::Env& env, const BackupPlace& place) {
  return framework::zip_folder(env, folder_of(place), place.archive);
}

core::Result<framework::ArchiveCount> restore_data(table::Catalog& catalog,
                                                   const BackupPlace& place) {
  core::Env& env = catalog.env();
  const std::string folder = folder_of(place);
  // The cheap checks come first, so a wrong path or an open table is reported before anything is
  // extracted.
  if (!env.is_dir(folder))
    return core::Status::NotFound("the data folder " + folder + " does not exist");
  if (!env.exists(place.archive)) {
    return core::Status::NotFound("the archive " + place.archive + " does not exist");
  }
  // Replacing the folder would take the archive away with the old files.
  if (framework::lexically_inside(folder, place.archive)) {
    return core::Status::InvalidArgument("the archive " + place.archive +
                                         " lies inside the data folder it would replace");
  }
  INV_RETURN_IF_ERROR(refuse_when_in_use(catalog, folder));

  // A new name is drawn until one is free, as the extraction needs a folder that does not exist
  // yet.
  std::string fresh = core::temporary_name(folder);
  while (env.exists(fresh)) fresh = core::temporary_name(folder);
  INV_ASSIGN_OR_RETURN(const framework::ArchiveCount count,
                       framework::unzip_to_new_folder(env, place.archive, fresh));
  // Someone may have opened a table while the archive was read.
  core::Status placed = refuse_when_in_use(catalog, folder);
  // The swap runs only if the second in-use test passed; otherwise placed keeps that refusal and
  // the old folder stays.
  if (placed.ok()) placed = framework::replace_folder(env, folder, fresh);
  // The extracted folder is still there when the swap was refused or failed. A failing clean-up is
  // ignored so that placed, the real reason, is what the caller gets.
  if (env.exists(fresh)) (void)framework::remove_tree(env, fresh);
  if (!placed.ok()) return placed;
  return count;
}

BackupOutcome backup_outcome(const BackupPlace& place,
                             const core::Result<framework::ArchiveCount>& result) {
  if (!result.ok()) {
    return {false, "The data files were not backed up:\n" + result.status().message()};
  }
  return {true, "The data files were backed up to " + place.archive + ".\n" + counted(*result)};
}

BackupOutcome restore_outcome(const BackupPlace& place,
                              const core::Result<framework::ArchiveCount>& result) {
  if (!result.ok()) {
    std::string text = "The data files were not restored:\n" + result.status().message();
    // The advice to close tables is added for kInUse alone, because closing them would not help
    // with the other failures.
    if (result.status().is(core::StatusCode::kInUse)) {
      text += "\nClose them on every workstation, then restore again.";
    }
    return {false, text};
  }
  return {true, "The data files were restored from " + place.archive + ".\n" + counted(*result)};
}

core::Result<BackupPlace> backup_place(const Program& program) {
  INV_ASSIGN_OR_RETURN(std::string archive,
                       program.host_path(backup_archive_setting(program.text_var("cfbakdrv"))));
  INV_ASSIGN_OR_RETURN(std::string data_folder, program.data_path());
  return BackupPlace{std::move(archive), std::move(data_folder)};
}

namespace {

const LayoutSpec kDialogLayout = {
    .top = 44, .button_width = 100, .button_height = 28, .button_gap = 20};
const std::vector<ControlDecl> kDialogControls = {
    {.kind = Ctl::kButton, .name = "cmdContinue", .caption = "Continue", .access = 'C',
     .place = Place::kBar},
    {.kind = Ctl::kButton, .name = "cmdExit", .caption = "Exit", .access = 'E',
     .place = Place::kBar},
};

}  // namespace

archive_dialog::archive_dialog(Program& program, std::string name, const ArchiveDialogDecl& decl)
    : rptform(program, std::move(name)), decl_(decl) {
  set_caption(decl_.caption);
  set_rect({0, 0, 420, 120});
  Label1->set_rect({8, 12, 404, 24});
  Label1->set_caption(decl_.title);
  place_controls(*this, kDialogControls, kDialogLayout);
  // release() follows run() whatever the outcome was, so another try means opening the dialog
  // again.
  find("cmdContinue")->on_click = [this] {
    run();
    release();
  };
  find("cmdExit")->on_click = [this] { release(); };
}

void archive_dialog::run() {
  ui::Runtime& rt = runtime();
  const core::Result<BackupPlace> place = backup_place(program());
  rt.nowait_message(decl_.wait);
  // When the paths could not be worked out the step is not called; their status becomes the
  // result, and the outcome function gets an empty BackupPlace. That works because both outcome
  // functions above read the place on success only.
  const core::Result<framework::ArchiveCount> result =
      place.ok() ? decl_.step(program(), *place)
                 : core::Result<framework::ArchiveCount>(place.status());
  // The wait text is taken down before the outcome's box opens.
  rt.clear_wait_window();
  const BackupOutcome outcome = decl_.outcome(place.ok() ? *place : BackupPlace{}, result);
  if (outcome.ok) {
    info_box(rt, outcome.text, decl_.caption);
  } else {
    stop_box(rt, outcome.text, decl_.caption);
  }
}

}  // namespace libs
