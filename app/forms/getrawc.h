// forms/getrawc: the category picker. Lists `rawcat` (its own view, in the order of tag `cat`,
// unfiltered): the code `cat` under "Category" and `desc` under "Description"; caption
// "Select Inventory Category", title "Inventory Category Table File"; a normal window, no buttons.
// A double click writes the chosen `cat` into the pop-up target and closes; Esc closes and writes
// nothing.
//
// Key rule: the target is a variable, and gets the code by assignment, when it has
// "cat" at positions 2 or 4 (bcat, begcat), or no "." at all; otherwise it is "alias.field"
// and that field of the alias's current record takes the code ("raw.catagory", "rrcp.catagory").
// Nothing else is filled.
#pragma once

#include "app/libs/picker.h"

namespace forms {

const libs::PickerDecl& getrawc();

}  // namespace forms
