// The main window (menu bar, status bar, background), the splash, dialogs and outputs
// through the desktop, and remembered window geometry.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include "platform/qtui/application.h"
#include "platform/qtui/main_window.h"
#include "platform/qtui/splash.h"
#include "platform/report/page_model.h"
#include "platform/ui/menu.h"
#include "tests/platform/qtui/qt_fixture.h"

namespace qtui_test {
namespace {

using core::Value;

// Flattens one level of a menu into strings that can be compared in one go. A separator becomes
// "--" and a disabled entry gets " (off)" at its end, so a disabled Help bar with F1 reads
// "Help\tF1 (off)". Submenus are not entered; only the text of the bar that opens them appears.
QStringList action_texts(const QMenu& menu) {
  QStringList out;
  for (QAction* a : menu.actions()) {
    out << (a->isSeparator() ? QStringLiteral("--") : a->text()) +
               (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
  }
  return out;
}

// Builds a menu model with two pads, a separator, a submenu and a disabled bar, then checks the
// drawn menu three ways: by its texts, by triggering its actions and by a real key press.
TEST_F(QtUiTest, TheMenuBarIsDrawnFromTheMenuModelAndRunsItsBars) {
  std::vector<std::string> ran;
  rt_->register_routine("selraw", [&] { ran.push_back("selraw"); });
  rt_->register_routine("selrsal", [&] { ran.push_back("selrsal"); });
  auto menu = std::make_unique<ui::Menu>();
  ui::Pad& reports = menu->add_pad("reports", "Reports");
  // The result of parse is dereferenced without a check, so the text must be a valid key name.
  reports.set_access_letter('R').set_hot_key(*ui::Key::parse("ALT+R"));
  reports.popup().add_bar("Inventory Master File Reports").run_routine("selraw");
  reports.popup().add_separator();
  ui::Popup& sub = reports.popup().add_bar("Transaction Reports").add_submenu("trans");
  sub.add_bar("Usage Reports").run_routine("selrsal");
  ui::Pad& help = menu->add_pad("help", "Help");
  help.set_access_letter('H');
  help.popup().add_bar("Help").set_hot_key(ui::Key(ui::KeyCode::kF1)).set_enabled(false);
  // The references reports, sub and help point into the menu. The model is complete before this
  // move hands it to the runtime.
  rt_->set_menu(std::move(menu));

  qtui::MainWindow& main = host_->main_window();
  const QList<QAction*> pads = main.menuBar()->actions();
  ASSERT_EQ(pads.size(), 2);
  // Qt marks an access letter with an ampersand before it, so the letter R in "Reports" gives
  // "&Reports".
  EXPECT_EQ(pads[0]->text(), QStringLiteral("&Reports"));
  EXPECT_EQ(pads[1]->text(), QStringLiteral("&Help"));
  QMenu* report_menu = main.pad_menu("reports");
  ASSERT_NE(report_menu, nullptr);
  EXPECT_EQ(action_texts(*report_menu),
            (QStringList{"Inventory Master File Reports", "--", "Transaction Reports"}));
  // Qt takes what follows a tab in an action's text as its shortcut column, which is how F1 comes
  // to stand in the text.
  EXPECT_EQ(action_texts(*main.pad_menu("help")), (QStringList{"Help\tF1 (off)"}));

  report_menu->actions()[0]->trigger();
  // The separator is an action too and takes index 1, so the bar with the submenu is at index 2.
  report_menu->actions()[2]->menu()->actions()[0]->trigger();
  EXPECT_EQ(ran, (std::vector<std::string>{"selraw", "selrsal"}));
  EXPECT_TRUE(errors_.empty());

  // A pad's hot key, pressed on the main window, drops its pad down.
  main.show();
  // The key goes to the main window, so the test first waits until that window is active. The
  // pop-up may open only after more events have run, which is why its visibility is polled instead
  // of read once.
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  QTest::keyClick(&main, Qt::Key_R, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return report_menu->isVisible(); }));
  // Closed here so that no open pop-up outlives the test.
  report_menu->close();
}

// The form has a single text box and the test never sets the focus itself, so showing the form
// must both focus the box and bring its status text to the main window.
TEST_F(QtUiTest, TheStatusBarShowsTheFocusedControlsTextAndTheCapsLockWish) {
  ui::Form form(*rt_, "raw", data_);
  auto& tag = form.add<ui::TextBox>("tagnum1", {8, 8, 120, 24});
  tag.set_status_text("Enter the inventory item");
  host_->show(form);
  EXPECT_EQ(host_->main_window().status_text(), QStringLiteral("Enter the inventory item"));
  rt_->set_caps_lock(true);
  EXPECT_TRUE(rt_->caps_lock()) << "the wish is kept where the desktop cannot set it";
}

TEST_F(QtUiTest, TheBackgroundPictureIsStretchedOverTheWorkArea) {
  QImage image(3, 2, QImage::Format_RGB32);
  // One solid colour keeps the check independent of how the scaling blends neighbouring pixels.
  image.fill(QColor(0, 0, 200));
  const QString path = dir_.filePath(QStringLiteral("HVL.bmp"));
  ASSERT_TRUE(image.save(path, "BMP"));
  qtui::MainWindow& main = host_->main_window();
  main.resize(640, 480);
  main.set_background(path);
  EXPECT_TRUE(main.has_background());
  QWidget* work = main.centralWidget();
  // The picture is 3 by 2 pixels and the window 640 by 480. Drawn at its own size it would reach
  // the first sampled point but not the one near the opposite corner, so both together show the
  // stretching.
  const QImage shot = grab(*work);
  EXPECT_EQ(shot.pixelColor(1, 1), QColor(0, 0, 200));
  EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2), QColor(0, 0, 200));
  main.set_background(QString());
  EXPECT_FALSE(main.has_background());
}

// Expects finish() to tell how the hold ended: false when the time had run out, true when a key
// cut it short. The window is hidden in both cases.
TEST(Splash, HoldsUntilItsTimeUnlessAKeyEndsItEarly) {
  qtui::SplashWindow quick({"Inventory", "County Garage", "Version 1.0", ""}, 0);
  quick.show_now();
  EXPECT_TRUE(quick.isVisible());
  EXPECT_GT(QtUiTest::ink(quick.grab().toImage()), 0) << "painted at once";
  EXPECT_FALSE(quick.finish()) << "nothing left of the hold";
  EXPECT_FALSE(quick.isVisible());

  // A hold far longer than any test: a key pressed meanwhile ends it.
  qtui::SplashWindow held({"Inventory", "County Garage", "Version 1.0", ""}, 600000);
  held.show_now();
  // The event is queued, not delivered, so it arrives only if finish() runs the event loop while
  // it holds. Qt deletes a posted event itself, hence the plain new.
  QCoreApplication::postEvent(&held,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
  EXPECT_TRUE(held.finish());
  EXPECT_FALSE(held.isVisible());
}

// The fake desktop is loaded with answers beforehand and records what it was asked, so both
// directions can be checked without a real dialog.
TEST_F(QtUiTest, DialogsGoToTheDesktopAndTheirAnswersBack) {
  desktop_->files.push_back(QStringLiteral("/data/pdffiles/QMRORD.pdf"));
  // Answers are used in the order they were pushed: the first file dialog gets the path, the
  // second gets nullopt, which stands for a cancelled dialog.
  desktop_->files.push_back(std::nullopt);
  desktop_->folders.push_back(QStringLiteral("/backup"));
  ui::FileDialog dialog;
  dialog.title = "PDF File to be Created";
  dialog.mode = ui::FileDialog::Mode::kSave;
  dialog.types = {{"PDF files", {"*.pdf", "*.PDF"}}};
  std::optional<std::string> first;
  std::optional<std::string> second;
  std::optional<std::string> folder;
  host_->input([&] {
    first = rt_->file_dialog(dialog);
    second = rt_->file_dialog(dialog);
    folder = rt_->folder_dialog({"Backup folder", "/"});
  });
  EXPECT_EQ(first, std::optional<std::string>("/data/pdffiles/QMRORD.pdf"));
  EXPECT_EQ(second, std::nullopt) << "cancelled";
  EXPECT_EQ(folder, std::optional<std::string>("/backup"));
  // The cancelled request is recorded as well, so there are two.
  ASSERT_EQ(desktop_->file_requests.size(), 2u);
  EXPECT_TRUE(desktop_->file_requests[0].save);
  // A type's name and its patterns become one Qt filter string, with the patterns in brackets and
  // separated by spaces.
  EXPECT_EQ(desktop_->file_requests[0].filters, QStringList{"PDF files (*.pdf *.PDF)"});

  std::optional<ui::PrintSettings> none;
  // No printer has been set on the fake desktop yet, so the dialog comes back without settings. It
  // still counts as shown, which is why two print dialogs are expected below.
  host_->input([&] { none = rt_->print_dialog(); });
  EXPECT_FALSE(none.has_value());
  desktop_->printer = QStringLiteral("Garage LaserJet");
  std::optional<ui::PrintSettings> chosen;
  host_->input([&] { chosen = rt_->print_dialog({"", 2}); });
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->copies, 2);
  EXPECT_EQ(desktop_->print_dialogs, 2);

  ASSERT_TRUE(rt_->open_in_viewer("/data/pdffiles/QMRORD.pdf").ok());
  ASSERT_EQ(desktop_->opened.size(), 1u);
  // The viewer is opened with a URL, so the path is compared after turning it back into a local
  // file name.
  EXPECT_EQ(desktop_->opened[0].toLocalFile(), QStringLiteral("/data/pdffiles/QMRORD.pdf"));
  rt_->set_bell_sound("/prog/Urgent.wav");
  rt_->ring_bell();
  EXPECT_EQ(desktop_->beeps, std::vector<QString>{QStringLiteral("/prog/Urgent.wav")});
}

// Builds the smallest report worth printing: one page with one text item. The name is kept because
// the preview is later recognised by it.
report::Document one_page(const std::string& name) {
  report::Document doc;
  doc.name = name;
  report::Page page;
  report::TextItem item;
  item.box = {72, 72, 300, 20};
  item.text = "Inventory Locations";
  page.items.push_back(item);
  doc.pages.push_back(page);
  return doc;
}

TEST_F(QtUiTest, PrintingDrawsTheReportAndThePreviewShowsIt) {
  const report::Document doc = one_page("rinvloc");
  ASSERT_TRUE(rt_->print(doc, {"", 1}).ok());
  QFile printed(dir_.filePath(QStringLiteral("printed.pdf")));
  ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
  // A PDF file begins with "%PDF", so this tells a real PDF from an empty or foreign file without
  // comparing its content.
  EXPECT_TRUE(printed.readAll().startsWith("%PDF"));
  host_->input([&] { rt_->preview(doc); });
  EXPECT_EQ(desktop_->previews, std::vector<QString>{QStringLiteral("rinvloc")});

  // A Printable that is not a report document. It has a title and a page, yet printing must answer
  // kUnsupported instead of drawing something.
  struct Other : ui::Printable {
    std::string title() const override { return "other"; }
    int page_count() const override { return 1; }
  } other;
  EXPECT_EQ(rt_->print(other, {}).code(), core::StatusCode::kUnsupported);
}

// The first form is moved, resized and released, then restart() is called and a second form with
// the same name is opened. The name links the two, since the layout is stored under it.
TEST_F(QtUiTest, AFormOpensWhereTheUserLastLeftItsWindow) {
  {
    // The inner scope destroys this form before restart(), as it holds a reference to the runtime
    // in use until then.
    ui::Form form(*rt_, "rinvloc", data_);
    form.set_rect({0, 0, 300, 200});
    host_->show(form);
    // As the user drags and resizes the window.
    window(form).move(window(form).origin() + QPoint(50, 60));
    // The form starts at 0,0 with 300 by 200. Moving it by 50,60 and resizing it to 360 by 240
    // must show in the model's rect at once, before anything is saved.
    window(form).resize(360, 240);
    EXPECT_EQ(form.rect(), (ui::Rect{50, 60, 360, 240}));
    host_->input([&] { form.release(); });
  }
  restart();
  ui::Form form(*rt_, "rinvloc", data_);
  // Set to the first size again, so the 360 by 240 expected below can come only from the
  // remembered layout.
  form.set_rect({0, 0, 300, 200});
  host_->show(form);
  EXPECT_EQ(form.rect(), (ui::Rect{50, 60, 360, 240}));
  EXPECT_EQ(window(form).size(), QSize(360, 240));
}

// The start callback notes what it sees and quits at once, so run_host must honour a quit that
// comes before its event loop. The log shows that the main window is already visible at that point
// and carries the title, not the caption.
TEST(RunHost, StartsTheRunAndEndsWhenTheRuntimeQuits) {
  qtui::ApplicationOptions options;
  options.host.caption = "Inventory";
  options.title = "County Garage";
  options.maximized = false;
  options.splash = qtui::SplashContent{"Inventory", "County Garage", "Version 1.0", ""};
  options.splash_hold_ms = 0;
  std::vector<std::string> log;
  const int code = qtui::run_host(
      options,
      [&](qtui::QtHost& host, ui::Runtime& runtime) {
        log.push_back(host.main_window().isVisible() ? "main window shown" : "no main window");
        log.push_back(host.main_window().windowTitle().toStdString());
        runtime.quit();  // as File > Exit does, before the loop even starts
        return core::Status::Ok();
      },
      std::make_unique<FakeDesktop>());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"main window shown", "County Garage"}));
}

TEST(RunHost, AFailedStartShowsItsMessageAndEndsTheRun) {
  qtui::ApplicationOptions options;
  options.maximized = false;
  QString shown;
  // The message box is modal and holds up run_host, so the closer has to exist before that call.
  // Its function returns false while no message box is active; once there is one, it keeps the
  // text, accepts the box and returns true.
  Closer closer([&] {
    auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (mb == nullptr) return false;
    shown = mb->text();
    mb->accept();
    return true;
  });
  const int code = qtui::run_host(
      options,
      [](qtui::QtHost&, ui::Runtime&) { return core::Status::NotFound("Application cannot run."); },
      std::make_unique<FakeDesktop>());
  // A failed start must end with exit code 1, where the run that quits normally gives 0.
  EXPECT_EQ(code, 1);
  EXPECT_EQ(shown, QStringLiteral("Application cannot run."));
}

}  // namespace
}  // namespace qtui_test
