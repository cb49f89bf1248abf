/*
 * Holds the application-wide behaviour around the UI runtime: start-up, menus and toolbar,
 * favorites, options, sign-in, help topics, the error log and the end of the run. set_files()
 * supplies the folder and workstation that the saved favorites and options depend on; without them
 * those features stay in memory or answer that they are not available. The menu has to exist
 * before the toolbar and the favorites popup, since both are built from it. Endings pass through
 * run_shutdown_hooks(), which does its work once, before the runtime is told to quit.
 */
#include "platform/framework/application.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "platform/core/date.h"
#include "platform/core/path.h"
#include "platform/core/value.h"
#include "platform/framework/dialogs.h"
#include "platform/framework/user_login.h"
#include "platform/ui/form.h"
#include "platform/ui/host.h"
#include "platform/ui/toolbar.h"

namespace framework {

namespace {
constexpr const char* kNotAvailable = "Feature not available.";
constexpr const char* kStandardToolbar = "app_standardtoolbar";
}  // namespace

Application::Application(ui::Runtime& runtime, AppSettings settings)
    : runtime_(runtime), settings_(std::move(settings)) {}

Application::~Application() = default;

void Application::set_names(std::string run_wide, std::string mediator) {
  run_wide_name_ = std::move(run_wide);
  mediator_name_ = std::move(mediator);
}

void Application::register_routine(std::string name, std::function<void()> fn) {
  // Copied before `name` is moved into the runtime, so the handlers can still name the routine.
  // The wrapper keeps `this`, so the application must outlive any use of the routine.
  std::string routine = name;
  runtime_.register_routine(std::move(name), [this, routine, fn = std::move(fn)] {
    try {
      fn();
    } catch (const std::exception& e) {
      // Exceptions stop here and become log entries with a message, so they do not pass into the
      // runtime that called the routine.
      record_error(routine, e.what());
    } catch (...) {
      record_error(routine, "unknown exception");
    }
  });
}

void Application::record_error(const std::string& routine, const std::string& message) {
  const ui::Form* form = runtime_.active_form();
  // Logged before the quitting test, so an error raised during shutdown is still recorded although
  // no box appears.
  log_.add(ErrorEntry{core::DateTime::now().text(), form != nullptr ? form->name() : "", routine,
                      message});
  if (runtime_.quitting()) return;
  ui::MessageBox box;
  box.text = "Error in " + (routine.empty() ? std::string("a handler") : routine) + ": " + message;
  box.title = settings_.caption;
  box.icon = ui::Icon::kStop;
  runtime_.message_box(box);
}

core::Status Application::show() {
  // Menus are built first because show_standard_toolbar() looks up its buttons in them. An empty
  // name means no such menu; a failing routine returns before shown_ is set.
  for (const std::string* name : {&settings_.main_menu, &settings_.nav_menu}) {
    if (name->empty()) continue;
    INV_RETURN_IF_ERROR(runtime_.run_routine(*name));
  }
  shown_ = true;
  // Closing the main window takes the same path as the Exit command, including its question.
  runtime_.set_close_routine([this] { exit(); });
  // If the toolbar is not wanted, only one bearing the standard name is removed; a toolbar
  // installed by someone else stays.
  if (settings_.standard_toolbar && options_.show_toolbar) {
    show_standard_toolbar();
  } else if (runtime_.toolbar() != nullptr && runtime_.toolbar()->name() == kStandardToolbar) {
    runtime_.set_toolbar(nullptr);
  }
  if (settings_.startup_form && options_.show_quick_start && !runtime_.quitting()) {
    quick_start();
  }
  return core::Status::Ok();
}

void Application::set_files(AppFiles files) {
  files_ = std::move(files);
  if (!has_files()) return;
  // Options are read here, so set_files() has to run before show() for the saved toolbar and quick
  // start choices to take effect.
  const core::Result<UserOptions> loaded = load_options(*files_.env, options_file());
  // A damaged options file leaves the defaults; the next save replaces it.
  options_ = loaded.ok() ? *loaded : UserOptions{};
}

std::string Application::file_path(std::string_view name) const {
  // An empty folder becomes ".", which also keeps back() valid. "data" and "x.txt" give
  // "data/x.txt"; an empty name gives just the folder with its slash, as the help message uses it.
  std::string p = files_.folder.empty() ? std::string(".") : files_.folder;
  if (p.back() != '/') p += '/';
  return p + std::string(name);
}

// The workstation is part of the name, so stations sharing a folder keep separate lists: "WS1"
// gives "appfav_WS1.txt".
std::string Application::favorites_file() const {
  return file_path("appfav_" + files_.workstation + ".txt");
}

std::string Application::options_file() const {
  return file_path("appopt_" + files_.workstation + ".mem");
}

// Disables the bars of features that are not configured. It does not enable anything, so a bar
// disabled elsewhere stays that way, and paths missing from the menu are skipped. The About path
// contains the caption, so the menu must be built with the same caption.
void Application::tidy_menu(ui::Menu& menu) const {
  const struct {
    std::vector<std::string> path;
    bool configured;
  } bars[] = {
      {{"File", "Quick Start..."}, settings_.startup_form},
      {{"Tools", "Options..."}, settings_.options_dialog},
      {{"Tools", "Change Password..."}, settings_.user_preferences},
      {{"Help", "Help"}, !settings_.help_file.empty()},
      {{"Help", "About " + settings_.caption + "..."}, settings_.about_box},
  };
  for (const auto& b : bars) {
    if (b.configured) continue;
    if (ui::Bar* bar = menu.find_bar(b.path)) bar->set_enabled(false);
  }
}

void Application::feature_not_available() {
  ui::MessageBox box;
  box.text = kNotAvailable;
  box.title = settings_.caption;
  box.icon = ui::Icon::kInformation;
  runtime_.message_box(box);
}

// Caption, version and company take a line each even when empty; release date and owner add a line
// only when set.
std::string Application::about_text() const {
  std::string text = settings_.caption + "\n" + settings_.version + "\n" + settings_.company;
  if (!settings_.release_date.empty()) text += "\nRelease Date " + settings_.release_date;
  if (!settings_.owner.empty()) text += "\n" + settings_.owner;
  return text;
}

void Application::about() {
  ui::MessageBox box;
  box.text = about_text();
  box.title = "About " + settings_.caption;
  box.icon = ui::Icon::kInformation;
  runtime_.message_box(box);
}

void Application::help() { feature_not_available(); }

// Opens the help table, scans it for the topic and shows the first match in a window. Each failure
// on the way ends with a message to the user, since the caller gets no status.
void Application::show_help_topic(int id) {
  auto tell = [this](const std::string& text) {
    runtime_.message_box(ui::MessageBox{text, settings_.caption, ui::Icon::kExclamation});
  };
  std::string name = help_source_;
  if (!has_files() || name.empty()) {
    tell("No help table is set.");
    return;
  }
  std::string stem = name;
  // The extension is cut before the search, so "apphelp.dbf" and "apphelp" look for the same
  // table.
  if (const size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
  const core::Result<std::string> found = core::find_table(*files_.env, file_path(stem));
  if (!found.ok()) {
    tell("The help table " + name + " was not found in " + file_path("") + ".");
    return;
  }
  core::Result<std::shared_ptr<table::Table>> opened = files_.catalog->open(*found);
  if (!opened.ok()) {
    tell("The help table " + name + " cannot be opened: " + opened.status().message());
    return;
  }
  table::Table& t = **opened;
  const std::optional<size_t> id_field = t.field_index("HELPID");
  const std::optional<size_t> topic_field = t.field_index("TOPIC");
  const std::optional<size_t> text_field = t.field_index("DETAILS");
  // DETAILS is optional: without it the window opens with an empty text.
  if (!id_field || !topic_field) {
    tell("The help table " + name + " has no fields HELPID and TOPIC.");
    return;
  }
  // Record numbers start at 1. Deleted or unreadable records, and those whose id is not a number
  // that fits an integer, are passed over so that one bad row does not hide later topics.
  for (uint32_t r = 1; r <= t.record_count(); ++r) {
    const core::Result<bool> deleted = t.deleted(r);
    if (!deleted.ok() || *deleted) continue;
    const core::Result<core::Value> v = t.value(r, *id_field);
    if (!v.ok() || v->kind() != core::ValueKind::kNumber) continue;
    const core::Result<int64_t> n = v->as_number().to_int64();
    if (!n.ok() || *n != id) continue;
    // A missing, unreadable or non-text field gives an empty string; trailing blanks from the
    // fixed field width are trimmed.
    auto text_of = [&](std::optional<size_t> field) {
      if (!field) return std::string();
      const core::Result<core::Value> f = t.value(r, *field);
      if (!f.ok() || f->kind() != core::ValueKind::kText) return std::string();
      return std::string(core::trim_right(f->as_text()));
    };
    runtime_.show(
        std::make_unique<HelpWindow>(runtime_, text_of(topic_field), text_of(text_field)));
    return;
  }
  tell("Help topic " + std::to_string(id) + " is not in the help table " + name + ".");
}

void Application::show_picker(bool add_mode, std::string caption) {
  // Add mode and open mode share one form name, so a picker already open is released before the
  // new one is made.
  if (ui::Form* open = runtime_.find_form("app_favoritepicker")) open->release();
  auto picker = std::make_unique<FavoritePicker>(runtime_, *this, add_mode);
  if (!caption.empty()) picker->set_caption(std::move(caption));
  runtime_.show(std::move(picker));
}

void Application::quick_start() { show_picker(false); }

void Application::add_to_favorites() {
  if (!has_files()) {
    feature_not_available();
    return;
  }
  show_picker(true);
}

void Application::run_document(const Document& doc) {
  // Forms are opened by name, and other kinds of document run as a routine; both outcomes are
  // reduced to one status.
  const core::Status s = doc.kind == Document::Kind::kForm ? runtime_.open_form(doc.target).status()
                                                           : runtime_.run_routine(doc.target);
  // When the runtime reports failures itself, recording here as well would tell the user twice.
  if (!s.ok() && !runtime_.reports_failures()) record_error(doc.target, s.message());
}

void Application::add_favorite(const Document& doc) {
  // A false result means the list did not change, so the popup and the file are left as they are.
  if (!favorites_.add(doc)) return;
  favorites_changed();
}

void Application::favorites_changed() {
  // The popup is refreshed before saving, so the menu shows the new list even when there are no
  // files or the save fails.
  fill_favorites_popup();
  if (!has_files()) return;
  const core::Status s = favorites_.save(*files_.env, favorites_file());
  if (!s.ok()) {
    runtime_.message_box(ui::MessageBox{"The favorites could not be saved: " + s.to_string(),
                                        settings_.caption, ui::Icon::kStop});
  }
}

bool Application::confirm(const std::string& question, bool default_no) {
  ui::MessageBox box;
  box.text = question;
  box.title = settings_.caption;
  box.icon = ui::Icon::kQuestion;
  box.buttons = ui::Buttons::kYesNo;
  // Button 2 is No, so pressing Enter on a destructive question does not confirm it.
  if (default_no) box.default_button = 2;
  return runtime_.message_box(box) == ui::Answer::kYes;
}

void Application::clear_favorites() {
  if (!confirm("Remove every document from your favorites?", true)) return;
  favorites_.clear();
  favorites_changed();
}

// Names the menu pad that receives the favorites and loads the saved list. A failed load is
// recorded, and the popup is filled anyway with what the list holds.
void Application::set_favorites_pad(std::string pad_name) {
  favorites_pad_ = std::move(pad_name);
  if (has_files()) {
    const core::Status s = favorites_.load(*files_.env, favorites_file(), documents_);
    if (!s.ok()) record_error("favorites", s.to_string());
  }
  fill_favorites_popup();
}

// Rebuilds the part of the popup below its first separator and leaves the fixed bars above it
// alone. Without a menu, a pad name or the pad itself it does nothing, so it may be called before
// the menu exists.
void Application::fill_favorites_popup() {
  ui::Menu* menu = runtime_.menu();
  if (menu == nullptr || favorites_pad_.empty()) return;
  ui::Pad* pad = menu->find_pad(favorites_pad_);
  if (pad == nullptr) return;
  ui::Popup& popup = pad->popup();
  int separator = 0;
  for (const auto& bar : popup.bars()) {
    if (bar->separator()) {
      separator = bar->number();
      break;
    }
  }
  // 0 stands for no separator found; one is then added to mark where the favorites begin. With the
  // separator at number 3, the bars after 3 are removed and one is added per favorite, so repeated
  // calls do not pile up duplicates.
  if (separator == 0) separator = popup.add_separator().number();
  popup.remove_bars_after(separator);
  for (const Document& doc : favorites_.items()) {
    // The handler holds its own copy, because the list can change or be cleared while the bar
    // still exists.
    const Document copy = doc;
    popup.add_bar(doc.caption).call([this, copy] { run_document(copy); });
  }
  runtime_.menu_changed();
}

// Closes the open forms, then asks for a user. A successful sign-in replaces current_user_;
// leaving the form without one clears it and ends the run, without the question exit() may ask.
void Application::user_login() {
  if (!has_files() || settings_.user_table.empty()) {
    feature_not_available();
    return;
  }
  // Newest first, as a user closing windows would.
  const std::vector<ui::Form*> open = runtime_.forms();
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    const std::vector<ui::Form*>& now = runtime_.forms();
    // Closing one form can take others with it, so a pointer from the copy is used only if it is
    // still in the current list.
    if (std::find(now.begin(), now.end(), *it) != now.end()) (*it)->close_box();
  }
  // A form that stayed open, for instance by refusing to close, cancels the sign-in and leaves the
  // current user in place.
  if (!runtime_.forms().empty()) return;
  UserStore store(*files_.catalog, file_path(settings_.user_table), settings_.password_cost);
  const core::Value who =
      runtime_.show(std::make_unique<UserLoginForm>(runtime_, store, settings_.caption));
  // A non-empty text is the signed-in user; other results count as giving up.
  if (who.kind() == core::ValueKind::kText && !who.as_text().empty()) {
    current_user_ = who.as_text();
    return;
  }
  current_user_.clear();
  end_run();
}

void Application::options_dialog() {
  if (!settings_.options_dialog) {
    feature_not_available();
    return;
  }
  runtime_.show(std::make_unique<OptionsForm>(runtime_, *this));
}

// Puts the options into effect first and saves them afterwards, so a failed save still leaves them
// active for this run.
void Application::apply_options(const UserOptions& options) {
  options_ = options;
  if (settings_.standard_toolbar) {
    // An existing toolbar is only shown or hidden, which keeps its buttons; a new one is built
    // when there is none and the user wants it.
    if (ui::Toolbar* bar = runtime_.toolbar()) {
      bar->set_visible(options_.show_toolbar);
      runtime_.toolbar_changed();
    } else if (options_.show_toolbar) {
      show_standard_toolbar();
    }
  }
  if (!has_files()) return;
  const core::Status s = save_options(*files_.env, options_file(), options_);
  if (!s.ok()) {
    runtime_.message_box(ui::MessageBox{"The options could not be saved: " + s.to_string(),
                                        settings_.caption, ui::Icon::kStop});
  }
}

// Builds the toolbar from the menu: each button stands for a menu bar and takes its tooltip and
// enabled state from it. A button whose bar is missing is left out, so without a menu the toolbar
// is empty.
void Application::show_standard_toolbar() {
  ui::Menu* menu = runtime_.menu();
  auto toolbar = std::make_unique<ui::Toolbar>(kStandardToolbar, "Standard");
  const struct {
    const char* name;
    const char* caption;
    std::vector<std::string> path;
  } buttons[] = {
      {"cmdQuickStart", "Quick Start", {"File", "Quick Start..."}},
      {"cmdClose", "Close", {"File", "Close"}},
      {"cmdSave", "Save", {"File", "Save"}},
      {"cmdRevert", "Revert", {"File", "Revert"}},
      {"cmdPrint", "Print", {"File", "Print..."}},
      {"cmdReports", "Reports", {"File", "Print Reports..."}},
      {"cmdFavorite", "Add Favorite", {"Favorites", "Add to Favorites..."}},
      {"cmdOptions", "Options", {"Tools", "Options..."}},
      {"cmdExit", "Exit", {"File", "Exit"}},
  };
  for (const auto& b : buttons) {
    const ui::Bar* bar = menu != nullptr ? menu->find_bar(b.path) : nullptr;
    if (bar == nullptr) continue;
    // Copied for the handler, since the button table is local and gone by the time of a click.
    const std::vector<std::string> path = b.path;
    ui::ToolButton& button = toolbar->add_button(b.name, b.caption);
    // The prompt stands in when the bar has no message.
    button.set_tooltip(bar->message().empty() ? bar->prompt() : bar->message());
    button.set_enabled(bar->enabled());
    button.call([this, path] {
      const core::Status s = runtime_.choose_menu(path);
      // kInvalidArgument from choose_menu() is passed over in silence. Other failures are logged
      // under the last part of the path, such as "Save" for File, Save.
      if (!s.ok() && s.code() != core::StatusCode::kInvalidArgument) {
        record_error(path.back(), s.message());
      }
    });
  }
  runtime_.set_toolbar(std::move(toolbar));
}

void Application::display_error_log() {
  ui::MessageBox box;
  box.text = log_.empty() ? "The error log is empty." : log_.text();
  box.title = "Error Log";
  box.icon = ui::Icon::kInformation;
  runtime_.message_box(box);
}

void Application::export_log(core::Env& env) {
  ui::FileDialog dialog;
  dialog.mode = ui::FileDialog::Mode::kSave;
  dialog.title = "Export Log";
  dialog.types = {ui::FileType{"Text files", {"*.txt"}}};
  dialog.initial = "errorlog.txt";
  const std::optional<std::string> path = runtime_.file_dialog(dialog);
  // No path means the dialog was cancelled, and nothing is written.
  if (!path) return;
  const core::Status s = log_.export_to(env, *path);
  if (!s.ok()) {
    ui::MessageBox box;
    box.text = "The error log could not be written: " + s.to_string();
    box.title = settings_.caption;
    box.icon = ui::Icon::kStop;
    runtime_.message_box(box);
  }
}

void Application::purge_log() {
  if (confirm("Remove every entry from the error log?", true)) log_.purge();
}

void Application::add_shutdown_hook(std::function<void()> hook) {
  hooks_.push_back(std::move(hook));
}

// Runs the hooks in reverse order of registration: A then B added runs B, then A.
void Application::run_shutdown_hooks() {
  if (ended_) return;
  // Set before the first hook runs, so a hook that itself ends the run does not start this loop
  // again.
  ended_ = true;
  while (!hooks_.empty()) {
    // Taken off the list before it is called, because a hook may add another one and so reallocate
    // hooks_. The loop then picks up the added hook next.
    std::function<void()> hook = std::move(hooks_.back());
    hooks_.pop_back();
    hook();
  }
}

void Application::exit() {
  // The question appears only if the user's options ask for it, and here Yes is the default. Any
  // answer other than Yes keeps the application running.
  if (options_.ask_before_exit &&
      !confirm("Do you want to exit " + settings_.caption + "?", false)) {
    return;
  }
  end_run();
}

// Hooks go first so that they still find a runtime that has not been told to quit by this call. A
// second call skips the hooks and only repeats quit().
void Application::end_run() {
  run_shutdown_hooks();
  runtime_.quit();
}

void Application::end_now() {
  run_shutdown_hooks();
  runtime_.quit();
}

// Starts the hold time and clears the results of an earlier showing.
void TimedSplash::show() {
  shown_at_ = clock_.now_ms();
  showing_ = true;
  waited_ms_ = 0;
  ended_by_input_ = false;
}

// Keeps the splash up for what is left of the hold time: with hold_ms_ 3000 and 1200 ms already
// spent on loading, it waits up to 1800 ms. If loading took 3000 ms or more there is no wait, and
// a call without a preceding show() does nothing.
void TimedSplash::finish() {
  if (!showing_) return;
  const int64_t elapsed = clock_.now_ms() - shown_at_;
  if (elapsed < hold_ms_) {
    const int64_t start = clock_.now_ms();
    ended_by_input_ = clock_.wait_for_input(hold_ms_ - elapsed);
    // Measured by the clock instead of taken from the requested time, as input can end the wait
    // early.
    waited_ms_ = clock_.now_ms() - start;
  }
  showing_ = false;
}

}  // namespace framework
