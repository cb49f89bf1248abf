// forms/brsraw: the inventory master browse selection screen, and the declaration its
// road-inventory twin forms/brsrawrd shares (libs/browse_frame.h).
//
// Over the entry form's `raw`: the fifteen From/To bounds of the item master, the sort,
// edit, quantity-on-hand edit and active choices, F10 through temp/popqmrr. The base
// term passes every record whose alternate vendor number is 0 or more; "Active" adds
// UPPER(acode) = "Y" (a blank flag is left out), "Inactive" UPPER(acode) = "N". The
// browse window shows thirty columns ("Another Inventory?" takes only Y or N) and
// binds F1 to F4 to the history views temp/viewrrcp, temp/viewrsal, temp/viewradj and
// temp/viewmfgr while it is open. Edit modes: "No" looks only (layout "rawNE"); "Yes"
// with "Allow Editing QTY ON HAND?" "No" edits every column but "Qty. On Hand", adds
// and deletes (layout "raw"); "Yes" with "Yes" edits every column (layout "rawVW").
//
// The twin differs in its base term and clear filter (anotheri = "Y": road-inventory
// items only), has no quantity-on-hand choice ("Yes" edits every column, layout
// "raw"), and binds F1 to F3 only, under its own window title.
#pragma once

#include "app/libs/browse_frame.h"

namespace forms {

// The declaration of forms/brsraw (road = false) or forms/brsrawrd (road = true).
const libs::BrowseScreenDecl& raw_browse(bool road);

}  // namespace forms
