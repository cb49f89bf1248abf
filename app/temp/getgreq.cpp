/*
 * Copies values of a matching header into the empty fields of the current line, by one function
 * that three routines share with different line tables. The guards that find nothing to do return
 * Ok before the header table is opened. From then on a local object's destructor restores the
 * session on each way out.
 */
#include "app/temp/getgreq.h"

#include <string>

#include "app/libs/declare.h"
#include "app/libs/form.h"
#include "platform/core/value.h"
#include "platform/data/session.h"

namespace temp {

namespace {

// The line's fields the header fills, in order; each only while the line's is empty.
constexpr std::string_view kFilled[] = {"supnum", "supname", "accntreq", "pono", "code"};

// Asking the evaluator's EMPTY lets one test serve numbers and texts alike. A result that is not
// logical counts as not empty, so the line's value is kept.
core::Result<bool> is_empty(data::Session& session, std::string_view alias, std::string_view field) {
  INV_ASSIGN_OR_RETURN(const core::Value v,
                       session.evaluate("EMPTY(" + std::string(alias) + "." + std::string(field) + ")"));
  return v.kind() == core::ValueKind::kLogical && v.as_logical();
}

}  // namespace

core::Status getgreq(libs::Program& program, std::string_view line_table) {
  data::Session& session = libs::caller_session(program);
  if (session.find("rhead2") != nullptr) return core::Status::Ok();
  data::Cursor* line = session.find(line_table);
  if (line == nullptr || !line->on_record()) return core::Status::Ok();
  INV_ASSIGN_OR_RETURN(const core::Value req, line->get("req"));
  if (req.kind() != core::ValueKind::kText || core::trim(req.as_text()).empty()) {
    return core::Status::Ok();
  }

  // Built before the header table is opened, so a failed open also ends with the line table
  // selected; `opened` is still empty then and nothing is closed. The close comes before the
  // select, which leaves the line table as the final selection.
  struct Reselect {
    data::Session& session;
    data::Cursor* line;
    std::string opened;
    ~Reselect() {
      if (!opened.empty()) (void)session.close(opened);
      (void)session.select(line->alias());
    }
  } reselect{session, line, {}};
  data::UseOptions options;
  options.alias = "rhead3";
  options.order = "req";
  options.select = false;
  INV_ASSIGN_OR_RETURN(data::Cursor* headers, libs::use_table(program, session, "rhead", options));
  reselect.opened = headers->alias();

  INV_ASSIGN_OR_RETURN(const bool found, headers->seek(req));
  if (!found) return core::Status::Ok();
  for (const std::string_view field : kFilled) {
    INV_ASSIGN_OR_RETURN(const bool empty, is_empty(session, line->alias(), field));
    // With `supnum` 12 and a blank `pono`, the first stays as it is and the second is filled.
    if (!empty) continue;
    INV_ASSIGN_OR_RETURN(const core::Value v, headers->get(field));
    INV_RETURN_IF_ERROR(line->replace(field, v));
  }
  return core::Status::Ok();
}

namespace {

const libs::DeclareRoutine kQuote("temp/getgreqq", [](libs::Program& p) { return getgreq(p, "rquo"); });
const libs::DeclareRoutine kOrder("temp/getgreqo", [](libs::Program& p) { return getgreq(p, "rord"); });
const libs::DeclareRoutine kReceipt("temp/getgreqr",
                                    [](libs::Program& p) { return getgreq(p, "rrcp"); });

}  // namespace

}  // namespace temp
