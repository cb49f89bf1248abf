// forms/getmatsi and its sort twin forms/getmutcd: the sign-inventory item pickers,
// caption and title "Select Sign Inventory", maximised, over `raw` under the alias
// rawpop: every road-inventory item (anotheri "Y"), at every location, whatever its
// active flag and whatever cfinvloc holds. Nine columns: "Inventory Item" tagnum,
// "MUTCD" legend, "Qty Hand", "Description", "Blank Material" mattype, "Sheeting"
// manuf, "Size", "Back Color", "Legend Color"; getmutcd shows the legend first.
//
//   picker           opens in tag   own button re-sorts by
//   forms/getmatsi   tagnum         rtag ("Inventory Item")
//   forms/getmutcd   legend         legend ("MUTCD Code")
// The other sort button closes the picker and opens the twin. No location buttons, no
// added item, no editor.
//
// Key rule: the materials pickers' (forms/getmatgp). Fill rules:
// materials_fills(true).
#pragma once

#include "app/libs/picker.h"

namespace forms {

const libs::PickerDecl& getmatsi();
const libs::PickerDecl& getmutcd();

}  // namespace forms
