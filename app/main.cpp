// The program's entry: started without arguments in the folder that holds control.mem.
// Sets up the Qt host (main window with the title or picture temp/getmain chooses)
// and runs temp/hvljv9_app inside it; the event loop runs until the run ends. The
// report forms draw their PDF files through the Qt renderer the run context holds.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/libs/hvljv9_app.h"
#include "app/libs/program.h"
#include "app/temp/hvljv9_app.h"
#include "platform/core/env.h"
#include "platform/framework/application.h"
#include "platform/qtui/application.h"
#include "platform/qtui/report_render.h"
#include "platform/qtui/splash.h"

namespace {

// The windowed splash, shown and held when the start-up asks for it.
class QtSplash final : public framework::SplashScreen {
 public:
  void show() override {
    qtui::SplashContent content{libs::kCaption, libs::kCompany, libs::kVersion, libs::kIcon};
    window_ = std::make_unique<qtui::SplashWindow>(content);
    window_->show_now();
  }
  void finish() override {
    if (window_) window_->finish();
    window_.reset();
  }

 private:
  std::unique_ptr<qtui::SplashWindow> window_;
};

}  // namespace

int main(int argc, char** argv) {
  core::Env& env = *core::posix_env();
  const libs::MainWindowSetup setup = libs::main_window_setup(env, ".", libs::system_temp_folder());

  // The report forms' PDF files; made before the run context that hands it to them.
  qtui::ReportRenderer renderer(env);
  std::unique_ptr<libs::Program> program;
  QtSplash splash;
  qtui::ApplicationOptions options;
  options.host.caption = libs::kCaption;
  options.host.settings_file = "hvljv9.ini";
  options.host.on_error = [&program](const std::string& text) {
    if (program && program->goApp() != nullptr) program->goApp()->record_error("", text);
  };
  options.title = setup.title;
  options.background = setup.background;
  return qtui::run_application(
      argc, argv, options, [&](qtui::QtHost&, ui::Runtime& runtime) -> core::Status {
        libs::StartOptions start;
        start.env = &env;
        start.folder = ".";
        start.splash = &splash;
        start.renderer = &renderer;
        program = std::make_unique<libs::Program>(runtime, start);
        // Settings written on Windows workstations name folders by drive letter
        // ("F:\HVL\DATA\"); INV_DRIVE_F=/srv/garage says where drive F is here.
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
          const std::string name = std::string("INV_DRIVE_") + letter;
          const char* folder = std::getenv(name.c_str());
          if (folder != nullptr && *folder != '\0') {
            const core::Status mapped = program->drives().map_drive(letter, folder);
            if (!mapped.ok()) std::cerr << name << ": " << mapped.message() << '\n';
          }
        }
        (void)temp::hvljv9_app(*program);
        return core::Status::Ok();
      });
}
