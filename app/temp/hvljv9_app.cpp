/*
 * Takes the run context from its configuration to a shown application window, stopping at the
 * first step that refuses. hvljv9_app calls the password step and then the application step. Each
 * returns false only after a message or when the runtime is quitting, and hvljv9_app turns that
 * into kEnded. The steps share the variable store (`xxpwenter`, `runnow`, `goApp`) and the
 * application pointer held by the program.
 */
#include "app/temp/hvljv9_app.h"

#include <memory>
#include <string>

#include "app/libs/declare.h"
#include "app/temp/hvljv9_main.h"
#include "platform/core/value.h"
#include "platform/ui/keys.h"

namespace temp {

namespace {

bool password_step(libs::Program& program) {
  data::Variables& vars = program.vars();
  ui::Runtime& runtime = program.runtime();
  const core::Status restored = vars.restore(program.env(), program.path("PWORD.MEM"), "xxpwenter");
  bool accepted = false;
  // A file that cannot be restored, or that lacks `xxpwenter`, skips the prompts and ends in the
  // refusal below.
  if (restored.ok() && vars.exists("xxpwenter")) {
    (void)vars.set_or_create("runnow", core::Value::logical(false));
    for (int attempt = 0; attempt < 3 && !accepted; ++attempt) {
      (void)runtime.open_form("forms/password");
      if (runtime.quitting()) break;
      // Only a logical true left in `runnow` accepts the try; a missing variable or another type
      // counts as a failed one.
      const core::Result<core::Value> runnow = vars.get("runnow");
      accepted = runnow.ok() && runnow->kind() == core::ValueKind::kLogical &&
                 runnow->as_logical();
    }
  }
  // The stored password leaves the store whatever the outcome.
  (void)vars.release("runnow");
  (void)vars.release("xxpwenter");
  // Tested before the refusal, so a run that is already closing shows no message and does not call
  // endprg again.
  if (runtime.quitting()) return false;
  if (!accepted) {
    runtime.wait_message("Contact Administrator for Password");
    program.endprg();
    return false;
  }
  return true;
}

bool start_application(libs::Program& program) {
  data::Variables& vars = program.vars();
  ui::Runtime& runtime = program.runtime();
  // This branch leaves without endprg, because the application that is already running must go on.
  if (vars.holds_object("goApp")) {
    const core::Result<data::ObjectRef> ref = vars.get_object("goApp");
    std::string title = libs::kCaption;
    if (ref.ok()) {
      if (auto existing = ref->as<libs::app_application>()) title = existing->settings().caption;
    }
    ui::MessageBox box{"Application already running.", title, ui::Icon::kExclamation};
    runtime.message_box(box);
    return false;
  }
  framework::SplashScreen* splash = program.options().splash;
  if (splash != nullptr) splash->show();

  auto app = std::make_shared<libs::app_application>(runtime, program.text_var("cfcompany"));
  app->set_names("goApp", "app_mediator");
  (void)vars.set_or_create("goApp", data::ObjectRef("app_application", app));
  // Registered first, so it runs last: the lock is held until everything else let go.
  app->add_shutdown_hook([&program] { program.release_lock(); });
  app->add_shutdown_hook([&program] { program.sessions().close_all(); });
  // Must come before register_menus, which dereferences program.goApp().
  program.set_app(app);
  register_menus(program);

  if (splash != nullptr) splash->finish();

  const core::Status shown = app->show();
  // Undoes both references to the application, the variable and the program's pointer, before the
  // run is ended.
  if (!shown.ok()) {
    ui::MessageBox box{"Application cannot run.", app->settings().caption, ui::Icon::kStop};
    runtime.message_box(box);
    (void)vars.release("goApp");
    program.set_app(nullptr);
    program.endprg();
    return false;
  }
  return true;
}

const libs::DeclareRoutine kEndprg("temp/endprg", [](libs::Program& p) { p.endprg(); });
const libs::DeclareRoutine kGetmain("temp/getmain", [](libs::Program& p) { (void)p.getmain(); });
const libs::DeclareRoutine kStart("temp/hvljv9_app", [](libs::Program& p) { (void)hvljv9_app(p); });

}  // namespace

Outcome hvljv9_app(libs::Program& program) {
  if (!program.restore_configuration()) return Outcome::kEnded;
  program.runtime().key_bindings().set(ui::Key::function(1, ui::Modifiers::kAlt), "temp/endprg");
  (void)program.vars().set_or_create("hvlmodule", core::Value::text("QMR"));
  if (!program.getmain()) return Outcome::kEnded;
  if (program.env().resolve_case(program.path("PWORD.MEM")).ok()) {
    if (!password_step(program)) return Outcome::kEnded;
  }
  if (!start_application(program)) return Outcome::kEnded;
  // The user may have quit while the window was being shown; the event loop must not start then.
  return program.runtime().quitting() ? Outcome::kEnded : Outcome::kRunning;
}

}  // namespace temp
