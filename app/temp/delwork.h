// temp/delwork: the work-table sweep that ends the index rebuild.
//
// Work tables of reports, ordering runs and the table export are named with a digit
// or "_" first (8 digits, or "_" and seven letters and digits); no permanent table
// is. For every table file (".dbf", any case) of the data folder whose name begins so,
// the sweep takes the table's open-mode lock exclusively, the lock every open of the
// table holds shared, and only then deletes the table file, its memo file (".fpt",
// ".dbt"), its structural index (".cdx") and a single-tag index of that name
// (".idx"), each where it exists (any case), the lock held throughout. A work table
// that this run or another workstation still has open, such as a report's, is
// left alone, with all its files.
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

#include "app/temp/hvljv9_app.h"

namespace temp {

inline constexpr std::string_view kKeyboardMacroExtension = ".kbm";

// What one sweep deleted (host paths, in the order deleted) and the work tables it
// left because they were in use.
struct DelworkResult {
  std::vector<std::string> deleted;
  std::vector<std::string> in_use;
};

DelworkResult delwork(Program& program);

}  // namespace temp
