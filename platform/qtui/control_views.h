// The widgets of the controls, one class per control kind (make_view picks it).
//
// Each paints what the model says and hands mouse actions to the model; none keeps
// state of its own beyond what it is painting, and none acts on keys (the host routes
// every key to the model). Text boxes, spinners, edit boxes, drop-downs and date
// drop-downs are painted with the style's primitives from the model's text, cursor and
// selection; check boxes, option buttons, command buttons and page tabs are Qt's own
// widgets whose input handlers are replaced. Drop-down lists and the calendar open as
// popups: when the model's control is dropped down, or on a click; a pick is the
// model's choice, and a popup closed without one closes the model's drop-down.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/qtui/form_window.h"

class QCalendarWidget;
class QLabel;
class QListWidget;
class QStyleOptionComboBox;
class QStyleOptionSpinBox;

namespace ui {
class ComboBox;
class DatePicker;
class DocumentView;
class EditBox;
class OptionGroup;
class PageFrame;
class Spinner;
class TextBox;
}  // namespace ui

namespace qtui {

class LabelView final : public QWidget, public ControlView {
 public:
  LabelView(FormWindow& window, ui::Control& control);
  QWidget* widget() override { return this; }
  void sync() override;
  QString shown_text() const override { return caption_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString caption_;
};

// Text boxes and spinners: the model's shown text (masked and formatted), its cursor
// and its whole-value selection; numbers right-aligned.
class TextBoxView final : public QWidget, public ControlView {
 public:
  TextBoxView(FormWindow& window, ui::Control& control);
  QWidget* widget() override { return this; }
  void sync() override;
  QString shown_text() const override { return shown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void spin_options(QStyleOptionSpinBox& opt) const;
  ui::TextBox* box() const;
  QString shown_;
  bool spinner_ = false;
};

class EditBoxView final : public QWidget, public ControlView {
 public:
  EditBoxView(FormWindow& window, ui::Control& control);
  QWidget* widget() override { return this; }
  void sync() override;
  // The text with its line ends as "\n".
  QString shown_text() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString text_;  // one character per model byte: CR as a zero-width space, LF as U+2028
  int cursor_ = 0;
};

class CheckBoxView final : public QCheckBox, public ControlView {
 public:
  CheckBoxView(FormWindow& window, ui::Control& control);
  QWidget* widget() override { return this; }
  void sync() override;
  QString shown_text() const override { return text(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

class CommandButtonView final : public QPushButton, public ControlView {
 public:
  CommandButtonView(FormWindow& window, ui::Control& control);
  QWidget* widget() override { return this; }
  void sync() override;
  // The caption without its access-key marker.
  QString shown_text() const override { return plain_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString plain_;
};

class OptionGroupView final : public QFrame, public ControlView {
 public:
  OptionGroupView(FormWindow& window, ui::Control& control);
  QWidget* widget() override { return this; }
  void sync() override;
  QString shown_text() const override;
  const std::vector<QRadioButton*>& buttons() const { return buttons_; }
  // The user clicks option `index` (1-based).
  void click_option(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void lay_out();
  std::vector<QRadioButton*> buttons_;
};

// A drop-down list or combo; its list opens as a popup.
class ComboView final : public QWidget, public ControlView {
 public:
  ComboView(FormWindow& window, ui::Control& control);
  ~ComboView() override;
  QWidget* widget() override { return this; }
  void sync() override;
  QString shown_text() const override { return shown_; }
  // The popup list (nullptr until first opened).
  QListWidget* popup() const { return popup_; }
  bool popup_open() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void open_popup();
  void popup_closed();
  void options(QStyleOptionComboBox& opt) const;
  QString shown_;
  QStringList items_;
  int chosen_ = 0;
  QListWidget* popup_ = nullptr;
  bool filling_ = false;
};

// A date drop-down; its calendar opens as a popup.
class DatePickerView final : public QWidget, public ControlView {
 public:
  DatePickerView(FormWindow& window, ui::Control& control);
  ~DatePickerView() override;
  QWidget* widget() override { return this; }
  void sync() override;
  QString shown_text() const override { return shown_; }
  QCalendarWidget* calendar() const { return calendar_; }
  bool popup_open() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void open_popup();
  void picked(const QDate& date);
  void popup_closed();
  QString shown_;
  QFrame* popup_ = nullptr;
  QCalendarWidget* calendar_ = nullptr;
  bool picking_ = false;
};

class PageFrameView final : public QWidget, public ControlView {
 public:
  PageFrameView(FormWindow& window, ui::Control& control);
  QWidget* widget() override { return this; }
  void sync() override;
  QString shown_text() const override;
  QTabBar* tabs() const { return tabs_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QTabBar* tabs_;
};

class ImageView final : public QWidget, public ControlView {
 public:
  ImageView(FormWindow& window, ui::Control& control);
  QWidget* widget() override { return this; }
  void sync() override;
  QString shown_text() const override { return path_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString path_;
  QPixmap picture_;
  bool stretch_ = false;
};

// A PDF document view (Qt PDF when the build has it; else a button that opens the
// file in the desktop's viewer) or a browser view (a local HTML page, handed to the
// desktop's browser each time the model navigates to it).
class DocumentViewView final : public QWidget, public ControlView {
 public:
  DocumentViewView(FormWindow& window, ui::Control& control);
  ~DocumentViewView() override;
  QWidget* widget() override { return this; }
  void sync() override;
  QString shown_text() const override { return source_; }
  // Pages of the PDF shown (0 when none, or without Qt PDF).
  int page_count() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct Pdf;
  void show_source();
  void open_outside();
  QString source_;
  int navigations_ = -1;
  bool browser_ = false;
  QLabel* note_ = nullptr;
  QPushButton* open_ = nullptr;
  std::unique_ptr<Pdf> pdf_;
};

// Whether document views show PDF pages themselves (the build has Qt PDF).
bool has_pdf_view();

// A button group shows nothing itself: its buttons are controls of their own.
class ButtonGroupView final : public QWidget, public ControlView {
 public:
  ButtonGroupView(FormWindow& window, ui::Control& control);
  QWidget* widget() override { return this; }
  QString shown_text() const override { return {}; }
};

}  // namespace qtui
