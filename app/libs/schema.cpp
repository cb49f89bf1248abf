/*
 * Turns the table structures embedded as JSON into TableDef values and writes new table files from
 * them. The first call of all_tables parses the whole set; find_table searches that list, and
 * write_template creates a file from one entry and appends its records. Faulty embedded data stops
 * the program with a message, since it is part of the build, while write_template reports failures
 * as a status its caller can handle.
 */
#include "app/libs/schema.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/core/date.h"
#include "app/libs/embedded.h"
#include "platform/core/decimal.h"
#include "platform/core/value.h"
#include "platform/table/table_ops.h"

namespace app::schema {

// Written by the build from app/schema/*.json (schema_embedded.cpp).
extern const libs::EmbeddedFile kEmbeddedSchemas[];
extern const size_t kEmbeddedSchemaCount;

namespace {

// Never returns, so callers go on to use the checked value without an else branch. The name
// printed is the JSON file's in the first pass of parse_all and the table's in the later ones.
[[noreturn]] void die(const std::string& file, const std::string& what) {
  std::fprintf(stderr, "embedded table structure %s: %s\n", file.c_str(), what.c_str());
  std::abort();
}

core::Value record_value(const std::string& file, const FieldDef& field,
                         const nlohmann::json& v) {
  switch (field.type) {
    case table::FieldType::kNumeric:
    case table::FieldType::kFloat: {
      if (!v.is_number()) die(file, "field " + field.name + " needs a number");
      // The number is handed over as its JSON text: 0.1 reaches the decimal parser as "0.1", not
      // as the nearest binary fraction.
      auto d = core::Decimal::parse(v.dump());
      if (!d.ok()) die(file, "field " + field.name + ": " + d.status().to_string());
      return core::Value::number(*d);
    }
    case table::FieldType::kDate: {
      const std::string text = v.get<std::string>();
      if (text.empty()) return core::Value::date(core::Date());
      auto d = core::Date::from_dtos(text);
      if (!d.ok()) die(file, "field " + field.name + ": " + d.status().to_string());
      return core::Value::date(*d);
    }
    case table::FieldType::kLogical:
      return core::Value::logical(v.get<bool>());
    default:
      return core::Value::text(v.get<std::string>());
  }
}

table::FieldType field_type(const std::string& file, const std::string& t) {
  // The length test keeps t[0] from being read on an empty text and rejects longer ones such as
  // "NN".
  const std::optional<table::FieldType> type =
      t.size() == 1 ? table::field_type_from_letter(t[0]) : std::nullopt;
  if (!type) die(file, "unknown field type " + t);
  return *type;
}

std::vector<TableDef> parse_all() {
  std::vector<TableDef> defs;
  // Kept in step with defs, entry i of both coming from the same file, because records are read
  // only after the history twins have their fields.
  std::vector<nlohmann::json> docs;
  for (size_t i = 0; i < kEmbeddedSchemaCount; ++i) {
    const std::string file = kEmbeddedSchemas[i].name;
    // The last argument turns exceptions off, so bad syntax comes back as a discarded value.
    nlohmann::json doc = nlohmann::json::parse(kEmbeddedSchemas[i].text, nullptr, false);
    if (doc.is_discarded()) die(file, "not valid JSON");
    // A missing required key or a value of the wrong kind throws here and ends in die; absent
    // optional keys take the defaults given to value().
    try {
      TableDef def;
      def.table = doc.at("table").get<std::string>();
      def.title = doc.value("title", std::string());
      def.in_current_folder = doc.value("folder", std::string("data")) == "current";
      def.memo_block_size = doc.value("memo_block_size", 64u);
      def.history_of = doc.value("history_of", std::string());
      if (doc.contains("fields")) {
        for (const auto& f : doc.at("fields")) {
          FieldDef fd;
          fd.name = f.at("name").get<std::string>();
          fd.type = field_type(file, f.at("type").get<std::string>());
          fd.width = f.value("width", uint16_t{0});
          fd.decimals = f.value("decimals", uint8_t{0});
          def.fields.push_back(std::move(fd));
        }
      }
      if (doc.contains("tags")) {
        for (const auto& t : doc.at("tags")) {
          TagDef td;
          td.name = t.at("name").get<std::string>();
          td.key = t.at("key").get<std::string>();
          td.for_clause = t.value("for", std::string());
          td.descending = t.value("descending", false);
          td.unique = t.value("unique", false);
          def.tags.push_back(std::move(td));
        }
      }
      defs.push_back(std::move(def));
      docs.push_back(std::move(doc));
    } catch (const nlohmann::json::exception& e) {
      die(file, e.what());
    }
  }
  // History twins take their live table's fields; records need the final fields.
  for (auto& def : defs) {
    if (def.history_of.empty()) continue;
    // A twin keeps its own tags and records; only the fields and the memo block size are replaced.
    for (const auto& live : defs) {
      if (core::equals_ignore_case(live.table, def.history_of)) {
        def.fields = live.fields;
        def.memo_block_size = live.memo_block_size;
      }
    }
    if (def.fields.empty()) die(def.table, "live table " + def.history_of + " not found");
  }
  for (size_t i = 0; i < defs.size(); ++i) {
    TableDef& def = defs[i];
    if (!docs[i].contains("records")) continue;
    for (const auto& r : docs[i].at("records")) {
      RecordDef rec;
      for (const auto& [name, v] : r.items()) {
        const FieldDef* field = nullptr;
        for (const auto& f : def.fields) {
          if (core::equals_ignore_case(f.name, name)) field = &f;
        }
        if (field == nullptr) die(def.table, "record names unknown field " + name);
        // The name was matched in any case, but the value is stored under the field's own
        // spelling, which write_template looks up later.
        rec.values.emplace_back(field->name, record_value(def.table, *field, v));
      }
      def.records.push_back(std::move(rec));
    }
  }
  return defs;
}

}  // namespace

bool TableDef::has_memo_fields() const {
  for (const auto& f : fields) {
    if (f.type == table::FieldType::kMemo) return true;
  }
  return false;
}

std::vector<table::FieldSpec> TableDef::field_specs() const {
  std::vector<table::FieldSpec> specs;
  specs.reserve(fields.size());
  for (const auto& f : fields) specs.push_back({f.name, f.type, f.width, f.decimals});
  return specs;
}

const std::vector<TableDef>& all_tables() {
  // Built once, on the first call, and never changed, so pointers from find_table stay valid while
  // the program runs.
  static const std::vector<TableDef> defs = parse_all();
  return defs;
}

const TableDef* find_table(std::string_view name) {
  for (const auto& def : all_tables()) {
    if (core::equals_ignore_case(def.table, name)) return &def;
  }
  return nullptr;
}

core::Status write_template(table::Catalog& catalog, const TableDef& def,
                            const std::string& path) {
  table::CreateOptions options;
  options.overwrite = true;
  options.memo_block_size = def.memo_block_size;
  INV_RETURN_IF_ERROR(table::create_table(catalog, path, def.field_specs(), options));
  // Gathers the failure exits of the filling in one status, so that one clean-up below serves
  // them. Its open table is also let go before the file is removed.
  auto fill = [&]() -> core::Status {
    if (def.records.empty()) return core::Status::Ok();
    table::OpenOptions open;
    open.mode = table::ShareMode::kExclusive;
    INV_ASSIGN_OR_RETURN(auto t, catalog.open(path, open));
    for (const auto& rec : def.records) {
      std::vector<table::FieldValue> values;
      for (const auto& [name, value] : rec.values) {
        auto index = t->field_index(name);
        if (!index) return core::Status::InvalidArgument(def.table + ": no field " + name);
        values.push_back({*index, value, false});
      }
      INV_RETURN_IF_ERROR(t->append(values).status());
    }
    return core::Status::Ok();
  };
  core::Status s = fill();
  // A half-filled template is removed, but a file that stood at path before is already
  // overwritten. The original failure is returned whatever the removal gives.
  if (!s.ok()) {
    (void)catalog.env().remove(path);
    if (def.has_memo_fields()) (void)catalog.env().remove(table::memo_path_for(path));
  }
  return s;
}

}  // namespace app::schema
