// The stand-in for a module of the menu that this release does not have yet: a small
// modeless window named after the module (so the menu's bar opens "its" form) that
// says "<module> is not available in this release." and closes with its button or
// Esc. A module registered under the same name before the menu is installed is opened
// instead; nothing else refers to the stand-in.
#pragma once

#include <string>

#include "platform/ui/form.h"

namespace forms {

std::string standin_text(const std::string& module);

class ModuleStandIn : public ui::Form {
 public:
  ModuleStandIn(ui::Runtime& runtime, const std::string& module);
};

}  // namespace forms
