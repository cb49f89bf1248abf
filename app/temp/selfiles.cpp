#include "app/temp/selfiles.h"

#include "app/temp/hvljv9_app.h"

namespace temp {

void register_selfiles(Program& program) {
  program.runtime().register_routine("temp/selfiles", [&program] {
    (void)program.runtime().open_form("forms/selfiles");
  });
}

}  // namespace temp
