// forms/getraws: the item source picker. Lists `rawsrce` (its own view, in the order of tag `srce`,
// unfiltered): the code `srce` under "Source" and `desc` under "Description"; caption
// "Select Inventory Source", title "Inventory Source Table File"; a normal window, no buttons. A
// double click writes the chosen `srce` into the pop-up target and closes; Esc closes and writes
// nothing.
//
// Key rule: the target is a variable, and gets the code by assignment, when it has
// "srce" at positions 2 or 4 (bsrce, endsrce), or no "." at all; otherwise it is "alias.field"
// and that field of the alias's current record takes the code ("raw.invsrce"). Nothing else is
// filled.
#pragma once

#include "app/libs/picker.h"

namespace forms {

const libs::PickerDecl& getraws();

}  // namespace forms
