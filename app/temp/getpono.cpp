// temp/getponoj, temp/getponoq, temp/getponor: F11 on the requisition field of an
// order, quote or receipt line draws a new garage requisition number, opens its
// header (the line's date and vendor) and puts the number into the line, replacing
// the one it held; temp/getgreqh: F10 on the requisition form's number field draws a
// number into the current header and opens none (libs/pono.h). Each works in the data
// context of the form that asked.
#include "app/libs/declare.h"
#include "app/libs/form.h"
#include "app/libs/pono.h"

namespace temp {

namespace {

core::Status getgreqh(libs::Program& program) {
  data::Session& session = libs::caller_session(program);
  INV_ASSIGN_OR_RETURN(data::Cursor * rhead, session.cursor("rhead"));
  if (!rhead->on_record()) return core::Status::NotFound("rhead: no requisition is current");
  INV_ASSIGN_OR_RETURN(const std::optional<std::string> number,
                       libs::draw_requisition(program, session, nullptr));
  INV_RETURN_IF_ERROR(session.select("rhead"));
  if (!number) return core::Status::Ok();
  return rhead->replace("req", core::Value::text(*number));
}

libs::DeclareRoutine line_draw(std::string name, std::string line) {
  return {std::move(name), [line = std::move(line)](libs::Program& p) {
            return libs::draw_for_line(p, libs::caller_session(p), line);
          }};
}

const libs::DeclareRoutine kGetponoj = line_draw("temp/getponoj", "rord");
const libs::DeclareRoutine kGetponoq = line_draw("temp/getponoq", "rquo");
const libs::DeclareRoutine kGetponor = line_draw("temp/getponor", "rrcp");
const libs::DeclareRoutine kGetgreqh("temp/getgreqh", getgreqh);

}  // namespace

}  // namespace temp
