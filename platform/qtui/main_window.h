// MainWindow: the program's main window. Its menu bar is drawn from the model's menu
// (ui::Menu): one menu per pad with its access letter underlined, its bars with their
// access letters and hot keys shown (the keys themselves are the model's: the host
// routes them), separators and sub-menus, and disabled pads and bars greyed. Choosing
// a bar runs it through Runtime::choose_menu; highlighting a pad or bar shows its
// status message (Runtime::highlight_menu). Below the menu lies the work area, plain
// or with a picture stretched over all of it, and the status bar with the model's
// status text and a "CAPS" mark while Caps Lock is wished on. The model's toolbar
// (ui::Toolbar), when there is one and it is visible, is a row of text buttons under
// the menu bar with their tooltips; a click runs it through Runtime::click_tool.
#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QMenu;
class QToolBar;

namespace ui {
class Menu;
class Toolbar;
class Pad;
class Popup;
}  // namespace ui

namespace qtui {

class QtHost;

class MainWindow final : public QMainWindow {
 public:
  explicit MainWindow(QtHost& host);
  ~MainWindow() override;

  // Draws the menu bar again from `menu` (the menus drawn before are deleted once the
  // event that may be running from one of them has returned).
  void set_menu(const ui::Menu& menu);
  // Opens the pop-up of the pad named `name` as its hot key does.
  void drop_down(std::string_view name);
  // The drawn menu of a pad by name, or nullptr.
  QMenu* pad_menu(std::string_view name) const;
  // The name of the pad whose pop-up is `menu` (or holds it as a sub-menu); "" none.
  std::string pad_of(const QMenu* menu) const;
  // Alt pressed and released alone: the menu bar takes the keyboard with its first
  // enabled pad open (Left and Right then move between pads, Esc leaves).
  void activate_menu_bar();
  // Draws the toolbar again from `toolbar`; nullptr or a hidden one removes it.
  void set_toolbar(const ui::Toolbar* toolbar);
  QToolBar* tool_bar() const { return tools_; }

  void set_status_text(const QString& text);
  QString status_text() const;
  void set_caps_mark(bool on);

  // A picture file stretched over the whole work area (proportions not kept); "" or a
  // file that does not load shows the plain background.
  void set_background(const QString& path);
  bool has_background() const;
  // The top left corner of the work area on the screen: form coordinates start there.
  QPoint work_area_origin() const;
  // What the window's close box does; empty: Runtime::close_main_window.
  void set_close_action(std::function<void()> action) { close_action_ = std::move(action); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class Backdrop;
  void fill(QMenu& menu, const ui::Popup& popup, const std::vector<std::string>& path,
            bool enabled);

  QtHost& host_;
  Backdrop* backdrop_;
  QLabel* status_;
  QLabel* caps_;
  std::vector<std::pair<std::string, QMenu*>> pads_;
  QToolBar* tools_ = nullptr;
  std::function<void()> close_action_;
};

}  // namespace qtui
