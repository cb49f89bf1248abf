// temp/lz: the number-text routine. It is written in the kit (app/libs/lz.h), where the
// browse selection screens, which sit below the routines, build their filters with it.
#pragma once

#include "app/libs/lz.h"

namespace temp {

using libs::lz;
using libs::lz_value;

}  // namespace temp
