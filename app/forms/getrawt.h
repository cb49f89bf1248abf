// forms/getrawt: the item type picker. Lists `rawtype` (its own view, in the order of tag `type`,
// unfiltered): the code `type` under "Type" and `desc` under "Description"; caption
// "Select Inventory Type", title "Inventory Type Table File"; a normal window, no buttons. A double
// click writes the chosen `type` into the pop-up target and closes; Esc closes and writes nothing.
//
// Key rule: the target is a variable, and gets the code by assignment, when it has
// "type" at positions 2 or 4 (btype, begtype), or no "." at all; otherwise it is "alias.field"
// and that field of the alias's current record takes the code ("raw.type", "rawpop.type"). Nothing
// else is filled.
#pragma once

#include "app/libs/picker.h"

namespace forms {

const libs::PickerDecl& getrawt();

}  // namespace forms
