// temp/hvljpop and temp/hvljpop2: the first and second pop-up dispatchers of the
// entry, maintenance, browse and settings forms (libs/dispatch.h), as rule tables in
// the order they are tried.
//
// temp/hvljpop holds the rows of the pickers the module has so far, the location
// picker's: the exact targets "raw.loc", "rquo.loc", "rord.loc", "rrcp.loc",
// "rsal.loc", "radj.loc", "workfile.loc", and the variable patterns "invloc" at 3,
// "loc" at 4 and "loc" at 2, which need the location table rinvloc ("Inventory
// Locations File not found"). temp/hvljpop2 has no row yet. Any other target:
// libs::kNoPopup.
#pragma once

#include <vector>

#include "app/libs/dispatch.h"

namespace temp {

const std::vector<libs::Rule>& hvljpop_rules();
const std::vector<libs::Rule>& hvljpop2_rules();

}  // namespace temp
