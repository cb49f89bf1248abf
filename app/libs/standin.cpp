/*
 * Builds a small fixed-size window whose form name, caption and message all come from the one name
 * passed in; the constructor wires up everything, so no later setup call is needed.
 */
#include "app/libs/standin.h"

#include "platform/ui/control.h"

namespace libs {

std::string standin_text(const std::string& name) {
  return name + " is not available in this release.";
}

StandIn::StandIn(ui::Runtime& runtime, const std::string& name, bool modal)
    : ui::Form(runtime, name) {
  set_caption(name);
  set_modal(modal);
  set_rect({0, 0, 360, 110});
  set_escape_closes(true);
  add<ui::Label>("lblMessage", {16, 16, 330, 18}).set_caption(standin_text(name));
  auto& close = add<ui::CommandButton>("cmdClose", {140, 60, 80, 26});
  close.set_caption("Close");
  close.set_cancel(true);
  close.on_click = [this] { release(); };
}

}  // namespace libs
