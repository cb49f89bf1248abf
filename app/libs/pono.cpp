/*
 * Draws a number from a counter table and, on request, opens a header record carrying it. The
 * tables a draw needs are opened through a scope object that closes them and restores the
 * selection on each way out. The order of steps matters: whatever can fail without touching data
 * comes first, then the counter is advanced, then the header is appended. The line variant reads
 * its header values from the current line, lets the draw run, and puts the number into the line
 * last.
 */
#include "app/libs/pono.h"

#include <vector>

#include "app/libs/form.h"
#include "app/libs/messages.h"

namespace libs {

namespace {

// Tables a draw opens beside the caller's views: each in a free work area, closed
// again, and the alias that was selected selected again, however the draw ends.
class Areas {
 public:
  Areas(Program& program, data::Session& session)
      : program_(program), session_(session), selected_(session.selected_alias()) {}
  // The tables close first and the old selection comes back last. Failures are dropped because a
  // destructor has no way to report them.
  ~Areas() {
    for (const std::string& alias : opened_) (void)session_.close(alias);
    if (!selected_.empty()) (void)session_.select(selected_);
  }
  Areas(const Areas&) = delete;
  Areas& operator=(const Areas&) = delete;

  core::Result<data::Cursor*> open(std::string_view table) {
    data::UseOptions options;
    options.alias = free_alias(session_, table);
    // Opening does not select, so the caller's selected alias stays put while the draw works.
    options.select = false;
    INV_ASSIGN_OR_RETURN(data::Cursor * cursor, use_table(program_, session_, table, options));
    opened_.push_back(cursor->alias());
    return cursor;
  }
  void close(const data::Cursor* cursor) {
    // The alias is copied before the close, since the cursor must not be read afterwards; erasing
    // it from the list keeps the destructor from closing it a second time.
    const std::string alias = cursor->alias();
    (void)session_.close(alias);
    std::erase(opened_, alias);
  }

 private:
  Program& program_;
  data::Session& session_;
  std::string selected_;
  std::vector<std::string> opened_;
};

}  // namespace

core::Result<std::optional<std::string>> draw_requisition(Program& program, data::Session& session,
                                                          const RequisitionHeader* header,
                                                          const data::LockRetry& retry) {
  Areas areas(program, session);
  INV_ASSIGN_OR_RETURN(data::Cursor * counter, areas.open("hvljpono"));
  if (!counter->on_record()) {
    return core::Status::NotFound(counter->table().path() + ": the counter holds no record");
  }
  const std::optional<size_t> field = counter->field_index("lstpono");
  if (!field) {
    return core::Status::Corruption(counter->table().path() + ": no field lstpono");
  }
  // A negative counter stops the draw before the header table opens; the draw under
  // the lock reads the counter again.
  INV_ASSIGN_OR_RETURN(const core::Value seen, counter->get(*field));
  // A null counter text is read as empty text. Just the negative outcome stops here; the others
  // are left to the real draw.
  if (next_number(seen.is_null() ? "" : seen.as_text(), kRequisitionRule).outcome ==
      NextNumber::Outcome::kNegative) {
    return std::optional<std::string>();
  }
  data::Cursor* rhead = nullptr;
  if (header != nullptr) {
    // Opened before the number is drawn, so a header table that cannot be opened fails the call
    // while the counter still holds its old value.
    INV_ASSIGN_OR_RETURN(rhead, areas.open("rhead"));
  }

  const core::Result<NextNumber> drawn =
      draw_number(counter->table(), counter->recno(), *field, kRequisitionRule, retry);
  // A locked counter is told to the user and gives an empty result, not an error; other failures
  // go back as a status.
  if (!drawn.ok() && drawn.status().is(core::StatusCode::kLocked)) {
    transient(program.runtime(), std::string(kCounterInUse));
    return std::optional<std::string>();
  }
  INV_RETURN_IF_ERROR(drawn.status());
  areas.close(counter);
  if (drawn->outcome == NextNumber::Outcome::kFull) {
    transient(program.runtime(), std::string(kCounterFull));
  }
  if (!drawn->issued()) return std::optional<std::string>();
  // A drawn text of 6 characters, for example, gets 4 blanks to reach the width of 10.
  std::string number = padded(drawn->text, kRequisitionRule.width);

  if (rhead != nullptr) {
    std::vector<data::Assignment> values = {{"req", core::Value::text(number)},
                                            {"date", header->date},
                                            {"supnum", header->supnum},
                                            {"supname", header->supname}};
    if (header->code) values.push_back({"code", *header->code});
    // The number is already stored by now, so a failed append returns an error with the counter
    // advanced.
    INV_RETURN_IF_ERROR(session.append_now(rhead->alias(), values).status());
  }
  return std::optional<std::string>(std::move(number));
}

core::Status draw_for_line(Program& program, data::Session& session, std::string_view line) {
  INV_ASSIGN_OR_RETURN(data::Cursor * cursor, session.cursor(line));
  if (!cursor->on_record()) {
    return core::Status::NotFound(std::string(line) + ": no line is current");
  }
  RequisitionHeader header;
  INV_ASSIGN_OR_RETURN(header.date, cursor->get("rcvdate"));
  INV_ASSIGN_OR_RETURN(header.supnum, cursor->get("supnum"));
  INV_ASSIGN_OR_RETURN(header.supname, cursor->get("supname"));
  INV_ASSIGN_OR_RETURN(const std::optional<std::string> number,
                       draw_requisition(program, session, &header));
  // Selected whether or not a number came back, and after the draw, because the draw restores the
  // earlier selection when it ends.
  INV_RETURN_IF_ERROR(session.select(line));
  if (!number) return core::Status::Ok();
  return cursor->replace("req", core::Value::text(*number));
}

}  // namespace libs
