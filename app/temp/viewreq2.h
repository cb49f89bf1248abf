// temp/viewreq2 and temp/viewreqo: the order lines of the current garage requisition
// (the current record of `rhead` in the caller's session, libs::caller_session) in a
// modal browse window titled "ORDERS ON REQUISITION - PRESS ESC TO QUIT or CTRL+W TO
// SAVE", in the order of tag `req`, the lines those whose `req` equals the header's
// (whole texts, trailing blanks ignored; a blank header lists the lines without a
// number). Columns "Item" (tagnum), "Qty" (rcvqty), "cost" and "desc"; viewreq2 puts
// the approval flag "F=Not Approved" (approved) first. No line can be added or
// deleted; both windows keep their column arrangement under the one name `viewreqo`
// (libs/history_view.h).
//
// viewreq2 (the requisition form's "Display Order Records"): the flag is the only
// editable column, on the session's own `rord` view, so changes stay pending there.
//   - Left with Esc: the flags changed in the list are put back as they were (a line
//     with no other pending change has its pending change discarded), and nothing else
//     changes.
//   - Left with Ctrl+W or the close box: approval_pass() runs.
// Its caller commits the session afterwards. No `rhead` record: nothing happens.
// kNotFound when `rord` or `raw` is not open in the session.
//
// viewreqo (F1 in the requisition browse window): only the approved lines, every
// column read-only; F1 to F4 do nothing inside it and are bound again as before when it
// ends, and the alias selected before (`rhead`) is selected again.
#pragma once

#include "app/libs/program.h"
#include "platform/core/status.h"
#include "platform/data/session.h"

namespace temp {

// The approval pass over the order lines (`rord`, order `req`) of the current header
// of `rhead` in `session`, from the first line whose `req` equals the header's while
// they keep equalling it: an unapproved line's `rcvqty` becomes 0 and, when `raw`
// holds its item at its location (tag `rtag`), that record's `qtyord` is lowered by the
// old quantity, to 0 at least; an approved line adds rcvqty * cost to the total, which
// is stored, rounded half away to the cent, in the header's `amount`. Every change is
// a pending change of the session's views; their order, filter and position are as
// before. kNotFound when `rhead`, `rord` or `raw` is not open or `rhead` has no current
// record; the data layer's failures, with the changes made before them kept pending.
core::Status approval_pass(data::Session& session);

core::Status viewreq2(libs::Program& program);
core::Status viewreqo(libs::Program& program);

}  // namespace temp
