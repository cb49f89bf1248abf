// forms/getinvl: the location picker. Lists the locations of `rinvloc` (its own view,
// in the order of tag `loc`, unfiltered): the code `loc` under "Location" and the
// facility name `cname`; caption and title "Select Inventory Location"; a normal
// window, no buttons. A double click writes the chosen `loc` into the pop-up target
// and closes; Esc closes and writes nothing.
//
// Key rule: the target is a variable, and gets the code by assignment, when it has
// "invloc" at positions 3 to 8, "loc" at 4 to 6 or at 2 to 4 (cfinvloc, begloc, endloc,
// cloct, nloct), "matloc" at 2 to 7 (the road-maintenance module's variables), or no
// "." at all; otherwise it is "alias.field" and that field of the alias's current
// record takes the code ("raw.loc", "rsal.loc", "kvtfmast.location"). Nothing else is
// filled.
#pragma once

#include "app/libs/picker.h"

namespace forms {

const libs::PickerDecl& getinvl();

}  // namespace forms
