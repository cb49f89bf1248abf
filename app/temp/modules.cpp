#include "app/temp/modules.h"

#include "app/forms/selfiles.h"
#include "app/forms/sysvarj.h"
#include "app/forms/xlexport.h"
#include "app/temp/chkdata.h"
#include "app/temp/hvljidx.h"
#include "app/temp/hvljv9_app.h"
#include "app/temp/selfiles.h"
#include "app/temp/setfiltr.h"
#include "app/temp/updhvlj.h"
#include "app/temp/warnings.h"
#include "app/temp/xlexport.h"

namespace temp {

void register_modules(Program& program) {
  forms::register_sysvarj(program);
  register_chkdata(program);
  register_hvljidx(program);
  register_filters(program);
  register_updhvlj(program);
  register_warnings(program);
  forms::register_xlexport(program);
  register_xlexport(program);
  forms::register_selfiles(program);
  register_selfiles(program);
}

}  // namespace temp
