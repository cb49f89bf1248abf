// forms/makeord: "Automated Ordering Form", the first screen of automated ordering. A
// selection dialog on rptform with a session of its own; not modal; caption
// "Automated Ordering ", title "Item Selection:". It stays open after a run.
//
// Its tables (opened when it loads, `raw` selected): raw (rtag), rrcp (rmnum2), rsal
// (rmnum4), radj (rmnum1), rord (rmnum3), rquo (rquo1), rawparts (rawparts2).
//
// Its criteria are public variables, declared with their defaults when it loads
// (declare_criteria) and, but for btdate, etdate, mlow and recalc, released when it
// closes. "Continue" runs the selection, "Display BLANK Order Form" the blank run,
// "Exit" (and Esc) closes. F10 on a field hands its variable's name to temp/popqmrr
// through `popfield1`; F10 on a button does nothing. The two dates take the focus only
// while "Recalculate Totals?" is Yes.
//
// A run:
//   1. build_workfile(): the work table `workfile` of the selected master records
//      (every field of raw, then NOW N(9,3) and vnum C(10)), by item then location;
//   2. with "Recalculate Totals?" Yes, recalct() over the two dates, showing its
//      progress;
//   3. keep_and_suggest(): the rows that are not valuable or not low enough go, the
//      others get their suggested quantity NOW;
//   4. the first row current (one blank row when none is left), forms/makeord2 opens
//      modally in this session and the run waits for it;
//   5. drop_workfile() closes the work table and deletes its files.
// The blank run does step 1 over no master record (items after 18 "Z"s), then 4 and 5.
// A failure of a step is reported (error log and stop box) and ends the run; the
// work table is deleted all the same.
#pragma once

#include <string_view>

#include "app/libs/program.h"
#include "app/libs/quillmere_rpt.h"
#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/status.h"
#include "platform/data/session.h"
#include "platform/ui/runtime.h"

namespace forms {

inline constexpr std::string_view kWorkAlias = "workfile";

// Declares the criteria variables public and sets them to their defaults (a public
// variable of the name takes the default).
void declare_criteria(data::Variables& vars);
// Releases the criteria variables the form does not keep.
void release_criteria(data::Variables& vars);

// Selects into a new work table of the data folder, opened exclusively under the
// alias `workfile` in `session` and selected: the master records of `raw` that meet
// every criterion of the variables (texts: the field in upper case between From and
// To, compared as entered, padded with blanks; vendor number and quantity on order
// between their bounds), or, when `blank`, the records whose item in upper case sorts
// after 18 "Z"s. Deleted records are left out; the active flag is not tested. The
// rows are in item, then location order; NOW is 0 and vnum blank in each.
// kNotFound when raw is not open in `session` or the data folder is missing; the
// query's and the work table's failures (nothing is left of the table on failure).
core::Status build_workfile(libs::Program& program, data::Session& session, bool blank);

// Recalculates every row of `workfile` over `from`..`to` from the line tables open in
// `session` (rrcp, rsal, radj, rord in their item-and-date orders): per row one
// nearest-key search of each line table and a walk over the lines of the row's item,
// never a scan. The row's rcvqty, sellqty and adjqty become the receipts, usage and
// adjustments at its location dated from..to; qtyord and qtyhand are taken back to
// `to` by the receipts, orders (dated after `to`), usage and adjustments after it;
// lastqty is the last usage line of the range in tag order (0 without one). With
// `progress`, "Processing " + row (5 wide) + "\" + rows (5 wide) is shown without
// waiting for each row and cleared at the end. Failures of reading and writing
// (kOverflow for a figure wider than its field) stop the recalculation; rows done
// keep their figures.
core::Status recalct(data::Session& session, const core::Date& from, const core::Date& to,
                     ui::Runtime* progress);

// What keep_and_suggest() could not store: the rows whose suggestion does not fit NOW.
struct SuggestOutcome {
  std::vector<std::string> too_large;  // item and location of each, trimmed
};

// Deletes, and packs away, every row of `workfile` whose qtyhand x acost is below
// `minamount` and, when `low_only`, every row whose qtyhand + qtyord is above reoqty.
// Then every row with reoqty >= qtyhand + qtyord gets NOW = rqtyord - qtyhand - qtyord
// when rqtyord is above 0, else reoqty - qtyhand - qtyord (a negative result stored
// as it is); others keep 0. A result outside NOW's range (-9999.999 .. 99999.999)
// leaves NOW at 0 and is listed in the outcome. The work table's failures.
core::Result<SuggestOutcome> keep_and_suggest(data::Session& session,
                                              const core::Decimal& minamount, bool low_only);

// Closes `workfile` in `session` and deletes its table, memo, structural index and a
// single index file of its name. OK when it is not open.
core::Status drop_workfile(libs::Program& program, data::Session& session);

class makeord : public libs::rptform {
 public:
  makeord(libs::Program& program, std::string name);

  // "Continue" and "Display BLANK Order Form".
  void selection_run();
  void blank_run();

 protected:
  bool load() override;
  void unload() override;
  void popup(int request) override;

 private:
  // Steps 4 and 5 of a run over the built work table; `built` is the outcome of the
  // steps before (a failure is reported and the confirmation is not opened).
  void confirm_and_drop(core::Status built);
};

}  // namespace forms
