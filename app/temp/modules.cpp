/*
 * Hands the one Program to each module's register function in turn, first the three from `forms`,
 * then those of `temp`; a further module joins the list by adding its call here.
 */
#include "app/temp/modules.h"

#include "app/forms/databack.h"
#include "app/forms/datarest.h"
#include "app/forms/sysvarj.h"
#include "app/temp/chkdata.h"
#include "app/temp/hvljidx.h"
#include "app/temp/hvljv9_app.h"
#include "app/temp/setfiltr.h"
#include "app/temp/updhvlj.h"
#include "app/temp/warnings.h"

namespace temp {

void register_modules(Program& program) {
  forms::register_databack(program);
  forms::register_datarest(program);
  forms::register_sysvarj(program);
  register_chkdata(program);
  register_hvljidx(program);
  register_filters(program);
  register_updhvlj(program);
  register_warnings(program);
}

}  // namespace temp
