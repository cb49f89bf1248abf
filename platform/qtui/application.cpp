/*
 * Builds the Qt application and takes one run from its first window to its exit code. The host
 * provides the main window, the runtime works over the host, and the start function runs as one
 * host input before the event loop is entered.
 */
#include "platform/qtui/application.h"

#include <QFont>
#include <QStyleFactory>

#include "platform/qtui/desktop.h"
#include "platform/qtui/main_window.h"
#include "platform/qtui/text.h"
#include "platform/ui/runtime.h"

namespace qtui {

void apply_program_look(QApplication& app) {
  // create() gives null when the style is missing; the default style then stays.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(9);
  app.setFont(font);
  app.setQuitOnLastWindowClosed(false);
}

std::unique_ptr<QApplication> make_application(int& argc, char** argv) {
  auto app = std::make_unique<QApplication>(argc, argv);
  apply_program_look(*app);
  return app;
}

int run_host(const ApplicationOptions& options, const StartFunction& start,
             std::unique_ptr<Desktop> desktop) {
  // The runtime refers to the host, so it is declared later and destroyed first.
  QtHost host(options.host, std::move(desktop));
  ui::Runtime runtime(host);
  MainWindow& main = host.main_window();
  if (!options.title.empty()) main.setWindowTitle(utf8(options.title));
  if (!options.background.empty()) main.set_background(utf8(options.background));
  if (options.maximized) {
    main.showMaximized();
  } else {
    main.show();
  }
  std::unique_ptr<SplashWindow> splash;
  if (options.splash) {
    splash = std::make_unique<SplashWindow>(*options.splash, options.splash_hold_ms);
    splash->show_now();
  }
  core::Status status;
  host.input([&] { status = start(host, runtime); });
  // Told to finish on success and failure alike, before a stop box can open.
  if (splash) splash->finish();
  if (!status.ok()) {
    ui::MessageBox box;
    box.text = status.message();
    box.icon = ui::Icon::kStop;
    host.message_box(box);
    return 1;
  }
  return host.exec();
}

int run_application(int& argc, char** argv, const ApplicationOptions& options,
                    const StartFunction& start) {
  std::unique_ptr<QApplication> app = make_application(argc, argv);
  return run_host(options, start);
}

}  // namespace qtui
