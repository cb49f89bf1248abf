#include "app/temp/hvljv9_app.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "app/forms/password.h"
#include "app/libs/quillmere.h"
#include "app/libs/quillmere_rpt.h"
#include "app/temp/hvljv9_main.h"
#include "app/temp/modules.h"
#include "platform/core/date.h"
#include "platform/core/value.h"
#include "platform/data/session.h"
#include "platform/expr/record_keys.h"
#include "platform/ui/keys.h"

namespace temp {

namespace {

std::string alnum_upper(std::string_view text) {
  std::string out;
  for (char c : text) {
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
    setup.title = libs::kCompany;
    return setup;
  }
  std::string temp = temp_folder;
  if (!temp.empty() && temp.back() != '/') temp += '/';
  const core::Result<std::string> picture = env.resolve_case(temp + "HVL.bmp");
  if (picture.ok()) setup.background = *picture;
  return setup;
}

std::string workstation_id(core::Env& env) {
  std::string machine;
  const core::Result<std::string> host = core::read_file(env, "/etc/hostname");
  if (host.ok()) machine = alnum_upper(*host);
  if (machine.empty()) machine = "LOCAL";
  const char* user = std::getenv("USER");
  if (user == nullptr || *user == '\0') user = std::getenv("LOGNAME");
  std::string who = user != nullptr ? alnum_upper(user) : "";
  if (who.empty()) who = "USER";
  return machine + who;
}

std::string system_temp_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

Program::Program(ui::Runtime& runtime, StartOptions options)
    : runtime_(runtime),
      options_(std::move(options)),
      key_compiler_(std::make_unique<expr::RecordKeyCompiler>()),
      catalog_(*options_.env) {
  catalog_.set_key_compiler(key_compiler_.get());
  main_session_ = std::make_unique<data::Session>(catalog_, &vars_);
  if (options_.workstation.empty()) options_.workstation = workstation_id(*options_.env);
  if (options_.temp_folder.empty()) options_.temp_folder = system_temp_folder();
  runtime_.register_routine("temp/endprg", [this] { endprg(); });
  runtime_.register_routine("temp/getmain", [this] { getmain(); });
  runtime_.register_routine("temp/hvljv9_app", [this] { hvljv9_app(); });
  runtime_.register_form("forms/password", [this](ui::Runtime& rt) {
    return std::make_unique<forms::password>(rt, vars_);
  });
  register_modules(*this);
}

Program::~Program() { release_holdings(); }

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

core::Result<std::string> Program::host_path(std::string_view stored) const {
  core::Result<std::string> host = drives_.to_host(stored);
  if (!host.ok() || (!host->empty() && host->front() == '/')) return host;
  return path(*host);
}

core::Result<std::string> Program::data_path(std::string_view name) const {
  return host_path(text_var("cfsysdrv") + text_var("cfi") + std::string(name));
}

core::Result<std::string> Program::program_path(std::string_view name) const {
  return host_path(text_var("cfsysdrv") + std::string(name));
}

std::string Program::lock_file_name() const {
  std::string module = "QMR";
  const core::Result<core::Value> v = vars_.get("hvlmodule");
  if (v.ok() && v->kind() == core::ValueKind::kText) module = v->as_text();
  return module + options_.workstation + ".dbf";
}

Program::Outcome Program::hvljv9_app() {
  if (!restore_configuration()) return Outcome::kEnded;
  runtime_.key_bindings().set(ui::Key::function(1, ui::Modifiers::kAlt), "temp/endprg");
  (void)vars_.set_or_create("hvlmodule", core::Value::text("QMR"));
  if (!getmain()) return Outcome::kEnded;
  if (exists_any_case(env(), path("PWORD.MEM"))) {
    if (!password_step()) return Outcome::kEnded;
  }
  if (!start_application()) return Outcome::kEnded;
  return runtime_.quitting() ? Outcome::kEnded : Outcome::kRunning;
}

bool Program::restore_configuration() {
  const core::Status s = vars_.restore(env(), path("control.mem"));
  if (!s.ok()) {
    refuse("The configuration (control.mem) could not be read: " + s.to_string(),
           ui::Icon::kStop, libs::kCaption);
    return false;
  }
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
  lock_.emplace(std::move(lock).value());
  (void)vars_.set_or_create("chk", core::Value::integer(1));
  return true;
}

bool Program::password_step() {
  const core::Status restored = vars_.restore(env(), path("PWORD.MEM"), "xxpwenter");
  bool accepted = false;
  if (restored.ok() && vars_.exists("xxpwenter")) {
    (void)vars_.set_or_create("runnow", core::Value::logical(false));
    for (int attempt = 0; attempt < 3 && !accepted; ++attempt) {
      (void)runtime_.open_form("forms/password");
      if (runtime_.quitting()) break;
      const core::Result<core::Value> runnow = vars_.get("runnow");
      accepted = runnow.ok() && runnow->kind() == core::ValueKind::kLogical &&
                 runnow->as_logical();
    }
  }
  // The stored password leaves the store whatever the outcome.
  (void)vars_.release("runnow");
  (void)vars_.release("xxpwenter");
  if (runtime_.quitting()) return false;
  if (!accepted) {
    runtime_.wait_message("Contact Administrator for Password");
    endprg();
    return false;
  }
  return true;
}

bool Program::start_application() {
  if (vars_.holds_object("goApp")) {
    const core::Result<data::ObjectRef> ref = vars_.get_object("goApp");
    std::string title = libs::kCaption;
    if (ref.ok()) {
      if (auto existing = ref->as<libs::app_application>()) title = existing->settings().caption;
    }
    ui::MessageBox box{"Application already running.", title, ui::Icon::kExclamation};
    runtime_.message_box(box);
    return false;
  }
  framework::SplashScreen* splash = options_.splash;
  if (splash != nullptr) splash->show();

  std::string owner;
  const core::Result<core::Value> company = vars_.get("cfcompany");
  if (company.ok() && company->kind() == core::ValueKind::kText) owner = company->as_text();
  app_ = std::make_shared<libs::app_application>(runtime_, owner);
  app_->set_names("goApp", "app_mediator");
  (void)vars_.set_or_create("goApp", data::ObjectRef("app_application", app_));
  // Registered first, so it runs last: the lock is held until everything else let go.
  app_->add_shutdown_hook([this] { lock_.reset(); });
  app_->add_shutdown_hook([this] { close_sessions(); });
  register_menus(*this);

  if (splash != nullptr) splash->finish();

  const core::Status shown = app_->show();
  if (!shown.ok()) {
    ui::MessageBox box{"Application cannot run.", app_->settings().caption, ui::Icon::kStop};
    runtime_.message_box(box);
    (void)vars_.release("goApp");
    app_.reset();
    endprg();
    return false;
  }
  return true;
}

void Program::refuse(const std::string& text, ui::Icon icon, const std::string& title) {
  ui::MessageBox box{text, title, icon};
  runtime_.message_box(box);
  endprg();
}

void Program::release_holdings() { lock_.reset(); }

void Program::track_session(data::Session& session) {
  if (std::find(tracked_sessions_.begin(), tracked_sessions_.end(), &session) ==
      tracked_sessions_.end()) {
    tracked_sessions_.push_back(&session);
  }
}

void Program::untrack_session(data::Session& session) {
  std::erase(tracked_sessions_, &session);
}

void Program::close_sessions() {
  std::vector<data::Session*> sessions = tracked_sessions_;
  for (ui::Form* form : runtime_.forms()) {
    // Entry forms and every form whose controls bind to a data context of its own
    // show it through their binding; dialogs hold theirs (or their caller's).
    if (auto* binding = dynamic_cast<libs::SessionBinding*>(form->data())) {
      sessions.push_back(&binding->session());
    } else if (auto* dialog = dynamic_cast<libs::rptform*>(form)) {
      sessions.push_back(&dialog->session());
    }
  }
  sessions.push_back(main_session_.get());
  // Every pending change is dropped before any view closes, so that no close can
  // store another view's change on the way.
  for (data::Session* s : sessions) s->revert_all();
  for (data::Session* s : sessions) s->close_all();
}

void Program::endprg() {
  if (app_) app_->end_now();
  close_sessions();
  release_holdings();
  if (!runtime_.quitting()) runtime_.quit();
}

}  // namespace temp
