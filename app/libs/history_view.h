// libs/history_view: the history views that a browse of the inventory master runs
// from its function keys: the lines of one table that belong to the highlighted item
// (the current record of `raw` in the caller's session, libs/form.h caller_session()),
// in a modal browse window of their own. A view over another master record (the order
// lines of the highlighted garage requisition) names that master and the fields its
// lines must match.
//
//   const libs::HistoryViewDecl kReceipts = {.name = "viewrrcp", .title = "...",
//       .table = "rrcp", .alias = "rrcpview", .order = "fifo", .columns = {...}};
//   const libs::DeclareRoutine kDeclared("temp/viewrrcp", [](libs::Program& p) {
//     return libs::history_view(p, kReceipts);
//   });
//
// history_view():
//   1. F1 to F4 are cleared for the view's duration, so no view starts inside a view;
//      every key binding is as before when it ends, however it ends.
//   2. The table is opened a second time, unbuffered (an edit is stored at once), under
//      the view's own alias in the caller's session, ordered by the view's tag. With
//      `alias` empty the caller's own view of the table is used (its edits stay
//      pending in the caller's buffer, and its order, filter and record come back when
//      the view ends); a caller without one gets a second opening under `own_alias`.
//   3. The browse window (form name "temp/" + name, saved layout `layout`, or `name`
//      when that is empty) shows the lines whose `match` fields (none given: `tagnum`,
//      and with by_location also `loc`) equal the master record's (whole texts,
//      trailing blanks ignored) and that pass `condition` when one is given, with the
//      declared columns; lines can be changed in the editable columns (a logical one
//      refuses a value that is neither true nor false with "Must be T or F"), never
//      added or deleted. Esc, Ctrl+W or the close box ends it (ui/browse.h); `exit`,
//      when given, tells which.
//   4. The second opening is closed and the alias selected before is selected again.
// No `master` in the caller's session, or no current record there: nothing happens, Ok
// (`exit` untouched).
// Failures: opening the table (kNotFound naming a table missing from the data folder),
// setting its order or filter; the view does not open.
#pragma once

#include <string>
#include <vector>

#include "app/libs/browse_frame.h"
#include "app/libs/program.h"
#include "platform/core/status.h"
#include "platform/ui/browse.h"

namespace libs {

struct HistoryViewDecl {
  std::string name = {};   // "viewrrcp"
  std::string title = {};  // the window's title
  std::string table = {};  // the module table ("rrcp")
  std::string alias = {};  // the second opening's alias; "" the caller's own view
  std::string own_alias = {};  // with alias "": the opening made when the caller has none
  std::string order = {};  // the tag
  bool by_location = true;
  std::vector<BrowseColumnDecl> columns = {};
  std::string master = "raw";           // the alias of the highlighted record
  std::vector<std::string> match = {};  // fields lines and master share; {} tagnum (+loc)
  std::string condition = {};           // a further condition on the lines; "" none
  std::string layout = {};              // the saved layout's name; "" = name
};

inline constexpr std::string_view kMustBeTrueOrFalse = "Must be T or F";

core::Status history_view(Program& program, const HistoryViewDecl& decl,
                          ui::BrowseExit* exit = nullptr);

}  // namespace libs
