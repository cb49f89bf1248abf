/*
 * Draws the model's menu, toolbar, status line and backdrop picture, and turns what the user does
 * with them into runtime calls. Those calls go through QtHost::input, so the host knows that model
 * code is running and can hold back deferred work. Menu and toolbar are not updated in place:
 * set_menu and set_toolbar drop the old widgets and build new ones. The connected lambdas hold
 * copied names and paths rather than pointers into the model, so they do not depend on the life of
 * the object they were drawn from.
 */
#include "platform/qtui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "platform/qtui/qt_host.h"
#include "platform/qtui/text.h"
#include "platform/ui/memory_data.h"
#include "platform/ui/menu.h"
#include "platform/ui/runtime.h"
#include "platform/ui/toolbar.h"

namespace qtui {

// The central widget, which fills the work area. Its auto-filled background is the plain look, and
// the picture is painted over that.
class MainWindow::Backdrop final : public QWidget {
 public:
  explicit Backdrop(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }
  void set_picture(const QPixmap& picture) {
    picture_ = picture;
    update();
  }
  bool has_picture() const { return !picture_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawing into rect() scales the picture to the present size at each paint, so a resize needs
    // no code of its own.
    p.drawPixmap(rect(), picture_);
  }

 private:
  QPixmap picture_;
};

namespace {

// "Re\<ports"-style prompts carry no marker here: the access letter is separate.
QString menu_text(const QString& prompt, char letter) {
  QString out = prompt;
  // A literal '&' is doubled before the marker goes in; done afterwards, it would double the
  // marker as well.
  out.replace(u'&', QStringLiteral("&&"));
  if (letter == 0) return out;
  const QChar k = QChar::fromLatin1(letter).toLower();
  for (qsizetype i = 0; i < out.size(); ++i) {
    // The first match takes the marker, whatever its case: "Reports" with the letter 'p' becomes
    // "Re&ports". A letter that does not occur leaves the prompt unmarked.
    if (out[i].toLower() == k && (i == 0 || out[i - 1] != u'&')) {
      out.insert(i, u'&');
      break;
    }
  }
  return out;
}

QString key_text(const ui::Key& key) {
  QString name = QString::fromLatin1(key.name().c_str());
  name.replace(QStringLiteral("SHIFT+"), QStringLiteral("Shift+"));
  name.replace(QStringLiteral("CTRL+"), QStringLiteral("Ctrl+"));
  name.replace(QStringLiteral("ALT+"), QStringLiteral("Alt+"));
  return name;
}

}  // namespace

MainWindow::MainWindow(QtHost& host)
    : QMainWindow(nullptr), host_(host), backdrop_(new Backdrop(this)) {
  setCentralWidget(backdrop_);
  status_ = new QLabel(this);
  caps_ = new QLabel(QStringLiteral("CAPS"), this);
  caps_->setVisible(false);
  statusBar()->addWidget(status_, 1);
  statusBar()->addPermanentWidget(caps_);
  statusBar()->setSizeGripEnabled(false);
  setWindowTitle(utf8(host.options().caption));
  resize(1024, 700);
}

MainWindow::~MainWindow() = default;

// Adds the bars of one pop-up and calls itself for sub-menus. `path` leads to this pop-up, the
// pad's name first and then the prompts passed on the way; with a bar's own prompt added it is
// what the runtime is given to find the bar. `enabled` is false once a pad or bar above is
// disabled, which greys everything below it.
void MainWindow::fill(QMenu& menu, const ui::Popup& popup, const std::vector<std::string>& path,
                      bool enabled) {
  const core::CodePage cp = host_.code_page();
  for (const auto& bar : popup.bars()) {
    if (bar->separator()) {
      menu.addSeparator();
      continue;
    }
    std::vector<std::string> bar_path = path;
    bar_path.push_back(bar->prompt());
    QString label = menu_text(to_qstring(bar->prompt(), cp), bar->access_letter());
    if (bar->submenu() != nullptr) {
      QMenu* sub = menu.addMenu(label);
      sub->menuAction()->setEnabled(enabled && bar->enabled());
      fill(*sub, *bar->submenu(), bar_path, enabled && bar->enabled());
      // The sub-menu is the connection's context object, so the connection ends when the sub-menu
      // is deleted.
      QObject::connect(sub->menuAction(), &QAction::hovered, sub, [this, bar_path] {
        host_.input([this, bar_path] { host_.runtime().highlight_menu(bar_path); });
      });
      continue;
    }
    // The key is only text after a tab, which QMenu draws in its shortcut column. No QAction
    // shortcut is set, for then Qt would answer the key beside the model. A real hot key is
    // preferred to the one that is merely shown.
    if (bar->hot_key()) {
      label += u'\t' + key_text(*bar->hot_key());
    } else if (bar->shown_key()) {
      label += u'\t' + key_text(*bar->shown_key());
    }
    QAction* action = menu.addAction(label);
    action->setEnabled(enabled && bar->enabled());
    QObject::connect(action, &QAction::triggered, action, [this, bar_path] {
      host_.input([this, bar_path] {
        core::Status s = host_.runtime().choose_menu(bar_path);
        if (!s.ok()) host_.report_error(s.to_string());
      });
    });
    QObject::connect(action, &QAction::hovered, action, [this, bar_path] {
      host_.input([this, bar_path] { host_.runtime().highlight_menu(bar_path); });
    });
  }
}

void MainWindow::set_menu(const ui::Menu& menu) {
  for (auto& [name, old] : pads_) {
    // Only the pads are removed by hand: sub-menus are children of the menu they were added to and
    // go with it.
    menuBar()->removeAction(old->menuAction());
    old->deleteLater();
  }
  pads_.clear();
  const core::CodePage cp = host_.code_page();
  for (const auto& pad : menu.pads()) {
    QString title = menu_text(to_qstring(pad->prompt(), cp), pad->access_letter());
    auto* m = new QMenu(title, this);
    m->menuAction()->setEnabled(pad->enabled());
    fill(*m, pad->popup(), {pad->name()}, pad->enabled());
    const std::string name = pad->name();
    // Opening a pad counts as highlighting it. The path holds the pad's name alone.
    QObject::connect(m, &QMenu::aboutToShow, m, [this, name] {
      host_.input([this, name] { host_.runtime().highlight_menu({name}); });
    });
    menuBar()->addMenu(m);
    pads_.emplace_back(name, m);
  }
}

void MainWindow::set_toolbar(const ui::Toolbar* toolbar) {
  if (tools_ != nullptr) {
    removeToolBar(tools_);
    // Deleted later, because the click that led here may have come from a button of this very
    // toolbar.
    tools_->deleteLater();
    tools_ = nullptr;
  }
  if (toolbar == nullptr || !toolbar->visible()) return;
  const core::CodePage cp = host_.code_page();
  tools_ = new QToolBar(to_qstring(toolbar->caption(), cp), this);
  tools_->setObjectName(utf8(toolbar->name()));
  tools_->setMovable(false);
  for (const auto& button : toolbar->buttons()) {
    QAction* action = tools_->addAction(to_qstring(button->caption(), cp));
    action->setToolTip(to_qstring(button->tooltip(), cp));
    action->setEnabled(button->enabled());
    const std::string name = button->name();
    QObject::connect(action, &QAction::triggered, action, [this, name] {
      host_.input([this, name] {
        core::Status s = host_.runtime().click_tool(name);
        if (!s.ok()) host_.report_error(s.to_string());
      });
    });
  }
  addToolBar(Qt::TopToolBarArea, tools_);
}

QMenu* MainWindow::pad_menu(std::string_view name) const {
  // Both sides are folded, so the pad is found whatever the case of the name.
  const std::string key = ui::fold_name(name);
  for (const auto& [n, m] : pads_) {
    if (ui::fold_name(n) == key) return m;
  }
  return nullptr;
}

std::string MainWindow::pad_of(const QMenu* menu) const {
  // Climbs from a sub-menu to its pad by way of the parents that fill() gave the sub-menus. A
  // pad's own parent is the main window, where the cast gives nullptr and ends the search.
  for (const QMenu* m = menu; m != nullptr; m = qobject_cast<const QMenu*>(m->parentWidget())) {
    for (const auto& [n, pad] : pads_) {
      if (pad == m) return n;
    }
  }
  return {};
}

void MainWindow::activate_menu_bar() {
  for (const auto& [n, pad] : pads_) {
    if (pad->menuAction()->isEnabled()) {
      drop_down(n);
      return;
    }
  }
}

void MainWindow::drop_down(std::string_view name) {
  QMenu* m = pad_menu(name);
  if (m == nullptr) return;
  if (isVisible()) {
    // Another pad's pop-up closes first: the menu bar opens one pad at a time.
    // Another pad's pop-up closes first, and the menu bar opens this one once it has
    // taken that in (it opens one pad at a time).
    if (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        open != nullptr && open != m) {
      open->hide();
      // A new menu may be drawn before the timer fires, deleting this one; the guarded pointer is
      // then null and nothing is opened.
      QPointer<QMenu> next = m;
      QTimer::singleShot(0, this, [this, next] {
        if (next != nullptr) menuBar()->setActiveAction(next->menuAction());
      });
      return;
    }
    menuBar()->setActiveAction(m->menuAction());
  } else {
    // Without a visible menu bar the pop-up is opened on its own, at the window's top left corner.
    m->popup(mapToGlobal(QPoint(0, 0)));
  }
}

void MainWindow::set_status_text(const QString& text) { status_->setText(text); }

QString MainWindow::status_text() const { return status_->text(); }

void MainWindow::set_caps_mark(bool on) { caps_->setVisible(on); }

void MainWindow::set_background(const QString& path) {
  backdrop_->set_picture(path.isEmpty() ? QPixmap() : QPixmap(path));
}

bool MainWindow::has_background() const { return backdrop_->has_picture(); }

QPoint MainWindow::work_area_origin() const { return backdrop_->mapToGlobal(QPoint(0, 0)); }

void MainWindow::closeEvent(QCloseEvent* event) {
  // The event is refused in both cases, so Qt does not close the window by itself. Whether the
  // program ends is left to the action, and QtHost::quit hides the window when it does.
  event->ignore();
  if (close_action_) {
    host_.input(close_action_);
  } else {
    host_.input([this] { host_.runtime().close_main_window(); });
  }
}

}  // namespace qtui
