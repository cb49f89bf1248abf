// temp/popqmrr and temp/popqmrr2: the first and second pop-up dispatchers of the report
// and label selection forms and the browse selection screens (libs/dispatch.h), whose
// fields are bound to selection variables: From/To pairs named "b"/"e" (or
// "beg"/"end", "f"/"t") + the field's name + a screen's suffix ("btagnum", "begloc2a",
// "fsupnumh"). Every rule is a letter pattern, tried in order: the field's name at
// position 2 or 4, or a whole prefix at 1. temp/popqmrr2 lists the response-log work
// orders for "project" at 2 or at 1. Any other target: libs::kNoPopup.
#pragma once

#include <vector>

#include "app/libs/dispatch.h"

namespace temp {

const std::vector<libs::Rule>& popqmrr_rules();
const std::vector<libs::Rule>& popqmrr2_rules();

}  // namespace temp
