// Private parts of Cursor shared by its source files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/cursor.h"
#include "platform/data/session_context.h"
#include "platform/data/tag_walk.h"
#include "platform/table/table.h"

namespace data {

struct Cursor::Relation {
  Cursor* child = nullptr;
  RelationKind kind = RelationKind::kOneToOne;
  std::unique_ptr<BoundExpression> key;
  // The exact seek key the child was last positioned on (tag order), or nullopt when
  // the parent had no current record or the child is in record order.
  std::optional<std::string> scope_key;
};

// Where the rows not yet found come from: the view's order walked on from the last row
// found (the order's tag, within the key range that answers the filter when one does),
// each record tested as it is met; in record order, the records after the last tested.
struct Cursor::RowFeed {
  std::unique_ptr<TagWalk> walk;    // null in record order
  std::optional<std::string> high;  // the range's last key (its first `prefix` bytes)
  size_t prefix = 0;
  uint32_t next_recno = 1;                      // record order: the next record to test
  std::optional<table::RecordScanner> scanner;  // record order's reads
  std::string record;                           // the tag order's record read last
};

// The visible records materialised, with what they were computed from. They are found
// in order as far as they are asked for: `feed` finds the rest, and is null once every
// row is known.
struct Cursor::Rows {
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> row_of;  // by record number: its row (1-based), 0 = none; lazy
  std::unique_ptr<RowFeed> feed;
  uint64_t table_generation = 0;
  uint64_t index_generation = 0;
  uint64_t pending_version = 0;
  uint64_t view_version = 0;
  uint64_t session_generation = 0;
  bool hide_deleted = true;
};

struct Cursor::StoreOutcome {
  bool stored = false;
  bool declined = false;  // the answer No
  core::Status status;    // why nothing (or not everything) was stored
  std::string reason;     // the message's reason; "" when declined or stored
  std::map<uint32_t, uint32_t> renumbered;  // provisional -> final record numbers
};

// "Field 'X' is not found in alias 'A'".
core::Status field_not_found(std::string_view field, std::string_view alias);

}  // namespace data
