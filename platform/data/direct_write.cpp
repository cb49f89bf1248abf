/*
 * Changes one record while its lock is held. The increment checks the field, then passes
 * update_locked() a callback that computes the new value from the record's bytes. update_locked()
 * goes through lock_with_retry(), which skips locking when the record or the whole file is locked
 * already and otherwise loops in lock_retrying(). A flag passed back says whether the lock was
 * taken here, and that decides whether it is released at the end.
 */
#include "platform/data/direct_write.h"

#include <thread>

namespace data {

namespace {

// Takes the record lock, trying again while another user holds it. `*took` says
// whether this call took it (false when this process held it already).
core::Status lock_with_retry(table::Table& table, uint32_t recno, const LockRetry& retry,
                             bool* took) {
  *took = false;
  if (table.record_locked(recno) || table.file_locked()) {
    return core::Status::Ok();
  }
  const core::Status s = lock_retrying([&] { return table.lock_record(recno); }, retry);
  *took = s.ok();
  return s;
}

}  // namespace

core::Status lock_retrying(const std::function<core::Status()>& take, const LockRetry& retry) {
  // Zero or negative attempts count as one, so `take` runs at least once and the final return
  // carries its status.
  const int attempts = retry.attempts < 1 ? 1 : retry.attempts;
  core::Status s;
  for (int i = 0; i < attempts; ++i) {
    // The pause comes before each retry, not after the last try: 4000 attempts with 250
    // microseconds sleep 3999 times, about one second in all.
    if (i > 0) {
      std::this_thread::sleep_for(retry.pause);
    }
    s = take();
    if (s.ok() || !s.is(core::StatusCode::kLocked)) {
      return s;
    }
  }
  return s;
}

core::Status update_locked(
    table::Table& table, uint32_t recno,
    const std::function<core::Result<std::vector<table::FieldValue>>(std::string_view record)>&
        modify,
    const LockRetry& retry) {
  // The count known here may be behind the file, so a number past it is refused only after a
  // refresh. Records are numbered from 1.
  if (recno == 0 || recno > table.record_count()) {
    INV_RETURN_IF_ERROR(table.refresh());
    if (recno == 0 || recno > table.record_count()) {
      return core::Status::NotFound(table.path() + ": record " + std::to_string(recno) +
                                    " does not exist");
    }
  }
  bool took = false;
  INV_RETURN_IF_ERROR(lock_with_retry(table, recno, retry, &took));
  // The macros return early on failure. Inside this lambda they leave only the lambda, so the
  // unlock below still runs.
  core::Status result = [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(const std::string record, table.read_record(recno));
    INV_ASSIGN_OR_RETURN(const std::vector<table::FieldValue> values, modify(record));
    // An empty list means there is nothing to change and counts as success.
    if (values.empty()) {
      return core::Status::Ok();
    }
    return table.replace(recno, values);
  }();
  if (took) {
    const core::Status released = table.unlock_record(recno);
    // The first failure wins: an unlock error is reported only when the update succeeded, so it
    // cannot hide why a write failed.
    if (result.ok()) {
      result = released;
    }
  }
  return result;
}

core::Result<core::Decimal> increment_locked(table::Table& table, uint32_t recno, size_t field,
                                             const core::Decimal& step,
                                             const LockRetry& retry) {
  if (field >= table.fields().size()) {
    return core::Status::InvalidArgument(table.path() + ": field index " +
                                         std::to_string(field) + " out of range");
  }
  const table::Field& f = table.fields()[field];
  if (f.type != table::FieldType::kNumeric && f.type != table::FieldType::kFloat &&
      f.type != table::FieldType::kInteger && f.type != table::FieldType::kCurrency) {
    return core::Status::InvalidArgument(table.path() + ": field " + f.name +
                                         " is not numeric");
  }
  // Filled by the callback and returned only after update_locked() succeeds.
  core::Decimal written;
  INV_RETURN_IF_ERROR(update_locked(
      table, recno,
      [&](std::string_view record) -> core::Result<std::vector<table::FieldValue>> {
        INV_ASSIGN_OR_RETURN(const core::Value old, table.value(record, field, recno));
        core::Decimal base;
        // A null field is no error: `base` keeps its default value.
        if (!old.is_null()) {
          INV_ASSIGN_OR_RETURN(base, old.to_decimal());
        }
        INV_ASSIGN_OR_RETURN(written, core::Decimal::checked_add(base, step));
        // Rounds before storing, so for these types the caller gets the same number that goes to
        // the table.
        if (f.type == table::FieldType::kInteger) {
          written = written.rounded(0);
        } else if (f.type != table::FieldType::kCurrency) {
          written = written.rounded(f.decimals);
        }
        std::vector<table::FieldValue> out(1);
        out[0].field = field;
        out[0].value = f.type == table::FieldType::kCurrency ? core::Value::currency(written)
                                                             : core::Value::number(written);
        return out;
      },
      retry));
  return written;
}

}  // namespace data
