/*
 * Draws laid-out report pages with Qt as a PDF file, as PNG images in memory or on a printer. Page
 * coordinates are points, 1/72 inch, and PagePainter multiplies them by the device's dots per
 * point, so the same drawing code serves all three outputs. PDF and printer output keep one
 * PagePainter for the whole document, while PNG output makes a new one per page through
 * paint_page. The PDF is built in memory and reaches its path as the last step, so an earlier
 * failure leaves that path untouched.
 */
#include "platform/qtui/report_render.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>
#include <QtGlobal>

#include <map>

#include "platform/report/pdf_info.h"

namespace qtui {
namespace {

using core::Result;
using core::Status;

Status need_gui() {
  // The cast also gives null when there is no application object at all, so that case and a plain
  // QCoreApplication are both refused here, before any font or paint device is touched.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    return Status::Unsupported("drawing report pages needs a QGuiApplication");
  }
  return Status::Ok();
}

QString qstr(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The page layout of a document: its size with no margins. A landscape size is given
// to Qt as the portrait size turned, since page sizes are portrait.
QPageLayout page_layout(const report::Document& doc) {
  // An 842 x 595 page becomes the portrait size 595 x 842 with Landscape orientation; a square
  // page counts as portrait.
  const bool landscape = doc.page_width > doc.page_height;
  const QSizeF portrait =
      landscape ? QSizeF(doc.page_height, doc.page_width) : QSizeF(doc.page_width, doc.page_height);
  // ExactMatch keeps a size that is merely close to a standard one from being replaced by it.
  return QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// Draws pages; keeps decoded images for the pages that follow (a logo on every page).
class PagePainter {
 public:
  PagePainter(QPainter& painter, double k) : p_(painter), k_(k) {}

  void page(const report::Page& page) {
    for (const report::Item& item : page.items) {
      // Overload resolution picks the draw() for the item's type. Items are painted in list order,
      // so a later one covers an earlier one.
      std::visit([this](const auto& i) { draw(i); }, item);
    }
  }

 private:
  QRectF rect(const report::RectF& r) const {
    return QRectF(r.x * k_, r.y * k_, r.width * k_, r.height * k_);
  }

  void draw(const report::TextItem& t) {
    QFont font(qstr(t.font.family));
    // The size stays in points and is not multiplied by k_: Qt converts it with the device's own
    // resolution. Text therefore matches the scaled boxes only if that resolution equals 72 * k_.
    font.setPointSizeF(t.font.size);
    font.setBold(t.font.bold);
    font.setItalic(t.font.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: "filter" stays six letters for text search and extraction.
    font.setStyleStrategy(QFont::PreferNoShaping);
    p_.setFont(font);
    p_.setPen(QPen(Qt::black));
    // Text too large for its box runs over the edge instead of being cut off.
    int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    switch (t.align) {
      case report::Align::kLeft:
        flags |= Qt::AlignLeft;
        break;
      case report::Align::kCenter:
        flags |= Qt::AlignHCenter;
        break;
      case report::Align::kRight:
        flags |= Qt::AlignRight;
        break;
    }
    p_.drawText(rect(t.box), flags, qstr(t.text));
  }

  void draw(const report::LineItem& l) {
    QPen pen(Qt::black);
    pen.setWidthF(l.width * k_);
    // Qt's default square cap would lengthen the line by half its width at both ends.
    pen.setCapStyle(Qt::FlatCap);
    p_.setPen(pen);
    p_.drawLine(QPointF(l.x1 * k_, l.y1 * k_), QPointF(l.x2 * k_, l.y2 * k_));
  }

  void draw(const report::RectItem& r) {
    // A pen of width 0 is a one-pixel hairline in Qt, not an absent one, so a box without a border
    // needs NoPen.
    if (r.pen > 0) {
      QPen pen(Qt::black);
      pen.setWidthF(r.pen * k_);
      pen.setJoinStyle(Qt::MiterJoin);
      p_.setPen(pen);
    } else {
      p_.setPen(Qt::NoPen);
    }
    p_.setBrush(r.filled ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
    p_.drawRect(rect(r.box));
    // The painter is shared by all items, so the fill must not carry over to what is drawn next.
    p_.setBrush(Qt::NoBrush);
  }

  void draw(const report::ImageItem& i) {
    if (i.png == nullptr) {
      return;
    }
    const QImage& image = decoded(*i.png);
    if (!image.isNull()) {
      p_.drawImage(rect(i.box), image);
    }
  }

  void draw(const report::BarcodeItem& b) {
    // Bars without antialiasing: on a raster every edge falls on a pixel and the
    // symbol keeps full contrast; in a PDF they are exact rectangles anyway.
    const bool aa = p_.testRenderHint(QPainter::Antialiasing);
    p_.setRenderHint(QPainter::Antialiasing, false);
    for (const report::RectF& bar : b.bars) {
      p_.fillRect(rect(bar), Qt::black);
    }
    p_.setRenderHint(QPainter::Antialiasing, aa);
    // The caption is drawn after the render hint is restored, so it is smoothed like other text.
    if (!b.text.text.empty()) {
      draw(b.text);
    }
  }

  const QImage& decoded(const std::string& png) {
    // The key is the string's address, not its content: the document must stay alive and unchanged
    // while this painter is in use. Data that fails to decode is kept as a null image, so it is
    // not tried again on later pages.
    auto it = images_.find(&png);
    if (it == images_.end()) {
      QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                                      static_cast<int>(png.size()), "PNG");
      it = images_.emplace(&png, std::move(image)).first;
    }
    return it->second;
  }

  QPainter& p_;
  double k_;
  std::map<const std::string*, QImage> images_;
};

}  // namespace

void paint_page(QPainter& painter, const report::Page& page, double dots_per_point) {
  PagePainter(painter, dots_per_point).page(page);
}

Status render_pdf(core::Env& env, const std::string& path, const report::Document& doc,
                  const report::PdfSettings& settings, int resolution) {
  INV_RETURN_IF_ERROR(need_gui());
  if (resolution < 72 || resolution > 9600) {
    return Status::InvalidArgument("PDF resolution " + std::to_string(resolution) +
                                   " outside 72..9600");
  }
  const std::string title = settings.title.empty() ? doc.name : settings.title;
  // Declared outside the block below so that the bytes outlive the buffer, writer and painter that
  // fill them.
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Resolution and page layout must be set before the painter begins, because the first page
    // starts there.
    writer.setResolution(resolution);
    writer.setPageLayout(page_layout(doc));
    writer.setTitle(qstr(title));
    writer.setCreator(qstr(settings.creator));
    QPainter painter;
    if (!painter.begin(&writer)) {
      return Status::IOError("PDF " + path + ": Qt could not start painting");
    }
    // At 1200 dots per inch the factor is 1200 / 72 = 16.67, so a 72 point length becomes 1200
    // units.
    PagePainter pages(painter, resolution / 72.0);
    for (size_t i = 0; i < doc.pages.size(); ++i) {
      // begin() has already opened the first page; asking for one at i == 0 would put a blank page
      // in front.
      if (i > 0 && !writer.newPage()) {
        return Status::IOError("PDF " + path + ": Qt could not start page " +
                               std::to_string(i + 1));
      }
      pages.page(doc.pages[i]);
    }
    // Ending the painter completes the PDF, so the bytes are usable only after this succeeds.
    if (!painter.end()) {
      return Status::IOError("PDF " + path + ": Qt could not finish the file");
    }
  }
  report::PdfInfo info;
  info.title = title;
  info.creator = settings.creator;
  // The subject is passed on only here; the writer above was given just the title and creator.
  info.subject = settings.subject;
  info.producer = std::string("Qt ") + qVersion();
  info.created = core::DateTime::now();
  auto pdf = report::with_pdf_info(
      std::string(bytes.constData(), static_cast<size_t>(bytes.size())), info);
  if (!pdf.ok()) {
    return Status::IOError("PDF " + path + ": " + pdf.status().message());
  }
  return core::write_file_atomic(env, path, *pdf);
}

Result<std::vector<std::string>> render_png(const report::Document& doc, int dpi) {
  INV_RETURN_IF_ERROR(need_gui());
  if (dpi < 36 || dpi > 1200) {
    return Status::InvalidArgument("PNG resolution " + std::to_string(dpi) + " outside 36..1200");
  }
  const double k = dpi / 72.0;
  // Rounds to the nearest pixel: 595 points at 150 dpi give 1239.58, hence 1240.
  const int w = static_cast<int>(doc.page_width * k + 0.5);
  const int h = static_cast<int>(doc.page_height * k + 0.5);
  std::vector<std::string> out;
  for (const report::Page& page : doc.pages) {
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) {
      return Status::IOError("PNG page of " + std::to_string(w) + " x " + std::to_string(h) +
                             " pixels: out of memory");
    }
    // Must be set before the painter is made, since font sizes in points are converted with it.
    // 300 dpi gives 11811 dots per metre, and a 12 point font then comes out 50 pixels high, in
    // step with k.
    const int dots_per_meter = static_cast<int>(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dots_per_meter);
    image.setDotsPerMeterY(dots_per_meter);
    // A new QImage has undefined pixels, so the paper has to be painted first.
    image.fill(Qt::white);
    {
      // The block ends the painter before the image is converted and saved.
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setRenderHint(QPainter::TextAntialiasing, true);
      paint_page(painter, page, k);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Colour pictures turn grey here, while the PDF and printer paths do no such conversion.
    if (!image.convertToFormat(QImage::Format_Grayscale8).save(&buffer, "PNG")) {
      // `out` holds the pages already finished, so its size plus one is the number of the failing
      // page, counted from 1.
      return Status::IOError("PNG page " + std::to_string(out.size() + 1) +
                             ": Qt could not encode it");
    }
    out.emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  return out;
}

Status render_to_printer(QPrinter& printer, const report::Document& doc) {
  INV_RETURN_IF_ERROR(need_gui());
  printer.setFullPage(true);
  printer.setPageLayout(page_layout(doc));
  printer.setDocName(qstr(doc.name));
  QPainter painter;
  if (!painter.begin(&printer)) {
    return Status::IOError("printer '" + printer.printerName().toStdString() +
                           "' could not be started");
  }
  // The scale comes from the printer's own resolution: 600 dpi gives 8.33 dots per point.
  PagePainter pages(painter, printer.resolution() / 72.0);
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    if (i > 0 && !printer.newPage()) {
      return Status::IOError("printer '" + printer.printerName().toStdString() + "' refused page " +
                             std::to_string(i + 1));
    }
    pages.page(doc.pages[i]);
  }
  // The job counts as done only when end() succeeds; a failure here is reported even though all
  // pages were drawn.
  if (!painter.end()) {
    return Status::IOError("printer '" + printer.printerName().toStdString() +
                           "' could not finish the job");
  }
  return Status::Ok();
}

Status ReportRenderer::write_pdf(const report::Document& doc, const std::string& path,
                                 const report::PdfSettings& settings) {
  // No resolution is passed, so the default argument of render_pdf's declaration applies.
  return render_pdf(env_, path, doc, settings);
}

Result<std::vector<std::string>> ReportRenderer::png_pages(const report::Document& doc, int dpi) {
  return render_png(doc, dpi);
}

}  // namespace qtui
