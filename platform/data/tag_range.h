// KeyRange: what one tag of a view's table tells about the records a filter can pass.
// Used by Cursor to answer a filter from a tag; not a public interface of the layer.
//
// A filter answered this way is a chain of .AND. at its top whose conjuncts include
// terms `K op literal` or `literal op K` (op one of = == < <= > >=), where K is
//   - the whole key expression of a tag with date or numeric keys, as the same tree (a
//     bare field name such as `rcvdate`, or `bridge`), or
//   - a date field D of a character tag in machine collation whose key is DTOS(D) or
//     begins with DTOS(D) + ... (`DTOS(rcvdate)+tagnum`): the range then bounds the
//     key's first 8 bytes.
// Only ascending tags without a FOR condition that are maintained (tag_status() Ok)
// take part. Their keys order exactly as the evaluator compares the values (dates as
// YYYYMMDD with the empty date, 8 blanks, first; numbers by value), whereas other text
// keys depend on the tag's collation and on the case the field was stored in.
//
// A range is a superset: every record that passes the filter has its key in it (bounds
// are kept inclusive, so a strict comparison admits its literal's key too); the caller
// still tests each record of the range against the whole filter. Terms under .OR. or
// .NOT. never narrow a range.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/expr/ast.h"
#include "platform/table/structural_index.h"

namespace data {

struct KeyRange {
  std::string tag;                  // upper case
  size_t prefix = 0;                // bytes of the key the bounds apply to; 0 = all
  std::optional<std::string> low = {};   // keys at or after these bytes; nullopt: from the first
  std::optional<std::string> high = {};  // keys at or before these bytes; nullopt: to the last
};

// The ranges `filter` sets on the tags of `index`, one per tag with at least one term
// (several terms on one tag narrow it: the highest low, the lowest high). Tags whose
// key expression does not parse, and literals the tag's key does not take, are left
// out.
std::vector<KeyRange> key_ranges(const expr::Node& filter, const table::StructuralIndex& index);

}  // namespace data
