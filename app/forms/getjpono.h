// forms/getjpono: the garage requisition picker by purchase order number, for a line's
// purchase order number or a purchase-order bound.
//
// Lists every header of `rhead`, completed ones included, in the order of tag `pono`,
// through a view of its own: under the alias `rhead` when the session has no view of
// that name, else under a second alias (libs/picker.h), so a caller's own `rhead` keeps
// its order and record. Caption "Select Garage Requisition", title "Select Garage
// Requisition by Purchase Order #"; the columns "Purchase Order #" (pono),
// "Requisition" (accntreq) and "Garage Requisition" (req), 200 pixels each; no buttons.
//
// A double click writes the header's `pono` into the pop-up target: by assignment when
// the target has "pono" at positions 3 to 6, 4 to 7 or 2 to 5 (bpono, epono3) or no
// "."; otherwise into that field. For "rquo.pono", "rord.pono" and "rrcp.pono" the line
// then takes the header's `accntreq`, and its `req` only while the line's is blank.
// Esc closes and writes nothing.
#pragma once

#include "app/libs/picker.h"

namespace forms {

const libs::PickerDecl& getjpono();

}  // namespace forms
