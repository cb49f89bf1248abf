/*
 * Opens, finds and closes tables in a map the caller owns, keyed by the exact path text given.
 * Commands reach a table through this map, so opening comes first.
 */
#include "tests/support/peer/peer_tables.h"

namespace peer {

table::Table* find_table(const OpenTables& open, const std::string& path) {
  const auto it = open.find(path);
  return it == open.end() ? nullptr : it->second.get();
}

std::string open_table(table::Catalog& catalog, OpenTables& open, const Args& args,
                       const std::string& usage_text) {
  if (args.size() != 2 || (args[1] != "shared" && args[1] != "exclusive")) {
    return usage(usage_text);
  }
  table::OpenOptions options;
  options.mode = args[1] == "shared" ? table::ShareMode::kShared : table::ShareMode::kExclusive;
  auto t = catalog.open(args[0], options);
  if (!t.ok()) {
    return t.status().is(core::StatusCode::kInUse) ? "in_use" : reply(t.status());
  }
  // Replacing happens only after the new open succeeded, so a failed open leaves the handle
  // already kept under this path in place.
  open[args[0]] = *t;
  return "ok";
}

std::string close_table(OpenTables& open, const Args& args, const std::string& usage_text) {
  if (args.size() != 1) {
    return usage(usage_text);
  }
  return open.erase(args[0]) > 0 ? "ok" : not_open(args[0]);
}

}  // namespace peer
