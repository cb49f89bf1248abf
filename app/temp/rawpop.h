// temp/rawpop, temp/raw2pop and temp/raw3pop: the first pop-up dispatchers of the older
// inventory and road-inventory forms (fields of `raw`) and of the two item editors
// (the same master under the alias `raw2` of the item pickers and `rawpop` of the
// materials pickers), as rule tables of exact bindings (libs/dispatch.h).
// temp/rawpop tests only the budget table before "raw.code"; the editors' dispatchers
// also test the code tables and name them ("Inventory Category File not found", ...),
// and have no rule for the maintenance code. Any other target: libs::kNoPopup.
#pragma once

#include <vector>

#include "app/libs/dispatch.h"

namespace temp {

const std::vector<libs::Rule>& rawpop_rules();
const std::vector<libs::Rule>& raw2pop_rules();
const std::vector<libs::Rule>& raw3pop_rules();

}  // namespace temp
