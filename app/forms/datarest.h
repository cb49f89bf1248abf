// forms/datarest: the restore dialog, "Restore Data". Continue shows "Restoring Data
// Files - Please do not interrupt", restores the data folder (cfsysdrv + cfi) from
// PDATA.ZIP in the backup folder cfbakdrv (the current folder when it is empty) as
// libs/backup.h says (refused while a table of the folder is open or an entry would
// leave the folder), shows the outcome and closes; Exit closes.
#pragma once

#include "app/libs/quillmere_rpt.h"

namespace temp {
class Program;
}  // namespace temp

namespace forms {

class datarest : public libs::rptform {
 public:
  // `program` must outlive the form.
  explicit datarest(temp::Program& program);

  // Continue's step, before the dialog closes.
  void restore();

 private:
  temp::Program& program_;
};

// Registers "forms/datarest".
void register_datarest(temp::Program& program);

}  // namespace forms
