/*
 * Restores the saved browse filter through the kit, reports a failure in a stop box, and registers
 * this routine together with savefilt.
 */
#include "app/temp/setfiltr.h"

#include "app/libs/declare.h"
#include "app/libs/dfilter.h"
#include "app/libs/hvljv9_app.h"
#include "app/temp/savefilt.h"
#include "platform/data/session.h"

namespace temp {

void setfiltr(libs::Program& program) {
  const core::Status s = libs::restore_browse_filter(program, program.main_session());
  if (!s.ok()) {
    program.runtime().message_box(
        ui::MessageBox{"The saved filter could not be restored: " + s.to_string(), libs::kCaption,
                       ui::Icon::kStop});
  }
}

namespace {

void register_filters(libs::Program& program) {
  // Both lambdas keep a reference to the program, so it must outlive their registration in the
  // runtime.
  program.runtime().register_routine("temp/setfiltr", [&program] { setfiltr(program); });
  program.runtime().register_routine("temp/savefilt", [&program] { savefilt(program); });
}

const libs::Declare kDeclared(register_filters);

}  // namespace

}  // namespace temp
