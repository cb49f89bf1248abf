/*
 * Turns a layout and its rows into a Document of positioned items, in one pass or, when the page
 * total is printed, in two. In each pass Prepared walks the rows and calls back into a Paginator,
 * which evaluates the elements and places them. Reports flow bands down the page at y_, with
 * headers and footers around group changes; labels fill a fixed grid by slot_. Order matters
 * throughout: footers print from the snapshot of the last printed row before variables are reset,
 * and page breaks come before a row is added to the variables.
 */
#include "platform/report/engine.h"

#include "platform/report/prepared.h"

namespace report {
namespace {

using core::Result;
using core::Status;
using core::Value;
using internal::CompiledBand;
using internal::CompiledElement;
using internal::Prepared;

// Tolerance for rounding in sums of heights, so that a band or label row that exactly fills the
// space still fits.
constexpr double kEpsilon = 1e-6;
// Room under the bars of a bar code for its text, in font sizes.
constexpr double kTextLines = 1.25;

// Lays out the pages of one pass over the rows.
class Paginator {
 public:
  Paginator(Prepared& p, std::optional<core::CodePage> cp) : p_(p), layout_(p.layout()), cp_(cp) {
    doc_.name = layout_.name;
    doc_.page_width = layout_.page.width;
    doc_.page_height = layout_.page.height;
  }

  Result<Document> run() {
    // The first page opens on the first record printed, so that the title and the
    // page header see that row (or, for an empty report, at the end).
    if (layout_.is_label()) {
      INV_RETURN_IF_ERROR(p_.walk([this] { return label_record(); }));
      // A label run with no rows still gives one blank page.
      if (page_ == nullptr) {
        INV_RETURN_IF_ERROR(start_label_page());
      }
    } else {
      INV_RETURN_IF_ERROR(p_.walk([this] { return record(); }));
      INV_RETURN_IF_ERROR(finish());
    }
    return std::move(doc_);
  }

 private:
  // ---- bands

  Status print(CompiledBand& band, double x, double y) {
    // Elements are added in layout order. One that is not allowed leaves its space empty, as the
    // band's height stays the same.
    for (CompiledElement& ce : band.elements) {
      INV_ASSIGN_OR_RETURN(const bool on, p_.allowed(ce));
      if (on) {
        INV_RETURN_IF_ERROR(draw(ce, x, y));
      }
    }
    return Status::Ok();
  }

  // Converts evaluated text to UTF-8 for the page; without a code page the bytes pass unchanged.
  // Label elements do not go through here.
  std::string page_text(std::string text) const {
    return cp_.has_value() ? core::to_utf8(text, *cp_) : text;
  }

  Status draw(CompiledElement& ce, double ox, double oy) {
    const Element& e = *ce.element;
    const RectF box{ox + e.box.x, oy + e.box.y, e.box.width, e.box.height};
    std::vector<Item>& items = page_->items;
    switch (e.kind) {
      case ElementKind::kText: {
        INV_ASSIGN_OR_RETURN(const Value v, p_.eval(ce.value));
        std::string text = internal::display_text(v);
        if (!text.empty()) {
          items.push_back(TextItem{box, page_text(std::move(text)), e.font, e.align});
        }
        break;
      }
      case ElementKind::kLabel:
        items.push_back(TextItem{box, e.text, e.font, e.align});
        break;
      case ElementKind::kLine:
        // The line runs from the box's top-left corner to the opposite one, so a height of 0 gives
        // a horizontal line.
        items.push_back(LineItem{box.x, box.y, box.x + box.width, box.y + box.height, e.pen});
        break;
      case ElementKind::kBox:
        items.push_back(RectItem{box, e.pen, e.filled});
        break;
      case ElementKind::kImage:
        items.push_back(ImageItem{box, e.png});
        break;
      case ElementKind::kBarcode:
        return draw_barcode(ce, box);
    }
    return Status::Ok();
  }

  Status draw_barcode(CompiledElement& ce, const RectF& box) {
    const Element& e = *ce.element;
    INV_ASSIGN_OR_RETURN(const Value v, p_.eval(ce.value));
    const std::string data = internal::display_text(v);
    if (data.empty()) {
      return Status::Ok();
    }
    auto symbol = ce.barcode->encode(data);
    if (!symbol.ok()) {
      return p_.decorate(symbol.status(), ce.value.where, e.line);
    }
    BarcodeItem item;
    item.box = box;
    item.data = data;
    double bars_height = box.height;
    if (e.human_readable) {
      // The text takes at most half the box: at font size 8 it gets 10 of a height of 40, leaving
      // 30 for the bars, but 6 of a height of 12.
      const double text_height = std::min(box.height / 2, e.font.size * kTextLines);
      bars_height = box.height - text_height;
      item.text = TextItem{RectF{box.x, box.y + bars_height, box.width, text_height},
                           page_text(data), e.font, Align::kCenter};
    }
    item.bars.reserve(symbol->bars.size());
    for (const RectF& b : symbol->bars) {
      // Fractions become page positions: in a box at x 10, 200 wide, a bar at 0.1 with width 0.02
      // lands at x 30, 4 wide.
      item.bars.push_back(RectF{box.x + b.x * box.width, box.y + b.y * bars_height,
                                b.width * box.width, b.height * bars_height});
    }
    item.png = std::make_shared<const std::string>(std::move(symbol->png));
    page_->items.push_back(std::move(item));
    return Status::Ok();
  }

  // ---- pages of a report

  double body_bottom() const {
    // The footer's space is kept free on each page: height 842, bottom margin 36 and footer 20 put
    // the limit at 786, which is also where close_page() prints the footer.
    return layout_.page.height - layout_.page.bottom - layout_.page_footer.height;
  }

  Status new_page() {
    // The old page's footer must print before set_page() and the reset below, while the page
    // number and page-scope variables are still its own.
    if (page_ != nullptr) {
      INV_RETURN_IF_ERROR(close_page());
    }
    doc_.pages.emplace_back();
    page_ = &doc_.pages.back();
    p_.context().set_page(static_cast<int>(doc_.pages.size()));
    y_ = layout_.page.top;
    if (started_) {
      INV_RETURN_IF_ERROR(p_.reset_variables([](int s) { return s == internal::kPageScope; }));
    }
    if (doc_.pages.size() == 1) {
      INV_RETURN_IF_ERROR(band(p_.title()));
    }
    INV_RETURN_IF_ERROR(band(p_.page_header()));
    // Repeats the headers of groups still open, outermost first, so rows continued on this page
    // keep their headings.
    for (int g = 0; g < open_groups_; ++g) {
      if (p_.groups()[static_cast<size_t>(g)].group->repeat_header) {
        INV_RETURN_IF_ERROR(band(p_.groups()[static_cast<size_t>(g)].header));
      }
    }
    // Set last, because band() clears it for each header printed above.
    fresh_ = true;
    return Status::Ok();
  }

  Status close_page() {
    // A page can close while the next row is already current; the snapshot makes the footer show
    // the last row printed.
    internal::SnapshotScope last_row(p_.context());
    return print(p_.page_footer(), layout_.page.left, body_bottom());
  }

  // Prints a band at the current position, which moves down by its height.
  Status band(CompiledBand& b) {
    if (!b.band->present()) {
      return Status::Ok();
    }
    INV_RETURN_IF_ERROR(print(b, layout_.page.left, y_));
    y_ += b.band->height;
    fresh_ = false;
    return Status::Ok();
  }

  // Starts a new page when `height` does not fit under the current position. A band
  // that does not fit even a fresh page prints there anyway, never on a page of its own.
  Status ensure(double height) {
    if (y_ + height > body_bottom() + kEpsilon && !fresh_) {
      return new_page();
    }
    return Status::Ok();
  }

  Status footers(size_t from) {
    internal::SnapshotScope last_row(p_.context());
    // Innermost first: with three groups and from 1, footers 2 and 1 print and group 0 stays open.
    for (size_t g = p_.groups().size(); g > from; --g) {
      CompiledBand& f = p_.groups()[g - 1].footer;
      INV_RETURN_IF_ERROR(ensure(f.band->height));
      INV_RETURN_IF_ERROR(band(f));
      // Lowered after the footer prints, so a page break before it still repeats this group's
      // header, and a later one does not.
      open_groups_ = static_cast<int>(g - 1);
    }
    return Status::Ok();
  }

  Status record() {
    // The index of the outermost group that changed, or the number of groups when none did; the
    // groups inside it restart too.
    INV_ASSIGN_OR_RETURN(const size_t changed, p_.group_break());
    auto& groups = p_.groups();
    if (started_ && changed < groups.size()) {
      INV_RETURN_IF_ERROR(footers(changed));
    }
    // Comes after the footers, which still need the totals of the groups that ended.
    INV_RETURN_IF_ERROR(p_.reset_for_break(changed));
    started_ = true;
    if (page_ == nullptr) {
      INV_RETURN_IF_ERROR(new_page());
    }
    for (size_t g = changed; g < groups.size(); ++g) {
      // While header g is pending, only the groups outside it count as open; otherwise a page
      // break here would print that header twice.
      open_groups_ = static_cast<int>(g);
      // A page holding nothing but page headers is used as it is, which avoids a blank page.
      if (groups[g].group->new_page && !fresh_) {
        INV_RETURN_IF_ERROR(new_page());
      }
      // Keeps a header with its first row: a header of 20 and a detail of 15 need 35 free, or both
      // go to the next page.
      INV_RETURN_IF_ERROR(ensure(groups[g].header.band->height + layout_.detail.height));
      INV_RETURN_IF_ERROR(band(groups[g].header));
    }
    open_groups_ = static_cast<int>(groups.size());
    INV_RETURN_IF_ERROR(ensure(layout_.detail.height));
    // Runs after ensure(), since a page break resets page-scope variables and would lose this row;
    // runs before the detail, so running totals include it.
    INV_RETURN_IF_ERROR(p_.update_variables());
    INV_RETURN_IF_ERROR(band(p_.detail()));
    // Saved for the footers and the summary, which may print once the walk has moved on.
    return p_.context().take_snapshot();
  }

  Status finish() {
    // With no rows, the page opens here, so an empty report still has its title, page header,
    // summary and page footer.
    if (page_ == nullptr) {
      INV_RETURN_IF_ERROR(new_page());
    }
    if (started_) {
      INV_RETURN_IF_ERROR(footers(0));
    }
    {
      internal::SnapshotScope last_row(p_.context());
      INV_RETURN_IF_ERROR(ensure(layout_.summary.height));
      INV_RETURN_IF_ERROR(band(p_.summary()));
    }
    return close_page();
  }

  // ---- pages of labels

  int labels_per_page() const {
    const Labels& lb = layout_.labels;
    const double room = layout_.page.height - layout_.page.top - layout_.page.bottom;
    // The last row needs no gap under it, so one gap is added to the room: 148 with labels of 72
    // and gaps of 4 gives 152 / 76 = 2 rows, not 1.
    const int rows = static_cast<int>((room + lb.row_gap + kEpsilon) / (lb.height + lb.row_gap));
    // A label taller than the room still gets one row.
    return std::max(1, rows) * lb.across;
  }

  Status start_label_page() {
    doc_.pages.emplace_back();
    page_ = &doc_.pages.back();
    p_.context().set_page(static_cast<int>(doc_.pages.size()));
    slot_ = 0;
    if (started_) {
      return p_.reset_variables([](int s) { return s == internal::kPageScope; });
    }
    return Status::Ok();
  }

  Status label_record() {
    INV_ASSIGN_OR_RETURN(const size_t changed, p_.group_break());
    INV_RETURN_IF_ERROR(p_.reset_for_break(changed));
    started_ = true;
    if (page_ == nullptr || slot_ == labels_per_page()) {
      INV_RETURN_IF_ERROR(start_label_page());
    }
    const Labels& lb = layout_.labels;
    // Slots fill each row from left to right: with 3 across, slot 7 is column 1 of row 2, both
    // counted from 0.
    const int col = slot_ % lb.across;
    const int row = slot_ / lb.across;
    const double x = layout_.page.left + col * (lb.width + lb.column_gap);
    const double y = layout_.page.top + row * (lb.height + lb.row_gap);
    // Follows the page start for the same reason as in record(): the new page's reset must not
    // drop this row.
    INV_RETURN_IF_ERROR(p_.update_variables());
    INV_RETURN_IF_ERROR(print(p_.detail(), x, y));
    ++slot_;
    return Status::Ok();
  }

  Prepared& p_;
  const Layout& layout_;
  std::optional<core::CodePage> cp_;
  Document doc_;
  // Null until the first page opens, which is how the first record and an empty run are
  // recognised.
  Page* page_ = nullptr;
  double y_ = 0;
  bool started_ = false;  // a record has been printed
  bool fresh_ = true;     // nothing but page headers on the page yet
  int open_groups_ = 0;   // groups whose header has printed for the current rows
  int slot_ = 0;          // labels on the current page
};

Result<Document> one_pass(const Layout& layout, ReportSource& source, const RunOptions& options,
                          int page_total, bool* page_total_used) {
  INV_ASSIGN_OR_RETURN(std::unique_ptr<Prepared> p, Prepared::prepare(layout, source, options));
  // Must be set before run(), as the elements read it while they print; it is 0 on the first pass.
  p->context().set_page_total(page_total);
  Paginator pages(*p, source.code_page());
  INV_ASSIGN_OR_RETURN(Document doc, pages.run());
  *page_total_used = p->context().page_total_used();
  return doc;
}

}  // namespace

Result<Document> run_report(const Layout& layout, ReportSource& source, const RunOptions& options) {
  bool used = false;
  // This pass also finds out whether the total is needed; if not, its document is the result and
  // the source is read just once.
  INV_ASSIGN_OR_RETURN(Document doc, one_pass(layout, source, options, 0, &used));
  if (!used) {
    return doc;
  }
  // _PAGETOTAL printed: lay the pages out again, now knowing their number. The second
  // pass breaks pages exactly as the first (a number never changes a band's height).
  const int total = doc.page_count();
  return one_pass(layout, source, options, total, &used);
}

}  // namespace report
