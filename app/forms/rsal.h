// forms/rsal: the usage entry form "RSAL", title "Usage Transaction File": stock taken
// out of inventory, one line of rsal at a time, on the transaction entry frame
// (libs/trans_frame.h) with every rule of the frame.
//
// Its data context: raw (rtag), name (supnum, related from the line's vendor number),
// rsal (record order, the line table), vehicle (inv_no, related from the line's
// vehicle number), rawparts (rawparts2, for the bar-code look-up).
//
// Posting a saved line (updraw1; r the line's quantity, o the last-saved one): when
// the item or location changed, the record of the last-saved item and location gets
// qtyhand + o and sellqty - o (not below 0), and o becomes 0; then the record of the
// line's item and location gets qtyhand - r + o and sellqty + r - o (not below 0),
// selldate and lastqty the line's date and r when o is 0, and supnum, acost, cost and
// units the line's while they are empty. A missing master record gets nothing.
// Reversing a deleted line (subsal): qtyhand + r and sellqty - r (not below 0);
// selldate and lastqty stay. Both are queued postings (libs::MasterPosting), applied
// under the record's lock by the frame's commit.
//
// Field rules: "Charged Directly?" other than "Y", "N" or blank shows kChargedYN,
// waiting, and keeps the value; the sign ID and maintenance ID are right-justified in
// their 20 characters always, the item only under the marker rightj.
#pragma once

#include <string>
#include <string_view>

#include "app/libs/trans_frame.h"

namespace forms {

inline constexpr std::string_view kChargedYN = "Value should be Y,N or BLANK";

class rsal : public libs::trans_frame {
 public:
  rsal(libs::Program& program, std::string name);

  void subsal();

 protected:
  void updraw1() override;
  void reversal() override { subsal(); }
};

}  // namespace forms
