// Table throughput on a large generated table: appending 1,000,000 records of a
// 300-byte structure (each append with the header protocol: lock, count, record, count,
// unlock), and scanning them reading three fields. The table is left at
// $TMPDIR/inv_dbf_bench/parts.dbf for bench/dbfread_scan.py, which times the same scan
// with Python's dbfread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/core/env.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"

namespace {

constexpr uint32_t kRecords = 1'000'000;

std::string bench_dir() { return bench_util::scratch_dir("inv_dbf_bench"); }

std::string table_path() { return bench_dir() + "/parts.dbf"; }

// 1 (deleted flag) + 20 + 200 + 10 + 12 + 8 + 1 + 48 = 300 bytes a record.
std::vector<table::FieldSpec> fields() {
  using table::FieldType;
  return {{"PARTNO", FieldType::kCharacter, 20, 0},  {"DESCR", FieldType::kCharacter, 200, 0},
          {"QTY", FieldType::kNumeric, 10, 2},       {"COST", FieldType::kNumeric, 12, 4},
          {"DUE", FieldType::kDate, 0, 0},           {"ACTIVE", FieldType::kLogical, 0, 0},
          {"LOCATION", FieldType::kCharacter, 48, 0}};
}

using bench_util::abort_on;

// Creates the table and appends `n` records to it through the table object, open
// exclusively (no locks) or shared (the header lock and a re-read count per append).
void build_table(table::Catalog& catalog, uint32_t n,
                 table::ShareMode mode = table::ShareMode::kExclusive) {
  core::Env& env = catalog.env();
  abort_on(env.create_dir(bench_dir()));
  table::CreateOptions create;
  create.overwrite = true;
  abort_on(table::create_table(catalog, table_path(), fields(), create));
  table::OpenOptions options;
  options.mode = mode;
  auto t = catalog.open(table_path(), options);
  abort_on(t.status());
  const core::Date due = *core::Date::from_ymd(2024, 3, 5);
  std::vector<table::FieldValue> values(7);
  for (size_t i = 0; i < values.size(); ++i) {
    values[i].field = i;
  }
  values[1].value = core::Value::text("Brake pad, front, heavy duty, for the county's plow trucks");
  values[4].value = core::Value::date(due);
  values[6].value = core::Value::text("GARAGE A / AISLE 4 / BIN 17");
  for (uint32_t i = 1; i <= n; ++i) {
    values[0].value = core::Value::text("P-" + std::to_string(i));
    values[2].value = core::Value::number(core::Decimal::from_units(i % 100000, 2));
    values[3].value = core::Value::number(core::Decimal::from_units(i * 7LL, 4));
    values[5].value = core::Value::logical(i % 3 == 0);
    abort_on((*t)->append(values).status());
  }
}

// Argument 0: the table open exclusively; 1: shared.
void BM_Append(benchmark::State& state) {
  table::Catalog catalog(*core::posix_env());
  const auto mode = state.range(0) == 0 ? table::ShareMode::kExclusive : table::ShareMode::kShared;
  for (auto _ : state) {
    build_table(catalog, kRecords, mode);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecords * 300);
}
BENCHMARK(BM_Append)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScanThreeFields(benchmark::State& state) {
  table::Catalog catalog(*core::posix_env());
  table::OpenOptions options;
  options.read_only = true;
  auto t = catalog.open(table_path(), options);
  if (!t.ok() || (*t)->record_count() != kRecords) {
    t = core::Status::NotFound("rebuilding");
    build_table(catalog, kRecords);
    t = catalog.open(table_path(), options);
  }
  abort_on(t.status());
  table::Table& tab = **t;
  const size_t partno = *tab.field_index("PARTNO");
  const size_t qty = *tab.field_index("QTY");
  const size_t due = *tab.field_index("DUE");
  for (auto _ : state) {
    table::RecordScanner scanner(tab);
    core::Decimal total;
    int64_t text_bytes = 0;
    int64_t dated = 0;
    for (uint32_t r = 1; r <= tab.record_count(); ++r) {
      auto rec = scanner.record(r);
      abort_on(rec.status());
      auto a = tab.value(*rec, partno, r);
      auto b = tab.value(*rec, qty, r);
      auto c = tab.value(*rec, due, r);
      abort_on(a.status());
      abort_on(b.status());
      abort_on(c.status());
      text_bytes += static_cast<int64_t>(a->as_text().size());
      total = total + b->as_number();
      dated += c->as_date().empty() ? 0 : 1;
    }
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(text_bytes);
    benchmark::DoNotOptimize(dated);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * tab.record_count());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * tab.record_count() *
                          tab.record_length());
}
BENCHMARK(BM_ScanThreeFields)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
