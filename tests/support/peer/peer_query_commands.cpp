// Peer commands on work tables, through the peer's own catalog on the real file system:
//   query.work_tables FOLDER SOURCE COUNT digits|underscore SEED
//       selects every record of the table SOURCE into COUNT new work tables in FOLDER,
//       one after the other, with candidate names from a namer seeded with SEED; each
//       is closed right after it was created. Replies the names in creation order,
//       separated by blanks, or "error ...".
//   query.delete_work_table FOLDER NAME  -> ok | error ...
#include <memory>
#include <string>

#include "platform/core/env.h"
#include "platform/data/query.h"
#include "platform/data/work_table.h"
#include "platform/table/table.h"
#include "tests/support/peer/peer_commands.h"

namespace {

table::Catalog& catalog() {
  static table::Catalog c(*core::posix_env());
  return c;
}

INV_PEER_COMMAND("query.work_tables", [](const peer::Args& args) -> std::string {
  const char* usage_text = "query.work_tables FOLDER SOURCE COUNT digits|underscore SEED";
  if (args.size() != 5 || (args[3] != "digits" && args[3] != "underscore")) {
    return peer::usage(usage_text);
  }
  const auto count = peer::parse_u64(args[2]);
  const auto seed = peer::parse_u64(args[4]);
  if (!count || !seed) {
    return peer::usage(usage_text);
  }
  auto source = catalog().open(args[1]);
  if (!source.ok()) {
    return peer::reply(source.status());
  }
  data::Query query;
  query.from = {*source, "src"};
  data::WorkTableNamer namer(*seed);
  data::WorkTableOptions options;
  options.form =
      args[3] == "digits" ? data::WorkTableNameForm::kDigits : data::WorkTableNameForm::kUnderscore;
  options.namer = &namer;
  std::string names;
  for (uint64_t i = 0; i < *count; ++i) {
    auto made = data::select_into_work_table(query, catalog(), args[0], options);
    if (!made.ok()) {
      return peer::reply(made.status());
    }
    names += (names.empty() ? "" : " ") + made->name;
  }
  return names;
});

INV_PEER_COMMAND("query.delete_work_table", [](const peer::Args& args) -> std::string {
  if (args.size() != 2) {
    return peer::usage("query.delete_work_table FOLDER NAME");
  }
  return peer::reply(data::delete_work_table(catalog(), args[0], args[1]));
});

}  // namespace
