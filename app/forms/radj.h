// forms/radj: the adjustment entry form "RADJ", title "Adjustment Transaction File":
// corrections that take stock off the books, one line of radj at a time, on the
// transaction entry frame (libs/trans_frame.h) without vendor, vehicle or bar-code
// fields, with the first pop-up only and a look-up on leaving the item field (not the
// location field) and on navigation, which fills the cost and units.
//
// Its data context: raw (rtag), name (supnum, related from the line's vendor number),
// radj (record order, the line table).
//
// The quantity is 0 or below: a positive one shows kPositiveAdjustment, waiting, and
// keeps the focus in the field.
//
// Posting a saved line (updraw1; r the line's quantity, o the last-saved one): when
// the item or location changed, the record of the last-saved item and location gets
// qtyhand - o, and o becomes 0; then the record of the line's item and location gets
// qtyhand + r - o (never floored), adjdate and adjqty the line's date and r when o is
// 0, and supnum, acost, cost and units the line's while they are empty. Reversing a
// deleted line (subadj): qtyhand - r. Neither touches the quantity used.
#pragma once

#include <string>
#include <string_view>

#include "app/libs/trans_frame.h"

namespace forms {

inline constexpr std::string_view kPositiveAdjustment =
    "Please Enter POSITIVE Adjustment as a RECEIPT";

class radj : public libs::trans_frame {
 public:
  radj(libs::Program& program, std::string name);

  void subadj();

 protected:
  void updraw1() override;
  void reversal() override { subadj(); }
};

}  // namespace forms
