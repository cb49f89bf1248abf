// forms/rrcp_extras: what the receipt entry form does beside entering and posting its
// lines, as one object the form owns and calls from its events. It works on the
// form's data context (rrcp the line table; raw in rtag, name, sleg in slgnd,
// rawparts in rawparts2 order) and on the form's controls by name:
//
//   cmdaddvend  "Add/Update Vendor Master File"       addvendor()
//   cmdupdvend  "Update Vendor in QMR Master File "   update_master_vendor()
//   req1        the garage requisition, on leaving    the fill-in temp/getgreqr
//   txtpdffile, cmdfindpdf on the page "PDF"      the attached PDF (pdf_page())
//
// attach() fills those controls' handlers (each that the form declares). The form
// itself calls barcode_lookup() on leaving the bar code tagnum21, legend_fill() on
// leaving the MUTCD code legend1, redraw() when it redraws a line, show_attached()
// when the page "PDF" is activated, print_label() from its right-click menu.
//
// The attached PDF. cpdffilename is the file the page shows: the line's pdffile when it
// starts with a non-blank character, else the blank page BLANKPDF.PDF found along the
// program's search path (the current folder, then the program folder cfsysdrv, then the
// data folder). When the blank page is on none of them the user is asked to locate it
// once per opening of the form; a cancelled question leaves the page empty until the
// form opens again. The view shows local PDF files only: a name with a scheme
// ("http://...", "about:..."), one that is not a .pdf or that is not on disk shows
// nothing. "Find PDF File" works while the form is editing; the chosen file becomes
// the line's pdffile; a cancelled dialog keeps the attachment the line had.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/forms/rrcp.h"
#include "app/libs/reports.h"
#include "app/libs/trans_frame.h"
#include "platform/ui/control.h"
#include "platform/ui/page_frame.h"

namespace forms {

inline constexpr std::string_view kVendorUpdated = "Vendor Updated";
inline constexpr std::string_view kVendorAdded = "Vendor Added";
inline constexpr std::string_view kVendorNotOnFile =
    "Vendor is not in Vendor Master File-Click ADD ADDRESS first";
inline constexpr std::string_view kMasterVendorUpdated = "Vendor updated in QMR Master File";
inline constexpr std::string_view kPrintLabel = libs::kBarcodeLabelEntry;
inline constexpr std::string_view kPrint4x2Label = libs::kLabel4x2Entry;
inline constexpr std::string_view kBlankPdf = "BLANKPDF.PDF";
inline constexpr std::string_view kPdfCaption = "PDF";
inline constexpr std::string_view kPdfShownCaption = "PDF (DISPLAYED)";
inline constexpr std::string_view kLoadingPdf = "Loading PDF ...";

class receipt_extras {
 public:
  explicit receipt_extras(libs::trans_frame& form);
  receipt_extras(const receipt_extras&) = delete;
  receipt_extras& operator=(const receipt_extras&) = delete;

  // Fills the handlers of the controls the form declares (the file comment's list).
  void attach();
  // The page "PDF" of the form: its caption follows the line, the document view olepdf
  // is added under the page's controls, and its name box txtpdffile and button
  // cmdfindpdf get their handlers.
  void pdf_page(ui::Page& page);

  // "Add/Update Vendor Master File". The vendor of the line is sought: a vendor
  // number above 0 by the number with a blank vendor code (tag nvend), else by the
  // number alone (tag supnum); a line without a number by its vendor name (name8),
  // whole keys. Found: its name becomes the line's and it is made active ("Vendor
  // Updated"); not found: a vendor of the line's number (0 when none) and name is
  // appended, active ("Vendor Added"); name is committed at once. Then the line is
  // saved when the form is editing, and the vendor editor forms/namea opens on the
  // vendor by the record editor protocol (keeped2: the form commits, or reverts its
  // pending changes and the editor's); a vendor not found again (its commit refused)
  // shows kVendorNotOnFile and opens no editor.
  void addvendor();
  // "Update Vendor in QMR Master File ": a line with an item that is not "NO STOCK"
  // whose master record matches as the look-up's does gives that record its vendor
  // number and name, stored at once under the record's lock, and shows
  // kMasterVendorUpdated; otherwise nothing. A refused write is reported and shows no
  // message.
  void update_master_vendor();
  // Leaving the bar-code field of a line without an item: a code in rawparts gives
  // the line its item, cost, vendor number and name; else a code whose first 18
  // characters are an item at the line's location gives the item; either runs the
  // look-up. A code whose first 10 characters are blank does nothing.
  void barcode_lookup();
  // Leaving the MUTCD code (not with Esc): a legend of sleg fills the line's colours,
  // size, description, material and sign type, a cost of 0 with its price and a blank
  // item with the legend itself; the sheeting stays.
  void legend_fill();
  // The label `layout` (jlabel, DORVLAB) of the master record of the item and location
  // shown in tagnum1 and loc1, to the printer after the print dialog; nothing without
  // such a record.
  void print_label(std::string_view layout);

  // The form redraws the line: the PDF page's caption, then the file shown.
  void redraw();
  // The page "PDF" was activated: the file shown.
  void show_attached();
  // "Find PDF File".
  void find_pdf_file();
  // Shows cpdffilename in the view: About:Blank, kLoadingPdf without waiting, the
  // file, the message cleared; nothing while the view already shows that file.
  void showpdf();

  std::string cpdffilename;
  int npdfloadtimeout = 0;

 private:
  data::Session& session() const;
  core::Value line_value(std::string_view field) const;
  std::string line_text(std::string_view field) const;
  void put_line(std::string_view field, const core::Value& value);
  void select_line();
  // The vendor of the line made current in `name` (see addvendor()).
  bool seek_vendor(data::Cursor& vendors);
  // The file the page shows for the current line ("" when none).
  std::string attached_or_blank();
  std::optional<std::string> blank_pdf();

  libs::trans_frame& form_;
  ui::Page* pdf_page_ = nullptr;
  bool blank_asked_ = false;
  std::optional<std::string> blank_located_;
};

// The receipt entry form as it is registered ("forms/rrcp"): forms::rrcp with the
// extras in its hooks: the bar code and the legend on leaving their fields, the PDF
// page at every redraw and when activated, the labels on the right-click menu of
// "Page1" ("Edit Inventory Master File", kPrintLabel, kPrint4x2Label). The earlier
// variant (forms/rrcpsave) has the vendor buttons and the requisition fill-in only.
class receipt_entry : public rrcp {
 public:
  receipt_entry(libs::Program& program, std::string name,
                ReceiptVariant variant = ReceiptVariant::kReceipt);

  receipt_extras& extras() { return extras_; }
  void gridpop2(int entry) override;

 protected:
  std::vector<std::string> menu_entries() const override;
  void barcode_left() override { extras_.barcode_lookup(); }
  void legend_left() override { extras_.legend_fill(); }
  void redrawn() override { extras_.redraw(); }
  void page_activated(int page) override;
  void activate() override;

 private:
  receipt_extras extras_;
};

}  // namespace forms
