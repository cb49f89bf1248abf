// Setting the document information of a finished PDF file (title, creator, subject,
// producer, creation date) by an incremental update: a new information dictionary, a
// one-entry cross-reference section and a trailer that points back to the previous one
// are appended; the bytes before them stay as they are. Used for PDF writers that
// cannot set every field themselves (Qt's has no subject).
#pragma once

#include <string>

#include "platform/core/date.h"
#include "platform/core/status.h"

namespace report {

struct PdfInfo {
  std::string title;  // UTF-8
  std::string creator;
  std::string subject;
  std::string producer;
  core::DateTime created;  // empty: no creation date
};

// `pdf` with `info` as its document information (replacing the old dictionary). Only
// files with a classic cross-reference table are handled: kUnsupported for a file
// without a "trailer" (a cross-reference stream); kCorruption naming the offset when
// the trailer has no /Root or /Size or the file no startxref.
core::Result<std::string> with_pdf_info(std::string pdf, const PdfInfo& info);

}  // namespace report
