// temp/delwork: the work-table sweep that ends the index rebuild.
//
// The work tables of the data folder go by the data layer's sweep
// (data::sweep_work_tables): every table named with a digit or "_" first that nobody
// has open, with its memo and index files; one that this run or another workstation
// still has open, such as a report's, is left alone, with all its files.
//
// Then saved keyboard-macro files of the program folder (cfsysdrv) are deleted:
// files with kKeyboardMacroExtension. This platform saves no keyboard macros, so
// normally there are none and this step deletes nothing; the extension is the one
// such files would carry.
//
// Nothing is shown. Files that cannot be deleted are left (the next sweep tries
// again); the sweep goes on with the others.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/data/work_table.h"

#include "app/libs/program.h"

namespace temp {

inline constexpr std::string_view kKeyboardMacroExtension = ".kbm";

// What one sweep deleted (host paths, in the order deleted: the work tables, then the
// macro files) and the work tables it left because they were in use.
using DelworkResult = data::SweepResult;

DelworkResult delwork(libs::Program& program);

}  // namespace temp
