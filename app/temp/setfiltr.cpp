#include "app/temp/setfiltr.h"

#include "app/libs/dfilter.h"
#include "app/libs/hvljv9_app.h"
#include "app/temp/savefilt.h"
#include "platform/data/session.h"

namespace temp {

void setfiltr(Program& program) {
  const core::Status s = libs::restore_browse_filter(program, program.main_session());
  if (!s.ok()) {
    program.runtime().message_box(
        ui::MessageBox{"The saved filter could not be restored: " + s.to_string(), libs::kCaption,
                       ui::Icon::kStop});
  }
}

void register_filters(Program& program) {
  program.runtime().register_routine("temp/setfiltr", [&program] { setfiltr(program); });
  program.runtime().register_routine("temp/savefilt", [&program] { savefilt(program); });
}

}  // namespace temp
