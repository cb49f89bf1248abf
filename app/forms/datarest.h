// forms/datarest: the restore dialog, "Restore Data". Continue shows "Restoring Data
// Files - Please do not interrupt", restores the data folder (cfsysdrv + cfi) from
// PDATA.ZIP in the backup folder cfbakdrv (the current folder when it is empty) as
// libs/backup.h says (refused while a table of the folder is open or an entry would
// leave the folder), shows the outcome and closes; Exit closes.
#pragma once

#include <string>

#include "app/libs/backup.h"

namespace forms {

class datarest : public libs::archive_dialog {
 public:
  datarest(libs::Program& program, std::string name);
};

}  // namespace forms
