// forms/databack: the backup dialog, "Back Up Data". Continue shows "Backing Up Data
// Files - Please do not interrupt", zips the data folder (cfsysdrv + cfi) into
// PDATA.ZIP in the backup folder cfbakdrv (the current folder when it is empty),
// shows the outcome and closes; Exit closes. The rules are libs/backup.h.
#pragma once

#include "app/libs/backup.h"
#include "app/libs/quillmere_rpt.h"

namespace temp {
class Program;
}  // namespace temp

namespace forms {

// The archive and the data folder of `program`'s configuration as host paths.
// kNotFound for a drive that is not mapped.
core::Result<libs::BackupPlace> backup_place(temp::Program& program);

class databack : public libs::rptform {
 public:
  // `program` must outlive the form.
  explicit databack(temp::Program& program);

  // Continue's step, before the dialog closes.
  void back_up();

 private:
  temp::Program& program_;
};

// Registers "forms/databack".
void register_databack(temp::Program& program);

}  // namespace forms
