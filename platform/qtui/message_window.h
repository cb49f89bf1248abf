// MessageWindow: the transient message window. A small frameless window without a
// title, over every other window at the top right corner of the main window (of the
// screen when the main window is not shown), sized to its text. It never takes the
// focus: keys stay with the form below, and the host's filter gives them to a waiting
// message.
//
// show_text() paints it at once, also in the middle of a long synchronous run of the
// one thread: the window is repainted there and then, and the events that put it on
// screen (exposure, pending repaints of every window) are processed; user input is not,
// so nothing typed meanwhile reaches the model before the run returns.
#pragma once

#include <QString>
#include <QWidget>

namespace qtui {

class MessageWindow final : public QWidget {
 public:
  explicit MessageWindow(QWidget* anchor);
  // Shows `text` (a new text replaces the one standing) and paints it now.
  void show_text(const QString& text);
  const QString& text() const { return text_; }
  // Paints pending repaints of every window now, without handling user input.
  static void paint_now(QWidget* widget);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* anchor_;
  QString text_;
};

}  // namespace qtui
