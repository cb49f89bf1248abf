// Compound index engine against SQLite on the same work: 10 tags (indexes) over the
// same 1,000,000 rows of keys, 1,000,000 random exact seeks, one full traversal.
//
// Both sides work on real files in one temporary folder and neither syncs during the
// measured work. The SQLite side stores each key as the BLOB of our encoded key bytes
// (so both compare the same bytes with memcmp), builds its indexes with CREATE INDEX
// on an already filled table (as our tags are built from an existing table), and uses
// a 64 MB page cache and in-memory temporary storage (ours: a 64 MB node cache and an
// in-memory sort). Seeks and scans come in two forms on each side: one lock per call
// (our shared mode; SQLite's autocommit statements) and under one held lock (our
// Batch; an SQLite read transaction).
//
//   cmake -S . -B build-cdx-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-cdx-rel --target cdx_bench && build-cdx-rel/bench/cdx_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/core/env.h"
#include "platform/table/cdx_file.h"
#include "platform/table/index_key.h"

namespace {

// Row numbers become record numbers by adding 1, so the records run from 1 to 1,000,000. Both
// scans abort when they visit any other number of entries.
constexpr size_t kRows = 1'000'000;
constexpr size_t kSeeks = 1'000'000;

// One tag's keys laid end to end in a single string, with no separators or terminators. Key n
// starts at n * len, so row 3 of a 10-byte column starts at byte 30, and every reader has to pass
// `len` along with the pointer.
struct Column {
  const char* name;
  table::KeyType type;
  uint32_t len;
  std::string bytes;  // kRows keys of `len` bytes, row order
  // The pointer stays good only while `bytes` is not resized. After make_data() nothing here
  // changes it, which is what lets the SQLite side bind keys without copying them.
  const char* key(size_t row) const { return bytes.data() + row * len; }
};

struct Data {
  std::vector<Column> cols;
  // Drawn with repetition from the existing rows, so a row can be sought more than once and each
  // sought key is present in the index.
  std::vector<uint32_t> probes;  // rows whose keys the seeks look for
  std::filesystem::path dir;
  std::string cdx_path;
  std::string db_path;
};

std::string padded(const std::string& s, uint32_t len) { return table::character_key(s, len); }

Data make_data() {
  Data d;
  // The fixed seed makes the data repeatable. All random values come from this one sequence, so
  // adding, removing or reordering a draw changes every value after it.
  std::mt19937_64 rng(42);
  auto r = [&](uint64_t n) { return rng() % n; };
  // A shuffled list of 0 to 999,999 gives part numbers that are unique but in no order relative to
  // the record numbers, so the PARTNO build really has to sort.
  std::vector<uint32_t> perm(kRows);
  for (uint32_t i = 0; i < kRows; ++i) {
    perm[i] = i;
  }
  std::shuffle(perm.begin(), perm.end(), rng);
  // The row loop below fills these columns by position, so the order here must match the indexes
  // it uses. Each `len` must equal the size of the key appended there, or Column::key() would
  // point into the wrong row.
  d.cols = {{"PARTNO", table::KeyType::kCharacter, 10, {}},
            {"NAME", table::KeyType::kCharacter, 20, {}},
            {"DESCR", table::KeyType::kCharacter, 30, {}},
            {"VENDOR", table::KeyType::kCharacter, 8, {}},
            {"LOCATION", table::KeyType::kCharacter, 12, {}},
            {"NOTE", table::KeyType::kCharacter, 40, {}},
            {"PRICE", table::KeyType::kNumeric, 8, {}},
            {"QTY", table::KeyType::kNumeric, 8, {}},
            {"RECEIVED", table::KeyType::kDate, 8, {}},
            {"ITEMID", table::KeyType::kInteger, 4, {}}};
  // Reserves the exact final size, 10,000,000 bytes for PARTNO for example, so the appends below
  // never reallocate.
  for (Column& c : d.cols) {
    c.bytes.reserve(kRows * c.len);
  }
  char buf[64];
  for (size_t row = 0; row < kRows; ++row) {
    // A perm value of 42 gives "P0000042", eight characters, which is then padded to the column's
    // ten.
    std::snprintf(buf, sizeof buf, "P%07u", perm[row]);
    d.cols[0].bytes += padded(buf, 10);
    // 200,000 possible names over 1,000,000 rows give about five rows per name, so this tag holds
    // many duplicate keys. "GASKET " takes seven bytes, which puts the first digit at byte 7, the
    // one both scans read.
    std::snprintf(buf, sizeof buf, "GASKET %llu", static_cast<unsigned long long>(r(200000)));
    d.cols[1].bytes += padded(buf, 20);
    std::snprintf(buf, sizeof buf, "HOSE CLAMP %llu MM STEEL", static_cast<unsigned long long>(r(500000)));
    d.cols[2].bytes += padded(buf, 30);
    std::snprintf(buf, sizeof buf, "V%llu", static_cast<unsigned long long>(r(5000)));
    d.cols[3].bytes += padded(buf, 8);
    std::snprintf(buf, sizeof buf, "BIN-%llu", static_cast<unsigned long long>(r(20000)));
    d.cols[4].bytes += padded(buf, 12);
    std::snprintf(buf, sizeof buf, "ROAD DEPARTMENT STOCK ITEM %llu", static_cast<unsigned long long>(r(100000)));
    d.cols[5].bytes += padded(buf, 40);
    // Whole cents divided by 100, so prices run from 0.00 to 999.99.
    d.cols[6].bytes += table::double_key(static_cast<double>(r(100000)) / 100.0);
    d.cols[7].bytes += table::double_key(static_cast<double>(r(1000)));
    // The dates fall on 3650 consecutive days, about 274 rows for each date.
    d.cols[8].bytes += table::date_key(core::Date::from_jdn(2451545 + static_cast<int64_t>(r(3650))));
    // Equal to the record number, so this tag's keys are unique and arrive already in ascending
    // order.
    d.cols[9].bytes += table::integer_key(static_cast<int32_t>(row + 1));
  }
  // Drawn after all the rows, so changing kSeeks leaves the table's contents as they were.
  d.probes.resize(kSeeks);
  for (uint32_t& p : d.probes) {
    p = static_cast<uint32_t>(r(kRows));
  }
  d.dir = bench_util::scratch_dir("inv_cdx_bench");
  d.cdx_path = (d.dir / "items.cdx").string();
  d.db_path = (d.dir / "items.db").string();
  return d;
}

// Generated on the first call and kept until the program ends, so references and key pointers into
// it stay valid across benchmarks. Callers reach it before their timed loops, which keeps the
// generation out of the measurements.
Data& data() {
  static Data d = make_data();
  return d;
}

// Aborts in every build type, unlike assert, so a Release run cannot go on to report times for
// work that failed.
void check(const core::Status& s) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s\n", s.to_string().c_str());
    std::abort();
  }
}

// Takes the three codes that mean success: SQLITE_OK from prepare and exec, SQLITE_DONE from a
// finished insert, and SQLITE_ROW from a step that yields data.
void check_sql(sqlite3* db, int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

void exec(sqlite3* db, const std::string& sql) {
  check_sql(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
}

// ---------------------------------------------------------------- our side

void build_cdx(const std::string& path) {
  const Data& d = data();
  // BM_CdxBuild10Tags passes the same path in each iteration, so create() has to accept a file
  // that already exists there; otherwise check() ends the run.
  auto cdx = table::CdxFile::create(*core::posix_env(), path);
  check(cdx.status());
  for (const Column& c : d.cols) {
    table::TagLayout spec;
    spec.name = c.name;
    spec.key_expression = c.name;
    spec.key_type = c.type;
    // Only character tags state a length. PARTNO passes 10, while PRICE passes 0 although its keys
    // take 8 bytes.
    spec.key_length = c.type == table::KeyType::kCharacter ? c.len : 0;
    check((*cdx)->create_tag(spec));
    // Made afresh for each tag because build_tag() takes the list by move. Copying a million keys
    // into it is part of the measured build time.
    table::KeyList keys;
    keys.reserve(kRows);
    for (size_t row = 0; row < kRows; ++row) {
      keys.emplace_back(std::string(c.key(row), c.len), static_cast<uint32_t>(row + 1));
    }
    check((*cdx)->build_tag(c.name, std::move(keys)));
  }
}

// Builds the shared items.cdx on the first call only, then opens a new handle on it for each
// caller in the requested mode. Callers do this before their timed loop.
std::unique_ptr<table::CdxFile> built_cdx(bool shared) {
  static bool built = false;
  if (!built) {
    build_cdx(data().cdx_path);
    built = true;
  }
  table::CdxOptions options;
  options.shared = shared;
  auto cdx = table::CdxFile::open(*core::posix_env(), data().cdx_path, options);
  check(cdx.status());
  return std::move(cdx).value();
}

void BM_CdxBuild10Tags(benchmark::State& state) {
  // Kept apart from items.cdx so that rebuilding never touches the file the seeks and scans use.
  // Calling data() here also generates the rows before timing starts.
  const std::string path = (data().dir / "build.cdx").string();
  for (auto _ : state) {
    build_cdx(path);
  }
  // Counts index entries, not rows: 1,000,000 rows times 10 tags is 10,000,000 items an iteration.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows * data().cols.size()));
  std::filesystem::remove(path);
}

void cdx_seeks(benchmark::State& state, bool shared, bool batch) {
  auto cdx = built_cdx(shared);
  const Column& c = data().cols[0];
  for (auto _ : state) {
    // Lives for one iteration, so taking and releasing the batch is timed once per million seeks.
    // Without `batch` it stays empty and each seek does its own locking.
    std::optional<table::CdxFile::Batch> held;
    if (batch) {
      held.emplace(std::move(cdx->begin_batch()).value());
    }
    uint64_t sum = 0;
    for (uint32_t row : data().probes) {
      auto r = cdx->seek(c.name, std::string_view(c.key(row), c.len));
      // Adds the record number found; a failed seek or a missing key adds 0. Record numbers start
      // at 1, so a zero sum below means that not one seek found its key.
      sum += r.ok() && r->has_value() ? **r : 0;
    }
    benchmark::DoNotOptimize(sum);
    if (sum == 0) {
      std::abort();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSeeks));
}

void BM_CdxSeekShared(benchmark::State& state) { cdx_seeks(state, true, false); }
void BM_CdxSeekBatch(benchmark::State& state) { cdx_seeks(state, true, true); }
void BM_CdxSeekExclusive(benchmark::State& state) { cdx_seeks(state, false, false); }

void cdx_scan(benchmark::State& state, bool batch) {
  auto cdx = built_cdx(true);
  for (auto _ : state) {
    std::optional<table::CdxFile::Batch> held;
    if (batch) {
      held.emplace(std::move(cdx->begin_batch()).value());
    }
    auto c = std::move(cdx->cursor("NAME")).value();
    uint64_t n = 0;
    uint64_t sum = 0;
    // The loop stops at the end of the tag and also on an error. The count check afterwards tells
    // the two apart, since an early stop leaves n below kRows.
    for (auto on = c.first(); on.ok() && *on; on = c.next()) {
      // Reading one key byte as well as the record number makes each step deliver the key itself.
      // For "GASKET 123" byte 7 is '1'. BM_SqliteScan does the same sum.
      sum += c.recno() + static_cast<uint8_t>(c.key()[7]);
      ++n;
    }
    benchmark::DoNotOptimize(sum);
    if (n != kRows) {
      std::abort();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

void BM_CdxScanShared(benchmark::State& state) { cdx_scan(state, false); }
void BM_CdxScanBatch(benchmark::State& state) { cdx_scan(state, true); }

// ---------------------------------------------------------------- SQLite

sqlite3* open_db(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    std::abort();
  }
  // These settings belong to the connection and are not stored in the file, so they have to be
  // repeated on each open.
  exec(db, "PRAGMA synchronous=OFF");
  // A negative cache size is counted in KiB: 65536 KiB is 64 MB.
  exec(db, "PRAGMA cache_size=-65536");
  exec(db, "PRAGMA temp_store=MEMORY");
  return db;
}

// A fresh database with the table filled (not measured by the build benchmark).
sqlite3* filled_db(const std::string& path) {
  const Data& d = data();
  // The build benchmark reuses its path, and CREATE TABLE would fail on a database that already
  // has the table.
  std::filesystem::remove(path);
  sqlite3* db = open_db(path);
  // An INTEGER PRIMARY KEY is SQLite's own rowid, which each index entry already carries. The seek
  // and scan queries can therefore be answered from the index without visiting the table.
  std::string create = "CREATE TABLE t(id INTEGER PRIMARY KEY";
  std::string insert = "INSERT INTO t VALUES(?1";
  for (size_t i = 0; i < d.cols.size(); ++i) {
    create += std::string(", ") + d.cols[i].name + " BLOB";
    // Parameter 1 is the id, so column 0 takes ?2 and column 9 takes ?11.
    insert += ", ?" + std::to_string(i + 2);
  }
  exec(db, create + ")");
  // One transaction around all the inserts saves a commit for each of the million rows.
  exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  check_sql(db, sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &st, nullptr));
  for (size_t row = 0; row < kRows; ++row) {
    sqlite3_bind_int64(st, 1, static_cast<int64_t>(row + 1));
    for (size_t i = 0; i < d.cols.size(); ++i) {
      // SQLITE_STATIC tells SQLite not to copy the bytes. That holds because they belong to
      // data(), which outlives the statement.
      sqlite3_bind_blob(st, static_cast<int>(i + 2), d.cols[i].key(row),
                        static_cast<int>(d.cols[i].len), SQLITE_STATIC);
    }
    check_sql(db, sqlite3_step(st));
    // A statement has to be reset before its parameters can be bound again.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  exec(db, "COMMIT");
  return db;
}

void create_indexes(sqlite3* db) {
  for (const Column& c : data().cols) {
    exec(db, std::string("CREATE INDEX ix_") + c.name + " ON t(" + c.name + ")");
  }
}

// The SQLite counterpart of built_cdx(): items.db is filled and indexed once, closed, and then
// opened anew for each caller, who must close the connection.
sqlite3* built_db() {
  static bool built = false;
  if (!built) {
    sqlite3* db = filled_db(data().db_path);
    create_indexes(db);
    sqlite3_close(db);
    built = true;
  }
  return open_db(data().db_path);
}

void BM_SqliteBuild10Indexes(benchmark::State& state) {
  const std::string path = (data().dir / "build.db").string();
  for (auto _ : state) {
    // Only create_indexes() is timed. Filling the table and closing the database happen while the
    // clock is stopped.
    state.PauseTiming();
    sqlite3* db = filled_db(path);
    state.ResumeTiming();
    create_indexes(db);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows * data().cols.size()));
  std::filesystem::remove(path);
}

void sqlite_seeks(benchmark::State& state, bool transaction) {
  sqlite3* db = built_db();
  const Column& c = data().cols[0];
  sqlite3_stmt* st = nullptr;
  // Asks for the lowest id with the key, a single record like the one cdx->seek() returns. The
  // statement is prepared once, so parsing is not part of the seek time.
  check_sql(db, sqlite3_prepare_v2(db, "SELECT id FROM t WHERE PARTNO = ?1 ORDER BY PARTNO, id LIMIT 1",
                                   -1, &st, nullptr));
  for (auto _ : state) {
    if (transaction) {
      // One read transaction around all the seeks keeps the lock between statements; without it
      // each step and reset is a transaction of its own.
      exec(db, "BEGIN");
    }
    uint64_t sum = 0;
    for (uint32_t row : data().probes) {
      sqlite3_bind_blob(st, 1, c.key(row), static_cast<int>(c.len), SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) {
        sum += static_cast<uint64_t>(sqlite3_column_int64(st, 0));
      }
      sqlite3_reset(st);
    }
    if (transaction) {
      exec(db, "COMMIT");
    }
    benchmark::DoNotOptimize(sum);
    if (sum == 0) {
      std::abort();
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSeeks));
}

void BM_SqliteSeekAutocommit(benchmark::State& state) { sqlite_seeks(state, false); }
void BM_SqliteSeekTransaction(benchmark::State& state) { sqlite_seeks(state, true); }

void BM_SqliteScan(benchmark::State& state) {
  sqlite3* db = built_db();
  sqlite3_stmt* st = nullptr;
  // INDEXED BY makes the prepare fail if ix_NAME cannot be used, so this can never quietly turn
  // into a table scan with a sort. The ordering is the index's own: the name, then the id.
  check_sql(db, sqlite3_prepare_v2(db, "SELECT NAME, id FROM t INDEXED BY ix_NAME ORDER BY NAME, id",
                                   -1, &st, nullptr));
  for (auto _ : state) {
    uint64_t n = 0;
    uint64_t sum = 0;
    // Any result other than a row ends the loop, errors included; the count check below catches a
    // scan cut short.
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto* k = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
      sum += static_cast<uint64_t>(sqlite3_column_int64(st, 1)) + k[7];
      ++n;
    }
    // Rewinds the statement so that the next iteration starts again at the first row.
    sqlite3_reset(st);
    benchmark::DoNotOptimize(sum);
    if (n != kRows) {
      std::abort();
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

}  // namespace

// The iteration counts are fixed because one pass is already long; the library would otherwise
// choose its own number of repeats.
BENCHMARK(BM_CdxBuild10Tags)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SqliteBuild10Indexes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CdxSeekShared)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteSeekAutocommit)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CdxSeekBatch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CdxSeekExclusive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteSeekTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CdxScanShared)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CdxScanBatch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteScan)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
