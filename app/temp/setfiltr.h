// temp/setfiltr: puts the saved filter and order of the main session's selected table
// back on it (libs::restore_browse_filter over the current folder's dfilter). No
// screen or menu calls it; it is registered for programs that do.
#pragma once

#include "app/libs/program.h"

namespace temp {

// Restores the selected table's saved order and filter. Nothing happens without
// dfilter, without a selected table or without a saved record for it. A failure
// (dfilter unreadable, a saved tag or filter the table cannot take) is shown in a
// stop box and leaves the table's order and filter as they were.
void setfiltr(libs::Program& program);


}  // namespace temp
