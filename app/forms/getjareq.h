// forms/getjareq: the garage requisition picker by accounting requisition number, for
// a line's accounting requisition number or an accounting-requisition bound.
//
// Lists every header of `rhead`, completed ones included, in the order of tag
// `accntreq`, through a view of its own (under `rhead`, or a second alias when the
// session holds a view of that name, as forms/getjpono). Caption "Select Garage
// Requisition", title "Select Garage Requisition by Accounting Requisition #"; the
// columns "Requisition" (accntreq), "Purchase Order #" (pono) and "Garage Requisition"
// (req), 200 pixels each; no buttons.
//
// A double click writes the header's `accntreq` into the pop-up target: by assignment
// when the target has "accntreq" at positions 2 to 9 or "acctreq" at 2 to 8 (bacctreq3)
// or no "."; otherwise into that field. For "rquo.accntreq", "rord.accntreq" and
// "rrcp.accntreq" the line then takes the header's `pono`, and its `req` only while the
// line's is blank. Esc closes and writes nothing.
#pragma once

#include "app/libs/picker.h"

namespace forms {

const libs::PickerDecl& getjareq();

}  // namespace forms
