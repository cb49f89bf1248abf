/*
 * Shows a start-up window and keeps it up for a minimum time without adding to a slow start.
 * show_now() centres and paints the window and starts the clock; finish() later waits just for the
 * part of the hold still left, then hides it. During that wait a Watch filters the whole
 * application's events, so a press in any of its windows ends the wait. With the clock not
 * started, finish() hides the window at once and returns false.
 */
#include "platform/qtui/splash.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "platform/qtui/message_window.h"
#include "platform/qtui/text.h"

namespace qtui {

// Ends the hold on the first key press or mouse press anywhere, and keeps that input
// from reaching anything else (it only dismissed the splash).
class SplashWindow::Watch final : public QObject {
 public:
  explicit Watch(QEventLoop& loop) : loop_(loop) {}
  bool ended() const { return ended_; }
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
        ended_ = true;
        loop_.quit();
        return true;
      // These come just before or after a press: swallowed too, but they do not end the hold.
      case QEvent::ShortcutOverride:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return true;
      default:
        return false;
    }
  }

 private:
  QEventLoop& loop_;
  bool ended_ = false;
};

SplashWindow::SplashWindow(const SplashContent& content, int hold_ms)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      caption_(utf8(content.caption)),
      company_(utf8(content.company)),
      version_(utf8(content.version)),
      icon_(content.icon.empty() ? QPixmap() : QPixmap(utf8(content.icon))),
      hold_ms_(hold_ms < 0 ? 0 : hold_ms) {
  resize(460, 260);
}

SplashWindow::~SplashWindow() = default;

void SplashWindow::show_now() {
  if (QScreen* screen = QApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - rect().center());
  }
  show();
  raise();
  shown_.start();
  MessageWindow::paint_now(this);
}

bool SplashWindow::finish() {
  bool early = false;
  if (shown_.isValid()) {
    // With a hold of 2000 and 1400 ms gone, 600 are left; after 2500 ms the result is negative and
    // there is no wait.
    const qint64 left = hold_ms_ - shown_.elapsed();
    if (left > 0) {
      QEventLoop loop;
      Watch watch(loop);
      QCoreApplication::instance()->installEventFilter(&watch);
      QTimer::singleShot(static_cast<int>(left), &loop, [&loop] { loop.quit(); });
      // Input that arrived before the wait began ends it too.
      QCoreApplication::processEvents();
      // quit() has no effect on a loop that is not running yet, so a press caught by
      // processEvents() is read from ended().
      if (!watch.ended()) loop.exec();
      QCoreApplication::instance()->removeEventFilter(&watch);
      early = watch.ended();
    }
  }
  hide();
  return early;
}

void SplashWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(r.adjusted(0, 0, -1, -1));
  int left = 24;
  if (!icon_.isNull()) {
    const QPixmap icon = icon_.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawPixmap(24, 40, icon);
    // Text moves to the right of the icon: it starts at 108 instead of 24, which leaves 328 of the
    // 460 pixels.
    left = 24 + 64 + 20;
  }
  p.setPen(palette().color(QPalette::Text));
  QFont title = font();
  title.setPointSizeF(title.pointSizeF() * 1.6);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(left, 36, r.width() - left - 24, 70), Qt::AlignLeft | Qt::TextWordWrap,
             caption_);
  p.setFont(font());
  p.drawText(QRect(left, 120, r.width() - left - 24, 24), Qt::AlignLeft, company_);
  p.drawText(QRect(left, 150, r.width() - left - 24, 60), Qt::AlignLeft | Qt::TextWordWrap,
             version_);
}

}  // namespace qtui
