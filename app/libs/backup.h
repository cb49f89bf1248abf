// The module's backup and restore of the data folder: the whole folder into the zip
// archive PDATA.ZIP in the backup folder, and back. The archive work itself is
// platform/framework/archive.h; this file holds the module's rules around it and the
// base of the backup and restore dialogs (forms/databack, forms/datarest).
//
// Backup: every file of the data folder (and of its subfolders) is archived; the
// archive is written under a temporary name and renamed over the old one.
// Restore: refused while any table (.dbf) of the data folder is open, by this run or
// any other program, and while an entry of the archive names an absolute path or
// leaves the folder (".."). The archive is extracted into a new folder beside the data
// folder, the in-use test runs again, and the new folder then takes the data folder's
// place as a whole: afterwards the data folder holds exactly the archive's files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/libs/quillmere_rpt.h"

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/framework/archive.h"
#include "platform/table/table.h"

namespace libs {

inline constexpr std::string_view kBackupArchive = "PDATA.ZIP";

// Where a backup goes and what it holds, as host paths.
struct BackupPlace {
  std::string archive;      // the archive's file
  std::string data_folder;  // the folder archived and restored
};

// The stored form of the archive's path: the backup folder setting (trimmed) joined
// with PDATA.ZIP; an empty setting gives "PDATA.ZIP", the current folder's.
std::string backup_archive_setting(std::string_view cfbakdrv);

// The data folder's tables (files ending ".dbf" in any case) that are open now, by this
// catalog or by another program, by file name in folder order.
core::Result<std::vector<std::string>> tables_in_use(table::Catalog& catalog,
                                                     const std::string& data_folder);

// Archives the data folder into the archive (framework::zip_folder).
core::Result<framework::ArchiveCount> back_up_data(core::Env& env, const BackupPlace& place);

// Restores the data folder from the archive as the file comment says. kInUse naming
// the tables when one is open (before or after the extraction; nothing changed);
// kNotFound for a missing archive or data folder; the failures of
// framework::unzip_to_new_folder and framework::replace_folder otherwise, with the data
// folder unchanged (except the one case replace_folder describes).
core::Result<framework::ArchiveCount> restore_data(table::Catalog& catalog,
                                                   const BackupPlace& place);

// What the dialogs show when they are done: the outcome, or why nothing was done.
struct BackupOutcome {
  bool ok = false;
  std::string text;
};
BackupOutcome backup_outcome(const BackupPlace& place,
                             const core::Result<framework::ArchiveCount>& result);
BackupOutcome restore_outcome(const BackupPlace& place,
                              const core::Result<framework::ArchiveCount>& result);

// The archive and the data folder of `program`'s configuration as host paths: the
// archive backup_archive_setting(cfbakdrv), the folder cfsysdrv + cfi. kNotFound for a
// drive that is not mapped.
core::Result<BackupPlace> backup_place(const Program& program);

// What one of the two dialogs is: its texts and its step.
using ArchiveStep =
    core::Result<framework::ArchiveCount> (*)(Program& program, const BackupPlace& place);
using OutcomeText = BackupOutcome (*)(const BackupPlace&,
                                      const core::Result<framework::ArchiveCount>&);
struct ArchiveDialogDecl {
  std::string caption;  // the window's caption, and the title of the outcome's box
  std::string title;    // Label1
  std::string wait;     // shown, without waiting, while the step runs
  ArchiveStep step = nullptr;
  OutcomeText outcome = nullptr;
};

// The backup and restore dialogs: caption and Label1 from the declaration, the buttons
// "Continue" (access key C: run(), then the dialog closes) and "Exit" (access key E:
// the dialog closes). The dialog offers no pop-ups. `decl` must outlive the form.
class archive_dialog : public rptform {
 public:
  archive_dialog(Program& program, std::string name, const ArchiveDialogDecl& decl);

  // Continue's step: the wait text shows while the step runs on backup_place() (the
  // reason the place could not be worked out stands as the step's failure); then the
  // outcome's text in a box titled with the caption, the information icon when it
  // succeeded, the stop icon when not.
  void run();

 private:
  const ArchiveDialogDecl& decl_;
};

}  // namespace libs
