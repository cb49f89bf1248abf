// temp/hvljv9_app: the program's start-up and the state of one run; temp/endprg, the
// emergency exit; temp/getmain, the main window's setup and the single-instance lock.
//
// A Program is made once per run over the run's Runtime and the folder that holds the
// saved configuration (control.mem). It owns the run-wide variables, the
// single-instance lock and the application object `goApp`, and registers the routines
// "temp/hvljv9_app", "temp/endprg", "temp/getmain" and the form "forms/password".
//
// hvljv9_app() runs the start-up up to the event loop, in this order: the
// configuration variables restored from control.mem (every variable under its own
// name, with its stored type and value; the fifteen folder and device values trimmed
// of trailing blanks; `cfinvloc` 10 blanks when absent; `cfsysdate` today), ALT+F1
// bound to temp/endprg for the rest of the run, `hvlmodule` "QMR", temp/getmain (the
// lock is taken before any password prompt), the password step when PWORD.MEM
// exists, the splash, the application object and its menus. It returns kRunning when
// the host should now run its event loop, kEnded when the start was refused or the
// run was ended during it (the reason was shown to the user).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/libs/hvljv9_app.h"
#include "platform/core/env.h"
#include "platform/core/instance_lock.h"
#include "platform/core/path.h"
#include "platform/data/variables.h"
#include "platform/table/table.h"
#include "platform/framework/application.h"
#include "platform/ui/host.h"
#include "platform/ui/runtime.h"

namespace data {
class Session;
}  // namespace data

namespace temp {

struct StartOptions {
  core::Env* env = nullptr;  // required
  std::string folder = ".";  // the current folder: control.mem, PWORD.MEM, nopic, lock file
  // The workstation's network identification (machine and user); "" asks the system.
  std::string workstation;
  std::string temp_folder;  // where HVL.bmp is looked for; "" asks the system
  framework::SplashScreen* splash = nullptr;  // none: no splash
};

// What temp/getmain sets on the main window.
struct MainWindowSetup {
  std::string title;       // "" keeps the caption
  std::string background;  // the picture's path; "" plain
};

// The main window's setup for a run in `folder`: with the marker `nopic` the title
// "Quillmere, Inc." and no picture; else HVL.bmp of `temp_folder` when it exists.
MainWindowSetup main_window_setup(core::Env& env, const std::string& folder,
                                  const std::string& temp_folder);

// The machine and user as letters and digits, e.g. "GARAGE1JSMITH" (the machine from
// /etc/hostname, the user from the environment; "LOCAL" / "USER" when unknown).
std::string workstation_id(core::Env& env);

// The system's temporary folder, ending with "/".
std::string system_temp_folder();

// The fifteen configuration values trimmed of trailing blanks at start-up.
inline constexpr std::string_view kTrimmedConfig[] = {
    "cfb", "cfc", "cfs", "cfg", "cfi", "cfbu", "cff", "cft",
    "cfm", "cfv", "cfz", "cfsysdir", "cfsysdrv", "cfbakdrv", "cfprndev"};

class Program {
 public:
  enum class Outcome { kRunning, kEnded };

  Program(ui::Runtime& runtime, StartOptions options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Outcome hvljv9_app();
  // The start-up's first step alone: control.mem restored into the run-wide
  // variables with the trims and defaults above. false (the reason shown) when it
  // cannot be read.
  bool restore_configuration();
  // Ends the run at once, asking nothing: the application's shutdown hooks run, every
  // data session of the run (the main session; those of the open forms bound through a
  // SessionBinding and of the rptform dialogs; the tracked ones) has its pending
  // changes discarded and its views closed, so their tables, memo and index files close
  // and their locks go; then the single-instance lock is released, every form closes and
  // modal calls return. A handler resuming after a modal call finds its views closed:
  // it checks runtime().quitting() before it touches a Cursor it kept.
  void endprg();
  // A data session that no open form shows as above (a routine's own), to be
  // closed by endprg() and File > Exit; untrack it before it is destroyed. Tracking a
  // session twice keeps one entry.
  void track_session(data::Session& session);
  void untrack_session(data::Session& session);
  // The main window's setup and the single-instance lock. false when another copy
  // holds the lock ("Application is already running", stop icon, title "Title") or
  // the lock file cannot be made (its reason shown): the run is then ended.
  bool getmain();

  ui::Runtime& runtime() const { return runtime_; }
  data::Variables& vars() { return vars_; }
  core::Env& env() const { return *options_.env; }
  const StartOptions& options() const { return options_; }
  libs::app_application* goApp() const { return app_.get(); }
  const MainWindowSetup& main_window() const { return main_window_; }
  bool lock_held() const { return lock_.has_value(); }
  // The lock file's name: hvlmodule + the workstation + ".dbf".
  std::string lock_file_name() const;
  std::string path(std::string_view name) const;

  // The run's table catalog: every form, routine and data session of the run opens
  // its tables through it, with structural indexes attached by the expression
  // layer's key compiler.
  table::Catalog& catalog() { return catalog_; }
  // The main data context: the tables routines run from the menu open outside any
  // form's own data context (System utilities close every table of it when done).
  data::Session& main_session() { return *main_session_; }

  // Host paths of stored locations. A stored path ("data\\", "F:\\HVL\\DATA\\RAW.DBF")
  // goes through the drive table; a relative one is taken from the current folder.
  // kNotFound for an unmapped drive.
  core::Result<std::string> host_path(std::string_view stored) const;
  // `cfsysdrv` + `cfi` + name: where the tables live (the folder itself for "").
  core::Result<std::string> data_path(std::string_view name = "") const;
  // `cfsysdrv` + name: the program folder's files (markers, sounds).
  core::Result<std::string> program_path(std::string_view name = "") const;
  // A text variable's value, "" when it is missing or not text.
  std::string text_var(std::string_view name) const;
  core::PathMapper& drives() { return drives_; }

  // The printer chosen by File > "Print Setup...." ("" the default).
  ui::PrintSettings& printer() { return printer_; }

 private:
  bool password_step();
  bool start_application();
  void refuse(const std::string& text, ui::Icon icon, const std::string& title);
  void release_holdings();
  // Discards the pending changes of every session of the run and closes its views.
  void close_sessions();

  ui::Runtime& runtime_;
  StartOptions options_;
  data::Variables vars_;
  std::unique_ptr<table::KeyCompiler> key_compiler_;  // before the catalog that uses it
  table::Catalog catalog_;
  std::unique_ptr<data::Session> main_session_;
  std::vector<data::Session*> tracked_sessions_;
  core::PathMapper drives_;
  std::optional<core::SingleInstanceLock> lock_;
  std::shared_ptr<libs::app_application> app_;
  MainWindowSetup main_window_;
  ui::PrintSettings printer_;
};

}  // namespace temp
