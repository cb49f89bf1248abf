// libs/program: the run context, the state of one run of the program that every form
// and routine of the module stands on.
//
// A Program is made once per run over the run's Runtime and the folder that holds the
// saved configuration (control.mem). It owns the run-wide variables, the table
// catalog, the main data session, the registry of every data session of the run, the
// single-instance lock and (once the start-up made it) the application object `goApp`.
// Making it registers every form and routine the module declares (libs/declare.h) on
// the runtime, and makes the runtime report failed routines and forms that cannot
// open (the error log of goApp when there is one, and a stop box).
//
// The start-up itself is a routine (temp/hvljv9_app); this class holds what it and
// every later form and routine share, and the run's end (endprg).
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
#include "platform/data/session.h"
#include "platform/data/session_registry.h"
#include "platform/data/variables.h"
#include "platform/framework/application.h"
#include "platform/report/renderer.h"
#include "platform/table/table.h"
#include "platform/ui/host.h"
#include "platform/ui/runtime.h"

namespace libs {

struct StartOptions {
  core::Env* env = nullptr;  // required
  std::string folder = ".";  // the current folder: control.mem, PWORD.MEM, nopic, lock file
  // The workstation's network identification (machine and user); "" asks the system.
  std::string workstation;
  std::string temp_folder;  // HVL.bmp, the report forms' unsaved workbooks; "" asks the system
  framework::SplashScreen* splash = nullptr;  // none: no splash
  // What draws the report forms' PDF files (the Qt host's renderer in the program);
  // not owned, and it must outlive the Program. None: their PDF output fails with
  // kUnsupported.
  report::Renderer* renderer = nullptr;
  // The workstation user's login name; "" asks the system (core::login_name()).
  std::string user = {};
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

// The pop-up request one dispatcher call serves: the target (the binding of the
// focused control, exactly as bound) and the data session of the form that asked.
struct PopupCall {
  std::string target;
  data::Session* session = nullptr;
};

class Program {
 public:
  Program(ui::Runtime& runtime, StartOptions options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // control.mem restored into the run-wide variables: every variable under its own
  // name with its stored type and value; the fifteen folder and device values trimmed
  // of trailing blanks; `cfinvloc` 10 blanks when absent; `cfsysdate` today. false (the
  // reason shown, the run ended) when it cannot be read.
  bool restore_configuration();
  // The main window's setup and the single-instance lock (the lock file
  // lock_file_name() in the current folder). false when another copy holds the lock
  // ("Application is already running", stop icon, title "Title") or the lock file
  // cannot be made (its reason shown): the run is then ended.
  bool getmain();
  // Ends the run at once, asking nothing: the application's shutdown hooks run, every
  // data session of the registry (the main session, every form's, every routine's
  // that enrolled) has its pending changes discarded and its views closed, so their
  // tables, memo and index files close and their locks go; then the single-instance
  // lock is released, every form closes and modal calls return. A handler resuming
  // after a modal call finds its views closed: it checks runtime().quitting() before it
  // touches a Cursor it kept.
  void endprg();
  // A box with `text` (title and icon as given), then endprg().
  void refuse(const std::string& text, ui::Icon icon, const std::string& title);

  ui::Runtime& runtime() const { return runtime_; }
  data::Variables& vars() { return vars_; }
  core::Env& env() const { return *options_.env; }
  const StartOptions& options() const { return options_; }
  const MainWindowSetup& main_window() const { return main_window_; }
  // The workstation user's login name (StartOptions::user); "" when the system tells none.
  const std::string& user_name() const { return options_.user; }
  bool lock_held() const { return lock_.has_value(); }
  void release_lock() { lock_.reset(); }
  // The lock file's name: hvlmodule + the workstation + ".dbf".
  std::string lock_file_name() const;
  // A file of the current folder.
  std::string path(std::string_view name) const;
  // Where the report forms put the workbooks they leave unsaved (the system's
  // temporary folder) and what draws their PDF files (StartOptions::renderer; nullptr
  // when there is none).
  const std::string& temp_folder() const { return options_.temp_folder; }
  report::Renderer* renderer() const { return options_.renderer; }

  // The application object, once the start-up made it (nullptr before).
  app_application* goApp() const { return app_.get(); }
  void set_app(std::shared_ptr<app_application> app) { app_ = std::move(app); }
  // The program's printer: the one File > "Print Setup...." or a report dialog chose,
  // which the application object keeps; before the start-up made it, the run keeps it
  // itself (the default printer until one is chosen).
  ui::PrintSettings printer() const { return app_ ? app_->printer() : printer_; }
  void set_printer(ui::PrintSettings settings) {
    if (app_) {
      app_->set_printer(std::move(settings));
    } else {
      printer_ = std::move(settings);
    }
  }

  // The run's table catalog: every form, routine and data session of the run opens
  // its tables through it, with structural indexes attached by the expression
  // layer's key compiler.
  table::Catalog& catalog() { return catalog_; }
  // The main data context: the tables routines run from the menu open outside any
  // form's own data context (System utilities close every table of it when done).
  data::Session& main_session() { return *main_session_; }
  // Every data session of the run; forms enroll theirs (libs/form.h), a routine that
  // makes a session of its own enrolls it for as long as it lives.
  data::SessionRegistry& sessions() { return sessions_; }

  // Host paths of stored locations. A stored path ("data\\", "F:\\HVL\\DATA\\RAW.DBF")
  // goes through the drive table; a relative one is taken from the current folder.
  // kNotFound for an unmapped drive.
  core::Result<std::string> host_path(std::string_view stored) const;
  // `cfsysdrv` + `cfi` + name: where the tables live (the folder itself for "").
  core::Result<std::string> data_path(std::string_view name = "") const;
  // `cfsysdrv` + `cfsysdir` + `cfi` + name: where readers look for the data folder's
  // option markers and for optional tables of sibling modules (the data folder while
  // `cfsysdir` is empty).
  core::Result<std::string> system_data_path(std::string_view name = "") const;
  // `cfsysdrv` + name: the program folder's files (markers, sounds).
  core::Result<std::string> program_path(std::string_view name = "") const;
  // Whether the file `name` exists in the data folder, in any case of its name.
  bool in_data_folder(std::string_view name) const;
  // Whether the option marker `stem` ("rightj", "qtyedit") is where the forms look
  // for data-folder markers: cfsysdrv + cfsysdir + cfi + stem, in any case (the data
  // folder itself while cfsysdir is empty).
  bool data_marker(std::string_view stem) const;
  // A text variable's value, "" when it is missing or not text.
  std::string text_var(std::string_view name) const;
  // Assigns text `value` to the visible variable `name`, or makes it public.
  void put_var(std::string_view name, const std::string& value);
  core::PathMapper& drives() { return drives_; }

  // The pop-up request being served, the innermost of nested ones; nullptr outside
  // every dispatcher call.
  const PopupCall* popup() const { return popups_.empty() ? nullptr : &popups_.back(); }
  // Serves one pop-up request for its life: popup() is `call` until it ends.
  class PopupScope {
   public:
    PopupScope(Program& program, PopupCall call);
    ~PopupScope();
    PopupScope(const PopupScope&) = delete;
    PopupScope& operator=(const PopupScope&) = delete;

   private:
    Program& program_;
  };

 private:
  void report(std::string_view name, const core::Status& status);

  ui::Runtime& runtime_;
  StartOptions options_;
  data::Variables vars_;
  std::unique_ptr<table::KeyCompiler> key_compiler_;  // before the catalog that uses it
  table::Catalog catalog_;
  data::SessionRegistry sessions_;
  std::unique_ptr<data::Session> main_session_;
  data::SessionRegistry::Entry main_entry_;
  core::PathMapper drives_;
  std::optional<core::SingleInstanceLock> lock_;
  std::shared_ptr<app_application> app_;
  ui::PrintSettings printer_;
  MainWindowSetup main_window_;
  std::vector<PopupCall> popups_;
};

}  // namespace libs
