// temp/hvljpop and temp/hvljpop2: the first and second pop-up dispatchers of the
// entry, maintenance, browse and settings forms (libs/dispatch.h), as rule tables in
// the order they are tried.
//
// temp/hvljpop tries the exact bindings of the entry forms' fields ("raw.supnum" ...
// "rrcp.req"), then the letter patterns of the maintenance forms' and browse screens'
// selection variables ("acctreq" at 2 ... "loc" at 2), then the exact bindings of the
// order confirmation grid's work table and of the garage requisition form
// ("workfile.tagnum" ... "rhead.code"). temp/hvljpop2 has six exact bindings: the
// response-log work orders, new requisition numbers for quote, order and receipt
// lines, the sign-inventory items and the manufacturer part numbers. Optional tables of
// sibling modules are tested first and name the file when missing ("... File not
// found"); any other target: libs::kNoPopup.
#pragma once

#include <vector>

#include "app/libs/dispatch.h"

namespace temp {

const std::vector<libs::Rule>& hvljpop_rules();
const std::vector<libs::Rule>& hvljpop2_rules();

}  // namespace temp
