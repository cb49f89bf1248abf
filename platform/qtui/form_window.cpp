/*
 * Carries state both ways between a model form and its Qt window. sync() pushes the form and its
 * controls into the widgets, while window events become model input through the host. The syncing
 * counter and the last applied rectangle tell the model's own moves from the user's. Moves and
 * activations that arrive while a model handler runs are put off until it ends. After detach() the
 * form pointer is null and the event paths stop there.
 */
#include "platform/qtui/form_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMouseEvent>

#include "platform/qtui/main_window.h"
#include "platform/qtui/qt_host.h"
#include "platform/qtui/text.h"
#include "platform/ui/browse.h"
#include "platform/ui/form.h"
#include "platform/ui/page_frame.h"
#include "platform/ui/runtime.h"

namespace qtui {

// ---------------------------------------------------------------------- ControlView

ControlView::ControlView(FormWindow& window, ui::Control& control)
    : window_(window), control_(&control) {}

void ControlView::sync() {
  QWidget* w = widget();
  if (control_ == nullptr) return;
  const ui::Control& c = *control_;
  const ui::Rect& r = c.rect();
  if (w->geometry() != QRect(r.left, r.top, r.width, r.height)) {
    w->setGeometry(r.left, r.top, r.width, r.height);
  }
  // A control on a page needs three things to show: its own visible flag, an active page and a
  // visible page frame. Enabling likewise depends on the frame as well as the control.
  bool shown = c.visible();
  if (const ui::Page* page = c.page()) {
    shown = shown && page->active() && page->frame().visible();
  }
  w->setVisible(shown);
  w->setEnabled(c.enabled() && (c.page() == nullptr || c.page()->frame().enabled()));
  const QString tip = qstr(c.tooltip());
  if (w->toolTip() != tip) w->setToolTip(tip);
}

// The form is tested when the input runs, not only when it is requested, so `fn` is skipped if the
// form is no longer open by then.
void ControlView::act(const std::function<void(ui::Control&)>& fn) {
  if (control_ == nullptr) return;
  ui::Control* c = control_;
  window_.host().input([&] {
    if (c->form().is_open()) fn(*c);
  });
}

QString ControlView::qstr(const std::string& model_text) const {
  return to_qstring(model_text, window_.host().code_page());
}

// ----------------------------------------------------------------------- FormWindow

FormWindow::FormWindow(QtHost& host, ui::Form& form, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host), form_(&form) {
  // Closing must not delete the window, because the host decides when it goes.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAttribute(Qt::WA_KeyboardFocusChange);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  stretch_grid_ = dynamic_cast<ui::BrowseWindow*>(&form) != nullptr;
  Qt::WindowFlags flags =
      Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint;
  if (form.closable()) flags |= Qt::WindowCloseButtonHint;
  if (form.always_on_top()) flags |= Qt::WindowStaysOnTopHint;
  // This call replaces the whole set of flags, so the optional hints are gathered first.
  setWindowFlags(flags);
  if (form.modal()) setWindowModality(Qt::ApplicationModal);
}

FormWindow::~FormWindow() = default;

QPoint FormWindow::origin() const {
  MainWindow& main = host_.main_window();
  if (main.isVisible()) return main.work_area_origin();
  return QPoint(0, 0);
}

void FormWindow::apply_window() {
  const ui::Form& f = *form_;
  const QString title = to_qstring(f.caption(), host_.code_page());
  if (windowTitle() != title) setWindowTitle(title);
  const ui::Rect& r = f.rect();
  const Qt::WindowStates state = windowState();
  switch (f.window_state()) {
    case ui::WindowState::kMaximized:
      if (!(state & Qt::WindowMaximized)) setWindowState(Qt::WindowMaximized);
      break;
    case ui::WindowState::kMinimized:
      if (!(state & Qt::WindowMinimized)) setWindowState(Qt::WindowMinimized);
      break;
    case ui::WindowState::kNormal:
      if (state & (Qt::WindowMaximized | Qt::WindowMinimized)) setWindowState(Qt::WindowNoState);
      // Only a rectangle that differs from the last one applied moves the window. With the origin
      // at (100, 80), a form at left 20, top 30 goes to (120, 110). Sizes below 1 are raised to 1.
      if (r != applied_) {
        resize(std::max(1, r.width), std::max(1, r.height));
        move(origin() + QPoint(r.left, r.top));
      }
      break;
  }
  applied_ = r;
}

void FormWindow::sync() {
  if (form_ == nullptr) return;
  // Moves and resizes caused from here to end_sync() come back as events, and the counter keeps
  // them from being taken for the user's.
  begin_sync();
  apply_window();
  const auto& controls = form_->controls();
  // Counts the controls that already have views, so this relies on new controls being appended:
  // with 3 seen and 5 present, only the last two get views.
  for (; controls_seen_ < controls.size(); ++controls_seen_) {
    ControlView* view = make_view(*this, *controls[controls_seen_]);
    views_.push_back(view);
  }
  for (ControlView* v : views_) {
    ui::Control* c = v->control();
    if (stretch_grid_ && c != nullptr && c->kind() == ui::ControlKind::kGrid) {
      v->sync();
      // This must follow the view's own sync(), which puts the grid back at the control's
      // rectangle.
      v->widget()->setGeometry(rect());
      continue;
    }
    v->sync();
  }
  // Focus comes after the views are synced, since a widget that is still hidden is passed over.
  // For a widget with a focus proxy, Qt reports the proxy as focused, so the comparison uses that.
  if (ui::Control* focused = form_->focused()) {
    if (ControlView* v = view_of(*focused)) {
      QWidget* w = v->widget();
      QWidget* target = w->focusProxy() != nullptr ? w->focusProxy() : w;
      // A keyboard focus reason makes the style draw its focus mark on buttons, check
      // boxes and option buttons: the focus is always the keyboard's here.
      if (w->isVisible() && focusWidget() != target) target->setFocus(Qt::TabFocusReason);
    }
  }
  update();
  end_sync();
}

// The views stay alive as children of the window and only lose their controls, so view_of() no
// longer finds them.
void FormWindow::detach() {
  for (ControlView* v : views_) v->detach();
  form_ = nullptr;
}

ControlView* FormWindow::view_of(const ui::Control& control) const {
  for (ControlView* v : views_) {
    if (v->control() == &control) return v;
  }
  return nullptr;
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // The close box asks the model; the window goes only when the form is released.
  event->ignore();
  if (form_ == nullptr || syncing()) return;
  ui::Form* f = form_;
  host_.input([f] {
    if (f->is_open()) f->close_box();
  });
}

void FormWindow::rect_from_user() {
  if (form_ == nullptr || syncing() || !isVisible()) return;
  // A drag can send many events during one handler. The flag folds them into one later call, which
  // reads the window's position at that time. It is cleared first so that the call can be put off
  // again.
  if (host_.in_handler()) {
    if (!rect_pending_) {
      rect_pending_ = true;
      host_.after_handler(this, [this] {
        rect_pending_ = false;
        rect_from_user();
      });
    }
    return;
  }
  if (windowState() & Qt::WindowMinimized) return;
  // The reverse of apply_window(): a window at (120, 110) with the origin at (100, 80) gives left
  // 20, top 30.
  const QPoint at = pos() - origin();
  const ui::Rect now{at.x(), at.y(), width(), height()};
  if (now == form_->rect()) return;
  // Noted before the form is told, so that the next sync() does not move the window to where the
  // user has just put it.
  applied_ = now;
  ui::Form* f = form_;
  host_.input([f, now] {
    if (f->is_open()) f->set_rect(now);
  });
}

void FormWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The grid follows the window during a sync too, when rect_from_user() returns early.
  if (stretch_grid_) {
    for (ControlView* v : views_) {
      if (v->control() != nullptr && v->control()->kind() == ui::ControlKind::kGrid) {
        v->widget()->setGeometry(rect());
      }
    }
  }
  rect_from_user();
}

void FormWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  rect_from_user();
}

void FormWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) front_from_user();
}

void FormWindow::front_from_user() {
  // Qt sends the activation change for losing activation as well as gaining it. A call put off by
  // a handler tests this again, so a window that has lost activation meanwhile does not come to
  // the front.
  if (form_ == nullptr || !isActiveWindow()) return;
  if (host_.in_handler()) {
    if (!activation_pending_) {
      activation_pending_ = true;
      host_.after_handler(this, [this] {
        activation_pending_ = false;
        front_from_user();
      });
    }
    return;
  }
  ui::Form* f = form_;
  host_.input([f] {
    if (f->is_open()) f->runtime().bring_to_front(*f);
  });
}

void FormWindow::mousePressEvent(QMouseEvent* event) {
  // Presses that reach the window fell outside every control.
  if (form_ == nullptr || event->button() != Qt::RightButton) return;
  ui::Form* f = form_;
  const QPoint p = event->position().toPoint();
  host_.input([f, p] {
    if (f->is_open()) f->mouse_right_click_form(ui::MouseEvent{ui::Point{p.x(), p.y()}});
  });
}

}  // namespace qtui
