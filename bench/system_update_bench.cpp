// The system update over a large data folder: 100,000 items (raw), 1,000,000 usage
// lines (rsal) and 500,000 receipt lines (rrcp), every other table installed from its
// template, and one changed structure: the live rsal lacks the field sort1, so the
// update copies it to OLDTALVO, writes the template under a temporary name, appends
// the million old records by field name and renames the result into place. The other
// 25 rows only compare record sizes.
//
// The folder is built once under $TMPDIR/inv_update_bench with BulkWriter; between
// iterations the OLDTALVO copy (the old structure with every record) is renamed back
// over the live rsal, outside the timing. Items processed = usage lines carried over.
// BM_UpToDate runs the same update over a folder that needs nothing (the second run
// of an update). The folder is removed when the binary ends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "app/libs/schema.h"
#include "app/libs/templates.h"
#include "app/temp/updhvlj.h"
#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/env.h"
#include "platform/table/bulk_writer.h"
#include "platform/table/memo_file.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"

namespace {

constexpr uint32_t kItems = 100'000;
constexpr uint32_t kUsage = 1'000'000;
constexpr uint32_t kReceipts = 500'000;

using bench_util::abort_on;

std::string bench_dir() { return bench_util::scratch_dir("inv_update_bench"); }

temp::UpdateFolders folders() {
  const std::string dir = bench_dir();
  return {dir + "/NEWTALVO", dir + "/OLDTALVO", dir + "/data", dir};
}

std::vector<table::FieldSpec> specs_of(const std::string& name, const char* drop = nullptr) {
  std::vector<table::FieldSpec> out;
  for (const auto& s : app::schema::find_table(name)->field_specs()) {
    if (drop == nullptr || s.name != drop) out.push_back(s);
  }
  return out;
}

// Writes `n` records of `specs` at `path`; `fill(layout, rec, i)` sets record i.
template <typename Fill>
void write_table(core::Env& env, const std::string& path, std::vector<table::FieldSpec> specs,
                 uint32_t n, Fill fill) {
  auto normal = table::normalize_specs(std::move(specs));
  abort_on(normal.status());
  auto file = env.open(path, core::OpenMode::kReadWrite, core::CreateMode::kCreateOrTruncate);
  abort_on(file.status());
  auto writer = table::BulkWriter::create(**file, *normal, 0x03, false);
  abort_on(writer.status());
  const table::RecordLayout& layout = writer->layout();
  auto index = [&](const char* name) {
    for (size_t i = 0; i < layout.fields().size(); ++i) {
      if (core::equals_ignore_case(layout.fields()[i].name, name)) return i;
    }
    std::abort();
  };
  const std::string blank = layout.blank_record();
  std::string rec;
  for (uint32_t i = 0; i < n; ++i) {
    rec = blank;
    fill(layout, index, rec, i);
    abort_on(writer->add(rec));
  }
  abort_on(writer->finish());
  bool memo = false;
  for (const auto& spec : *normal) memo = memo || spec.type == table::FieldType::kMemo;
  if (memo)
    abort_on(table::MemoFile::create_fpt(env, table::memo_path_for(path), 64, true).status());
}

core::Value text(std::string s) { return core::Value::text(std::move(s)); }
// `prefix` followed by the digits of `n` (appended, not "prefix" + text: GCC 12's
// -Wrestrict misreads that form once inlined).
core::Value code(const char* prefix, uint32_t n) {
  std::string s = prefix;
  s += std::to_string(n);
  return core::Value::text(std::move(s));
}
core::Value units(int64_t u, int scale) {
  return core::Value::number(core::Decimal::from_units(u, scale));
}

void build_folder() {
  core::Env& env = *core::posix_env();
  const temp::UpdateFolders f = folders();
  abort_on(app::templates::write_update_folder(env, f.templates));
  abort_on(env.create_dir(f.data));
  const core::Date day = *core::Date::from_ymd(2025, 6, 2);
  const char* locs[] = {"MAIN", "NORTH", "SOUTH", "SIGN"};
  write_table(env, f.data + "/raw.dbf", specs_of("raw"), kItems,
              [&](const table::RecordLayout& l, auto index, std::string& rec, uint32_t i) {
                abort_on(l.encode(rec, index("tagnum"), code("P", i / 4)));
                abort_on(l.encode(rec, index("loc"), text(locs[i % 4])));
                abort_on(l.encode(rec, index("desc"), text("Brake shoe kit, rear axle")));
                abort_on(l.encode(rec, index("qtyhand"), units(i % 500, 0)));
                abort_on(l.encode(rec, index("acost"), units(1000 + i % 9000, 3)));
              });
  write_table(env, f.data + "/rrcp.dbf", specs_of("rrcp"), kReceipts,
              [&](const table::RecordLayout& l, auto index, std::string& rec, uint32_t i) {
                abort_on(l.encode(rec, index("tagnum"), code("P", i % kItems / 4)));
                abort_on(l.encode(rec, index("loc"), text(locs[i % 4])));
                abort_on(l.encode(rec, index("rcvqty"), units(1 + i % 40, 0)));
                abort_on(l.encode(rec, index("rcvdate"), core::Value::date(day)));
                abort_on(l.encode(rec, index("supname"), text("COUNTY FLEET SUPPLY")));
              });
  write_table(env, f.data + "/rsal.dbf", specs_of("rsal", "sort1"), kUsage,
              [&](const table::RecordLayout& l, auto index, std::string& rec, uint32_t i) {
                abort_on(l.encode(rec, index("tagnum"), code("P", i % kItems / 4)));
                abort_on(l.encode(rec, index("loc"), text(locs[i % 4])));
                abort_on(l.encode(rec, index("rcvqty"), units(1 + i % 12, 0)));
                abort_on(l.encode(rec, index("cost"), units(1000 + i % 9000, 3)));
                abort_on(l.encode(rec, index("rcvdate"), core::Value::date(day)));
                abort_on(l.encode(rec, index("vnum"), code("T-", i % 90)));
                abort_on(l.encode(rec, index("comments"), text("Issued to district crew")));
              });
  // Every other table from its template, as a first update makes them.
  table::Catalog catalog(env);
  for (const auto& row : temp::updhvlj_manifest()) {
    abort_on(temp::update_table(catalog, f, row).status());
  }
}

// The update's work: the option marker, the grid files, the 26 rows.
void update(table::Catalog& catalog) {
  core::Env& env = catalog.env();
  const temp::UpdateFolders f = folders();
  abort_on(temp::copy_option_marker(env, f));
  abort_on(temp::seed_grid_file(env, f, app::templates::kOrderGridFile,
                                app::templates::kOrderGridLastVar)
               .status());
  abort_on(temp::seed_grid_file(env, f, app::templates::kPartsGridFile,
                                app::templates::kPartsGridLastVar)
               .status());
  for (const auto& row : temp::updhvlj_manifest()) {
    abort_on(temp::update_table(catalog, f, row).status());
  }
}

bool built = false;

void ensure_folder() {
  if (!built) {
    build_folder();
    built = true;
  }
}

void BM_ChangedStructure(benchmark::State& state) {
  ensure_folder();
  core::Env& env = *core::posix_env();
  const temp::UpdateFolders f = folders();
  table::Catalog catalog(env);
  for (auto _ : state) {
    update(catalog);
    state.PauseTiming();
    // The copy in OLDTALVO is the old structure with every record: put it back.
    abort_on(env.rename(f.old_tables + "/rsal.dbf", f.data + "/rsal.dbf"));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kUsage);
}
BENCHMARK(BM_ChangedStructure)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_UpToDate(benchmark::State& state) {
  ensure_folder();
  core::Env& env = *core::posix_env();
  table::Catalog catalog(env);
  update(catalog);  // rsal rebuilt once: nothing is left to change
  for (auto _ : state) {
    update(catalog);
  }
  const temp::UpdateFolders f = folders();
  abort_on(env.rename(f.old_tables + "/rsal.dbf", f.data + "/rsal.dbf"));
}
BENCHMARK(BM_UpToDate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
