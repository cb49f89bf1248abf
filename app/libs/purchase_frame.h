// libs/purchase_frame: what the quote and order forms add alike to the transaction
// entry frame (libs/trans_frame.h).
//
//   - A new line (positioncursor): the last-saved values from it (savetot), then, while
//     its item is blank, cfinvloc as its location and the default date origdate; the
//     focus goes to the item.
//   - vendor_from_current(): a vendor name still blank after the look-up takes the name
//     (supnam) and phone (hphone) of the vendor master's current record, when that
//     record is the line's vendor (its vendorno equals the line's supnum); the vendor
//     master is not moved for it.
//   - Leaving the requisition field (req1) with a number runs the form's fill-in from
//     the garage requisition (`fill_in`: temp/getgreqq, temp/getgreqo), then redraws.
#pragma once

#include <string>

#include "app/libs/trans_frame.h"

namespace libs {

class purchase_frame : public trans_frame {
 public:
  purchase_frame(Program& program, std::string name, const TransFrameDecl& decl,
                 std::string fill_in);

 protected:
  void positioncursor() override;
  void vendor_from_current();
};

}  // namespace libs
