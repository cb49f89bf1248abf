/*
 * Collects the visible texts of a page in item order; lines, rectangles, pictures and bar codes
 * without readable text add nothing.
 */
#include "platform/report/page_model.h"

namespace report {

std::vector<std::string> page_texts(const Page& page) {
  std::vector<std::string> out;
  for (const Item& item : page.items) {
    if (const auto* t = std::get_if<TextItem>(&item)) {
      out.push_back(t->text);
    } else if (const auto* b = std::get_if<BarcodeItem>(&item)) {
      if (!b->text.text.empty()) {
        out.push_back(b->text.text);
      }
    }
  }
  return out;
}

}  // namespace report
