// libs/dfilter: the saved browse filters. The table `dfilter` of the current folder
// ("Dfilter.dbf") keeps one record per browsed table, keyed by `table1`, the table's
// file name in proper case ("Raw", "Rawparts"): `filter1` the filter expression the
// table had when its browse screen last closed ("" for none), `order1` the tag that
// ordered it ("" for record order; "Record#" also means record order).
//
// Every browse screen calls save_browse_filter() once when it closes, with its own
// table selected:
//
//   (void)libs::save_browse_filter(program, session());
//
// All three operations act on the session's selected view and share these steps:
//   - no dfilter in the folder (name found ignoring case): nothing happens, Ok, and
//     nothing is shown;
//   - no view selected: nothing happens, Ok;
//   - dfilter is opened in the same session beside the open views, under an alias of
//     its own ("DFILTER", or "DFILTER_2", ... when that alias is taken), unbuffered and
//     without a lock of its own: a record is rewritten in place, and of two screens
//     closing at once the later write stands;
//   - the name is looked up as a whole text (trailing blanks ignored, records marked
//     deleted not seen) through the tag `table1` when dfilter's index has it, else by
//     a scan in record order; a name longer than `table1` is looked up as far as the
//     field holds it, which is what an append stores;
//   - dfilter is closed again and the view that was selected is selected again,
//     whatever the outcome. Other views of the session are not touched.
// Failures are those of opening, reading and writing dfilter (kInUse when another user
// holds it exclusively, kCorruption, kIOError...) and, for restore, of the saved order
// or filter.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/status.h"
#include "platform/data/session.h"

namespace libs {

class Program;

inline constexpr std::string_view kDfilterFile = "Dfilter.dbf";

// First letter upper case, the rest lower case ("RAWPARTS" -> "Rawparts").
std::string proper_case(std::string_view name);

// The record of the selected table gets the view's filter text (Cursor::filter_text(),
// "" for none or for a filter without text form) and its tag name (Cursor::order(), ""
// in record order); a table browsed for the first time gets a record appended. The
// selected view's order and filter are not changed.
core::Status save_browse_filter(data::Session& session, const std::string& dfilter_path);
core::Status save_browse_filter(Program& program, data::Session& session);

// Puts the saved order and filter back on the selected view: `order1` without
// trailing blanks ("" or "Record#", any case: record order), `filter1` without
// trailing blanks ("" no filter). No record for the table: the view keeps its order
// and filter. A saved tag the table no longer has or a saved filter that no longer
// compiles gives that failure (kNotFound, kSyntax...) and the view keeps both its
// order and its filter.
core::Status restore_browse_filter(data::Session& session, const std::string& dfilter_path);
core::Status restore_browse_filter(Program& program, data::Session& session);

// Blanks the saved `filter1` of the selected table; `order1` stays, and so do the
// view's own order and filter. No record for the table: nothing changes.
core::Status forget_browse_filter(data::Session& session, const std::string& dfilter_path);
core::Status forget_browse_filter(Program& program, data::Session& session);

}  // namespace libs
