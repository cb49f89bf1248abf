/*
 * Clears the saved browse filter through the kit and shows a failed status in a stop box, as the
 * routine itself returns nothing.
 */
#include "app/temp/savefilt.h"

#include "app/libs/dfilter.h"
#include "app/libs/hvljv9_app.h"
#include "platform/data/session.h"

namespace temp {

void savefilt(libs::Program& program) {
  const core::Status s = libs::forget_browse_filter(program, program.main_session());
  if (!s.ok()) {
    program.runtime().message_box(
        ui::MessageBox{"The saved filter could not be cleared: " + s.to_string(), libs::kCaption,
                       ui::Icon::kStop});
  }
}

}  // namespace temp
