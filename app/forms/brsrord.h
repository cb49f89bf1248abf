// forms/brsrord: the order browse selection screen, and the declaration its quote
// twin forms/brsrquo shares (libs/browse_frame.h).
//
// Over the entry form's `rord`: ten From/To bounds (item, location, vendor number,
// description, vendor name, date, purchase order, garage requisition, accounting
// requisition, item type); the base term passes every line whose quantity is not
// negative, so lines of quantity zero are listed. The description bounds compare the
// line's `desc`. Only the item bounds are right-justified (marker rightj). F10 runs
// temp/popqmrr; F11 and F1 do nothing. In the browse window item, location, quantity
// and "Total" (quantity times cost each) never change; "Total Received" may.
//
// The quote twin, over `rquo`, has the first nine bounds under its own variables (no
// item type), its own sort choices, and the first twelve columns (no total received,
// vehicle, budget account or type).
#pragma once

#include "app/libs/browse_frame.h"

namespace forms {

// The declaration of forms/brsrord (quote = false) or forms/brsrquo (quote = true).
const libs::BrowseScreenDecl& purchase_browse(bool quote);

}  // namespace forms
