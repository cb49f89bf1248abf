/*
 * Shows the controls of the ui model as Qt widgets and passes the mouse back to the model. sync()
 * copies captions, texts and states from the model into the widget, the paint handlers draw mostly
 * from these copies, and act() hands the model a function to run on the control. The views built
 * here refuse Qt's focus and draw the model's focus instead, while their popups do take it.
 * control() can be null, so the handlers test it before use. Model numbers for options, items and
 * pages start at 1, Qt's at 0, and the shift is made at this border.
 */
#include "platform/qtui/control_views.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QColor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/qtui/desktop.h"
#include "platform/qtui/grid_view.h"
#include "platform/qtui/qt_host.h"
#include "platform/qtui/text.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"
#include "platform/ui/page_frame.h"
#include "platform/ui/runtime.h"

#ifdef INV_HAVE_QT_PDF
#include <QPdfDocument>
#include <QPdfView>
#endif

namespace qtui {

namespace {

// Runs `fn` when the watched widget is hidden (popups closed by a click elsewhere or by
// Esc report nothing else).
class HideWatcher final : public QObject {
 public:
  HideWatcher(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
  // Runs `fn` and then lets the event go on its way. The popups below are both parent and watched
  // object of their watcher, so it lives as long as they do.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) fn_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> fn_;
};

// Mouse presses on a control as the model takes them: a left press clicks (the focus
// moves to the control first), a double click double-clicks, a right press
// right-clicks at the point in form coordinates.
void forward_press(ControlView& view, QMouseEvent* event, bool double_click) {
  // Accepted first, so the press does not travel on to the parent widget.
  event->accept();
  const QPoint at = view.widget()->mapTo(view.widget()->window(), event->position().toPoint());
  if (event->button() == Qt::RightButton) {
    // Qt has already sent a normal press for the first half of a double click, so the second half
    // adds nothing for the right button.
    if (double_click) return;
    view.act([at](ui::Control& c) {
      c.form().mouse_right_click(c, ui::MouseEvent{ui::Point{at.x(), at.y()}});
    });
  } else if (event->button() == Qt::LeftButton) {
    view.act([double_click](ui::Control& c) {
      double_click ? c.form().mouse_double_click(c) : c.form().mouse_click(c);
    });
  }
}

// "E\<xit" is stored as "Exit" with access key 'x': Qt underlines the letter after an
// "&" (a literal "&" is "&&").
QString with_mnemonic(const QString& caption, char key) {
  QString escaped = caption;
  // Literal "&" signs are doubled before the marker goes in; the other way round, the marker
  // itself would be doubled. "Save & Exit" with key 's' becomes "&Save && Exit". The first match
  // is marked, and a key that does not occur leaves the caption without an underline.
  escaped.replace(u'&', QStringLiteral("&&"));
  if (key == 0) return escaped;
  const QChar k = QChar::fromLatin1(key).toLower();
  for (qsizetype i = 0; i < escaped.size(); ++i) {
    if (escaped[i].toLower() == k && (i == 0 || escaped[i - 1] != u'&')) {
      escaped.insert(i, u'&');
      break;
    }
  }
  return escaped;
}

QString strip_access_markers(QString caption) { return caption.remove(QStringLiteral("\\<")); }

void draw_line_edit_frame(QWidget* w, QPainter& p, bool focus, bool read_only) {
  QStyleOptionFrame opt;
  opt.initFrom(w);
  opt.rect = w->rect();
  opt.lineWidth = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, w);
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  if (read_only) opt.state |= QStyle::State_ReadOnly;
  // initFrom() takes the focus bit from Qt, where these widgets have no focus of their own, so it
  // is set or cleared here by the caller's answer.
  if (focus) {
    opt.state |= QStyle::State_HasFocus;
  } else {
    opt.state &= ~QStyle::State_HasFocus;
  }
  w->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, w);
}

// One line of model text in `area`: right-aligned when asked, scrolled so the cursor
// stays in sight, the whole text highlighted when selected, a cursor when `cursor` >= 0.
void draw_edit_line(QWidget* w, QPainter& p, const QRect& area, const QString& text,
                    bool right_align, bool selected, int cursor) {
  QTextLayout layout(text, w->font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // The width is far beyond any control, so the line is not cut, and alignment is worked out below
  // from its natural width.
  if (line.isValid()) line.setLineWidth(1 << 20);
  layout.endLayout();
  if (!line.isValid()) return;
  const qreal natural = line.naturalTextWidth();
  qreal x = right_align ? area.right() - natural : area.left();
  // Keeps two pixels free for the cursor at the right edge. With an area 100 wide and the cursor
  // at 130, the text moves left by 32 and the cursor lands at 98. Right-aligned text is not
  // scrolled.
  if (!right_align && cursor >= 0) {
    const qreal cx = line.cursorToX(cursor);
    if (cx > area.width() - 2) x -= cx - (area.width() - 2);
  }
  const qreal y = area.top() + (area.height() - line.height()) / 2.0;
  p.save();
  p.setClipRect(area);
  p.setPen(
      w->palette().color(w->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  QList<QTextLayout::FormatRange> ranges;
  if (selected && !text.isEmpty()) {
    QTextLayout::FormatRange all;
    all.start = 0;
    all.length = static_cast<int>(text.size());
    all.format.setBackground(w->palette().brush(QPalette::Highlight));
    all.format.setForeground(w->palette().brush(QPalette::HighlightedText));
    ranges << all;
  }
  layout.draw(&p, QPointF(x, y), ranges);
  // The highlight takes the place of the cursor, so the two are not drawn together.
  if (cursor >= 0 && !selected) layout.drawCursor(&p, QPointF(x, y), cursor, 1);
  p.restore();
}

// The focus mark of buttons, check boxes and option groups: a dotted rectangle inside
// the control's edge while the model's focus is on it (Qt's own mark depends on how
// its focus arrived, and the focus here is always the model's).
void draw_focus_mark(QWidget* w, const ui::Control* control) {
  if (control == nullptr || !control->has_focus()) return;
  QPainter p(w);
  QPen pen(w->palette().color(QPalette::Highlight));
  pen.setStyle(Qt::DotLine);
  pen.setWidth(1);
  p.setPen(pen);
  // A one-pixel outline reaches one pixel past its rectangle's width and height. In a control 100
  // wide it covers 2 to 97, which leaves two pixels free on either side.
  p.drawRect(w->rect().adjusted(2, 2, -3, -3));
}

int row_height(const QWidget* w) { return std::max(w->fontMetrics().height() + 6, 18); }

}  // namespace

// ------------------------------------------------------------------------ LabelView

LabelView::LabelView(FormWindow& window, ui::Control& control)
    : QWidget(&window), ControlView(window, control) {
  setFocusPolicy(Qt::NoFocus);
}

void LabelView::sync() {
  // The base part runs first in the sync() methods here, and the control is tested after it before
  // anything is read from it.
  ControlView::sync();
  if (control() == nullptr) return;
  const QString caption = strip_access_markers(qstr(control()->caption()));
  if (caption != caption_) {
    caption_ = caption;
    update();
  }
}

void LabelView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  // Wraps once the label has room for two lines: with a font 16 high, from 34 pixels on. A lower
  // label keeps one line, centred in its height.
  const bool wrap = height() >= 2 * fontMetrics().height() + 2;
  p.drawText(rect(), Qt::AlignLeft | (wrap ? Qt::AlignTop | Qt::TextWordWrap : Qt::AlignVCenter),
             caption_);
}

void LabelView::mousePressEvent(QMouseEvent* event) { forward_press(*this, event, false); }

// ---------------------------------------------------------------------- TextBoxView

TextBoxView::TextBoxView(FormWindow& window, ui::Control& control)
    : QWidget(&window), ControlView(window, control) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setCursor(Qt::IBeamCursor);
  // One view class serves text boxes and spinners; the kind is read once and decides how it paints
  // and which presses it takes itself.
  spinner_ = control.kind() == ui::ControlKind::kSpinner;
}

// Null both when the control is gone and when it is not a TextBox. Painting then falls back to no
// focus and no cursor.
ui::TextBox* TextBoxView::box() const { return dynamic_cast<ui::TextBox*>(control()); }

void TextBoxView::sync() {
  ControlView::sync();
  if (control() == nullptr) return;
  shown_ = qstr(control()->value_text());
  update();
}

// Shared by painting and by the hit test for presses, so the arrows react exactly where they are
// drawn.
void TextBoxView::spin_options(QStyleOptionSpinBox& opt) const {
  opt.initFrom(this);
  opt.rect = rect();
  opt.frame = true;
  opt.buttonSymbols = QAbstractSpinBox::UpDownArrows;
  opt.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                    QStyle::SC_SpinBoxDown;
  opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
  if (box() != nullptr && box()->has_focus()) opt.state |= QStyle::State_HasFocus;
}

void TextBoxView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  ui::TextBox* b = box();
  const bool focus = b != nullptr && b->has_focus();
  const bool read_only = b != nullptr && b->read_only();
  QRect area;
  if (spinner_) {
    QStyleOptionSpinBox opt;
    spin_options(opt);
    style()->drawComplexControl(QStyle::CC_SpinBox, &opt, &p, this);
    area = style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, this);
  } else {
    draw_line_edit_frame(this, p, focus, read_only);
    QStyleOptionFrame opt;
    opt.initFrom(this);
    opt.rect = rect();
    opt.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this);
    area = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
  }
  // A colour equal to the default Rgb counts as none set, and the style's own background stays.
  if (b != nullptr && b->back_color() != ui::Rgb{}) {
    const ui::Rgb c = b->back_color();
    p.fillRect(area, QColor(c.red, c.green, c.blue));
  }
  area.adjust(3, 0, -3, 0);
  const bool number = b != nullptr && b->editor().mode() == ui::EditMode::kNumber;
  const bool selected = focus && b->editor().selected();
  // Numbers stand at the right edge, as this is what the edit mode asks for. A cursor of -1 means
  // none is drawn, which is the case without focus.
  draw_edit_line(this, p, area, shown_, number, selected, focus ? b->editor().cursor() : -1);
}

void TextBoxView::mousePressEvent(QMouseEvent* event) {
  // The arrows are tested first because a press on them must spin and not also count as a click on
  // the field. Any other spot goes through forward_press().
  if (spinner_ && event->button() == Qt::LeftButton) {
    QStyleOptionSpinBox opt;
    spin_options(opt);
    const QStyle::SubControl hit =
        style()->hitTestComplexControl(QStyle::CC_SpinBox, &opt, event->position().toPoint(), this);
    if (hit == QStyle::SC_SpinBoxUp || hit == QStyle::SC_SpinBoxDown) {
      event->accept();
      const int direction = hit == QStyle::SC_SpinBoxUp ? 1 : -1;
      act([direction](ui::Control& c) {
        auto& s = static_cast<ui::Spinner&>(c);
        // The model may refuse the focus; the value then stays as it is.
        if (!s.has_focus() && !s.form().set_focus(s)) return;
        s.spin(direction);
      });
      return;
    }
  }
  forward_press(*this, event, false);
}

void TextBoxView::mouseDoubleClickEvent(QMouseEvent* event) { forward_press(*this, event, true); }

// ---------------------------------------------------------------------- EditBoxView

EditBoxView::EditBoxView(FormWindow& window, ui::Control& control)
    : QWidget(&window), ControlView(window, control) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::IBeamCursor);
}

void EditBoxView::sync() {
  ControlView::sync();
  if (control() == nullptr) return;
  const core::Value v = control()->value();
  // Text is taken as it is stored, since the model's cursor counts its bytes; other kinds of value
  // are shown in their display form.
  const std::string bytes = v.kind() == core::ValueKind::kText ? v.as_text() : v.display();
  QString t = qstr(bytes);
  // One character per byte keeps the model's cursor offsets valid.
  for (QChar& ch : t) {
    // The carriage return becomes a zero-width character instead of being removed, and the line
    // feed becomes the separator at which QTextLayout breaks a line. "a\r\nb" keeps its 4
    // characters, so cursor 3 stands before the "b" on both sides.
    if (ch == u'\r') ch = QChar(0x200B);
    if (ch == u'\n') ch = QChar::LineSeparator;
  }
  text_ = t;
  cursor_ = static_cast<ui::EditBox*>(control())->cursor();
  update();
}

QString EditBoxView::shown_text() const {
  QString t = text_;
  t.remove(QChar(0x200B));
  t.replace(QChar::LineSeparator, u'\n');
  return t;
}

void EditBoxView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool focus = control() != nullptr && control()->has_focus();
  draw_line_edit_frame(this, p, focus, control() != nullptr && control()->read_only());
  const QRect area = rect().adjusted(4, 3, -4, -3);
  QTextLayout layout(text_, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  // Stacks the wrapped lines from the top; createLine() gives an invalid line once the text is
  // used up.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(area.width());
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  qreal scroll = 0;
  if (focus) {
    // The offset is capped at the text's length so that a line is found for a cursor past the end.
    // If that line ends at 90 in an area 60 high, the text moves up by 30 and the line rests on
    // the lower edge. The scroll is worked out at each paint, and without focus the text shows
    // from its top.
    const QTextLine at = layout.lineForTextPosition(std::min<int>(cursor_, text_.size()));
    if (at.isValid() && at.y() + at.height() > area.height()) {
      scroll = at.y() + at.height() - area.height();
    }
  }
  p.save();
  p.setClipRect(area);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  const QPointF origin(area.left(), area.top() - scroll);
  layout.draw(&p, origin);
  if (focus) layout.drawCursor(&p, origin, cursor_, 1);
  p.restore();
}

void EditBoxView::mousePressEvent(QMouseEvent* event) { forward_press(*this, event, false); }

// --------------------------------------------------------------------- CheckBoxView

CheckBoxView::CheckBoxView(FormWindow& window, ui::Control& control)
    : QCheckBox(&window), ControlView(window, control) {
  setFocusPolicy(Qt::NoFocus);
}

void CheckBoxView::sync() {
  ControlView::sync();
  if (control() == nullptr) return;
  const QString caption = strip_access_markers(qstr(control()->caption()));
  if (text() != caption) setText(caption);
  // The mark follows the model alone, as the mouse handlers below keep Qt from toggling it.
  setChecked(static_cast<ui::CheckBox*>(control())->checked());
  update();
}

// A left press is swallowed without calling QCheckBox, which would otherwise start its own click.
// The model gets the click on release.
void CheckBoxView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::RightButton) forward_press(*this, event, false);
}

void CheckBoxView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Letting the button go outside the box cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    act([](ui::Control& c) { c.form().mouse_click(c); });
  }
}

// Swallowed, but the release that follows still clicks, so a double click toggles like two single
// ones.
void CheckBoxView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

// ---------------------------------------------------------------- CommandButtonView

void CheckBoxView::paintEvent(QPaintEvent* event) {
  // Qt paints first, so the mark lies on top of its drawing.
  QCheckBox::paintEvent(event);
  draw_focus_mark(this, control());
}

void CommandButtonView::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  draw_focus_mark(this, control());
}

void OptionGroupView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  draw_focus_mark(this, control());
}

CommandButtonView::CommandButtonView(FormWindow& window, ui::Control& control)
    : QPushButton(&window), ControlView(window, control) {
  setFocusPolicy(Qt::NoFocus);
  // Keeps Qt from treating the button as a default one by itself in a dialog; sync() sets that
  // from the model.
  setAutoDefault(false);
}

void CommandButtonView::sync() {
  ControlView::sync();
  if (control() == nullptr) return;
  const auto* b = static_cast<ui::CommandButton*>(control());
  // plain_ keeps the caption without the "&" markers, while the button's text carries them for the
  // underline.
  plain_ = strip_access_markers(qstr(b->caption()));
  const QString caption = with_mnemonic(plain_, b->access_key());
  if (text() != caption) setText(caption);
  if (isDefault() != b->is_default()) setDefault(b->is_default());
  update();  // the focus mark follows the model's focus
}

void CommandButtonView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) {
    // The base handler is not called, so the pressed look has to be set by hand.
    setDown(true);
  } else if (event->button() == Qt::RightButton) {
    forward_press(*this, event, false);
  }
}

void CommandButtonView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // Released before the click is handed over, so the button does not look pressed while the model
  // handles it.
  setDown(false);
  if (rect().contains(event->position().toPoint())) {
    act([](ui::Control& c) { c.form().mouse_click(c); });
  }
}

void CommandButtonView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click presses the button again.
  mousePressEvent(event);
}

// ------------------------------------------------------------------ OptionGroupView

namespace {

// A radio button that does not check itself: the mouse events stop here and a release inside it
// reports its number to the group. The mark changes when the group next syncs from the model.
class OptionButton final : public QRadioButton {
 public:
  OptionButton(OptionGroupView* group, int index)
      : QRadioButton(group), group_(group), index_(index) {
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      group_->click_option(index_);
    }
  }

 private:
  OptionGroupView* group_;
  int index_;
};

}  // namespace

OptionGroupView::OptionGroupView(FormWindow& window, ui::Control& control)
    : QFrame(&window), ControlView(window, control) {
  setFocusPolicy(Qt::NoFocus);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void OptionGroupView::sync() {
  ControlView::sync();
  if (control() == nullptr) return;
  const auto* g = static_cast<ui::OptionGroup*>(control());
  const auto& options = g->options();
  // Matches the number of buttons to the options. New ones get the next number counted from 1 and
  // surplus ones go from the end, so the remaining buttons keep numbers that fit their places.
  while (buttons_.size() < options.size()) {
    auto* b = new OptionButton(this, static_cast<int>(buttons_.size()) + 1);
    // With Qt's exclusive mode, the last checked button could not be unchecked from code, and a
    // group with nothing chosen could not be shown.
    b->setAutoExclusive(false);
    buttons_.push_back(b);
  }
  while (buttons_.size() > options.size()) {
    delete buttons_.back();
    buttons_.pop_back();
  }
  const int chosen = g->chosen();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const QString caption = strip_access_markers(qstr(options[i]));
    if (buttons_[i]->text() != caption) buttons_[i]->setText(caption);
    buttons_[i]->setChecked(static_cast<int>(i) + 1 == chosen);
    buttons_[i]->show();
  }
  lay_out();
  // A number below 1 means no option is chosen; the proxy then stays what it was.
  if (g->has_focus() && chosen >= 1) setFocusProxy(buttons_[static_cast<size_t>(chosen - 1)]);
  update();
}

void OptionGroupView::lay_out() {
  const int n = static_cast<int>(buttons_.size());
  // An empty group has nothing to place, and the divisions below need n above 0.
  if (n == 0) return;
  const int bh = row_height(this);
  // Options go side by side in a flat, wide group with no room for two rows. With rows 22 high,
  // two options in 200 by 30 qualify: each gets 96 pixels, at x = 4 and x = 100.
  const bool across = n > 1 && width() > 2 * height() && height() < 2 * bh;
  if (across) {
    const int w = (width() - 8) / n;
    for (int i = 0; i < n; ++i) {
      buttons_[static_cast<size_t>(i)]->setGeometry(4 + i * w, (height() - bh) / 2, w, bh);
    }
    return;
  }
  // Shares the height evenly, but no closer than one row and no wider than a row plus 8, so the
  // buttons do not overlap or drift far apart. Three options in a height of 100 with rows of 22
  // give 94 / 3 = 31, capped to 30, and the buttons start at 7, 37 and 67.
  const int step = std::min(std::max(bh, (height() - 6) / n), bh + 8);
  for (int i = 0; i < n; ++i) {
    buttons_[static_cast<size_t>(i)]->setGeometry(6, 3 + i * step + (step - bh) / 2, width() - 12,
                                                  bh);
  }
}

QString OptionGroupView::shown_text() const {
  for (QRadioButton* b : buttons_) {
    if (b->isChecked()) return b->text();
  }
  return {};
}

void OptionGroupView::click_option(int index) {
  act([index](ui::Control& c) {
    auto& g = static_cast<ui::OptionGroup&>(c);
    // The option is chosen only when the group holds or gets the model's focus.
    if (!g.has_focus() && !g.form().set_focus(g)) return;
    g.choose(index);
    // choose() may run code that closes the form, so the form is asked again before the click.
    if (g.form().is_open()) g.click();
  });
}

// ------------------------------------------------------------------------ ComboView

namespace {

// The list of a drop-down, in a popup window of its own. Esc closes it.
class ComboList final : public QListWidget {
 public:
  explicit ComboList(QWidget* owner) : QListWidget(owner) {
    setWindowFlags(Qt::Popup);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }

 protected:
  // Esc only hides the list here; the hide watcher then reports the closing. Other keys keep their
  // usual meaning in a list.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      event->accept();
      hide();
      return;
    }
    QListWidget::keyPressEvent(event);
  }
};

void place_popup(QWidget* popup, QWidget* under, QSize size) {
  QPoint at = under->mapToGlobal(QPoint(0, under->height()));
  if (QScreen* screen = under->screen()) {
    const QRect avail = screen->availableGeometry();
    // Moves the popup above the field when it would pass the lower edge. With the edge at 1079, a
    // list 200 high under a field from 925 to 950 would end at 1150, so it starts at 725 instead.
    if (at.y() + size.height() > avail.bottom()) {
      at.setY(under->mapToGlobal(QPoint(0, 0)).y() - size.height());
    }
    // std::clamp needs its upper limit not to lie below the lower one, which a popup wider than
    // the screen would cause without the inner max.
    at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - size.width())));
  }
  popup->setGeometry(QRect(at, size));
}

}  // namespace

ComboView::ComboView(FormWindow& window, ui::Control& control)
    : QWidget(&window), ControlView(window, control) {
  setFocusPolicy(Qt::NoFocus);
}

ComboView::~ComboView() {
  // The popup goes first, while this view can still hear that it closed.
  QWidget* popup = popup_;
  // Cleared before the delete, because a popup hidden while it is destroyed calls popup_closed(),
  // which returns at once on null.
  popup_ = nullptr;
  delete popup;
}

bool ComboView::popup_open() const { return popup_ != nullptr && popup_->isVisible(); }

void ComboView::options(QStyleOptionComboBox& opt) const {
  opt.initFrom(this);
  opt.rect = rect();
  opt.frame = true;
  opt.editable = false;
  opt.subControls = QStyle::SC_All;
  if (control() != nullptr && control()->has_focus()) {
    // The keyboard flag goes along because a style may draw its focus frame only when it is set.
    opt.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
  }
  if (popup_open()) opt.state |= QStyle::State_On;
}

void ComboView::sync() {
  ControlView::sync();
  if (control() == nullptr) return;
  auto* c = static_cast<ui::ComboBox*>(control());
  shown_ = qstr(c->value_text());
  items_.clear();
  for (const std::string& item : c->items()) items_ << qstr(item);
  chosen_ = c->list_index();
  // Followed in this direction only. A list opened by the mouse does not set the model's flag
  // here, so a false flag is no reason to close the popup. A hidden view opens none.
  if (c->dropped_down() && !popup_open() && isVisible()) open_popup();
  update();
}

void ComboView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionComboBox opt;
  options(opt);
  style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, this);
  QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  const bool focus = control() != nullptr && control()->has_focus();
  const auto* c = static_cast<ui::ComboBox*>(control());
  // Only the combo style that accepts typing shows a cursor, and it stands at the end of the text.
  const bool typing = c != nullptr && c->style() == ui::ComboBox::Style::kDropDownCombo;
  draw_edit_line(this, p, field.adjusted(2, 0, -2, 0), shown_, false, false,
                 focus && typing ? static_cast<int>(shown_.size()) : -1);
}

void ComboView::open_popup() {
  // The popup is made on first use and kept; later calls only refill it from items_.
  if (popup_ == nullptr) {
    popup_ = new ComboList(this);
    auto choose = [this](QListWidgetItem* item) {
      if (filling_ || item == nullptr) return;
      // The row is read before the list is hidden, and becomes the model's number: row 0 is item
      // 1.
      const int index = popup_->row(item) + 1;
      // Hiding queues the check in popup_closed() for the next turn of the event loop, so the
      // choice below reaches the model before it.
      popup_->hide();
      act([index](ui::Control& c) { static_cast<ui::ComboBox&>(c).choose(index); });
    };
    QObject::connect(popup_, &QListWidget::itemClicked, popup_, choose);
    QObject::connect(popup_, &QListWidget::itemActivated, popup_, choose);
    popup_->installEventFilter(new HideWatcher(popup_, [this] { popup_closed(); }));
  }
  // While the flag is set, `choose` ignores whatever the list reports during the refill.
  filling_ = true;
  popup_->clear();
  popup_->addItems(items_);
  if (chosen_ >= 1) popup_->setCurrentRow(chosen_ - 1);
  filling_ = false;
  // Shows at most ten rows, the rest by scrolling, and one row for an empty list. For an empty
  // list the row hint is -1, so the font's height sets the size. With rows of 18, 25 items give 10
  // * 18 + 4 = 184 pixels.
  const int rows = std::clamp(static_cast<int>(items_.size()), 1, 10);
  const int h = rows * std::max(popup_->sizeHintForRow(0), fontMetrics().height() + 2) + 4;
  place_popup(popup_, this, QSize(std::max(width(), popup_->sizeHintForColumn(0) + 24), h));
  popup_->show();
  popup_->setFocus(Qt::PopupFocusReason);
  update();
}

// Null here means the view is being destroyed. The wait in the timer is tied to `this`, so it
// lapses if the view goes first. A list the mouse opened leaves dropped_down() false and needs
// nothing more.
void ComboView::popup_closed() {
  if (popup_ == nullptr) return;
  update();
  // A list the model dropped down and the user closed without a pick: the model closes
  // it as Esc does (after the pick, if any, has been handed over).
  QTimer::singleShot(0, this, [this] {
    auto* c = static_cast<ui::ComboBox*>(control());
    if (c == nullptr || !c->dropped_down()) return;
    act([](ui::Control& control) {
      control.form().runtime().dispatch_key(ui::Key(ui::KeyCode::kEsc), &control.form());
    });
  });
}

void ComboView::mousePressEvent(QMouseEvent* event) {
  // The click goes first because it moves the model's focus, and it may be refused or change the
  // control. The tests below therefore read the state after it; a disabled or read-only control
  // opens no list.
  forward_press(*this, event, false);
  if (event->button() != Qt::LeftButton) return;
  const ui::Control* c = control();
  if (c != nullptr && c->has_focus() && c->enabled() && !c->read_only() && !popup_open()) {
    open_popup();
  }
}

// ------------------------------------------------------------------- DatePickerView

DatePickerView::DatePickerView(FormWindow& window, ui::Control& control)
    : QWidget(&window), ControlView(window, control) {
  setFocusPolicy(Qt::NoFocus);
}

DatePickerView::~DatePickerView() {
  QWidget* popup = popup_;
  popup_ = nullptr;
  // The calendar is a child of the popup and goes with it, so its pointer is cleared too.
  calendar_ = nullptr;
  delete popup;
}

bool DatePickerView::popup_open() const { return popup_ != nullptr && popup_->isVisible(); }

void DatePickerView::sync() {
  ControlView::sync();
  if (control() == nullptr) return;
  auto* d = static_cast<ui::DatePicker*>(control());
  shown_ = qstr(d->value_text());
  if (d->dropped_down() && !popup_open() && isVisible()) open_popup();
  // Opening here goes through the model's drop-down state, so popup and flag can be kept equal
  // both ways, unlike in ComboView.
  if (!d->dropped_down() && popup_open()) {
    // Tells popup_closed() that this hide comes from the model, so it does not report a user's
    // closing back.
    picking_ = true;
    popup_->hide();
    picking_ = false;
  }
  update();
}

void DatePickerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionComboBox opt;
  opt.initFrom(this);
  opt.rect = rect();
  opt.frame = true;
  opt.subControls = QStyle::SC_All;
  const bool focus = control() != nullptr && control()->has_focus();
  if (focus) opt.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
  if (popup_open()) opt.state |= QStyle::State_On;
  style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, this);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  draw_edit_line(this, p, field.adjusted(2, 0, -2, 0), shown_, false, false, -1);
}

void DatePickerView::open_popup() {
  if (popup_ == nullptr) {
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(1, 1, 1, 1);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setGridVisible(true);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setFirstDayOfWeek(Qt::Sunday);  // the program's dates are month/day/year
    layout->addWidget(calendar_);
    // Both signals lead to picked(): one for a click on a day, the other for Enter or a double
    // click.
    QObject::connect(calendar_, &QCalendarWidget::clicked, popup_,
                     [this](const QDate& date) { picked(date); });
    QObject::connect(calendar_, &QCalendarWidget::activated, popup_,
                     [this](const QDate& date) { picked(date); });
    popup_->installEventFilter(new HideWatcher(popup_, [this] { popup_closed(); }));
  }
  const auto* d = static_cast<ui::DatePicker*>(control());
  // An empty date opens the calendar on today; the model's value is not changed by that.
  const core::Date date = d != nullptr && !d->date().empty() ? d->date() : core::Date::today();
  calendar_->setSelectedDate(QDate(date.year(), date.month(), date.day()));
  place_popup(popup_, this, popup_->sizeHint());
  popup_->show();
  calendar_->setFocus(Qt::PopupFocusReason);
  update();
}

void DatePickerView::picked(const QDate& date) {
  if (picking_) return;
  // Set around the hide so that popup_closed() does not queue a closing without a day next to the
  // pick.
  picking_ = true;
  popup_->hide();
  picking_ = false;
  auto day = core::Date::from_ymd(date.year(), date.month(), date.day());
  if (!day.ok()) return;
  const core::Date chosen = *day;
  act([chosen](ui::Control& c) {
    auto& d = static_cast<ui::DatePicker&>(c);
    // The model's calendar may already be closed when the day arrives, so it is opened again for
    // close_drop_down() to have something to close.
    if (!d.dropped_down()) d.drop_down();
    d.close_drop_down(chosen);
  });
}

void DatePickerView::popup_closed() {
  if (popup_ == nullptr) return;
  update();
  if (picking_) return;
  // Closed by Esc or a click elsewhere: the model's calendar closes without a day.
  QTimer::singleShot(0, this, [this] {
    auto* d = static_cast<ui::DatePicker*>(control());
    // Asked again when the timer fires, because the model may have closed its calendar in the
    // meantime.
    if (d == nullptr || !d->dropped_down()) return;
    act([](ui::Control& c) { static_cast<ui::DatePicker&>(c).close_drop_down(std::nullopt); });
  });
}

void DatePickerView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    forward_press(*this, event, false);
    return;
  }
  event->accept();
  // Click and opening run inside one act(), and the tests stand after the click since it may close
  // the form or be refused the focus. The popup itself opens in sync() once the model says it is
  // dropped down.
  act([](ui::Control& c) {
    auto& d = static_cast<ui::DatePicker&>(c);
    c.form().mouse_click(d);
    if (d.form().is_open() && d.has_focus() && !d.read_only() && !d.dropped_down()) d.drop_down();
  });
}

// -------------------------------------------------------------------- PageFrameView

namespace {

// A tab bar that does not switch by itself. A press asks the model for the page, and the current
// tab changes when the frame syncs, so a page the model refuses does not show as selected.
class PageTabs final : public QTabBar {
 public:
  explicit PageTabs(PageFrameView* frame) : QTabBar(frame), frame_(frame) {
    setFocusPolicy(Qt::NoFocus);
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    const int index = tabAt(event->position().toPoint());
    // tabAt() gives -1 beside the tabs; such a press does nothing.
    if (index < 0) return;
    const int number = index + 1;
    if (event->button() == Qt::LeftButton) {
      frame_->act(
          [number](ui::Control& c) { static_cast<ui::PageFrame&>(c).activate_page(number); });
    } else if (event->button() == Qt::RightButton) {
      // The model wants the point in the coordinates of the whole window, not of the tab bar.
      const QPoint at = mapTo(window(), event->position().toPoint());
      frame_->act([number, at](ui::Control& c) {
        auto& frame = static_cast<ui::PageFrame&>(c);
        c.form().mouse_right_click_form(ui::MouseEvent{ui::Point{at.x(), at.y()}},
                                        &frame.page(number));
      });
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
  // Swallowed because QTabBar would change the tab on a turn of the wheel.
  void wheelEvent(QWheelEvent* event) override { event->accept(); }

 private:
  PageFrameView* frame_;
};

}  // namespace

PageFrameView::PageFrameView(FormWindow& window, ui::Control& control)
    : QWidget(&window), ControlView(window, control), tabs_(new PageTabs(this)) {
  setFocusPolicy(Qt::NoFocus);
}

void PageFrameView::sync() {
  ControlView::sync();
  if (control() == nullptr) return;
  const auto* f = static_cast<ui::PageFrame*>(control());
  while (tabs_->count() < f->page_count()) tabs_->addTab(QString());
  while (tabs_->count() > f->page_count()) tabs_->removeTab(tabs_->count() - 1);
  // Runs after the tabs were added or removed to match the page count, so tab i - 1 exists for
  // each page i.
  for (int i = 1; i <= f->page_count(); ++i) {
    const ui::Page& page = f->page(i);
    const QString caption = strip_access_markers(qstr(page.caption()));
    if (tabs_->tabText(i - 1) != caption) tabs_->setTabText(i - 1, caption);
    tabs_->setTabEnabled(i - 1, page.enabled());
  }
  // With no active page the current tab is left alone.
  if (f->active_page() >= 1 && tabs_->currentIndex() != f->active_page() - 1) {
    tabs_->setCurrentIndex(f->active_page() - 1);
  }
  tabs_->setGeometry(0, 0, width(), tabs_->sizeHint().height());
  // Views are children of the same window, so the frame must lie below the controls on its pages
  // to leave them visible and within reach of the mouse.
  lower();
  update();
}

QString PageFrameView::shown_text() const { return tabs_->tabText(tabs_->currentIndex()); }

// Keeps the tab bar at full width when the size changes between two syncs.
void PageFrameView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  tabs_->setGeometry(0, 0, width(), tabs_->sizeHint().height());
}

void PageFrameView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionTabWidgetFrame opt;
  opt.initFrom(this);
  const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
  // The frame starts a little inside the tab bar so that the selected tab joins it: with tabs 28
  // high and an overlap of 2, at 26.
  opt.rect = rect().adjusted(0, tabs_->height() - overlap, 0, 0);
  opt.tabBarSize = tabs_->sizeHint();
  opt.shape = QTabBar::RoundedNorth;
  opt.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
}

// Handles presses on the bare page. A left press is swallowed, and a right press goes to the form
// together with the active page, or with null when there is none.
void PageFrameView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::RightButton) return;
  const QPoint at = mapTo(window(), event->position().toPoint());
  act([at](ui::Control& c) {
    auto& frame = static_cast<ui::PageFrame&>(c);
    ui::Page* page = frame.active_page() >= 1 ? &frame.page(frame.active_page()) : nullptr;
    c.form().mouse_right_click_form(ui::MouseEvent{ui::Point{at.x(), at.y()}}, page);
  });
}

// ------------------------------------------------------------------------ ImageView

ImageView::ImageView(FormWindow& window, ui::Control& control)
    : QWidget(&window), ControlView(window, control) {
  setFocusPolicy(Qt::NoFocus);
}

void ImageView::sync() {
  ControlView::sync();
  if (control() == nullptr) return;
  const auto* image = static_cast<ui::Image*>(control());
  const QString path = utf8(image->picture());
  // The file is read only when the path changes, so new content under the same path is not picked
  // up. A picture that fails to load stays null and nothing is painted.
  if (path != path_) {
    path_ = path;
    picture_ = path.isEmpty() ? QPixmap() : QPixmap(path);
  }
  stretch_ = image->stretch();
  update();
}

void ImageView::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (stretch_) {
    p.drawPixmap(rect(), picture_);
  } else {
    // Without stretching, the picture keeps its own size from the top left corner and is cut at
    // the widget's edge.
    p.drawPixmap(0, 0, picture_);
  }
}

void ImageView::mousePressEvent(QMouseEvent* event) { forward_press(*this, event, false); }

// ---------------------------------------------------------------- DocumentViewView

struct DocumentViewView::Pdf {
#ifdef INV_HAVE_QT_PDF
  QPdfDocument document;
  QPdfView* view = nullptr;
#endif
};

// Tells whether the build contains the PDF view, not whether a given document can be shown.
bool has_pdf_view() {
#ifdef INV_HAVE_QT_PDF
  return true;
#else
  return false;
#endif
}

DocumentViewView::DocumentViewView(FormWindow& window, ui::Control& control)
    : QWidget(&window), ControlView(window, control) {
  setFocusPolicy(Qt::NoFocus);
  browser_ = control.kind() == ui::ControlKind::kBrowserView;
  note_ = new QLabel(this);
  note_->setWordWrap(true);
  note_->setAlignment(Qt::AlignCenter);
  // Presses on the note fall through to this view, which forwards them to the model.
  note_->setAttribute(Qt::WA_TransparentForMouseEvents);
  open_ = new QPushButton(
      browser_ ? QStringLiteral("Open in Web Browser") : QStringLiteral("Open in PDF Viewer"),
      this);
  open_->setFocusPolicy(Qt::NoFocus);
  QObject::connect(open_, &QPushButton::clicked, this, [this] { open_outside(); });
#ifdef INV_HAVE_QT_PDF
  // Browser views get no PDF part, so pdf_ stays null for them and later code tests it.
  if (!browser_) {
    pdf_ = std::make_unique<Pdf>();
    pdf_->view = new QPdfView(this);
    pdf_->view->setDocument(&pdf_->document);
    pdf_->view->setPageMode(QPdfView::PageMode::MultiPage);
    pdf_->view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    pdf_->view->setFocusPolicy(Qt::NoFocus);
  }
#endif
  setAutoFillBackground(true);
  QPalette pal = palette();
  // Gives the area the background colour of text fields instead of that of the form.
  pal.setColor(QPalette::Window, pal.color(QPalette::Base));
  setPalette(pal);
}

DocumentViewView::~DocumentViewView() {
#ifdef INV_HAVE_QT_PDF
  // The view refers to the document: let it go first.
  if (pdf_) delete pdf_->view;
#endif
}

// Gives 0 for a browser view and in builds without the PDF part.
int DocumentViewView::page_count() const {
#ifdef INV_HAVE_QT_PDF
  if (pdf_) return pdf_->document.pageCount();
#endif
  return 0;
}

void DocumentViewView::sync() {
  ControlView::sync();
  if (control() == nullptr) return;
  const auto* d = static_cast<ui::DocumentView*>(control());
  // Compares the count of navigations, not the source, so going to the same place twice shows it
  // twice, while a plain sync does not reload the document.
  if (d->navigations() != navigations_) {
    // At the first sync navigations_ can still be negative. If the model's count is 0 then, the
    // source is shown but no browser is started, as nobody has navigated yet.
    const bool navigated = navigations_ >= 0 || d->navigations() > 0;
    navigations_ = d->navigations();
    source_ = utf8(d->source());
    show_source();
    const bool blank =
        source_.isEmpty() || source_.compare(u"about:blank", Qt::CaseInsensitive) == 0;
    if (browser_ && navigated && !blank) open_outside();
  }
}

// Tries the built-in PDF view first and falls back to the note and the button when nothing could
// be shown inside. A blank source hides all of them.
void DocumentViewView::show_source() {
  const bool blank = source_.isEmpty() || source_.compare(u"about:blank", Qt::CaseInsensitive) == 0;
  const QString name = QFileInfo(source_).fileName();
  bool shown = false;
#ifdef INV_HAVE_QT_PDF
  if (pdf_) {
    // The old document is closed even when the new source is blank, so its pages do not linger.
    pdf_->document.close();
    if (!blank) shown = pdf_->document.load(source_) == QPdfDocument::Error::None;
    pdf_->view->setVisible(shown);
  }
#endif
  if (blank) {
    note_->setText(QString());
  } else if (browser_) {
    note_->setText(QStringLiteral("%1\nis shown in your web browser.").arg(name));
  } else if (!shown) {
    note_->setText(QStringLiteral("PDF document\n%1").arg(name));
  }
  note_->setVisible(!blank && !shown);
  open_->setVisible(!blank && !shown);
  // Places the parts again without a real resize; the handler skips the base call on null.
  resizeEvent(nullptr);
}

void DocumentViewView::open_outside() {
  if (source_.isEmpty()) return;
  // "://" decides between an address and a local path: "/tmp/a.pdf" has none and becomes a file
  // URL.
  const QUrl url =
      source_.contains(QStringLiteral("://")) ? QUrl(source_) : QUrl::fromLocalFile(source_);
  form_window().host().desktop().open_url(url);
}

void DocumentViewView::resizeEvent(QResizeEvent* event) {
  if (event != nullptr) QWidget::resizeEvent(event);
#ifdef INV_HAVE_QT_PDF
  if (pdf_) pdf_->view->setGeometry(rect());
#endif
  const QSize button = open_->sizeHint();
  const int bh = button.height();
  // The note ends above the middle and the button starts there. With a height of 400 and a button
  // 24 high, the note runs from 128 to 184 and the button begins at 200. The max calls keep a
  // small view from giving negative values.
  note_->setGeometry(4, std::max(0, height() / 2 - 3 * bh), std::max(0, width() - 8), 2 * bh + 8);
  open_->setGeometry((width() - button.width()) / 2, height() / 2, button.width(), bh);
}

void DocumentViewView::mousePressEvent(QMouseEvent* event) { forward_press(*this, event, false); }

// ------------------------------------------------------------------ ButtonGroupView

ButtonGroupView::ButtonGroupView(FormWindow& window, ui::Control& control)
    : QWidget(&window), ControlView(window, control) {
  setFocusPolicy(Qt::NoFocus);
  // The group paints nothing and lets the mouse through, so it does not catch presses meant for
  // widgets beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// ------------------------------------------------------------------------- make_view

ControlView* make_view(FormWindow& window, ui::Control& control) {
  // Has no default branch, so a compiler can warn when a new kind lacks its case. The window
  // passed in becomes the Qt parent, which owns the new widget.
  switch (control.kind()) {
    case ui::ControlKind::kLabel:
      return new LabelView(window, control);
    case ui::ControlKind::kTextBox:
    case ui::ControlKind::kSpinner:
      return new TextBoxView(window, control);
    case ui::ControlKind::kEditBox:
      return new EditBoxView(window, control);
    case ui::ControlKind::kCheckBox:
      return new CheckBoxView(window, control);
    case ui::ControlKind::kComboBox:
      return new ComboView(window, control);
    case ui::ControlKind::kOptionGroup:
      return new OptionGroupView(window, control);
    case ui::ControlKind::kCommandButton:
      return new CommandButtonView(window, control);
    case ui::ControlKind::kButtonGroup:
      return new ButtonGroupView(window, control);
    case ui::ControlKind::kGrid:
      return new GridView(window, control);
    case ui::ControlKind::kPageFrame:
      return new PageFrameView(window, control);
    case ui::ControlKind::kImage:
      return new ImageView(window, control);
    case ui::ControlKind::kDocumentView:
    case ui::ControlKind::kBrowserView:
      return new DocumentViewView(window, control);
    case ui::ControlKind::kDatePicker:
      return new DatePickerView(window, control);
  }
  // A kind outside the list is shown as a label, so callers still get a view and not null.
  return new LabelView(window, control);
}

}  // namespace qtui
