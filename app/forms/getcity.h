// forms/getcity: the city picker over the mail-route module's table `mail` (a sibling
// table of the data folder, opened under its own name; the dispatchers open the picker
// only when it exists). Caption and title "Select Mail Route (by City)"; a normal
// window, no buttons. Lists every route in city order: `city` "City", `tabval` "Mail
// Route", `state` "State", `zip` "Zip", `twp` "Township".
//
// A double click writes the chosen `city` into the pop-up target: by assignment when
// the target has "city" at positions 2 to 5 or no "."; otherwise into that field. For
// "rinvloc.city" the location record also takes the route's `state` and `zip`. Esc
// closes and writes nothing.
#pragma once

#include "app/libs/picker.h"

namespace forms {

const libs::PickerDecl& getcity();

}  // namespace forms
