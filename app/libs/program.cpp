/*
 * Sets up the state that one run shares and takes it down again. The constructor wires catalog,
 * main session and failure reporter and fills blank start options before the declared forms and
 * routines are registered. restore_configuration() loads the stored variables; the path helpers
 * read these afresh at each call, so a changed drive or folder variable takes effect at once. When
 * it or getmain() fails, refuse() shows the reason and endprg() closes the sessions, frees the
 * lock and quits the runtime.
 */
#include "app/libs/program.h"

#include <cctype>
#include <cstdlib>
#include <utility>

#include "app/libs/declare.h"
#include "app/libs/messages.h"
#include "platform/core/date.h"
#include "platform/core/value.h"
#include "platform/expr/record_keys.h"

namespace libs {

namespace {

std::string alnum_upper(std::string_view text) {
  std::string out;
  for (char c : text) {
    // The cast matters: isalnum and toupper are undefined for negative values, which a plain char
    // holds for bytes above 127 where it is signed.
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

bool exists_any_case(core::Env& env, const std::string& path) {
  return env.resolve_case(path).ok();
}

}  // namespace

MainWindowSetup main_window_setup(core::Env& env, const std::string& folder,
                                  const std::string& temp_folder) {
  MainWindowSetup setup;
  if (exists_any_case(env, folder + "/nopic")) {
    setup.title = kCompany;
    return setup;
  }
  std::string temp = temp_folder;
  // An empty folder stays empty, so the picture is then looked up as plain HVL.bmp and not in the
  // root folder.
  if (!temp.empty() && temp.back() != '/') temp += '/';
  const core::Result<std::string> picture = env.resolve_case(temp + "HVL.bmp");
  if (picture.ok()) setup.background = *picture;
  return setup;
}

std::string workstation_id(core::Env& env) {
  std::string machine;
  const core::Result<std::string> host = core::read_file(env, "/etc/hostname");
  if (host.ok()) machine = alnum_upper(*host);
  // Reached when the host file is unreadable and also when it holds no letter or digit.
  if (machine.empty()) machine = "LOCAL";
  const char* user = std::getenv("USER");
  // A USER that is set but empty counts as missing, so LOGNAME gets its turn.
  if (user == nullptr || *user == '\0') user = std::getenv("LOGNAME");
  std::string who = user != nullptr ? alnum_upper(user) : "";
  if (who.empty()) who = "USER";
  // Joined without a separator: host "bay-2" and user "ann" give "BAY2ANN", which then becomes
  // part of the lock file's name.
  return machine + who;
}

std::string system_temp_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

// The member order in the class matters here: catalog_ is built from options_.env, so options_
// must be initialised first, and env must not be null.
Program::Program(ui::Runtime& runtime, StartOptions options)
    : runtime_(runtime),
      options_(std::move(options)),
      key_compiler_(std::make_unique<expr::RecordKeyCompiler>()),
      catalog_(*options_.env) {
  catalog_.set_key_compiler(key_compiler_.get());
  main_session_ = std::make_unique<data::Session>(catalog_, &vars_);
  main_entry_ = sessions_.enroll(*main_session_);
  if (options_.workstation.empty()) options_.workstation = workstation_id(*options_.env);
  if (options_.user.empty()) options_.user = core::login_name();
  if (options_.temp_folder.empty()) options_.temp_folder = system_temp_folder();
  // The callback holds this Program, which is why the destructor unsets it before the members go.
  runtime_.set_failure_reporter(
      [this](std::string_view name, const core::Status& status) { report(name, status); });
  // Comes last because it is handed this Program, whose session, options and reporter must be in
  // place by then.
  install_declared(*this);
}

Program::~Program() {
  runtime_.set_failure_reporter(nullptr);
  lock_.reset();
}

void Program::report(std::string_view name, const core::Status& status) {
  // Once the runtime is quitting a failure is dropped, with neither a log entry nor a box.
  if (runtime_.quitting()) return;
  if (app_) {
    // The error log keeps it and shows the stop box.
    app_->record_error(std::string(name), status.message());
    return;
  }
  stop_box(runtime_, std::string(name) + ": " + status.message(), kCaption);
}

std::string Program::path(std::string_view name) const {
  std::string p = options_.folder.empty() ? std::string(".") : options_.folder;
  if (p.back() != '/') p.push_back('/');
  p.append(name);
  return p;
}

std::string Program::text_var(std::string_view name) const {
  const core::Result<core::Value> v = vars_.get(name);
  if (!v.ok() || v->kind() != core::ValueKind::kText) return "";
  return v->as_text();
}

void Program::put_var(std::string_view name, const std::string& value) {
  if (vars_.exists(name)) {
    (void)vars_.set_existing(name, core::Value::text(value));
  } else {
    (void)vars_.declare_public(name, core::Value::text(value));
  }
}

core::Result<std::string> Program::host_path(std::string_view stored) const {
  core::Result<std::string> host = drives_.to_host(stored);
  // Failures and absolute paths go back as they are; the empty check guards front(). An empty
  // result falls through and becomes the current folder itself.
  if (!host.ok() || (!host->empty() && host->front() == '/')) return host;
  return path(*host);
}

// The pieces are joined without separators, so cfi must end with its own: "data\" and "raw.dbf"
// give "data\raw.dbf".
core::Result<std::string> Program::data_path(std::string_view name) const {
  return host_path(text_var("cfsysdrv") + text_var("cfi") + std::string(name));
}

core::Result<std::string> Program::system_data_path(std::string_view name) const {
  return host_path(text_var("cfsysdrv") + text_var("cfsysdir") + text_var("cfi") +
                   std::string(name));
}

core::Result<std::string> Program::program_path(std::string_view name) const {
  return host_path(text_var("cfsysdrv") + std::string(name));
}

bool Program::in_data_folder(std::string_view name) const {
  const core::Result<std::string> p = data_path(name);
  // An unmapped drive makes the path fail and so counts as the file being absent.
  return p.ok() && core::find_file(env(), *p).ok();
}

bool Program::data_marker(std::string_view stem) const {
  const core::Result<std::string> p =
      host_path(text_var("cfsysdrv") + text_var("cfsysdir") + text_var("cfi") + std::string(stem));
  return p.ok() && core::find_file(env(), *p).ok();
}

// The name is worked out at each call, so hvlmodule counts as it stands when getmain() takes the
// lock; a missing or non-text value leaves the default. With "ABC" and workstation "BAY2ANN" the
// result is "ABCBAY2ANN.dbf".
std::string Program::lock_file_name() const {
  std::string module = "QMR";
  const core::Result<core::Value> v = vars_.get("hvlmodule");
  if (v.ok() && v->kind() == core::ValueKind::kText) module = v->as_text();
  return module + options_.workstation + ".dbf";
}

// On false the run has already been ended by refuse(), so the caller must only return. Today's
// date is set after the restore and therefore replaces a cfsysdate saved in the file.
bool Program::restore_configuration() {
  const core::Status s = vars_.restore(env(), path("control.mem"));
  if (!s.ok()) {
    refuse("The configuration (control.mem) could not be read: " + s.to_string(),
           ui::Icon::kStop, kCaption);
    return false;
  }
  // Trimming matters because the path helpers append names directly: trailing blanks in cfi would
  // end up in the middle of the path.
  for (std::string_view name : kTrimmedConfig) {
    const core::Result<core::Value> v = vars_.get(name);
    if (!v.ok()) {
      (void)vars_.declare_public(name, core::Value::text(""));
      continue;
    }
    if (v->kind() != core::ValueKind::kText) continue;
    (void)vars_.set_existing(name, core::Value::text(std::string(core::trim_right(v->as_text()))));
  }
  if (!vars_.exists("cfinvloc")) {
    (void)vars_.declare_public("cfinvloc", core::Value::text(std::string(10, ' ')));
  }
  (void)vars_.set_or_create("cfsysdate", core::Value::date(core::Date::today()));
  return true;
}

bool Program::getmain() {
  main_window_ = main_window_setup(env(), options_.folder, options_.temp_folder);
  // A repeated call keeps the lock already held; acquiring again could collide with this run's own
  // lock.
  if (lock_) return true;
  core::Result<core::SingleInstanceLock> lock =
      core::SingleInstanceLock::acquire(env(), path(lock_file_name()));
  if (!lock.ok()) {
    if (lock.status().code() == core::StatusCode::kLocked) {
      refuse("Application is already running", ui::Icon::kStop, "Title");
    } else {
      refuse("The program cannot start: " + lock.status().to_string(), ui::Icon::kStop,
             "Title");
    }
    return false;
  }
  // Moved into the member so that the lock outlives this call, until release_lock(), endprg() or
  // the destructor drops it.
  lock_.emplace(std::move(lock).value());
  (void)vars_.set_or_create("chk", core::Value::integer(1));
  return true;
}

void Program::refuse(const std::string& text, ui::Icon icon, const std::string& title) {
  ui::MessageBox box{text, title, icon};
  runtime_.message_box(box);
  endprg();
}

// The order matters: the application ends while the sessions are still open, and the lock goes
// only after they are closed, so another copy cannot get in while tables are in use. The quitting
// test keeps a second call from quitting again.
void Program::endprg() {
  if (app_) app_->end_now();
  sessions_.close_all();
  release_lock();
  if (!runtime_.quitting()) runtime_.quit();
}

// Scopes must end in reverse order of their making, since the destructor pops whatever is last.
// Pushing may move the stored calls, so a pointer from popup() must be fetched again after a
// nested scope.
Program::PopupScope::PopupScope(Program& program, PopupCall call) : program_(program) {
  program_.popups_.push_back(std::move(call));
}

Program::PopupScope::~PopupScope() { program_.popups_.pop_back(); }

}  // namespace libs
