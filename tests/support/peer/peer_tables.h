// Table handles shared by the peer command files that open tables by path: the open
// and close commands and the lookup of a handle, each file keeping its own map.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/table/table.h"
#include "tests/support/peer/peer_commands.h"

namespace peer {

// Open handles by the path they were opened with.
using OpenTables = std::map<std::string, std::shared_ptr<table::Table>>;

// The handle opened as `path`, or nullptr.
table::Table* find_table(const OpenTables& open, const std::string& path);

// "PATH shared|exclusive": opens args[0] through `catalog` in that mode and keeps the
// handle in `open` (replacing one kept under that path). "ok"; "in_use" when another
// handle or process holds the table exclusively; the status reply on other failures;
// usage(usage_text) for other arguments.
std::string open_table(table::Catalog& catalog, OpenTables& open, const Args& args,
                       const std::string& usage_text);

// "PATH": drops the handle (the table closes when no one else holds it). "ok", or
// not_open when none is kept; usage(usage_text) for other arguments.
std::string close_table(OpenTables& open, const Args& args, const std::string& usage_text);

}  // namespace peer
