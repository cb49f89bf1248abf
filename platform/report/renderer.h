// Renderer: what draws a Document into files. The Qt back end implements it
// (qtui::ReportRenderer); the program's wiring hands one to the report forms, so that
// the report layer and the application never see Qt. Printing and the preview are
// requests to the ui::Host (Host::print, Host::preview) with the Document as the
// Printable.
#pragma once

#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/report/page_model.h"

namespace report {

// Document information of a PDF file. The file is never encrypted: printing, copying,
// editing and adding notes are all allowed.
struct PdfSettings {
  std::string creator;  // the program's owner ("cfcompany")
  std::string subject = "Pdf Output";
  std::string title;  // "" = the document's name
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // Writes every page of `doc` as one PDF file at `path` (replaced whole when it
  // exists; written under a temporary name and renamed into place). On failure `path`
  // is unchanged.
  virtual core::Status write_pdf(const Document& doc, const std::string& path,
                                 const PdfSettings& settings) = 0;
  // One PNG image per page at `dpi` dots per inch (for tests and reviews).
  virtual core::Result<std::vector<std::string>> png_pages(const Document& doc, int dpi) = 0;
};

}  // namespace report
