// NullMask: which fields of which records of a table read as null, for tables whose
// file cannot say so itself (the rows of a left join whose other side was missing,
// kept in a table without null flags).
#pragma once

#include <cstddef>
#include <cstdint>

namespace data {

// Read-only; shared by every view that opens the table under it. Implementations must
// stay valid, and give the same answers, for as long as such a view is open.
class NullMask {
 public:
  virtual ~NullMask() = default;
  // True when field `field` (an index into the table's fields) of record `recno`
  // reads as null.
  virtual bool is_null(uint32_t recno, size_t field) const = 0;
};

}  // namespace data
