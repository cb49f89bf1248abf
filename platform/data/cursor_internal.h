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

namespace data {

struct Cursor::Relation {
  Cursor* child = nullptr;
  RelationKind kind = RelationKind::kOneToOne;
  std::unique_ptr<BoundExpression> key;
  // The exact seek key the child was last positioned on (tag order), or nullopt when
  // the parent had no current record or the child is in record order.
  std::optional<std::string> scope_key;
};

// The visible records materialised, with what they were computed from.
struct Cursor::Rows {
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> row_of;  // by record number: its row (1-based), 0 = none; lazy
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
