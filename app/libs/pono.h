// libs/pono: garage requisition numbers. They are drawn from the one-record counter
// `hvljpono` of the data folder, whose text field `lstpono` holds the last number
// issued, by the width-keeping next number (libs/next_number.h) with the receiving
// width of a requisition number, 10 characters, and a negative reading stopping the
// draw. Every draw of the module goes through draw_requisition(): the F11 draws of the
// quote, order and receipt lines (temp/getponoq, temp/getponoj, temp/getponor), the
// F10 draw of the requisition form (temp/getgreqh), the order form's draw on Save and
// automated ordering's.
//
// A draw stores the new number in the counter at once, under the counter record's
// lock, and a draw that opens a header appends it to `rhead` at once: neither is part
// of the caller's pending edit, so reverting or deleting the line afterwards leaves
// the counter advanced and the header in rhead. A number once drawn is never given
// back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/libs/next_number.h"
#include "app/libs/program.h"
#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/data/direct_write.h"
#include "platform/data/session.h"

namespace libs {

inline constexpr NumberRule kRequisitionRule = {.width = 10, .negative_stops = true};

inline constexpr std::string_view kCounterInUse =
    "Garage Requisition Number File in use by another user - No number issued";
inline constexpr std::string_view kCounterFull =
    "Garage Requisition Number would be longer than 10 characters - No number issued";

// The header a draw opens for its number: rhead's req (the number), date, supnum and
// supname, and code when set (automated ordering). Every other field stays blank.
struct RequisitionHeader {
  core::Value date = core::Value::null();
  core::Value supnum = core::Value::null();
  core::Value supname = core::Value::null();
  std::optional<core::Value> code = std::nullopt;
};

// Draws the next garage requisition number in `session` (the caller's data context)
// and returns it as 10 characters (the stored text with blanks behind it).
//
// The counter, and rhead when `header` is given, open beside the session's views
// under free aliases and close again; the alias selected before is selected again and
// no other view of the session is touched. A counter whose stored text reads as
// negative issues nothing and says nothing (nullopt). A counter record that another
// user holds locked past a short retry, and a number that would outgrow 10
// characters, issue nothing: the reason (kCounterInUse, kCounterFull) is shown in the
// transient window, waiting, and the result is nullopt. Failures of opening the
// counter or rhead (kNotFound for a missing table), of reading the counter (kNotFound
// when it holds no record) and of the counter's write come back with nothing issued;
// a failure to append the header comes back after the number was stored.
core::Result<std::optional<std::string>> draw_requisition(Program& program, data::Session& session,
                                                          const RequisitionHeader* header,
                                                          const data::LockRetry& retry = {});

// The F11 draw on the current line of the line table `line` ("rquo", "rord", "rrcp"
// in `session`): a draw opening a header dated with the line's `rcvdate` and carrying
// its `supnum` and `supname`; the line's `req` then takes the number as a pending
// change of the line, and `line` is selected. Nothing issued: the line is unchanged.
// Failures: kNotFound when `line` is not open or has no current record; those of
// draw_requisition().
core::Status draw_for_line(Program& program, data::Session& session, std::string_view line);

}  // namespace libs
