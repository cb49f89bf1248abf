// forms/getjreq and its sort twins forms/getjreqd, forms/getjreqe, forms/getjreqv: the
// open-requisition pickers, which choose a garage requisition header for a line's
// requisition number or a requisition-number bound.
//
// Each lists the headers of `rhead` whose `stat` is not "Y" (whole texts: "N" and
// blank are open) through its own view of the table under the alias `rhead2`; that
// alias in a data session tells the requisition fill-in routines of the session to do
// nothing (temp/getgreqq). Caption "Select Garage Requisition"; the title and the
// order are each twin's:
//
//   picker    order    title "Select Garage Requisition by ..."  first column
//   getjreq   req      "Garage Requisition #"                     req
//   getjreqd  date     "Date"                                     date
//   getjreqe  empname  "Ordered By"                               empname
//   getjreqv  supname  "Vendor"                                   supname
//
// The columns "Garage Requisition" (req), "Ordered By" (empname), "Vendor" (supname),
// "Invoice" (comments) and "Date" (date). Under "Sort by:" the buttons "Vendor",
// "Date", "Ordered By" and "Garage Req.": the picker's own goes back to the top of its
// order, the others hand over to the twin of their order.
//
// A double click writes the header's `req` into the pop-up target: by assignment when
// the target has "req" at positions 3 to 5 or 2 to 4 (breq, ereq3) or no "."; otherwise
// into that field. For "rquo.req", "rord.req" and "rrcp.req" the line then takes the
// header's `accntreq` and `pono`, blanks included. Esc closes and writes nothing.
#pragma once

#include "app/libs/picker.h"

namespace forms {

const libs::PickerDecl& getjreq();
const libs::PickerDecl& getjreqd();
const libs::PickerDecl& getjreqe();
const libs::PickerDecl& getjreqv();

}  // namespace forms
