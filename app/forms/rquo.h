// forms/rquo: the quote entry form "RQUO", title "Quote Transaction File": vendors'
// price quotes for items, one line of rquo at a time, on the transaction entry frame
// (libs/trans_frame.h, libs/purchase_frame.h). A quote moves nothing in the inventory master: the
// form has no posting and no reversal, and its Add, Save, Delete and Exit are the record bar's.
//
// Its data context: rquo (record order, the line table), raw (rtag), name (supnum);
// no relations.
//
// The look-up (leaving the item or the location field, every navigation refresh),
// unless the item is blank or the line is "NO STOCK": the master record of the item at
// the location (the item's first location when the line's is blank) gives the line its
// location, and cost, description, type, units, vendor number, vendor's item number,
// vendor name, phone and budget account while the line's are empty; then a vendor
// name still blank takes the name and phone of the vendor master's current record when
// that is the line's vendor; then the data context is committed without leaving the
// mode, so that a look-up stores the line also while the clerk only moves between
// lines. An item the master lacks is accepted without a question.
//
// New line (libs::purchase_frame): a blank item takes cfinvloc as its location and the
// default date; the focus goes to the item. Leaving the vendor number
// fills name and phone from the vendor master; leaving the requisition field with a
// number fills the line from its requisition (temp/getgreqq). F10 and F11 while
// editing: temp/hvljpop and temp/hvljpop2 (F11 on the requisition field draws the next
// garage requisition number, temp/getponoq).
#pragma once

#include <string>

#include "app/libs/purchase_frame.h"

namespace forms {

class rquo : public libs::purchase_frame {
 public:
  rquo(libs::Program& program, std::string name);

 protected:
  void after_lookup(bool matched) override;
};

}  // namespace forms
