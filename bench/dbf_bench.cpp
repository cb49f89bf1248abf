// Table throughput on a large generated table: appending 1,000,000 records of a
// 300-byte structure (each append with the header protocol: lock, count, record, count,
// unlock), and scanning them reading three fields; SQLite scanning the same rows
// reading the same three columns. The table is left in this run's folder (printed at
// the end, $TMPDIR/inv_dbf_bench.<hex>/parts.dbf) for bench/dbfread_scan.py, which
// times the same scan with Python's dbfread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/sqlite_util.h"
#include "platform/core/env.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"

namespace {

constexpr uint32_t kRecords = 1'000'000;

// Called separately by the build, the scans and main(), so it has to name the same folder
// throughout a run.
std::string bench_dir() { return bench_util::scratch_dir("inv_dbf_bench", true); }

std::string table_path() { return bench_dir() + "/parts.dbf"; }

// 1 (deleted flag) + 20 + 200 + 10 + 12 + 8 + 1 + 48 = 300 bytes a record.
std::vector<table::FieldSpec> fields() {
  using table::FieldType;
  // Date and logical fields give no length here; they take the 8 and 1 bytes in the sum above.
  // build_table() sets values by position in this list, so reordering the fields means changing
  // its indexes too.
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
  // Runs on each build, so it has to succeed when the folder is already there.
  abort_on(env.create_dir(bench_dir()));
  table::CreateOptions create;
  // BM_Append builds the table once per share mode at the same path, so the second build replaces
  // the first.
  create.overwrite = true;
  abort_on(table::create_table(catalog, table_path(), fields(), create));
  table::OpenOptions options;
  options.mode = mode;
  auto t = catalog.open(table_path(), options);
  abort_on(t.status());
  const core::Date due = *core::Date::from_ymd(2024, 3, 5);
  // One value per field, tied to its field by position. Description, date and location never
  // change, so they are set once here; the loop replaces only the four that vary.
  std::vector<table::FieldValue> values(7);
  for (size_t i = 0; i < values.size(); ++i) {
    values[i].field = i;
  }
  values[1].value = core::Value::text("Brake pad, front, heavy duty, for the county's plow trucks");
  values[4].value = core::Value::date(due);
  values[6].value = core::Value::text("GARAGE A / AISLE 4 / BIN 17");
  for (uint32_t i = 1; i <= n; ++i) {
    values[0].value = core::Value::text("P-" + std::to_string(i));
    // The number is in hundredths. For i = 123,456 the remainder is 23,456, stored as 234.56, so
    // the quantity stays below 1000.00.
    values[2].value = core::Value::number(core::Decimal::from_units(i % 100000, 2));
    // Ten-thousandths, reaching 7,000,000 units or 700.0000 at the last record. The LL makes the
    // product 64-bit.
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
    // Creating and opening the table and preparing the values are timed along with the appends.
    build_table(catalog, kRecords, mode);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecords * 300);
}
// Shared runs first and exclusive second, so the table left for the scan is the one from the
// exclusive build. One iteration already appends a million records.
BENCHMARK(BM_Append)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScanThreeFields(benchmark::State& state) {
  table::Catalog catalog(*core::posix_env());
  table::OpenOptions options;
  options.read_only = true;
  auto t = catalog.open(table_path(), options);
  // Uses the table left by BM_Append when it is complete. When a filter skipped that benchmark, or
  // the count differs, the table is built here, before timing.
  if (!t.ok() || (*t)->record_count() != kRecords) {
    // Overwriting the result lets go of the table opened above before build_table() replaces its
    // file. The message is never shown, because `t` is assigned again two lines down.
    t = core::Status::NotFound("rebuilding");
    build_table(catalog, kRecords);
    t = catalog.open(table_path(), options);
  }
  abort_on(t.status());
  table::Table& tab = **t;
  // Fields are looked up by name once, so the loop pays only for reading by number.
  const size_t partno = *tab.field_index("PARTNO");
  const size_t qty = *tab.field_index("QTY");
  const size_t due = *tab.field_index("DUE");
  for (auto _ : state) {
    // A new scanner for each pass, so no pass starts with what the last one had read.
    table::RecordScanner scanner(tab);
    core::Decimal total;
    int64_t text_bytes = 0;
    int64_t dated = 0;
    // Record numbers start at 1 and the last one equals the count, hence the inclusive bound.
    for (uint32_t r = 1; r <= tab.record_count(); ++r) {
      auto rec = scanner.record(r);
      abort_on(rec.status());
      auto a = tab.value(*rec, partno, r);
      auto b = tab.value(*rec, qty, r);
      auto c = tab.value(*rec, due, r);
      abort_on(a.status());
      abort_on(b.status());
      abort_on(c.status());
      // The three totals make the loop use each value it reads; passing them to DoNotOptimize
      // keeps the compiler from dropping that work.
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

// The same rows in SQLite (numbers as REAL, the date as its YYYYMMDD text), scanned
// by one statement reading the same three columns.
sqlite3* sqlite_parts() {
  // Loaded on the first call, before the caller's timed loop, and kept open until the program
  // ends.
  static sqlite3* db = [] {
    sqlite3* d = bench_util::open_sqlite(bench_dir() + "/parts.sqlite",
                                         "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                                         " PRAGMA cache_size=-65536;");
    bench_util::exec(d,
                     "CREATE TABLE parts (partno TEXT, descr TEXT, qty REAL, cost REAL, due TEXT,"
                     " active INTEGER, location TEXT)");
    bench_util::Statement ins(d, "INSERT INTO parts VALUES (?,?,?,?,?,?,?)");
    bench_util::exec(d, "BEGIN");
    for (uint32_t i = 1; i <= kRecords; ++i) {
      const std::string partno = "P-" + std::to_string(i);
      // SQLITE_TRANSIENT makes SQLite copy the text, since `partno` is destroyed at the end of
      // each pass. The literals further down last for the whole program and need no copy.
      sqlite3_bind_text(ins.get(), 1, partno.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins.get(), 2,
                        "Brake pad, front, heavy duty, for the county's plow trucks", -1,
                        SQLITE_STATIC);
      // The same amounts as in build_table(): i = 123,456 gives 23,456 / 100 = 234.56 here, and
      // the cost divides i * 7 by 10,000.
      sqlite3_bind_double(ins.get(), 3, static_cast<double>(i % 100000) / 100);
      sqlite3_bind_double(ins.get(), 4, static_cast<double>(i * 7LL) / 10000);
      sqlite3_bind_text(ins.get(), 5, "20240305", -1, SQLITE_STATIC);
      sqlite3_bind_int(ins.get(), 6, i % 3 == 0 ? 1 : 0);
      sqlite3_bind_text(ins.get(), 7, "GARAGE A / AISLE 4 / BIN 17", -1, SQLITE_STATIC);
      ins.step();
      ins.reset();
    }
    bench_util::exec(d, "COMMIT");
    return d;
  }();
  return db;
}

void BM_ScanThreeFields_SQLite(benchmark::State& state) {
  sqlite3* db = sqlite_parts();
  bench_util::Statement scan(db, "SELECT partno, qty, due FROM parts");
  for (auto _ : state) {
    double total = 0;
    int64_t text_bytes = 0;
    int64_t dated = 0;
    while (scan.step()) {
      // Reads the length without copying the text, much as the table scan adds up text sizes.
      text_bytes += sqlite3_column_bytes(scan.get(), 0);
      total += sqlite3_column_double(scan.get(), 1);
      dated += sqlite3_column_bytes(scan.get(), 2) > 0 ? 1 : 0;
    }
    // Puts the statement back at the first row; without it the next iteration would not begin a
    // clean pass.
    scan.reset();
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(text_bytes);
    benchmark::DoNotOptimize(dated);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_ScanThreeFields_SQLite)->Unit(benchmark::kMillisecond);

}  // namespace

// Written out instead of BENCHMARK_MAIN() so that the table's path can be printed after the
// benchmarks have finished. An argument the library does not know ends the program with 1 before
// anything runs.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("table for bench/dbfread_scan.py: %s\n", table_path().c_str());
  return 0;
}
