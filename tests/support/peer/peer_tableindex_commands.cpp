// Peer commands on tables with their structural index, through a catalog of the peer
// that attaches indexes with the expression layer's key compiler:
//   tix.open PATH shared|exclusive      -> ok | in_use | error ...
//   tix.close PATH                      -> ok
//   tix.append PATH FIELD=VALUE...      -> the new record number | locked | error ...
//   tix.replace PATH N FIELD=VALUE...   -> ok | locked | error ...
//   tix.lock PATH N / tix.unlock PATH N -> ok | locked
//   tix.seek PATH TAG VALUE exact|nearest -> the record number | none
//   tix.order PATH TAG                  -> the record numbers in the tag's order,
//                                          comma-separated ("" when none)
// VALUE is read as the field's (or the tag key's) type: text for C fields and
// character keys, a decimal number for N/F and numeric keys, YYYYMMDD for dates.
#include <map>
#include <memory>
#include <string>

#include "platform/core/decimal.h"
#include "platform/core/env.h"
#include "platform/expr/record_keys.h"
#include "platform/table/structural_index.h"
#include "platform/table/table.h"
#include "tests/support/peer/peer_commands.h"
#include "tests/support/peer/peer_tables.h"

namespace {

// The peer's catalog, attaching structural indexes through its key compiler.
struct IndexedCatalog {
  IndexedCatalog() { catalog.set_key_compiler(&compiler); }
  expr::RecordKeyCompiler compiler;
  table::Catalog catalog{*core::posix_env()};
};

table::Catalog& catalog() {
  static IndexedCatalog c;
  return c.catalog;
}

using peer::not_open;

peer::OpenTables& tables() {
  static peer::OpenTables t;
  return t;
}

table::Table* find(const std::string& path) { return peer::find_table(tables(), path); }

std::string result_reply(const core::Status& s) {
  return s.is(core::StatusCode::kLocked) ? "locked" : peer::reply(s);
}

core::Result<core::Value> typed(bool text, bool date, const std::string& word) {
  if (text) {
    return core::Value::text(word);
  }
  if (date) {
    INV_ASSIGN_OR_RETURN(const core::Date d, core::Date::from_dtos(word));
    return core::Value::date(d);
  }
  INV_ASSIGN_OR_RETURN(const core::Decimal n, core::Decimal::parse(word));
  return core::Value::number(n);
}

// FIELD=VALUE words from `first` on.
core::Result<std::vector<table::FieldValue>> field_values(table::Table& t, const peer::Args& args,
                                                          size_t first) {
  std::vector<table::FieldValue> out;
  for (size_t i = first; i < args.size(); ++i) {
    const size_t eq = args[i].find('=');
    if (eq == std::string::npos) {
      return core::Status::InvalidArgument("expected FIELD=VALUE, not " + args[i]);
    }
    const auto field = t.field_index(args[i].substr(0, eq));
    if (!field) {
      return core::Status::NotFound("no field " + args[i].substr(0, eq));
    }
    const table::FieldType type = t.fields()[*field].type;
    INV_ASSIGN_OR_RETURN(
        core::Value v, typed(type == table::FieldType::kCharacter, type == table::FieldType::kDate,
                             args[i].substr(eq + 1)));
    out.push_back({*field, std::move(v), false});
  }
  return out;
}

INV_PEER_COMMAND("tix.open", [](const peer::Args& args) -> std::string {
  return peer::open_table(catalog(), tables(), args, "tix.open PATH shared|exclusive");
});

INV_PEER_COMMAND("tix.close", [](const peer::Args& args) -> std::string {
  return peer::close_table(tables(), args, "tix.close PATH");
});

INV_PEER_COMMAND("tix.append", [](const peer::Args& args) -> std::string {
  if (args.empty()) {
    return peer::usage("tix.append PATH FIELD=VALUE...");
  }
  table::Table* t = find(args[0]);
  if (t == nullptr) {
    return not_open(args[0]);
  }
  auto values = field_values(*t, args, 1);
  if (!values.ok()) {
    return peer::reply(values.status());
  }
  auto recno = t->append(*values);
  return recno.ok() ? std::to_string(*recno) : result_reply(recno.status());
});

INV_PEER_COMMAND("tix.replace", [](const peer::Args& args) -> std::string {
  const auto n = args.size() >= 2 ? peer::parse_u64(args[1]) : std::nullopt;
  if (!n) {
    return peer::usage("tix.replace PATH N FIELD=VALUE...");
  }
  table::Table* t = find(args[0]);
  if (t == nullptr) {
    return not_open(args[0]);
  }
  auto values = field_values(*t, args, 2);
  if (!values.ok()) {
    return peer::reply(values.status());
  }
  return result_reply(t->replace(static_cast<uint32_t>(*n), *values));
});

INV_PEER_COMMAND("tix.lock", [](const peer::Args& args) -> std::string {
  const auto n = args.size() == 2 ? peer::parse_u64(args[1]) : std::nullopt;
  table::Table* t = args.empty() ? nullptr : find(args[0]);
  if (!n || t == nullptr) {
    return peer::usage("tix.lock PATH N (an open table)");
  }
  return result_reply(t->lock_record(static_cast<uint32_t>(*n)));
});

INV_PEER_COMMAND("tix.unlock", [](const peer::Args& args) -> std::string {
  const auto n = args.size() == 2 ? peer::parse_u64(args[1]) : std::nullopt;
  table::Table* t = args.empty() ? nullptr : find(args[0]);
  if (!n || t == nullptr) {
    return peer::usage("tix.unlock PATH N (an open table)");
  }
  return peer::reply(t->unlock_record(static_cast<uint32_t>(*n)));
});

INV_PEER_COMMAND("tix.seek", [](const peer::Args& args) -> std::string {
  if (args.size() != 4 || (args[3] != "exact" && args[3] != "nearest")) {
    return peer::usage("tix.seek PATH TAG VALUE exact|nearest");
  }
  table::Table* t = find(args[0]);
  if (t == nullptr) {
    return not_open(args[0]);
  }
  auto c = table::TagCursor::open(*t, args[1]);
  if (!c.ok()) {
    return peer::reply(c.status());
  }
  auto v = typed(c->key_type() == table::KeyType::kCharacter,
                 c->key_type() == table::KeyType::kDate, args[2]);
  if (!v.ok()) {
    return peer::reply(v.status());
  }
  auto hit = c->seek(*v, args[3] == "exact" ? table::SeekKind::kExact : table::SeekKind::kNearest);
  if (!hit.ok()) {
    return result_reply(hit.status());
  }
  return *hit ? std::to_string(c->recno()) : "none";
});

INV_PEER_COMMAND("tix.order", [](const peer::Args& args) -> std::string {
  if (args.size() != 2) {
    return peer::usage("tix.order PATH TAG");
  }
  table::Table* t = find(args[0]);
  if (t == nullptr) {
    return not_open(args[0]);
  }
  auto c = table::TagCursor::open(*t, args[1]);
  if (!c.ok()) {
    return peer::reply(c.status());
  }
  std::string out;
  auto on = c->first();
  while (on.ok() && *on) {
    if (!out.empty()) {
      out += ',';
    }
    out += std::to_string(c->recno());
    on = c->next();
  }
  return on.ok() ? out : result_reply(on.status());
});

}  // namespace
