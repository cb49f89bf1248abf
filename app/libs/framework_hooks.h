// libs/framework_hooks: how the framework's File and Go pads reach the program's forms.
//
// The data context of a form is the session it enrolled in the run's session registry
// (libs/form.h): its own, or its caller's for a form made with DataContext::kCaller.
// A form that is none of the module's has none. On an entry form (qmform) the pads
// keep the record button bar's rules: Go Top/Bottom/Next/Previous run its Navigate()
// (so TopFile and EndFile follow), no record moves while it edits, a move the
// framework makes itself (Go to, Locate, Sort, Set Filter) sets TopFile and EndFile
// from the pointer and runs NavRefresh(), and File > Save and Revert while editing are
// the bar's Save and Revert (editing ends).
#pragma once

#include "app/libs/program.h"
#include "platform/framework/application.h"

namespace data {
class Session;
}  // namespace data

namespace ui {
class Form;
}  // namespace ui

namespace libs {

// The data context of `form` as above; nullptr when it has none.
data::Session* form_session(Program& program, const ui::Form& form);

// The hooks for the application object of `program`, which must outlive them.
framework::FormHooks form_hooks(Program& program);

}  // namespace libs
