// The application framework: the application object a program subclasses, its splash
// and its error log, the about box, the standard toolbar, the quick-start and
// favourites picker, the options dialog, the user log-in and the help topics.
//
// One Application is made per run over the run's Runtime. The program names its main
// and navigation menus (routines that install the menu bar); show() runs them and
// marks the object shown, then shows the standard toolbar and the start-up form
// (each when set and the user's options want it). Routines registered through
// register_routine() are guarded: an exception escaping one is recorded in the error
// log with the active form, the routine and the message, and shown in a stop box, and
// the run goes on. Framework operations without a working feature answer "Feature not
// available.".
//
// Files: the features that keep something on disk work in the folder given by
// set_files() (see documents.h and user_store.h for the files). Without it the user
// log-in and Add to Favorites answer "Feature not available.", options hold for the
// run only and help topics say that no help table is set.
//
// Ending: exit() (File > Exit) and end_now() (the emergency exit) both run the
// shutdown hooks, newest first, and end the runtime's run; end_now() asks nothing,
// exit() asks first only when the user's options say so. The hooks are where the
// run's holders let go of what they hold (pending buffers discarded, tables closed,
// locks released), so no table is left half-written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/framework/documents.h"
#include "platform/framework/error_log.h"
#include "platform/framework/user_store.h"
#include "platform/table/table.h"
#include "platform/ui/editing.h"
#include "platform/ui/runtime.h"

namespace data {
class Cursor;
class Session;
}  // namespace data

namespace framework {

// How the framework's pads reach the program's forms. Every hook may be empty.
struct FormHooks {
  // The form's data context; nullptr (or no hook) when it has none.
  std::function<data::Session*(ui::Form&)> session;
  // The form's own record navigation for "TOP", "END", "NEXT" and "PREV" (an entry
  // form's record button bar): none when the form has none, so the framework moves the
  // table itself; otherwise whether the form moved.
  std::function<std::optional<bool>(ui::Form&, std::string_view)> navigate;
  // false: the form refuses every record move now (an entry form while it edits); the
  // Go bars then do nothing. No hook: moves are allowed.
  std::function<bool(ui::Form&)> may_move;
  // After the framework moved the record pointer or changed the order or filter itself
  // (Go to, Locate, Sort, Set Filter, or navigation of a form without its own); no
  // hook: the form refreshes.
  std::function<void(ui::Form&)> moved;
  // File > Save and Revert on a form with rules of its own (an entry form leaves its
  // editing mode): none when the framework is to commit or revert the data context
  // itself; otherwise whether the form stored its changes (Save) or reverted (Revert).
  std::function<std::optional<bool>(ui::Form&)> save;
  std::function<std::optional<bool>(ui::Form&)> revert;
};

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
  bool startup_form = true;      // the quick-start picker is shown at start-up
  bool standard_toolbar = true;  // the standard toolbar is shown at start-up
  bool options_dialog = true;
  bool about_box = true;
  std::string help_file;       // "" none: the Help bar is disabled
  std::string document_table;  // the name of the picker's document table
  PasswordCost password_cost;  // of new accounts' hashes
};

// Where the framework keeps its files.
struct AppFiles {
  core::Env* env = nullptr;
  table::Catalog* catalog = nullptr;
  std::string folder;       // the current folder ("" = ".")
  std::string workstation;  // names the favourites and options files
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

  // The folder of the framework's files; loads the user's options from it.
  void set_files(AppFiles files);
  const AppFiles& files() const { return files_; }
  bool has_files() const { return files_.env != nullptr && files_.catalog != nullptr; }
  // `name` inside the files' folder.
  std::string file_path(std::string_view name) const;
  std::string favorites_file() const;  // appfav_<workstation>.txt
  std::string options_file() const;    // appopt_<workstation>.mem

  // The documents the picker offers (filled by the program, usually from its menu).
  DocumentTable& documents() { return documents_; }
  const DocumentTable& documents() const { return documents_; }
  const FavoriteList& favorites() const { return favorites_; }
  const UserOptions& options() const { return options_; }

  // Removes or disables the bars whose feature is not configured: "Quick Start..."
  // without a start-up form, "Options..." without an options dialog, "Change
  // Password..." with user preferences off, the Help bar without a help file, the
  // About bar without an about box. Bars are found by the File, Tools and Help pads'
  // prompts; missing ones are skipped.
  void tidy_menu(ui::Menu& menu) const;

  // Stand-ins and framework operations.
  void feature_not_available();  // "Feature not available.", titled with the caption
  virtual void about();          // the about box
  void help();                   // no help file is set: "Feature not available."

  // The help source (a help table's name); show_help_topic() reads the current one.
  const std::string& help_source() const { return help_source_; }
  void set_help_source(std::string source) { help_source_ = std::move(source); }
  // Shows the topic `id` of the help table named by help_source() (in the files'
  // folder, found in any case) in a help window. A missing table, a table without
  // the fields HELPID and TOPIC, or an id it does not hold is told in a message box
  // naming the file; nothing else happens.
  void show_help_topic(int id);

  // File > "Quick Start...": the picker in its run mode (a modeless form).
  void quick_start();
  // Favorites > "Add to Favorites...": the picker in its add mode.
  void add_to_favorites();
  // Favorites > "Clear Favorites": asks first; Yes empties the list and its bars.
  void clear_favorites();
  // Runs a document: opens its form or runs its routine.
  void run_document(const Document& doc);
  // Adds `doc` to the favourites, saves the list and adds its bar. A save failure is
  // shown in a stop box (the list in memory keeps the document).
  void add_favorite(const Document& doc);
  // The pad whose pop-up lists the favourites after its first separator; loads the
  // list from the favourites file and fills the pop-up.
  void set_favorites_pad(std::string pad_name);

  // File > "User Login...": closes every form (a form that refuses to close keeps
  // things as they are); then asks for a user (the log-in dialog; with no user table
  // yet, the set-up of the first administrator). No user logged in ends the run as
  // exit() does, without asking.
  void user_login();
  const std::string& current_user() const { return current_user_; }

  // Tools > "Options...": the options dialog (modal); OK saves and applies them.
  void options_dialog();
  // Applies new options (the toolbar shown or hidden) and saves them. A save failure
  // is shown in a stop box; the options apply for the run anyway.
  void apply_options(const UserOptions& options);

  // The standard toolbar: buttons that run the menu bars File > "Quick Start...",
  // "Close", "Save", "Revert", "Print...", "Print Reports...", Favorites > "Add to
  // Favorites...", Tools > "Options..." and File > "Exit", each with its bar's status
  // message as tooltip; a button whose bar is missing is left out.
  void show_standard_toolbar();
  void display_error_log();      // the entries, or "The error log is empty."
  // Asks for a file (save dialog) and writes the log there; a write failure is shown
  // in a stop box. A cancelled dialog does nothing.
  void export_log(core::Env& env);
  void purge_log();  // asks Yes/No first; Yes empties the log

  // --- the File, Edit, Go and Window pads (pads.cpp) ---------------------------
  // They act on the active form (the top open form) and its data context, found
  // through the hooks; a form without a data context, or a context without an open
  // table, gives "No table is open." for the Go bars and disables File > Close... as
  // update_pads() says.
  void set_form_hooks(FormHooks hooks) { hooks_form_ = std::move(hooks); }
  const FormHooks& form_hooks() const { return hooks_form_; }
  data::Session* session_of(ui::Form& form) const;
  // The active form's data context, nullptr when there is none.
  data::Session* active_session() const;
  // The pads whose bars the framework keeps current: File (Close disabled with no form
  // open; Save, Revert and Print... disabled while the active data context has no open
  // table) and Window (its list of open windows after its last separator). Called
  // whenever a form opens or closes and after each input; also updates the standard
  // toolbar's buttons of those bars.
  void set_pads(std::string file_pad, std::string window_pad);
  void update_pads();

  // File > "Open...": the document picker, to open a form or run a report document.
  void open_document();
  // File > "Close": the active form's close box (its data context is asked first).
  void close_form();
  // File > "Save" / "Revert": the active form's own rules (FormHooks), else the
  // commit of its data context (failures reported by the commit) / the discarding of
  // every pending change of it; then the form is refreshed.
  void save();
  void revert();
  // File > "Print...": the current table of the active data context (its visible
  // records in its order and filter) as a listing through the report engine, in the
  // preview (which prints). A failed run is shown in a stop box.
  void print_current();
  // File > "Print Setup....": the printer set-up dialog; OK makes the printer and copies
  // chosen the program's printer.
  void print_setup();
  const ui::PrintSettings& printer() const { return printer_; }
  void set_printer(ui::PrintSettings settings) { printer_ = std::move(settings); }

  // Edit: the editing operations on the focused control of the active form
  // (ui/editing.h); Find..., Find Again and Replace... search its text (case ignored).
  void edit(ui::EditCommand command);
  void find();
  void find_again();
  void replace();

  // Go: "TOP", "END", "NEXT", "PREV" (the form's own navigation first, FormHooks);
  // go_to_record() asks for a record number, locate() for a field and the text it
  // contains, sort() for an index order of the direction, set_filter() for a filter
  // expression ("" removes it). Refusals and failures are told in a message box; the
  // pointer, order and filter stay as they were then.
  void go(std::string_view direction);
  void go_to_record();
  void locate();
  void sort(bool descending);
  void set_filter();

  // Window: cascade() steps every open normal window 24 pixels down and right from the
  // work area's corner; arrange_all() tiles them without overlap; cycle() brings the
  // lowest window to the front; bring_to_front() the window of the list.
  void cascade();
  void arrange_all();
  void cycle();

  void add_shutdown_hook(std::function<void()> hook);
  // Ends the run (File > Exit); asks "Do you want to exit <caption>?" first when the
  // options say so (No keeps the run going).
  void exit();
  void end_now();

 protected:
  // The about box's text: caption, version, company, "Release Date" and the date,
  // the owner.
  virtual std::string about_text() const;

 private:
  void run_shutdown_hooks();
  void end_run();
  void fill_favorites_popup();
  // The Favorites pop-up filled again and the list saved (a failed save is shown).
  void favorites_changed();
  void show_picker(bool add_mode, std::string caption = {});
  // The current table of the active form; tells "No table is open." when none.
  data::Cursor* current_table(ui::Form** form);
  void after_move(ui::Form& form);
  void tell(const std::string& text, ui::Icon icon = ui::Icon::kInformation);
  void find_text(const std::string& text);
  void fill_window_list();
  // A Yes/No question titled with the caption; true for Yes.
  bool confirm(const std::string& question, bool default_no);

  ui::Runtime& runtime_;
  AppSettings settings_;
  ErrorLog log_;
  AppFiles files_;
  DocumentTable documents_;
  FavoriteList favorites_;
  UserOptions options_;
  std::string favorites_pad_;
  std::string help_source_;
  std::string current_user_;
  std::string run_wide_name_;
  std::string mediator_name_;
  std::vector<std::function<void()>> hooks_;
  FormHooks hooks_form_;
  std::string file_pad_;
  std::string window_pad_;
  ui::PrintSettings printer_;
  std::string last_find_;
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
