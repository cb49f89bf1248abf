// Data sessions on large generated tables:
//   - a filtered view over 1,000,000 records scrolled page by page: the matching record
//     numbers are materialised once (one pass over the table), then each page goes to
//     its rows and reads three fields of each, testing no record again;
//   - the commit of one line and one master record: in an optimistically buffered
//     session, seek the master by item + location, change its quantity, append a line,
//     commit both tables (locks, comparison with the disk, writes, tag updates);
//   - each with its SQLite peer over the same rows: the matching rowids collected by one
//     query, a page read by rowid, and the same seek, update and insert as one WAL
//     transaction (synchronous=NORMAL: no sync per commit, as ours).
// Tables live in this run's folder $TMPDIR/inv_session_bench.<hex>, built once per run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/sqlite_util.h"
#include "platform/core/decimal.h"
#include "platform/core/env.h"
#include "platform/data/session.h"
#include "platform/expr/record_keys.h"
#include "platform/table/structural_index.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"

namespace {

constexpr uint32_t kRecords = 1'000'000;
constexpr uint32_t kMasters = 100'000;
constexpr size_t kPageRows = 25;

std::string bench_dir() { return bench_util::scratch_dir("inv_session_bench"); }

using bench_util::abort_on;

bench_util::PosixCatalog& env() { return bench_util::posix_catalog(); }

std::string item_number(uint32_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "P%07u", i);
  return buf;
}

// 1 + 12 + 4 + 9 + 1 + 30 = 57 bytes a record.
std::vector<table::FieldSpec> part_fields() {
  using table::FieldType;
  return {{"TAGNUM", FieldType::kCharacter, 12},
          {"LOC", FieldType::kCharacter, 4},
          {"QTY", FieldType::kNumeric, 9, 2},
          {"ACTIVE", FieldType::kLogical, 0},
          {"DESCR", FieldType::kCharacter, 30}};
}

// Builds `path` with `n` part records (exclusive appends), then `tags`.
void build_parts(const std::string& path, uint32_t n, std::vector<table::TagDefinition> tags) {
  table::Catalog& catalog = env().catalog;
  abort_on(core::posix_env()->create_dir(bench_dir()));
  table::CreateOptions create;
  create.overwrite = true;
  abort_on(table::create_table(catalog, path, part_fields(), create));
  table::OpenOptions exclusive;
  exclusive.mode = table::ShareMode::kExclusive;
  auto t = catalog.open(path, exclusive);
  abort_on(t.status());
  std::vector<table::FieldValue> values(5);
  for (size_t i = 0; i < values.size(); ++i) {
    values[i].field = i;
  }
  values[4].value = core::Value::text("Brake pad, front, heavy duty");
  for (uint32_t i = 1; i <= n; ++i) {
    values[0].value = core::Value::text(item_number(i));
    values[1].value = core::Value::text(i % 2 == 0 ? "A" : "B");
    values[2].value = core::Value::number(core::Decimal::from_units(i % 100000, 2));
    values[3].value = core::Value::logical(i % 3 == 0);
    abort_on((*t)->append(values).status());
  }
  if (!tags.empty()) {
    abort_on(table::create_tags(**t, env().compiler, std::move(tags)));
  }
}

const std::string& big_table() {
  static const std::string path = [] {
    const std::string p = bench_dir() + "/parts.dbf";
    build_parts(p, kRecords, {});
    return p;
  }();
  return path;
}

// Materialising the rows of a filter that passes one record in three.
void BM_FilterMaterialise(benchmark::State& state) {
  const std::string& path = big_table();
  data::Session session(env().catalog);
  auto c = session.use(path);
  abort_on(c.status());
  for (auto _ : state) {
    abort_on((*c)->set_filter("active .AND. loc = 'A'"));
    auto n = (*c)->row_count();
    abort_on(n.status());
    benchmark::DoNotOptimize(*n);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_FilterMaterialise)->Unit(benchmark::kMillisecond);

// One page after the rows are materialised: go to each of its 25 rows and read three
// fields. Pages are taken in turn through the whole view.
void BM_FilterScrollPage(benchmark::State& state) {
  const std::string& path = big_table();
  data::Session session(env().catalog);
  auto c = session.use(path);
  abort_on(c.status());
  abort_on((*c)->set_filter("active .AND. loc = 'A'"));
  auto rows = (*c)->row_count();
  abort_on(rows.status());
  const size_t pages = *rows / kPageRows;
  size_t page = 0;
  for (auto _ : state) {
    for (size_t i = 1; i <= kPageRows; ++i) {
      abort_on((*c)->go_to_row(page * kPageRows + i));
      for (size_t f = 0; f < 3; ++f) {
        auto v = (*c)->get(f);
        abort_on(v.status());
        benchmark::DoNotOptimize(v->kind());
      }
    }
    page = (page + 1) % pages;
  }
  state.counters["rows"] = static_cast<double>(*rows);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPageRows);
}
BENCHMARK(BM_FilterScrollPage)->Unit(benchmark::kMicrosecond);

class NoQuestions : public data::CommitUi {
 public:
  bool ask_overwrite(std::string_view) override { return true; }
  void show_failure(std::string_view message) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::abort();
  }
};

// The commit of one posted line and its master record, both tables with tags.
void BM_CommitLineAndMaster(benchmark::State& state) {
  const std::string masters = bench_dir() + "/raw.dbf";
  const std::string lines = bench_dir() + "/rsal.dbf";
  build_parts(masters, kMasters, {{"RTAG", "tagnum+loc"}});
  build_parts(lines, kMasters, {{"TAGNUM", "tagnum"}});
  data::Session session(env().catalog);
  data::UseOptions o;
  o.buffering = data::Buffering::kOptimisticTable;
  o.order = "RTAG";
  auto raw = session.use(masters, o);
  abort_on(raw.status());
  o.order = "TAGNUM";
  auto rsal = session.use(lines, o);
  abort_on(rsal.status());
  NoQuestions ui;
  uint32_t i = 0;
  for (auto _ : state) {
    i = i % kMasters + 1;
    const std::string item = item_number(i);
    auto hit = (*raw)->seek(core::Value::text(item + std::string(12 - item.size(), ' ') +
                                              (i % 2 == 0 ? "A" : "B")));
    abort_on(hit.status());
    if (!*hit) {
      std::abort();
    }
    auto qty = (*raw)->get("qty");
    abort_on(qty.status());
    abort_on((*raw)->replace("qty", core::Value::number(qty->as_number() +
                                                        core::Decimal::from_int(1))));
    const data::Assignment line[] = {{"tagnum", core::Value::text(item)},
                                     {"loc", core::Value::text("A")},
                                     {"qty", core::Value::number(core::Decimal::from_int(1))}};
    abort_on((*rsal)->append(line));
    if (!session.commit_all(ui)) {
      std::abort();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CommitLineAndMaster)->Unit(benchmark::kMicrosecond);

// --- SQLite ---------------------------------------------------------------------------

using bench_util::exec;
using bench_util::Statement;

// `n` part rows as build_parts() writes them (QTY as REAL, ACTIVE 0 or 1), in table
// `name` of `db`, with `index` (column list) when not empty.
void load_parts(sqlite3* db, const std::string& name, uint32_t n, const std::string& index) {
  exec(db, "CREATE TABLE " + name +
               " (tagnum TEXT, loc TEXT, qty REAL, active INTEGER, descr TEXT)");
  Statement ins(db, "INSERT INTO " + name + " VALUES (?,?,?,?,?)");
  exec(db, "BEGIN");
  for (uint32_t i = 1; i <= n; ++i) {
    const std::string item = item_number(i);
    sqlite3_bind_text(ins.get(), 1, item.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins.get(), 2, i % 2 == 0 ? "A" : "B", -1, SQLITE_STATIC);
    sqlite3_bind_double(ins.get(), 3, static_cast<double>(i % 100000) / 100);
    sqlite3_bind_int(ins.get(), 4, i % 3 == 0 ? 1 : 0);
    sqlite3_bind_text(ins.get(), 5, "Brake pad, front, heavy duty", -1, SQLITE_STATIC);
    ins.step();
    ins.reset();
  }
  if (!index.empty()) {
    exec(db, "CREATE INDEX " + name + "_tag ON " + name + " (" + index + ")");
  }
  exec(db, "COMMIT");
}

sqlite3* sqlite_big() {
  static sqlite3* db = [] {
    sqlite3* d = bench_util::open_sqlite(bench_dir() + "/parts.sqlite",
                                         "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                         " PRAGMA cache_size=-65536;");
    load_parts(d, "parts", kRecords, "");
    return d;
  }();
  return db;
}

std::vector<int64_t> sqlite_matches(sqlite3* db) {
  Statement q(db, "SELECT rowid FROM parts WHERE active AND loc = 'A'");
  std::vector<int64_t> rows;
  while (q.step()) {
    rows.push_back(sqlite3_column_int64(q.get(), 0));
  }
  return rows;
}

void BM_FilterMaterialise_SQLite(benchmark::State& state) {
  sqlite3* db = sqlite_big();
  for (auto _ : state) {
    const std::vector<int64_t> rows = sqlite_matches(db);
    benchmark::DoNotOptimize(rows.size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_FilterMaterialise_SQLite)->Unit(benchmark::kMillisecond);

void BM_FilterScrollPage_SQLite(benchmark::State& state) {
  sqlite3* db = sqlite_big();
  const std::vector<int64_t> rows = sqlite_matches(db);
  const size_t pages = rows.size() / kPageRows;
  Statement row(db, "SELECT tagnum, loc, qty FROM parts WHERE rowid = ?");
  size_t page = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < kPageRows; ++i) {
      sqlite3_bind_int64(row.get(), 1, rows[page * kPageRows + i]);
      if (!row.step()) {
        std::abort();
      }
      for (int f = 0; f < 3; ++f) {
        benchmark::DoNotOptimize(sqlite3_column_type(row.get(), f));
        benchmark::DoNotOptimize(sqlite3_column_text(row.get(), f));
      }
      row.reset();
    }
    page = (page + 1) % pages;
  }
  state.counters["rows"] = static_cast<double>(rows.size());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPageRows);
}
BENCHMARK(BM_FilterScrollPage_SQLite)->Unit(benchmark::kMicrosecond);

void BM_CommitLineAndMaster_SQLite(benchmark::State& state) {
  sqlite3* db = bench_util::open_sqlite(bench_dir() + "/commit.sqlite",
                                        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                        " PRAGMA cache_size=-65536;");
  load_parts(db, "raw", kMasters, "tagnum, loc");
  load_parts(db, "rsal", kMasters, "tagnum");
  Statement seek(db, "SELECT rowid, qty FROM raw WHERE tagnum = ? AND loc = ?");
  Statement update(db, "UPDATE raw SET qty = ? WHERE rowid = ?");
  Statement append(db, "INSERT INTO rsal (tagnum, loc, qty) VALUES (?, 'A', 1)");
  Statement begin(db, "BEGIN IMMEDIATE");
  Statement commit(db, "COMMIT");
  uint32_t i = 0;
  for (auto _ : state) {
    i = i % kMasters + 1;
    const std::string item = item_number(i);
    begin.step();
    begin.reset();
    sqlite3_bind_text(seek.get(), 1, item.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(seek.get(), 2, i % 2 == 0 ? "A" : "B", -1, SQLITE_STATIC);
    if (!seek.step()) {
      std::abort();
    }
    const int64_t rowid = sqlite3_column_int64(seek.get(), 0);
    const double qty = sqlite3_column_double(seek.get(), 1);
    seek.reset();
    sqlite3_bind_double(update.get(), 1, qty + 1);
    sqlite3_bind_int64(update.get(), 2, rowid);
    update.step();
    update.reset();
    sqlite3_bind_text(append.get(), 1, item.c_str(), -1, SQLITE_TRANSIENT);
    append.step();
    append.reset();
    commit.step();
    commit.reset();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  sqlite3_close(db);
}
BENCHMARK(BM_CommitLineAndMaster_SQLite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
