// Writes that bypass every view's buffer: "read, modify, write under lock" for
// counters, headers written at once and maintenance routines.
//
// Each takes the record's lock for its own duration only (a lock this process holds
// already is kept, and not released afterwards), re-reads the record from the file
// under the lock, so that a value another workstation stored a moment ago is the one
// modified, writes, and releases. A lock that another user holds is tried again as
// LockRetry says before the call fails with kLocked.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/decimal.h"
#include "platform/core/status.h"
#include "platform/table/table.h"

namespace data {

struct LockRetry {
  int attempts = 4000;  // tries in all (at least one)
  std::chrono::microseconds pause{250};  // between two tries
};

// Calls `take` (a lock of the table layer, which never waits) until it succeeds or
// fails other than kLocked, pausing between tries as `retry` says; its last status.
core::Status lock_retrying(const std::function<core::Status()>& take, const LockRetry& retry = {});

// Under record `recno`'s lock: reads the record, calls `modify` with its bytes
// (deleted flag first) and stores the field values it returns in one write. The
// failures of `modify` are returned with nothing written; kLocked when the lock
// cannot be had; the table's read and write failures (kNotFound for a record that
// does not exist). The lock is released on every path.
core::Status update_locked(
    table::Table& table, uint32_t recno,
    const std::function<core::Result<std::vector<table::FieldValue>>(std::string_view record)>&
        modify,
    const LockRetry& retry = {});

// Adds `step` to numeric field `field` of record `recno` under its lock and returns
// the value written. kInvalidArgument for a field that is not numeric; kOverflow when
// the sum does not fit the field (nothing written); failures as update_locked().
core::Result<core::Decimal> increment_locked(table::Table& table, uint32_t recno, size_t field,
                                             const core::Decimal& step,
                                             const LockRetry& retry = {});

}  // namespace data
