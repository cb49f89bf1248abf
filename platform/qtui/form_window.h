// FormWindow: the window of one open form, and ControlView, the widget of one control.
//
// The QtHost makes a FormWindow when a form is shown and hides it (deleting it later)
// when the form is released. The window holds one ControlView per control, in the
// form's creation order (later controls lie on top). sync() paints the model's state
// into every view: the form's caption, rectangle and window state, and each control's
// rectangle, visibility (controls of an inactive page are hidden), enabled state,
// caption, value and the focus. Control rectangles are in form coordinates, for
// controls placed on pages too.
//
// The window and its views never change the model themselves: mouse actions and the
// close box become model input through QtHost::input(); user moves and resizes of the
// window are given to the form (Form::set_rect, whose resize event then runs), and a
// window the user makes the active one brings its form to the front
// (Runtime::bring_to_front).
//
// Once the form is gone (detach), the window and its views forget it: nothing they do
// afterwards reaches the model.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

class QEventLoop;

namespace ui {
class Control;
class Form;
}  // namespace ui

namespace qtui {

class FormWindow;
class QtHost;

class ControlView {
 public:
  ControlView(FormWindow& window, ui::Control& control);
  virtual ~ControlView() = default;
  ControlView(const ControlView&) = delete;
  ControlView& operator=(const ControlView&) = delete;

  virtual QWidget* widget() = 0;
  // The control; nullptr once the form is gone.
  ui::Control* control() const { return control_; }
  FormWindow& form_window() const { return window_; }

  // Paints the model's state. The base places the widget at the control's rectangle
  // and shows, enables and tips it; each kind adds its caption and value.
  virtual void sync();
  // What the widget shows as text: a caption, a value as typed and formatted, the
  // chosen item or page, a file shown. For tests and accessibility.
  virtual QString shown_text() const = 0;
  virtual void detach() { control_ = nullptr; }

  // Runs `fn` on the control as one user action of the model; nothing when the form
  // is gone.
  void act(const std::function<void(ui::Control&)>& fn);

 protected:
  QString qstr(const std::string& model_text) const;

 private:
  FormWindow& window_;
  ui::Control* control_;
};

// Makes the view of `control`, a child of `window` (which owns it, as Qt parents do).
ControlView* make_view(FormWindow& window, ui::Control& control);

class FormWindow final : public QWidget {
 public:
  FormWindow(QtHost& host, ui::Form& form, QWidget* parent);
  ~FormWindow() override;

  QtHost& host() const { return host_; }
  // The form; nullptr once it is gone.
  ui::Form* form() const { return form_; }
  // Paints the model's state (see the file comment); makes views for controls added
  // since the last time.
  void sync();
  void detach();
  ControlView* view_of(const ui::Control& control) const;
  const std::vector<ControlView*>& views() const { return views_; }
  // True while sync() (or the host) sets the window up; moves and resizes then are the
  // model's own and are not given back to it.
  bool syncing() const { return syncing_ > 0; }
  void begin_sync() { ++syncing_; }
  void end_sync() { --syncing_; }

  // The loop of a modal form, ended when the form is released.
  void set_modal_loop(QEventLoop* loop) { modal_loop_ = loop; }
  QEventLoop* modal_loop() const { return modal_loop_; }

  // Where form coordinates place the window: the top left corner of the main window's
  // work area when it is shown, else of the screen.
  QPoint origin() const;
  // The rectangle last taken from the model.
  const ui::Rect& applied_rect() const { return applied_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void apply_window();
  void rect_from_user();
  void front_from_user();

  QtHost& host_;
  ui::Form* form_;
  std::vector<ControlView*> views_;
  size_t controls_seen_ = 0;
  int syncing_ = 0;
  QEventLoop* modal_loop_ = nullptr;
  ui::Rect applied_{-1, -1, -1, -1};
  bool stretch_grid_ = false;  // a browse window: its grid fills the window
  bool rect_pending_ = false;
  bool activation_pending_ = false;
};

}  // namespace qtui
