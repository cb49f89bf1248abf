// The application framework: the application object a program subclasses, its splash
// and its error log, with small stand-ins for the rest of a desktop program's frame
// (about box, help, toolbar, favourites, options, user log-in).
//
// One Application is made per run over the run's Runtime. The program names its main
// and navigation menus (routines that install the menu bar); show() runs them and
// marks the object shown. Routines registered through register_routine() are guarded:
// an exception escaping one is recorded in the error log with the active form, the
// routine and the message, and shown in a stop box, and the run goes on. Framework
// operations without a working feature answer "Feature not available.".
//
// Ending: exit() (File > Exit) and end_now() (the emergency exit) both run the
// shutdown hooks, newest first, and end the runtime's run; end_now() asks nothing.
// The hooks are where the run's holders let go of what they hold (pending buffers
// discarded, tables closed, locks released), so no table is left half-written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/framework/error_log.h"
#include "platform/ui/runtime.h"

namespace framework {

// What a program sets on its application object.
struct AppSettings {
  std::string caption;       // also the title of the boxes that name the program
  std::string company;
  std::string version;
  std::string author;
  std::string release_date;  // shown by the about box under "Release Date"
  std::string owner;         // the program owner shown by the about box
  std::string main_menu;     // routine installing the menu bar
  std::string nav_menu;      // routine adding the navigation pad
  std::string user_table;    // the user log-in's table
  std::string icon;
  bool favorites = true;
  bool user_preferences = false;
};

class Application {
 public:
  Application(ui::Runtime& runtime, AppSettings settings);
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  ui::Runtime& runtime() const { return runtime_; }
  const AppSettings& settings() const { return settings_; }
  AppSettings& settings() { return settings_; }
  ErrorLog& error_log() { return log_; }
  const ErrorLog& error_log() const { return log_; }

  // The names the object knows itself and the forms' mediator by.
  void set_names(std::string run_wide, std::string mediator);
  const std::string& run_wide_name() const { return run_wide_name_; }
  const std::string& mediator_name() const { return mediator_name_; }

  // Registers `fn` under `name` in the runtime, guarded as the file comment says.
  void register_routine(std::string name, std::function<void()> fn);
  // Records an unexpected failure: the active form's name, `routine` and `message`.
  void record_error(const std::string& routine, const std::string& message);

  // Installs the main menu, then the navigation menu, by running their routines.
  // kNotFound naming the routine when one is not registered (the object stays not
  // shown); the routine's own failures are recorded in the error log.
  virtual core::Status show();
  bool shown() const { return shown_; }

  // Stand-ins and framework operations.
  void feature_not_available();  // "Feature not available.", titled with the caption
  virtual void about();          // the about box
  void help();                   // no help file is set: "Feature not available."
  void display_error_log();      // the entries, or "The error log is empty."
  // Asks for a file (save dialog) and writes the log there; a write failure is shown
  // in a stop box. A cancelled dialog does nothing.
  void export_log(core::Env& env);
  void purge_log();  // asks Yes/No first; Yes empties the log

  void add_shutdown_hook(std::function<void()> hook);
  void exit();
  void end_now();

 protected:
  // The about box's text: caption, version, company, "Release Date" and the date,
  // the owner.
  virtual std::string about_text() const;

 private:
  void run_shutdown_hooks();

  ui::Runtime& runtime_;
  AppSettings settings_;
  ErrorLog log_;
  std::string run_wide_name_;
  std::string mediator_name_;
  std::vector<std::function<void()>> hooks_;
  bool shown_ = false;
  bool ended_ = false;
};

// The time source a splash waits on. Real runs wait on the desktop's clock; tests
// give one that moves only when told (driver time).
class SplashClock {
 public:
  virtual ~SplashClock() = default;
  virtual int64_t now_ms() = 0;
  // Waits up to `ms`; returns true when a key press or a mouse click ended the wait
  // early.
  virtual bool wait_for_input(int64_t ms) = 0;
};

// The splash as the start-up sees it.
class SplashScreen {
 public:
  virtual ~SplashScreen() = default;
  virtual void show() = 0;
  // Holds the splash until it has stood `hold_ms` since show() (ended early by a key
  // or a click), then closes it. Nothing when it was never shown.
  virtual void finish() = 0;
};

// A splash over a SplashClock: what a host without windows shows, and the timing the
// windowed splash follows.
class TimedSplash final : public SplashScreen {
 public:
  static constexpr int64_t kHoldMs = 2000;
  explicit TimedSplash(SplashClock& clock, int64_t hold_ms = kHoldMs)
      : clock_(clock), hold_ms_(hold_ms) {}

  void show() override;
  void finish() override;
  bool showing() const { return showing_; }
  // How long finish() waited, and whether input ended the wait.
  int64_t waited_ms() const { return waited_ms_; }
  bool ended_by_input() const { return ended_by_input_; }

 private:
  SplashClock& clock_;
  int64_t hold_ms_;
  int64_t shown_at_ = 0;
  int64_t waited_ms_ = 0;
  bool showing_ = false;
  bool ended_by_input_ = false;
};

}  // namespace framework
