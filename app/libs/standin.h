// The stand-in for a form or routine of the module that this release does not have
// yet: a small window named after it (so the menu bar or dispatcher that names it
// opens "its" form) that says "<name> is not available in this release." and closes
// with its button or Esc. Modeless for a module of the menu; modal in place of a
// picker, so that the dispatcher's call returns when it closes. A form or routine
// registered under the same name is used instead; nothing else refers to the stand-in.
#pragma once

#include <string>

#include "platform/ui/form.h"

namespace libs {

std::string standin_text(const std::string& name);

class StandIn : public ui::Form {
 public:
  StandIn(ui::Runtime& runtime, const std::string& name, bool modal = false);
};

}  // namespace libs
