// Peer commands that run the module's own code, through the real file system:
//   draw_counter PATH FIELD COUNT  -> the COUNT numbers drawn from text field FIELD of
//                                     record 1 of the table at PATH, one after the
//                                     other, by the garage requisition rule, joined by
//                                     "," (each as stored, without trailing blanks);
//                                     "locked" / "error ..." at the first draw that
//                                     issues nothing.
#include <memory>
#include <string>

#include "app/libs/next_number.h"
#include "app/libs/pono.h"
#include "platform/core/env.h"
#include "platform/table/table.h"
#include "tests/support/peer/peer_commands.h"

namespace {

table::Catalog& catalog() {
  static table::Catalog c{*core::posix_env()};
  return c;
}

INV_PEER_COMMAND("draw_counter", [](const peer::Args& args) -> std::string {
  const auto count = args.size() == 3 ? peer::parse_u64(args[2]) : std::nullopt;
  if (!count) return peer::usage("draw_counter PATH FIELD COUNT");
  auto t = catalog().open(args[0], table::OpenOptions{});
  if (!t.ok()) return peer::reply(t.status());
  const std::optional<size_t> field = (*t)->field_index(args[1]);
  if (!field) return peer::error("no field " + args[1]);
  std::string drawn;
  for (uint64_t i = 0; i < *count; ++i) {
    const core::Result<libs::NextNumber> next =
        libs::draw_number(**t, 1, *field, libs::kRequisitionRule);
    if (!next.ok()) return peer::reply(next.status());
    if (!next->issued()) return peer::error("nothing issued after " + drawn);
    if (i > 0) drawn += ',';
    drawn += next->text;
  }
  return drawn;
});

}  // namespace
