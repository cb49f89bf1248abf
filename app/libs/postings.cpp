/*
 * Changes fields of shared records directly in their tables and remembers enough to undo it.
 * Callers queue postings in a batch, each a list of field changes for one record. Applying the
 * batch runs them in order, computing new values from the record as read inside the locked update,
 * and logs what really changed. If one posting fails, the log is walked backwards to take the
 * earlier ones back.
 */
#include "app/libs/postings.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/data/commit_ui.h"
#include "platform/data/direct_write.h"
#include "platform/table/field.h"

namespace libs {

// Null, text and other non-numeric values count as 0, as does a number that does not convert, so
// the arithmetic below needs no separate case for an empty field.
core::Decimal value_number(const core::Value& v) {
  if (!v.is_numeric()) return core::Decimal();
  const core::Result<core::Decimal> d = v.to_decimal();
  return d.ok() ? *d : core::Decimal();
}

bool value_blank(const core::Value& v) {
  switch (v.kind()) {
    case core::ValueKind::kNull:
      return true;
    case core::ValueKind::kText:
      return core::trim(v.as_text()).empty();
    case core::ValueKind::kDate:
      return v.as_date().empty();
    default:
      // Zero counts as blank; a kind that is neither listed above nor numeric never does.
      return v.is_numeric() && value_number(v).is_zero();
  }
}

bool values_same(const core::Value& a, const core::Value& b) {
  // Numbers compare by value, so 5 and 5.00 are the same whatever their kinds.
  if (a.is_numeric() && b.is_numeric()) return value_number(a) == value_number(b);
  if (a.kind() == core::ValueKind::kText && b.kind() == core::ValueKind::kText) {
    return core::text_equal(a.as_text(), b.as_text());
  }
  return core::values_identical(a, b);
}

std::string posting_failure_text(const core::Status& status) {
  // A lock failure gets the record-in-use text alone; other failures show the status message
  // behind the error prefix.
  const std::string reason = status.is(core::StatusCode::kLocked)
                                 ? std::string(data::kRecordInUse)
                                 : std::string(data::kErrorPrefix) + status.message();
  return std::string(data::kFailedToUpdate) + reason;
}

// --- MasterPosting ------------------------------------------------------------------

MasterPosting& MasterPosting::add(std::string field, const core::Decimal& step) {
  changes_.push_back(
      {.op = Op::kAdd, .field = std::move(field), .value = core::Value::number(step)});
  return *this;
}

// The floor bounds the result, not the step: 2 with a step of -5 and a floor of 0 becomes 0.
MasterPosting& MasterPosting::add_floored(std::string field, const core::Decimal& step,
                                          const core::Decimal& floor) {
  changes_.push_back({.op = Op::kAdd,
                      .field = std::move(field),
                      .value = core::Value::number(step),
                      .floor = floor});
  return *this;
}

MasterPosting& MasterPosting::set(std::string field, core::Value value) {
  changes_.push_back({.op = Op::kSet, .field = std::move(field), .value = std::move(value)});
  return *this;
}

MasterPosting& MasterPosting::fill(std::string field, core::Value value) {
  changes_.push_back({.op = Op::kFill, .field = std::move(field), .value = std::move(value)});
  return *this;
}

// Raises the field towards the value of the field named by `limit`, by no more than the pool still
// holds. The pool is shared so that several postings can draw on one amount; without a pool
// nothing is credited.
MasterPosting& MasterPosting::credit(std::string field, std::string limit,
                                     std::shared_ptr<core::Decimal> pool) {
  changes_.push_back({.op = Op::kCredit,
                      .field = std::move(field),
                      .limit = std::move(limit),
                      .pool = std::move(pool)});
  return *this;
}

// Lowers the field by what the pool still holds, but not below zero.
MasterPosting& MasterPosting::debit(std::string field, std::shared_ptr<core::Decimal> pool) {
  changes_.push_back({.op = Op::kDebit, .field = std::move(field), .pool = std::move(pool)});
  return *this;
}

// The test sees the guard field as the record holds it when the posting is applied, not as it was
// when queued.
MasterPosting& MasterPosting::set_when(std::string field, core::Value value, std::string guard,
                                       std::function<bool(const core::Value&)> when) {
  changes_.push_back({.op = Op::kSet,
                      .field = std::move(field),
                      .value = std::move(value),
                      .guard = std::move(guard),
                      .when = std::move(when)});
  return *this;
}

// Finds the record by key and queues a posting for it; null means nothing was queued, because the
// view is not open, the order cannot be set or the key is not found. The view's order and position
// are moved and not put back.
MasterPosting* PostingBatch::to(std::string_view alias, std::string_view tag,
                                const core::Value& key) {
  data::Cursor* c = session_.find(alias);
  if (c == nullptr) return nullptr;
  if (!core::text_equal(c->order(), core::upper(tag)) && !c->set_order(tag).ok()) return nullptr;
  const core::Result<bool> found = c->seek(key);
  if (!found.ok() || !*found) return nullptr;
  return to_record(alias, c->recno());
}

MasterPosting* PostingBatch::to_record(std::string_view alias, uint32_t recno) {
  data::Cursor* c = session_.find(alias);
  if (c == nullptr || recno == 0) return nullptr;
  queued_.emplace_back(c->alias(), recno);
  // The queue is a deque, so adding further postings leaves this pointer good; it ends when the
  // batch is applied or cleared.
  return &queued_.back();
}

void PostingBatch::clear() {
  queued_.clear();
  applied_.clear();
}

core::Status PostingBatch::apply() {
  // The log covers one run, so a later take-back reaches the changes of the latest apply. The
  // queue is emptied up front: after a failure the remaining postings are dropped, not kept for a
  // retry.
  applied_.clear();
  const std::deque<MasterPosting> queued = std::move(queued_);
  queued_.clear();
  for (const MasterPosting& p : queued) {
    if (const core::Status st = apply_posting(session_, p, applied_); !st.ok()) {
      // What could not be taken back stays posted: the caller reports both.
      if (const core::Status back = take_back(); !back.ok()) {
        return core::Status(st.code(), st.message() + "; not taken back: " + back.message());
      }
      return st;
    }
  }
  return core::Status::Ok();
}

// Applies one posting as a single record update. The callback works out the new values in order
// and collects its log and pool draws locally; the caller's log and pools change only after the
// update succeeds, so a failed posting leaves both as they were.
core::Status apply_posting(data::Session& session, const MasterPosting& posting,
                           std::vector<AppliedChange>& applied) {
  INV_ASSIGN_OR_RETURN(data::Cursor * c, session.cursor(posting.alias()));
  table::Table& t = c->table();
  std::vector<AppliedChange> mine;
  std::map<core::Decimal*, core::Decimal> drawn;  // from each pool, once the write stands
  const core::Status st = data::update_locked(
      t, posting.recno(),
      [&](std::string_view record) -> core::Result<std::vector<table::FieldValue>> {
        // Starting from empty keeps a repeated run of the callback from logging or drawing twice.
        mine.clear();
        drawn.clear();
        std::map<size_t, core::Value> now;  // a later change of a field sees the earlier
        for (const MasterPosting::Change& ch : posting.changes()) {
          const std::optional<size_t> field = c->field_index(ch.field);
          const std::optional<size_t> guard =
              ch.when ? c->field_index(ch.guard) : std::optional<size_t>();
          if (!field || (ch.when && !guard)) {
            return core::Status::NotFound("Field '" + (field ? ch.guard : ch.field) +
                                          "' is not found in alias '" + c->alias() + "'");
          }
          if (ch.when) {
            // The guard is read from the record itself, so an earlier change of that field in the
            // same posting does not affect the test.
            INV_ASSIGN_OR_RETURN(const core::Value as_read,
                                 t.value(record, *guard, posting.recno()));
            if (!ch.when(as_read)) continue;
          }
          core::Value current;
          if (const auto it = now.find(*field); it != now.end()) {
            current = it->second;
          } else {
            INV_ASSIGN_OR_RETURN(current, t.value(record, *field, posting.recno()));
          }
          AppliedChange a;
          a.alias = c->alias();
          a.recno = posting.recno();
          a.field = *field;
          a.op = ch.op;
          core::Value next = ch.value;
          core::Decimal step;
          if (ch.op == MasterPosting::Op::kCredit || ch.op == MasterPosting::Op::kDebit) {
            core::Decimal room = value_number(current);  // kDebit: what the field holds
            if (ch.op == MasterPosting::Op::kCredit) {
              const std::optional<size_t> limit = c->field_index(ch.limit);
              if (!limit) {
                return core::Status::NotFound("Field '" + ch.limit + "' is not found in alias '" +
                                              c->alias() + "'");
              }
              core::Value cap;
              if (const auto it = now.find(*limit); it != now.end()) {
                cap = it->second;
              } else {
                INV_ASSIGN_OR_RETURN(cap, t.value(record, *limit, posting.recno()));
              }
              // With 30 in the field and 100 in the limit field the room is 70; a limit already
              // reached gives zero or less and nothing is taken.
              room = value_number(cap) - room;
            }
            const core::Decimal zero;
            // The pool itself is not reduced until the write stands, so what earlier changes of
            // this posting took from it is subtracted here.
            const core::Decimal left = ch.pool ? *ch.pool - drawn[ch.pool.get()] : zero;
            // Room 70 and a pool of 50 credit 50. A debit of a field holding 30 against the same
            // pool takes 30 and leaves 20 in the pool.
            const core::Decimal take = room > zero && left > zero ? std::min(room, left) : zero;
            if (take.is_zero()) continue;
            step = ch.op == MasterPosting::Op::kCredit ? take : zero - take;
            // Logged as an addition, so that taking it back subtracts the amount instead of
            // restoring an old value.
            a.op = MasterPosting::Op::kAdd;
          } else if (ch.op == MasterPosting::Op::kAdd) {
            step = ch.value.as_number();
          }
          if (a.op == MasterPosting::Op::kAdd) {
            const core::Decimal base = value_number(current);
            INV_ASSIGN_OR_RETURN(core::Decimal sum, core::Decimal::checked_add(base, step));
            if (ch.floor && sum < *ch.floor) sum = *ch.floor;
            sum = sum.rounded(t.fields()[*field].decimals);
            // The delta is what the field really moved after floor and rounding, not the step
            // asked for: 1.00 plus 0.123 in a field of two decimals gives 1.12 and a delta of
            // 0.12. Undoing by the step would leave a difference behind.
            a.delta = sum - base;
            a.floor = ch.floor;
            if (ch.pool) {
              // The pool is charged with the size of the movement, so a debit's negative delta
              // counts as positive.
              drawn[ch.pool.get()] =
                  drawn[ch.pool.get()] + (a.delta < core::Decimal() ? -a.delta : a.delta);
            }
            next = core::Value::number(sum);
          } else if (ch.op == MasterPosting::Op::kFill && !value_blank(current)) {
            continue;
          }
          a.before = current;
          a.after = next;
          now[*field] = next;
          mine.push_back(std::move(a));
        }
        // One value per field goes out, the last one computed, while the log keeps an entry for
        // each change. The list is empty when all changes were skipped.
        std::vector<table::FieldValue> values;
        for (const auto& [field, value] : now) values.push_back({field, value, false});
        return values;
      });
  if (st.ok()) {
    for (AppliedChange& a : mine) applied.push_back(std::move(a));
    for (const auto& [pool, amount] : drawn) *pool = *pool - amount;
  }
  return st;
}

// Undoes logged changes, newest first, so that several changes of one field unwind in the right
// order. A failure is collected and the rest still run; a change whose view is no longer open is
// passed over without a failure. The log is emptied at the end, so a second call does nothing.
std::vector<core::Status> take_back_postings(data::Session& session,
                                             std::vector<AppliedChange>& applied) {
  std::vector<core::Status> failures;
  for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
    const AppliedChange& a = *it;
    data::Cursor* c = session.find(a.alias);
    if (c == nullptr) continue;
    table::Table& t = c->table();
    const core::Status st = data::update_locked(
        t, a.recno,
        [&](std::string_view record) -> core::Result<std::vector<table::FieldValue>> {
          INV_ASSIGN_OR_RETURN(const core::Value current, t.value(record, a.field, a.recno));
          std::vector<table::FieldValue> values;
          // An addition is reversed against the present value, which keeps what others posted
          // since: 10 raised by 5, then by another 3, is 18 and goes back to 13. The floor holds
          // here too: if the 15 has since dropped to 3, taking back 5 gives 0 under a floor of 0,
          // not -2.
          if (a.op == MasterPosting::Op::kAdd) {
            INV_ASSIGN_OR_RETURN(core::Decimal back,
                                 core::Decimal::checked_sub(value_number(current), a.delta));
            if (a.floor && back < *a.floor) back = *a.floor;
            values.push_back({a.field, core::Value::number(back), false});
          } else if (values_same(current, a.after)) {
            // Only what this posting wrote goes back; a value written since stays.
            values.push_back({a.field, a.before, false});
          }
          return values;
        });
    if (!st.ok()) failures.push_back(st);
  }
  applied.clear();
  return failures;
}

// Reports the first failure alone, though the others were attempted as well.
core::Status PostingBatch::take_back() {
  const std::vector<core::Status> failures = take_back_postings(session_, applied_);
  return failures.empty() ? core::Status::Ok() : failures.front();
}


}  // namespace libs
