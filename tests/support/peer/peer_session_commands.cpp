// Peer commands on data sessions: the session script language of
// tests/support/session_script.h, run in this process.
//   ses NAME COMMAND WORDS...   -> the script command's reply
// Each NAME is one data::Session of the peer; all of them share one catalog that
// attaches structural indexes, so they share this process's tables and locks.
#include <map>
#include <memory>
#include <string>

#include "platform/core/env.h"
#include "platform/data/variables.h"
#include "platform/expr/record_keys.h"
#include "platform/table/table.h"
#include "tests/support/peer/peer_commands.h"
#include "tests/support/session_script.h"

namespace {

struct Sessions {
  Sessions() { catalog.set_key_compiler(&compiler); }
  expr::RecordKeyCompiler compiler;
  table::Catalog catalog{*core::posix_env()};
  data::Variables variables;
  std::map<std::string, std::unique_ptr<session_script::ScriptSession>> by_name;
};

Sessions& sessions() {
  static Sessions s;
  return s;
}

INV_PEER_COMMAND("ses", [](const peer::Args& args) -> std::string {
  if (args.size() < 2) {
    return peer::usage("ses NAME COMMAND WORDS...");
  }
  Sessions& all = sessions();
  auto& s = all.by_name[args[0]];
  if (s == nullptr) {
    s = std::make_unique<session_script::ScriptSession>(all.catalog, &all.variables);
  }
  return s->run(peer::Args(args.begin() + 1, args.end()));
});

}  // namespace
