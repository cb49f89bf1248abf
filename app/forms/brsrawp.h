// forms/brsrawp: the manufacturer parts browse selection screen "Manufacturer Parts
// File Browse" over the parts form's `rawparts` (libs/browse_frame.h), opened by the
// Browse button of forms/rawparts.
//
// Bounds: "Inv. Item" btagnum6 / etagnum6 (right-justified on leaving under the marker
// rightj), "Date" bdate6 / edate6. A new filter is "cost >= 0" (a part with a negative
// cost never passes one; "Browse/Clear Filter" shows it) and then the item and date
// terms. "Sort Order" rpt_srt61: Inventory Item (rawparts1), Bar Code (rawparts2),
// Vendor and anything else (supname). "Allow Editing in Browse Window?" brsed1b: Yes
// edits every column but the item (layout "rawparts"), No looks only ("rawpartsNE");
// neither adds nor deletes. F10 goes to temp/hvljpop; F11 does nothing.
#pragma once

#include "app/libs/browse_frame.h"

namespace forms {

const libs::BrowseScreenDecl& brsrawp_decl();

}  // namespace forms
