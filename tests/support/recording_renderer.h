// A Renderer for tests: it keeps what it is asked to write (the path, the document's
// name, page count and texts, the document information) and writes a stand-in file
// through its Env, so that what a form does after the PDF is made can be checked.
#pragma once

#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/report/page_model.h"
#include "platform/report/renderer.h"

namespace testing_support {

class RecordingRenderer final : public report::Renderer {
 public:
  explicit RecordingRenderer(core::Env& env) : env_(env) {}

  core::Status write_pdf(const report::Document& doc, const std::string& path,
                         const report::PdfSettings& settings) override {
    paths.push_back(path);
    names.push_back(doc.name);
    last = settings;
    pages = doc.page_count();
    texts.clear();
    for (const report::Page& p : doc.pages) {
      for (const std::string& t : report::page_texts(p)) texts.push_back(t);
    }
    return core::write_file_atomic(env_, path, "%PDF-1.4\n");
  }
  core::Result<std::vector<std::string>> png_pages(const report::Document&, int) override {
    return std::vector<std::string>{};
  }

  std::vector<std::string> paths;  // every PDF written, in order
  std::vector<std::string> names;  // their documents' names
  report::PdfSettings last;        // of the last one
  int pages = 0;                   // of the last one
  std::vector<std::string> texts;  // of the last one, page by page

 private:
  core::Env& env_;
};

}  // namespace testing_support
