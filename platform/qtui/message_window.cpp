/*
 * Shows a short text in a small window that sizes and places itself anew for each text and is
 * painted before show_text returns. The font set in the constructor is also the one the text is
 * measured with, and the padding added to the measured size is taken off again when painting, so
 * the two must stay in step.
 */
#include "platform/qtui/message_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QScreen>

namespace qtui {

namespace {
constexpr int kPadding = 10;
constexpr int kMaxWidth = 480;
constexpr int kMargin = 8;
}  // namespace

MessageWindow::MessageWindow(QWidget* anchor)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      anchor_(anchor) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  QFont f = font();
  f.setBold(true);
  setFont(f);
}

void MessageWindow::show_text(const QString& text) {
  text_ = text;
  const QFontMetrics fm(font());
  // An empty text is measured as one blank, which keeps the window a line high. Longer text wraps
  // at kMaxWidth.
  const QRect bound = fm.boundingRect(
      QRect(0, 0, kMaxWidth, 10000), Qt::TextWordWrap | Qt::AlignLeft, text.isEmpty() ? " " : text);
  const QSize size(bound.width() + 2 * kPadding, bound.height() + 2 * kPadding);
  QRect area;
  if (anchor_ != nullptr && anchor_->isVisible()) {
    area = QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
  } else if (QScreen* screen = QApplication::primaryScreen()) {
    area = screen->availableGeometry();
  } else {
    area = QRect(0, 0, 1024, 768);
  }
  // right() is the last pixel inside the area: for an anchor 1024 wide at x = 0 and a window 200
  // wide, the left edge is 1023 - 200 - 8 = 815.
  setGeometry(area.right() - size.width() - kMargin, area.top() + kMargin, size.width(),
              size.height());
  show();
  raise();
  paint_now(this);
}

void MessageWindow::paint_now(QWidget* widget) {
  widget->repaint();
  // Exposure of a window just shown and the repaints other windows asked for; keys and
  // clicks wait for the program to return to its loop.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The first repaint may have come before the window was exposed; this one follows the exposure
  // events.
  widget->repaint();
}

void MessageWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, palette().color(QPalette::ToolTipBase));
  p.setPen(palette().color(QPalette::Dark));
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is drawn
  // one smaller to stay inside the window.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setPen(palette().color(QPalette::ToolTipText));
  p.drawText(r.adjusted(kPadding, kPadding, -kPadding, -kPadding),
             Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace qtui
