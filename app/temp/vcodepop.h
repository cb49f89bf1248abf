// temp/vcodepop: the automatic maintenance-code pop-up, which the item forms ask for
// when the focus enters their blank maintenance-code field (libs::form::
// popup_on_blank_entry). Under the contract of the dispatchers (libs/dispatch.h), with
// one rule for any target: nothing when the marker `nopopk` is in the system data
// folder (cfsysdrv + cfsysdir + cfi); else the maintenance-code picker forms/getvcode
// when the fleet module's table `fxrtab` is there; else nothing. It never shows a
// message.
#pragma once

#include <vector>

#include "app/libs/dispatch.h"

namespace temp {

const std::vector<libs::Rule>& vcodepop_rules();

}  // namespace temp
