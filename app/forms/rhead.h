// forms/rhead: the garage requisition form "RHEAD" (title "Garage Requisition File"),
// the header of a requisition in `rhead`, and the printing of a requisition's approved
// order lines through the layout `garreq` that its "Print Requisition" runs.
//
// A form of the transaction entry frame (libs/trans_frame.h) with `rhead` as its line
// table: its own data context of name (order supnum), rhead (record order), rord
// (order req) and raw (order rtag), buffered; the frame's bar, browse return (the
// browse screen forms/brsrhead) and pop-up keys (while editing, F10 and F11 ask
// temp/hvljpop and temp/hvljpop2 for the focused field's binding). No look-up, no
// item editor, no right-justification; saving or deleting a header posts nothing; Exit
// is the bar's own. Add focuses "Garage Requisition:" and gives no field a default.
//
// Field rules:
//   - Leaving "Garage Requisition:" with a number that another header holds (whole
//     texts, trailing blanks ignored, deleted headers not counted) shows "Requisition
//     Number already exists" (waiting for a key); while editing the field keeps the
//     focus.
//   - Leaving "Vendor #:" with a number other than 0 found in `name` puts the vendor's
//     name into "Vendor Name:" (the frame's rule).
//   - "Approved By:" entered blank takes the workstation user's login name
//     (libs::Program::user_name); left not blank, it marks the requisition completed
//     ("Completed:" Y) unless the data folder's marker `reqcomp` exists.
//   - Leaving "Date:" or "Approval Date:" keeps the date in `origdate` (never used as a
//     default here).
//
// A right click on the form's surface, in any mode, offers "Display Order Records"
// (gridpop1(1): temp/viewreq2, then the data context is committed, the bar's mode
// unchanged) and "Print Requisition" (gridpop1(2): `prtwhere` public "PDF", the print
// options forms/prtopt, then print_requisition() by `prtwhere`); afterwards the form
// redraws with `rhead` selected.
#pragma once

#include <string>
#include <string_view>

#include "app/libs/program.h"
#include "app/libs/trans_frame.h"
#include "platform/core/status.h"
#include "platform/data/session.h"

namespace forms {

inline constexpr std::string_view kDuplicateRequisition = "Requisition Number already exists";
inline constexpr std::string_view kDisplayOrders = "Display Order Records";
inline constexpr std::string_view kPrintRequisition = "Print Requisition";

// The PDF file every PDF print of the form writes: Qmform1.pdf in the folder pdffiles
// of the current folder.
std::string requisition_pdf_name(libs::Program& program);

// The lines a print of the current header of `rhead` in `session` reads: every field of
// the order lines of `rord`'s table whose `req` equals the header's without regard to
// letter case (whole texts, trailing blanks ignored) and whose `approved` is true, as
// stored on disk, ordered by `tagnum` and then `rcvdate`, into the in-memory cursor
// `mycursor` of `session` (not selected), which replaces one open there. kNotFound
// when `rhead` or `rord` is not open or no header is current; the query's failures.
core::Status select_requisition_lines(libs::Program& program, data::Session& session);

// The rows of `mycursor` a print prints: those whose `req` equals the header's exactly.
inline constexpr std::string_view kExactRequisition = "mycursor.req == rhead.req";

// The PDF output of a requisition (the form's makepdf): `layout` (trimmed) over the
// rows of `mycursor` whose `req` equals the header's exactly, into `pdffile` (trimmed),
// with creator cfcompany and subject "Pdf Output", opened in the viewer. An empty name,
// or one whose folder does not exist, shows "Please Enter a Valid Name of the PDF to
// Create" (information icon, title " ") and prints nothing (Ok).
core::Status requisition_pdf(libs::Program& program, data::Session& session,
                             std::string_view layout, std::string_view pdffile);

// "Print Requisition" after the print options: select_requisition_lines(), then by
// `where`: "Exit" nothing; "Printer" the print dialog and `garreq` on the printer;
// "Screen" `garreq` in the preview; anything else requisition_pdf() of `garreq` into
// `pdffile`. Every output prints the rows of kExactRequisition only.
core::Status print_requisition(libs::Program& program, data::Session& session,
                               std::string_view where, std::string_view pdffile);

class rhead : public libs::trans_frame {
 public:
  rhead(libs::Program& program, std::string name);

  // The layout makepdf() runs; "" until a print sets it.
  std::string ReportFileName;

  // Runs bar 1 or 2 of the right-click menu (class comment).
  void gridpop1(int bar);
  // The PDF output: ReportFileName into the file of the hidden field `pdffilename`
  // (requisition_pdf()).
  core::Status makepdf();

 protected:
  void positioncursor() override;
  void right_click(const ui::MouseEvent& ev) override;

 private:
  bool requisition_left();
  void approver_entered();
  void approver_left();
  core::Value field(std::string_view name);
};

}  // namespace forms
