// libs/receipts: the receipt entry forms on the transaction entry frame
// (libs/trans_frame.h): goods received, one line of rrcp per item and location, posted
// to the inventory master raw and counted against the item's outstanding order lines
// in rord. The forms differ only in their declarations and in a ReceiptPosting, the
// switches of the posting, so that every receipt form posts through this one class.
//
// Data context (the form's declaration opens it): rrcp (the line table), raw (rtag),
// name (supnum), rord (rmnum3, no filter), and where the posting makes bar-code rows,
// rawparts (rawparts2).
//
// Save (updraw1, before the commit; r the line's quantity, o the last-saved one):
//   1. The line's item or location differs from the last-saved ones and the last-saved
//      item is not blank: the last-saved master record (when there is one) takes back
//      o (qtyhand - o, qtyord + o), o is given back to the last-saved item's order
//      lines (below), and o counts as 0 from here on.
//   2. The master record of the line's item and location, found by the whole key:
//      qtyhand + (r - o), qtyord - (r - o) not below 0; with o 0 the line's date and
//      quantity become the last receipt (rcvdate, rcvqty). A line vendor that is not
//      empty (a number or a name) becomes the master's vendor number, name and phone
//      (ReceiptPosting::vendor_always; otherwise only while the master has no vendor
//      number); an empty one leaves the master's vendor alone. The actual cost: a
//      master without one (acost 0) takes the line's cost as acost and rtcost; else,
//      on a first save (o 0) with another cost and a quantity on hand above 0 after
//      the receipt, the cost prompt kCostPrompt chooses, modally, over the data
//      context's raw and rrcp (what it writes to raw is carried into the posting and
//      not left in raw's buffer); without the prompt the costs stay. The first cost,
//      description and units fill while the master's are empty; category and
//      shelf/bin take the line's when not blank (ReceiptPosting::shelf_replaces;
//      otherwise fill while empty); acode "Y"; the sign attributes fill while empty
//      and anotheri becomes "Y" when the master then has a legend
//      (ReceiptPosting::sign_fields); a bar code that rawparts lacks gets a row
//      (ReceiptPosting::bar_codes).
//   3. No such record: a "NO STOCK" line, or one without an item, writes nothing to
//      the master; any other line appends one at once from the line (the quantity on hand r posted
//      to it, so that a failed commit takes it back), and a known bar code's row is refreshed with
//      the line's cost and date; kItemAdded shows without waiting.
//   4. Allocation: d = r - o above 0 is credited to the item's order lines in rmnum3
//      order (oldest first, every location, vendor and order), each line taking at most
//      what it still has outstanding (rcvqty - totrcvd); d below 0 gives -d back. A
//      remainder is recorded nowhere.
//   5. savetot().
// Then the frame's commit, and rord is left unfiltered in rmnum3 order.
//
// Delete (subrcp, after the question): a line that is not "NO STOCK" takes its quantity
// off the master record of its item and location, when there is one (qtyhand - r,
// qtyord + r not below 0); every line gives its quantity back to its item's order
// lines. A "NO STOCK" line never added stock, so it gives none back, even when its item
// and location have gained a master record since.
//
// Give-back of g to an item's order lines: from the item's newest line (rmnum3)
// backwards, each line giving up to its totrcvd, until g is spent; a remainder is
// dropped.
//
// Every order line's credit and give-back is a posting of the frame (kCredit, kDebit
// of libs/postings.h): applied under that line's short lock with totrcvd and rcvqty
// re-read, so two workstations receiving the same item never credit the same
// outstanding quantity twice, and what one of them credits never exceeds what it
// received.
//
// The look-up-and-fill (getraw) asks kAddQuestion for an item the master lacks (No: the
// line becomes "NO STOCK", kNotAdded waiting for a key) and ends every run by marking
// the shelf/bin field (loc21): light yellow with kVehicleStatus on a "NO STOCK" line,
// white with no status text on any other.
//
// The order pickers (gridpop1): a right click on the item field while not editing
// shows kRightClickFirst (waiting for a key); while editing a shortcut menu of
// kOrderByItem and kOrderByRequisition stores the focused control's binding in
// `curfield`, filters rord to outstanding lines in rmnum3 (first bar) or req order
// (second bar), opens kOrderPicker or kOrderPicker2 modally, then removes the filter
// (the order a picker's sort button chose stays), selects rrcp and redraws.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/libs/postings.h"
#include "app/libs/trans_frame.h"
#include "platform/core/decimal.h"
#include "platform/ui/geometry.h"

namespace libs {

inline constexpr std::string_view kOrderByItem = "Select Order By Item";
inline constexpr std::string_view kOrderByRequisition = "Select Order By Garage Requisition";
inline constexpr std::string_view kVehicleStatus = "Press F10 to select Vehicle ";
inline constexpr std::string_view kOrderPicker = "forms/getorder";
inline constexpr std::string_view kOrderPicker2 = "forms/getord2";
inline constexpr std::string_view kCostPrompt = "forms/wchcost";
// The filter of the order pickers' list: the lines still outstanding.
inline constexpr std::string_view kOutstanding = "rcvqty - totrcvd > 0";
inline constexpr ui::Rgb kNoStockShelf = {255, 255, 128};

// The switches of the receipt posting (file comment, Save step 2).
struct ReceiptPosting {
  // A non-empty line vendor replaces the master's always (true), or only while the
  // master's vendor number is 0 (false).
  bool vendor_always = true;
  // The line's non-blank category and shelf/bin replace the master's (true), or fill
  // them only while empty (false).
  bool shelf_replaces = true;
  // The sign attributes fill the master's empty ones and set anotheri.
  bool sign_fields = true;
  // Bar codes are added to rawparts (and a known one refreshed on a new master).
  bool bar_codes = true;
};

class receipt_frame : public trans_frame {
 public:
  receipt_frame(Program& program, std::string name, const TransFrameDecl& decl,
                ReceiptPosting posting);

  const ReceiptPosting& posting() const { return posting_; }

  // The reversal of Delete (file comment).
  void subrcp();
  // The item field's right-click bar `bar` (1 by item, 2 by garage requisition).
  void gridpop1(int bar);
  // Queues the credit of `d` to `item`'s order lines, oldest first, and the give-back
  // of `g`, newest first (file comment); nothing for an amount not above 0.
  void allocate(std::string_view item, const core::Decimal& d);
  void give_back(std::string_view item, const core::Decimal& g);

  void save() override;

 protected:
  void updraw1() override;
  void reversal() override { subrcp(); }
  void after_lookup(bool matched) override;
  void lookup_done() override;
  // After every redraw of the form's fields by the receipt frame: at the end of each
  // look-up (so after every navigation) and after an order picker. Nothing here.
  virtual void redrawn() {}

 private:
  // The order lines of `item` in rmnum3 order (record numbers), rord left unfiltered.
  std::vector<uint32_t> order_lines(std::string_view item);
  void post_found(MasterPosting& p, const core::Decimal& r, const core::Decimal& o);
  void add_master(const core::Decimal& r);
  // The cost prompt over the master record raw stands on; its choice into `p`.
  void cost_prompt(MasterPosting& p);
  void add_bar_code(bool refresh_known);
  void order_menu(const ui::MouseEvent& ev);

  ReceiptPosting posting_;
};

}  // namespace libs
