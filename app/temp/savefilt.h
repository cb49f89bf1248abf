// temp/savefilt: forgets the saved filter of the main session's selected table
// (libs::forget_browse_filter over the current folder's dfilter): its `filter1` is
// blanked, its saved order kept. No screen or menu calls it.
#pragma once

#include "app/libs/program.h"

namespace temp {

// Blanks the selected table's saved filter; the table's own filter and order are not
// touched. Nothing happens without dfilter, without a selected table or without a
// saved record for it. A failure to read or write dfilter is shown in a stop box.
void savefilt(libs::Program& program);

}  // namespace temp
