// SplashWindow: the start-up splash. A frameless window in the middle of the screen
// with the program's caption, company, version text and icon. show() paints it at
// once; finish() holds it until `hold_ms` have passed since it was shown (a key press
// or a mouse click anywhere ends the hold early), then closes it. The program shows
// it before the application object is made and finishes it after, so a slow start
// is never lengthened.
#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <string>

namespace qtui {

struct SplashContent {
  std::string caption;  // UTF-8, as every text here
  std::string company;
  std::string version;
  std::string icon;  // a picture file; "" none
};

class SplashWindow final : public QWidget {
 public:
  static constexpr int kDefaultHoldMs = 2000;

  explicit SplashWindow(const SplashContent& content, int hold_ms = kDefaultHoldMs);
  ~SplashWindow() override;

  void show_now();
  // Waits out the rest of the hold (see the file comment) and closes the splash.
  // Returns true when a key or a click ended the hold early.
  bool finish();
  int hold_ms() const { return hold_ms_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class Watch;
  QString caption_;
  QString company_;
  QString version_;
  QPixmap icon_;
  int hold_ms_;
  QElapsedTimer shown_;
};

}  // namespace qtui
