// The report engine: runs a layout over a source and produces its pages.
//
// A run goes through two steps:
//   1. Preparation. Every expression of the layout (elements, conditions, groups,
//      variables, the run-time condition) is compiled against the source; a name that
//      is neither a field of an open alias nor a variable of the run, an alias that is
//      not open, a relation the source does not have, a bar-code object that is
//      missing: each fails here, before any page exists, with a message naming the
//      layout, the element (or group, variable) and its line in the layout file.
//   2. The rows. The source is read from its first row; rows for which the run-time
//      condition is not .T. are skipped. For each row (for each related row, with a
//      one-to-many relation): group footers and headers where a group's value changes,
//      the report variables updated, the detail band. Bands never split: a band that
//      does not fit what is left of the page starts a new one. A group footer sees the
//      fields of the last row of its group, as does the summary and the page footer of
//      each page.
//
// Page numbers: the variables _PAGENO (this page) and _PAGETOTAL (the number of pages;
// a layout that prints it is laid out twice) can be used in any expression.
//
// Label layouts: the detail band is one label; labels fill a row across, then the next
// row, then the next page.
#pragma once

#include <string>

#include "platform/core/status.h"
#include "platform/report/layout.h"
#include "platform/report/page_model.h"
#include "platform/report/source.h"

namespace report {

struct RunOptions {
  // The run-time condition: an expression; only rows for which it is .T. are printed
  // ("" = every row).
  std::string condition;
};

// Runs `layout` over `source` from its first row. Returns the pages (at least one,
// also for no rows: the title, headers and summary of an empty report; a label layout
// with no rows gives one empty page).
// Failures:
//   preparation (nothing drawn): kNotFound for a missing field, variable, alias,
//     relation or bar-code object; kSyntax for an expression that does not parse
//     (the run-time condition; layout files are checked when loaded);
//   during the rows: the source's failures, and evaluation errors (a type mismatch, a
//     text the bar code cannot encode), each naming the layout, the element and the
//     row (RECNO() of the driving alias).
// The source is left wherever the run stopped.
core::Result<Document> run_report(const Layout& layout, ReportSource& source,
                                  const RunOptions& options = {});

}  // namespace report
