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

namespace {

table::Catalog& catalog() {
  static table::Catalog c(*core::posix_env());
  return c;
}

std::map<std::string, std::shared_ptr<table::Table>>& tables() {
  static std::map<std::string, std::shared_ptr<table::Table>> t;
  return t;
}

table::Table* find(const std::string& path) {
  const auto it = tables().find(path);
  return it == tables().end() ? nullptr : it->second.get();
}

std::string not_open(const std::string& path) { return peer::error(path + " is not open"); }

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
  if (args.size() != 2 || (args[1] != "shared" && args[1] != "exclusive")) {
    return peer::usage("table.open PATH shared|exclusive");
  }
  table::OpenOptions options;
  options.mode = args[1] == "shared" ? table::ShareMode::kShared : table::ShareMode::kExclusive;
  auto t = catalog().open(args[0], options);
  if (!t.ok()) {
    return t.status().is(core::StatusCode::kInUse) ? "in_use" : peer::reply(t.status());
  }
  tables()[args[0]] = *t;
  return "ok";
});

INV_PEER_COMMAND("table.close", [](const peer::Args& args) -> std::string {
  if (args.size() != 1) {
    return peer::usage("table.close PATH");
  }
  return tables().erase(args[0]) > 0 ? "ok" : not_open(args[0]);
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
