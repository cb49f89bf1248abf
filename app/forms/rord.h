// forms/rord: the order entry form "RORD", title "Orders Transaction File": what is
// ordered from vendors, one line of rord at a time, on the transaction entry frame
// (libs/trans_frame.h, libs/purchase_frame.h), keeping the master's quantity on order
// qtyord in step with the lines.
//
// Its data context: rquo (tagnum, the quotes "Select Quote" lists), raw (rtag), name
// (supnum), rord (record order, the line table), vehicle (inv_no); no relations.
//
// Save, in this order: a line without a garage requisition number draws the next one
// with a header from the line's date and vendor (assreq, libs/pono.h); the line is
// approved; the posting (updraw1; r the line's quantity, o the last-saved one):
//   - a blank item: the last-saved quantity goes back to the record of the last-saved
//     item and location (qtyord - o, not below 0), so that clearing the item of a
//     saved line leaves nothing on order;
//   - otherwise, when the item or location changed, the same give-back, and o becomes
//     0; then the record of the line's item and location gets qtyord + r - o (not below
//     0), orddate the line's date, its empty type, jobnum, desc, stag and units the
//     line's, acost and cost the line's cost while 0, supnum, supname and phone the
//     line's while its supnum is 0, and acode "Y";
//   - no such record and the line not "NO STOCK": the record is added at once with the
//     line's item, location, date, type, job, vendor, phone, cost (acost and cost),
//     description, vendor's item number and units, active, and receives r on order;
//     "Item was added to Inventory" is shown without waiting.
// Then the commit (postings under the records' locks, then the line) and the frame's
// end of Save. Delete (subord): qtyord - r (not below 0) on the line's record.
//
// The look-up fills cost, description, type, units, vendor, phone, vendor's item
// number and budget account while empty; an item the master lacks brings the question
// kAddQuestion (No: the line becomes "NO STOCK", kNotAdded waiting). A right click on
// the item field offers "Select Quote" (forms/getquote) while editing, and says
// kRightClickFirst otherwise.
#pragma once

#include <string>
#include <string_view>

#include "app/libs/purchase_frame.h"

namespace forms {

inline constexpr std::string_view kAddQuestion = libs::kAddToMasterQuestion;
inline constexpr std::string_view kNotInMasterTitle = libs::kNotInMasterCaption;
inline constexpr std::string_view kNotAdded = libs::kNotAddedToMaster;
inline constexpr std::string_view kItemAdded = libs::kAddedToInventory;
inline constexpr std::string_view kRightClickFirst = libs::kClickAddOrEdit;
inline constexpr std::string_view kSelectQuote = "Select Quote";

class rord : public libs::purchase_frame {
 public:
  rord(libs::Program& program, std::string name);

  // The next garage requisition number into the line, with its header.
  void assreq();
  void subord();

 protected:
  void updraw1() override;
  void reversal() override { subord(); }
  void after_lookup(bool matched) override;

 private:
  void select_quote(const ui::MouseEvent& ev);
  // The give-back of the last-saved quantity to the last-saved item and location.
  void give_back(const core::Decimal& o);
  void add_master(const core::Decimal& r);
};

}  // namespace forms
