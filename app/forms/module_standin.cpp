/*
 * Builds the notice window from a fixed layout: the module name serves as form name, caption and
 * part of the message, and the Close button, also the cancel button, releases the form.
 */
#include "app/forms/module_standin.h"

#include "platform/ui/control.h"

namespace forms {

std::string standin_text(const std::string& module) {
  return module + " is not available in this release.";
}

ModuleStandIn::ModuleStandIn(ui::Runtime& runtime, const std::string& module)
    : ui::Form(runtime, module) {
  set_caption(module);
  set_rect({0, 0, 360, 110});
  set_escape_closes(true);
  add<ui::Label>("lblMessage", {16, 16, 330, 18}).set_caption(standin_text(module));
  auto& close = add<ui::CommandButton>("cmdClose", {140, 60, 80, 26});
  close.set_caption("Close");
  close.set_cancel(true);
  close.on_click = [this] { release(); };
}

}  // namespace forms
