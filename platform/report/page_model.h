// The page model: what a report run produces and every output draws. It knows no
// device: lengths are points (1/72 inch), measured from the top-left corner of the
// page, y growing downwards. Texts are UTF-8. A back end (PDF, printer, preview, PNG)
// turns each item into drawing calls and needs nothing else.
//
// A Document is a value: copy it, keep it after the run, draw it several times (a
// preview that prints). Image bytes are shared between the items that show the same
// picture (a logo on every page), so copies stay cheap.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/host.h"

namespace report {

inline constexpr const char* kSansFamily = "DejaVu Sans";
inline constexpr const char* kMonoFamily = "DejaVu Sans Mono";

struct RectF {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const RectF&, const RectF&) = default;
};

struct Font {
  std::string family = kSansFamily;  // always a named family, so every machine agrees
  double size = 10;                  // points
  bool bold = false;
  bool italic = false;
  friend bool operator==(const Font&, const Font&) = default;
};

enum class Align { kLeft, kCenter, kRight };

// One line of text inside `box`: aligned horizontally by `align`, vertically centred.
// Text wider than the box runs over it (it is never cut or wrapped).
struct TextItem {
  RectF box;
  std::string text;
  Font font;
  Align align = Align::kLeft;
};

// A straight line from (x1, y1) to (x2, y2), `width` points thick.
struct LineItem {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  double width = 0.5;
};

// A rectangle: its outline `pen` points thick (0: no outline), filled black when
// `filled`.
struct RectItem {
  RectF box;
  double pen = 0.5;
  bool filled = false;
};

// A PNG picture scaled into `box`.
struct ImageItem {
  RectF box;
  std::shared_ptr<const std::string> png;
};

// A bar code: the bars as filled rectangles in page coordinates (the crisp form for
// PDF and printers), the human-readable text under them (absent when `text.text` is
// empty), and the same symbol as a PNG raster (the form a program asks the bar-code
// object for). `data` is what the symbol encodes.
struct BarcodeItem {
  RectF box;
  std::string data;
  std::vector<RectF> bars;
  TextItem text;
  std::shared_ptr<const std::string> png;
};

using Item = std::variant<TextItem, LineItem, RectItem, ImageItem, BarcodeItem>;

struct Page {
  std::vector<Item> items;  // in drawing order
};

// The pages of one run of one layout. It is the ui::Printable that the host prints
// and previews; hosts that draw pages know this type.
class Document final : public ui::Printable {
 public:
  std::string name;          // the layout's name; the document title of a PDF
  double page_width = 612;   // points (8.5 in)
  double page_height = 792;  // points (11 in)
  std::vector<Page> pages;

  std::string title() const override { return name; }
  int page_count() const override { return static_cast<int>(pages.size()); }
};

// Every text of `page` (text items and bar-code texts) in drawing order; for tests and
// logs.
std::vector<std::string> page_texts(const Page& page);

}  // namespace report
