// forms/rhead: the garage requisition form, and the printing of a requisition's
// approved order lines through the layout `garreq` that its "Print Requisition" runs.
#pragma once

#include <string>
#include <string_view>

#include "app/libs/program.h"
#include "platform/core/status.h"
#include "platform/data/session.h"

namespace forms {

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

}  // namespace forms
