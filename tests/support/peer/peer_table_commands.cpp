// Peer commands on tables, through the peer's own catalog on the real file system:
//   table.open PATH shared|exclusive   -> ok | in_use | error ...
//   table.close PATH                   -> ok   (drops the handle: the table closes and
//                                               its locks go)
//   table.in_use PATH                  -> yes | no
//   table.lock_record PATH N           -> ok | locked
//   table.unlock_record PATH N         -> ok
//   table.lock_file PATH               -> ok | locked
//   table.lock_header PATH             -> ok | locked
//   table.unlock_all PATH              -> ok
//   table.append PATH                  -> the new record number | locked | error ...
//   table.count PATH                   -> the record count after a refresh
//   table.get PATH N FIELD             -> the field's display text
//   table.put PATH N FIELD TEXT        -> ok | locked   (a text field)
#include <map>
#include <memory>

#include "platform/core/env.h"
#include "platform/table/table.h"
#include "tests/support/peer/peer_commands.h"
#include "tests/support/peer/peer_tables.h"

namespace {

table::Catalog& catalog() {
  static table::Catalog c(*core::posix_env());
  return c;
}

using peer::not_open;

peer::OpenTables& tables() {
  static peer::OpenTables t;
  return t;
}

table::Table* find(const std::string& path) { return peer::find_table(tables(), path); }

// Parses "PATH N" arguments; nullptr (with `reply` set) on a usage error.
table::Table* table_and_record(const peer::Args& args, size_t count, const char* usage_text,
                               uint32_t* recno, std::string* reply) {
  if (args.size() != count) {
    *reply = peer::usage(usage_text);
    return nullptr;
  }
  const auto n = peer::parse_u64(args[1]);
  if (!n || *n > 0xFFFFFFFFu) {
    *reply = peer::usage(usage_text);
    return nullptr;
  }
  *recno = static_cast<uint32_t>(*n);
  table::Table* t = find(args[0]);
  if (t == nullptr) {
    *reply = not_open(args[0]);
  }
  return t;
}

INV_PEER_COMMAND("table.open", [](const peer::Args& args) -> std::string {
  return peer::open_table(catalog(), tables(), args, "table.open PATH shared|exclusive");
});

INV_PEER_COMMAND("table.close", [](const peer::Args& args) -> std::string {
  return peer::close_table(tables(), args, "table.close PATH");
});

INV_PEER_COMMAND("table.in_use", [](const peer::Args& args) -> std::string {
  if (args.size() != 1) {
    return peer::usage("table.in_use PATH");
  }
  auto busy = catalog().in_use(args[0]);
  if (!busy.ok()) {
    return peer::reply(busy.status());
  }
  return *busy ? "yes" : "no";
});

INV_PEER_COMMAND("table.lock_record", [](const peer::Args& args) -> std::string {
  uint32_t recno = 0;
  std::string r;
  table::Table* t = table_and_record(args, 2, "table.lock_record PATH N", &recno, &r);
  return t == nullptr ? r : peer::reply(t->lock_record(recno));
});

INV_PEER_COMMAND("table.unlock_record", [](const peer::Args& args) -> std::string {
  uint32_t recno = 0;
  std::string r;
  table::Table* t = table_and_record(args, 2, "table.unlock_record PATH N", &recno, &r);
  return t == nullptr ? r : peer::reply(t->unlock_record(recno));
});

INV_PEER_COMMAND("table.lock_file", [](const peer::Args& args) -> std::string {
  if (args.size() != 1) {
    return peer::usage("table.lock_file PATH");
  }
  table::Table* t = find(args[0]);
  return t == nullptr ? not_open(args[0]) : peer::reply(t->lock_file());
});

INV_PEER_COMMAND("table.lock_header", [](const peer::Args& args) -> std::string {
  if (args.size() != 1) {
    return peer::usage("table.lock_header PATH");
  }
  table::Table* t = find(args[0]);
  return t == nullptr ? not_open(args[0]) : peer::reply(t->lock_header());
});

INV_PEER_COMMAND("table.unlock_all", [](const peer::Args& args) -> std::string {
  if (args.size() != 1) {
    return peer::usage("table.unlock_all PATH");
  }
  table::Table* t = find(args[0]);
  return t == nullptr ? not_open(args[0]) : peer::reply(t->unlock_all());
});

INV_PEER_COMMAND("table.append", [](const peer::Args& args) -> std::string {
  if (args.size() != 1) {
    return peer::usage("table.append PATH");
  }
  table::Table* t = find(args[0]);
  if (t == nullptr) {
    return not_open(args[0]);
  }
  auto recno = t->append_blank();
  return recno.ok() ? std::to_string(*recno) : peer::reply(recno.status());
});

INV_PEER_COMMAND("table.count", [](const peer::Args& args) -> std::string {
  if (args.size() != 1) {
    return peer::usage("table.count PATH");
  }
  table::Table* t = find(args[0]);
  if (t == nullptr) {
    return not_open(args[0]);
  }
  const core::Status s = t->refresh();
  return s.ok() ? std::to_string(t->record_count()) : peer::reply(s);
});

INV_PEER_COMMAND("table.get", [](const peer::Args& args) -> std::string {
  uint32_t recno = 0;
  std::string r;
  table::Table* t = table_and_record(args, 3, "table.get PATH N FIELD", &recno, &r);
  if (t == nullptr) {
    return r;
  }
  const auto field = t->field_index(args[2]);
  if (!field) {
    return peer::error("no field " + args[2]);
  }
  auto v = t->value(recno, *field);
  return v.ok() ? v->display() : peer::reply(v.status());
});

INV_PEER_COMMAND("table.put", [](const peer::Args& args) -> std::string {
  uint32_t recno = 0;
  std::string r;
  table::Table* t = table_and_record(args, 4, "table.put PATH N FIELD TEXT", &recno, &r);
  if (t == nullptr) {
    return r;
  }
  const auto field = t->field_index(args[2]);
  if (!field) {
    return peer::error("no field " + args[2]);
  }
  return peer::reply(t->replace(recno, *field, core::Value::text(args[3])));
});

}  // namespace
