// temp/getgreqq, temp/getgreqo, temp/getgreqr: the fill-in of a quote, order or receipt
// line (rquo, rord, rrcp) from the garage requisition it names. An entry form runs its
// routine when its requisition field is left; the routines take no arguments.
//
// getgreq(), on the current line of `line_table` in the caller's session
// (libs::caller_session):
//   1. While the session has a view under the alias `rhead2` (an open-requisition
//      picker is open, forms/getjreq), nothing happens.
//   2. A line whose `req` is blank, no current line, or no view of the line table:
//      nothing happens.
//   3. The headers are opened under the alias `rhead3`, in the order of tag `req`, and
//      the header whose `req` equals the line's (whole 10-character text, trailing
//      blanks ignored) is sought. Found, each field of the line is filled from the
//      header's while the line's is empty, each judged by itself: `supnum` (while 0),
//      `supname`, `accntreq`, `pono` and `code` (while blank). Not found: nothing
//      changes and nothing is shown. The header's `stat` is not looked at.
//   4. `rhead3` is closed however the routine ends, and the line table is selected.
// The fills are pending changes of the line, stored when the line is saved.
// Failures: opening `rhead` (kNotFound naming a table missing from the data folder),
// its order, the seek, the replaces; the line keeps the fills made before the failure.
#pragma once

#include <string_view>

#include "app/libs/program.h"
#include "platform/core/status.h"

namespace temp {

core::Status getgreq(libs::Program& program, std::string_view line_table);

}  // namespace temp
