#include "platform/framework/application.h"

#include <exception>
#include <utility>

#include "platform/core/date.h"
#include "platform/ui/form.h"
#include "platform/ui/host.h"

namespace framework {

namespace {
constexpr const char* kNotAvailable = "Feature not available.";
}  // namespace

Application::Application(ui::Runtime& runtime, AppSettings settings)
    : runtime_(runtime), settings_(std::move(settings)) {}

Application::~Application() = default;

void Application::set_names(std::string run_wide, std::string mediator) {
  run_wide_name_ = std::move(run_wide);
  mediator_name_ = std::move(mediator);
}

void Application::register_routine(std::string name, std::function<void()> fn) {
  std::string routine = name;
  runtime_.register_routine(std::move(name), [this, routine, fn = std::move(fn)] {
    try {
      fn();
    } catch (const std::exception& e) {
      record_error(routine, e.what());
    } catch (...) {
      record_error(routine, "unknown exception");
    }
  });
}

void Application::record_error(const std::string& routine, const std::string& message) {
  const ui::Form* form = runtime_.active_form();
  log_.add(ErrorEntry{core::DateTime::now().text(), form != nullptr ? form->name() : "",
                      routine, message});
  if (runtime_.quitting()) return;
  ui::MessageBox box;
  box.text = "Error in " + (routine.empty() ? std::string("a handler") : routine) + ": " +
             message;
  box.title = settings_.caption;
  box.icon = ui::Icon::kStop;
  runtime_.message_box(box);
}

core::Status Application::show() {
  for (const std::string* name : {&settings_.main_menu, &settings_.nav_menu}) {
    if (name->empty()) continue;
    INV_RETURN_IF_ERROR(runtime_.run_routine(*name));
  }
  shown_ = true;
  return core::Status::Ok();
}

void Application::feature_not_available() {
  ui::MessageBox box;
  box.text = kNotAvailable;
  box.title = settings_.caption;
  box.icon = ui::Icon::kInformation;
  runtime_.message_box(box);
}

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
  ui::MessageBox box;
  box.text = "Remove every entry from the error log?";
  box.title = settings_.caption;
  box.icon = ui::Icon::kQuestion;
  box.buttons = ui::Buttons::kYesNo;
  box.default_button = 2;
  if (runtime_.message_box(box) == ui::Answer::kYes) log_.purge();
}

void Application::add_shutdown_hook(std::function<void()> hook) {
  hooks_.push_back(std::move(hook));
}

void Application::run_shutdown_hooks() {
  if (ended_) return;
  ended_ = true;
  while (!hooks_.empty()) {
    std::function<void()> hook = std::move(hooks_.back());
    hooks_.pop_back();
    hook();
  }
}

void Application::exit() {
  run_shutdown_hooks();
  runtime_.quit();
}

void Application::end_now() {
  run_shutdown_hooks();
  runtime_.quit();
}

void TimedSplash::show() {
  shown_at_ = clock_.now_ms();
  showing_ = true;
  waited_ms_ = 0;
  ended_by_input_ = false;
}

void TimedSplash::finish() {
  if (!showing_) return;
  const int64_t elapsed = clock_.now_ms() - shown_at_;
  if (elapsed < hold_ms_) {
    const int64_t start = clock_.now_ms();
    ended_by_input_ = clock_.wait_for_input(hold_ms_ - elapsed);
    waited_ms_ = clock_.now_ms() - start;
  }
  showing_ = false;
}

}  // namespace framework
