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
#include <string_view>
#include <vector>

#include "app/libs/layout.h"
#include "app/libs/trans_frame.h"

namespace libs {

// The two columns of the quote and order forms: the item and what is quoted or
// ordered on the left, the vendor and the paperwork on the right.
extern const LayoutSpec kPurchaseLayout;

// The text box of field `name` of the line table `line` ("rquo"), named name + "1".
ControlDecl line_box(std::string_view line, std::string name, std::string caption, int width,
                     int column = 0, Place place = Place::kNewRow);
// A box that only shows (read-only, no tab stop), bound to nothing.
ControlDecl shown_box(std::string name, std::string caption, int width, int column = 0,
                      Place place = Place::kNewRow);
// The boxes of a quote or order line of table `line`: item, location, description,
// quantity on hand (shown), quantity, cost, units, date and type on the left beside
// vendor number, name and phone, vendor's item number, job, purchase order, garage
// requisition, requisition and budget account; then `extras`; then the comments.
// The item is typed in upper case with `item_status`; the vendor and requisition
// fields have their status texts, quantities, cost and phone their masks.
std::vector<ControlDecl> purchase_controls(std::string_view line, const char* item_status,
                                           std::vector<ControlDecl> extras = {});

class purchase_frame : public trans_frame {
 public:
  purchase_frame(Program& program, std::string name, const TransFrameDecl& decl,
                 std::string fill_in);

 protected:
  void positioncursor() override;
  void vendor_from_current();
};

}  // namespace libs
