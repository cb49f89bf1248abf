// forms/databack: the backup dialog, "Back Up Data". Continue shows "Backing Up Data
// Files - Please do not interrupt", zips the data folder (cfsysdrv + cfi) into
// PDATA.ZIP in the backup folder cfbakdrv (the current folder when it is empty),
// shows the outcome and closes; Exit closes. The rules are libs/backup.h.
#pragma once

#include <string>

#include "app/libs/backup.h"

namespace forms {

class databack : public libs::archive_dialog {
 public:
  databack(libs::Program& program, std::string name);
};

}  // namespace forms
