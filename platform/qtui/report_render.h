// Drawing report pages with Qt: the page model (report/page_model.h) to a PDF file
// through QPdfWriter, to PNG images, and to a QPrinter (the printer chosen in the print
// dialog, or the printer of a print preview).
//
// Every function here needs a QGuiApplication (or QApplication) to exist, as Qt's
// fonts do; without one they return kUnsupported and draw nothing. Texts are drawn in
// the families the items name ("DejaVu Sans", "DejaVu Sans Mono"), so every machine
// with those fonts draws the same pages.
#pragma once

#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/report/page_model.h"
#include "platform/report/renderer.h"

class QPainter;
class QPrinter;

namespace qtui {

// Draws `page` with `painter`, whose device has `dots_per_point` device pixels per
// point (its resolution / 72) and its origin at the paper's top-left corner.
void paint_page(QPainter& painter, const report::Page& page, double dots_per_point);

// Writes `doc` as a PDF file at `path` through `env`: one PDF page per page, each of
// the document's page size with no margins, at `resolution` dots per inch; document
// information title, creator and subject from `settings`, and no encryption. The file
// is built in memory, then written under a temporary name and renamed into place
// (core::write_file_atomic); on failure `path` is unchanged.
// kUnsupported without a QGuiApplication; kIOError when Qt cannot paint or the PDF it
// made has no trailer to extend; the Env's failures.
core::Status render_pdf(core::Env& env, const std::string& path, const report::Document& doc,
                        const report::PdfSettings& settings, int resolution = 1200);

// One PNG file's bytes per page of `doc`, white paper at `dpi` (36..1200).
// kInvalidArgument for a dpi out of range; kUnsupported without a QGuiApplication.
core::Result<std::vector<std::string>> render_png(const report::Document& doc, int dpi);

// Prints `doc` on `printer` as it is set up (printer, copies, from the print dialog):
// each page full-page at the document's page size and orientation. kUnsupported without
// a QGuiApplication; kIOError when the printer cannot be started.
core::Status render_to_printer(QPrinter& printer, const report::Document& doc);

// The Renderer the program hands to report forms: PDF files through `env`, PNG pages.
// `env` is not owned and must outlive the renderer.
class ReportRenderer final : public report::Renderer {
 public:
  explicit ReportRenderer(core::Env& env) : env_(env) {}
  core::Status write_pdf(const report::Document& doc, const std::string& path,
                         const report::PdfSettings& settings) override;
  core::Result<std::vector<std::string>> png_pages(const report::Document& doc, int dpi) override;

 private:
  core::Env& env_;
};

}  // namespace qtui
