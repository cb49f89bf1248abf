// Entry helpers for the program's main: the Qt application set up for the program's
// look, and a whole run (main window, splash, start, event loop) around a start
// function the application layer supplies.
//
//   int main(int argc, char** argv) {
//     qtui::ApplicationOptions options;
//     options.host.caption = "...";
//     options.splash = qtui::SplashContent{...};
//     return qtui::run_application(argc, argv, options,
//         [&](qtui::QtHost& host, ui::Runtime& runtime) { return start_program(runtime); });
//   }
#pragma once

#include <QApplication>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/status.h"
#include "platform/qtui/qt_host.h"
#include "platform/qtui/splash.h"

namespace ui {
class Runtime;
}

namespace qtui {

struct ApplicationOptions {
  HostOptions host;
  std::string title;       // the main window's title (UTF-8); "" = the caption
  std::string background;  // a picture stretched over the main window; "" = plain
  std::optional<SplashContent> splash;
  int splash_hold_ms = SplashWindow::kDefaultHoldMs;
  bool maximized = true;
};

// The start of a run, called once inside one input of the runtime with the main
// window showing (and the splash, when asked for). It registers routines and forms,
// sets the menu and key bindings and opens the first forms; a failure ends the run
// with its message in a stop box.
using StartFunction = std::function<core::Status(QtHost& host, ui::Runtime& runtime)>;

// Gives `app` the program's look: the Fusion style, "DejaVu Sans" 9 pt named
// explicitly (so every machine draws the same), and no quitting when the last window
// closes (the run ends only through Runtime::quit).
void apply_program_look(QApplication& app);

// Makes the QApplication of a run with the program's look.
std::unique_ptr<QApplication> make_application(int& argc, char** argv);

// A whole run over an existing QApplication: a QtHost over `desktop` (null: the
// system's), a Runtime over it, the main window (maximised unless told otherwise) with
// its title or background picture, the splash shown before `start` and finished after
// it, then the event loop until the run ends. Returns 0 after a normal end, 1 when
// `start` failed.
int run_host(const ApplicationOptions& options, const StartFunction& start,
             std::unique_ptr<Desktop> desktop = nullptr);

// make_application() and run_host() in one.
int run_application(int& argc, char** argv, const ApplicationOptions& options,
                    const StartFunction& start);

}  // namespace qtui
