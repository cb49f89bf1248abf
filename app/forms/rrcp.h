// forms/rrcp: the receipt entry form "RRCP", title "Receipt Transaction File": goods
// received, one line of rrcp at a time, on the receipt frame (libs/receipts.h: the
// posting to raw, the allocation to and give-back from the order lines in rord, the
// look-up's question and shelf/bin marking, the order pickers) with every switch of
// libs::ReceiptPosting on.
//
// Its data context: raw (rtag), name (supnum), rord (rmnum3), rrcp (record order, the
// line table), sleg (slgnd), rawparts (rawparts2); no relations.
//
// The form: the record bar, the drop-down "Receipt Type:" (cbotrantype, bound to
// rrcp.trantype: blank, RECEIPT, ADJUSTMENT, TRANSFER) and the page frame pageframe1
// with "Page1" (the line's fields, the sign attributes under "SIGN INVENTORY", the two
// vendor buttons cmdaddvend and cmdupdvend) and "PDF" (cmdfindpdf, the name box
// txtpdffile bound to rrcp.pdffile, and the line's item, quantity and date shown).
// A right click on "Page1" outside a field opens the right-click menu (menu_entries,
// gridpop2); on the item field the order pickers (gridpop1).
//
// Add sets the last-saved quantity to 0 before the bar appends.
//
// Hooks for what the form adds beyond posting (each does nothing here unless said):
//   barcode_left()   leaving the bar-code field (tagnum21): the frame's bar-code
//                    look-up (libs::trans_frame::barcode_lookup)
//   legend_entered() entering the MUTCD code field (legend1)
//   legend_left()    leaving it, not by Esc
//   redrawn()        (libs::receipt_frame) after each look-up, so after every
//                    navigation, and after an order picker
//   page_activated(n) page n of pageframe1 became the active page
// The form registered as "forms/rrcp" derives from rrcp and fills them
// (forms/rrcp_extras.h), as the earlier form does (forms/rrcpsave.h).
#pragma once

#include <string>

#include "app/libs/receipts.h"

namespace forms {

// The two receipt forms of one declaration: the receipt entry form, and the earlier
// form forms/rrcpsave (one page of fields without the sign attributes and the bar
// code, no PDF page, no second pop-up; the master's vendor, category and shelf/bin
// kept when set, no sign attributes, no bar-code rows).
enum class ReceiptVariant { kReceipt, kEarlier };

class rrcp : public libs::receipt_frame {
 public:
  rrcp(libs::Program& program, std::string name,
       ReceiptVariant variant = ReceiptVariant::kReceipt);

  ReceiptVariant variant() const { return variant_; }

  // The controls' values shown again, then redrawn().
  void redraw();

  void add() override;

 protected:
  void barcode_lookup() override { barcode_left(); }

  virtual void barcode_left() { receipt_frame::barcode_lookup(); }
  virtual void legend_entered() {}
  virtual void legend_left() {}
  virtual void page_activated(int page) { (void)page; }

 private:
  ReceiptVariant variant_;
};

}  // namespace forms
