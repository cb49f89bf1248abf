// Tags on a large table, through the table API, side by side with SQLite doing the
// same work on the same rows:
//   - building 10 tags on a 1,000,000-record table (ours: one pass over the records,
//     one sort per tag; also one tag at a time) against 10 CREATE INDEX;
//   - 1,000,000 random exact seeks of present keys (TagCursor::seek against a prepared
//     SELECT rowid ... WHERE tagnum = ?), with the table shared (the index lock and
//     the change check on every call) and exclusive (no locks; SQLite's exclusive
//     locking mode);
//   - a full traversal in tag order (first/next against SELECT rowid ORDER BY tagnum).
// The files live in $TMPDIR/inv_table_index_bench and are rebuilt on every run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/core/env.h"
#include "platform/expr/record_keys.h"
#include "platform/table/structural_index.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"

#include <sqlite3.h>

namespace {

constexpr uint32_t kRecords = 1'000'000;
constexpr uint32_t kSeeks = 1'000'000;

using bench_util::abort_on;

std::string bench_dir() { return bench_util::scratch_dir("inv_table_index_bench"); }

// One generated record. Both writers read the same rows, so the table and the SQLite database hold
// the same values. qty_cents has two implied decimals: 12345 stands for 123.45.
struct Row {
  std::string tagnum;
  std::string tagnum2;
  std::string loc;
  std::string descr;
  core::Date rcvdate;
  int64_t supnum = 0;
  int64_t qty_cents = 0;
};

// Listed in the same order as index_sql(), so each tag has its SQLite counterpart at the same
// position. The build benchmarks multiply by a literal 10, which has to follow the length of this
// list. The seeks and traversals open the tag TAGNUM by name.
const std::vector<table::TagDefinition>& tag_definitions() {
  static const std::vector<table::TagDefinition> defs = {
      {"TAGNUM", "tagnum"},
      {"TAGLOC", "tagnum+loc"},
      {"RCVD", "DTOS(rcvdate)"},
      {"SUPTAG", "STR(supnum,7)+tagnum+loc"},
      {"TAG2", "UPPER(tagnum2)"},
      {"QTY", "qty"},
      {"RDATE", "rcvdate"},
      {"LOCDESC", "loc+tagnum", "", table::TagKind::kRegular, true},
      {"LIVE", "tagnum", ".NOT.DELETED()"},
      {"DESCR", "UPPER(descr)"},
  };
  return defs;
}

// The same rows, the table file and the SQLite database, made once per run.
struct Data {
  // Row i becomes record i + 1 of the table and rowid i + 1 in SQLite, since both writers insert
  // in this order. The seek checks depend on it.
  std::vector<Row> rows;
  std::vector<uint32_t> seek_rows;  // 0-based row of each seek
  std::string table_path;
  std::string sqlite_path;
  // The catalog is given a pointer to this compiler, so it is declared first: members are
  // destroyed in reverse order, and the catalog goes before the compiler does.
  expr::RecordKeyCompiler compiler;
  std::unique_ptr<table::Catalog> catalog;

  Data() {
    // Starting from an empty folder matters because CREATE TABLE in write_sqlite() fails if parts
    // already exists.
    std::filesystem::remove_all(bench_dir());
    std::filesystem::create_directories(bench_dir());
    table_path = bench_dir() + "/parts.dbf";
    sqlite_path = bench_dir() + "/parts.sqlite";
    catalog = std::make_unique<table::Catalog>(*core::posix_env());
    catalog->set_key_compiler(&compiler);

    // The seed is fixed so that repeated runs work on the same rows. All the data comes from this
    // one generator, so adding or moving a draw changes every value drawn after it.
    std::mt19937_64 rng(20240305);
    std::vector<uint32_t> ids(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) {
      ids[i] = i;
    }
    // A shuffled permutation gives each row a different tagnum, in an order unrelated to record
    // order. Uniqueness lets a seek be checked against one exact record, and the shuffle keeps a
    // tag-order traversal from simply following the file.
    std::shuffle(ids.begin(), ids.end(), rng);
    static const char* words[] = {"bolt",  "washer",  "hose",   "filter", "blade",
                                  "chain", "bearing", "gasket", "valve",  "spring"};
    const core::Date base = *core::Date::from_ymd(2015, 1, 1);
    rows.resize(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) {
      Row& r = rows[i];
      char buf[16];
      // Zero padding makes text order equal numeric order: id 42 becomes P0000042. The eight
      // characters fit both buf and the ten-wide field.
      std::snprintf(buf, sizeof buf, "P%07u", ids[i]);
      r.tagnum = buf;
      // With 200,000 possible values over 1,000,000 rows, each value occurs about five times, so
      // TAG2 has many duplicate keys. The lowercase x gives UPPER() something to change.
      std::snprintf(buf, sizeof buf, "x%06u", static_cast<unsigned>(rng() % 200000));
      r.tagnum2 = buf;
      std::snprintf(buf, sizeof buf, "L%02u", static_cast<unsigned>(rng() % 60));
      r.loc = buf;
      r.descr = std::string(words[rng() % 10]) + " " + std::to_string(rng() % 5000) + " " +
                words[rng() % 10];
      // About one row in 50 has an empty date; the others fall 0 to 3649 days after the base, from
      // 2015-01-01 to 2024-12-28.
      r.rcvdate =
          rng() % 50 == 0 ? core::Date() : base.plus_days(static_cast<int64_t>(rng() % 3650));
      r.supnum = static_cast<int64_t>(rng() % 20000);
      // The range is -100000 to 1899999, that is -1000.00 to 18999.99, so negative keys are
      // indexed too and the longest value fits the ten-wide QTY field.
      r.qty_cents = static_cast<int64_t>(rng() % 2000000) - 100000;
    }
    seek_rows.resize(kSeeks);
    // Rows are drawn with replacement, so some keys are sought more than once and others not at
    // all. Each one exists, so a miss is an error.
    for (uint32_t& s : seek_rows) {
      s = static_cast<uint32_t>(rng() % kRecords);
    }
    write_table();
    write_sqlite();
  }

  void write_table() {
    using table::FieldType;
    abort_on(table::create_table(*catalog, table_path,
                                 {{"TAGNUM", FieldType::kCharacter, 10},
                                  {"TAGNUM2", FieldType::kCharacter, 10},
                                  {"LOC", FieldType::kCharacter, 4},
                                  {"DESCR", FieldType::kCharacter, 30},
                                  {"RCVDATE", FieldType::kDate},
                                  {"SUPNUM", FieldType::kNumeric, 7},
                                  {"QTY", FieldType::kNumeric, 10, 2}}));
    auto t = open(true);
    std::vector<table::FieldValue> values(7);
    // The field numbers are set once and follow the order of the create_table() list above; the
    // loop below replaces only the values. Reordering that list means reordering the assignments
    // as well.
    for (size_t i = 0; i < values.size(); ++i) {
      values[i].field = i;
    }
    for (const Row& r : rows) {
      values[0].value = core::Value::text(r.tagnum);
      values[1].value = core::Value::text(r.tagnum2);
      values[2].value = core::Value::text(r.loc);
      values[3].value = core::Value::text(r.descr);
      values[4].value = core::Value::date(r.rcvdate);
      values[5].value = core::Value::number(core::Decimal::from_int(r.supnum));
      // Built from whole units and a scale, so 12345 becomes exactly 123.45 without passing
      // through a double.
      values[6].value = core::Value::number(core::Decimal::from_units(r.qty_cents, 2));
      abort_on(t->append(values).status());
    }
  }

  std::shared_ptr<table::Table> open(bool exclusive) {
    table::OpenOptions o;
    o.mode = exclusive ? table::ShareMode::kExclusive : table::ShareMode::kShared;
    auto t = catalog->open(table_path, o);
    abort_on(t.status());
    return *t;
  }

  // The table with its 10 tags built (once).
  void ensure_tags() {
    // This handle lasts only for the method. Callers run it before they open their own, which may
    // be a shared one.
    auto t = open(true);
    // Only the flag is tested, not which tags exist. A finished build benchmark leaves its tags
    // behind, and they are then reused here.
    if (!t->has_structural_index_flag()) {
      abort_on(table::create_tags(*t, compiler, tag_definitions()));
    }
  }

  static void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), err != nullptr ? err : "?");
      std::abort();
    }
  }

  // Each string must start with exactly "CREATE INDEX " and then the index name:
  // ensure_sqlite_indexes() cuts off that prefix and the build benchmark takes the name from
  // position 13. i_rcvd and i_rdate cover the same column because dates are stored as their dtos()
  // text.
  static std::vector<std::string> index_sql() {
    return {"CREATE INDEX i_tagnum ON parts(tagnum)",
            "CREATE INDEX i_tagloc ON parts(tagnum, loc)",
            "CREATE INDEX i_rcvd ON parts(rcvdate)",
            "CREATE INDEX i_suptag ON parts(supnum, tagnum, loc)",
            "CREATE INDEX i_tag2 ON parts(upper(tagnum2))",
            "CREATE INDEX i_qty ON parts(qty)",
            "CREATE INDEX i_rdate ON parts(rcvdate)",
            "CREATE INDEX i_locdesc ON parts(loc DESC, tagnum DESC)",
            "CREATE INDEX i_live ON parts(tagnum) WHERE deleted = 0",
            "CREATE INDEX i_descr ON parts(upper(descr))"};
  }

  // The caller closes the connection. Both settings belong to the connection and not to the file,
  // so they are made on every open.
  sqlite3* open_sqlite(bool exclusive) const {
    sqlite3* db = nullptr;
    if (sqlite3_open(sqlite_path.c_str(), &db) != SQLITE_OK) {
      std::abort();
    }
    // The same page cache budget as the index file's node cache.
    exec(db, "PRAGMA cache_size = -65536");
    // In this mode the connection keeps its file locks between statements instead of taking and
    // dropping them for each one.
    if (exclusive) {
      exec(db, "PRAGMA locking_mode = EXCLUSIVE");
    }
    return db;
  }

  void write_sqlite() {
    sqlite3* db = open_sqlite(false);
    exec(db,
         "CREATE TABLE parts(tagnum TEXT, tagnum2 TEXT, loc TEXT, descr TEXT, rcvdate TEXT, "
         "supnum INTEGER, qty NUMERIC, deleted INTEGER)");
    // One transaction around all the inserts; otherwise each row would be a commit of its own.
    exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    // The literal 0 fills the deleted column, so the partial index i_live covers every row.
    sqlite3_prepare_v2(db, "INSERT INTO parts VALUES(?,?,?,?,?,?,?,0)", -1, &ins, nullptr);
    for (const Row& r : rows) {
      sqlite3_bind_text(ins, 1, r.tagnum.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 2, r.tagnum2.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 3, r.loc.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 4, r.descr.c_str(), -1, SQLITE_STATIC);
      const std::string d = r.rcvdate.dtos();
      // d ends with this pass of the loop while the binding stays until the next one, so SQLite
      // makes its own copy. The strings above live in rows and can be bound without copying.
      sqlite3_bind_text(ins, 5, d.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(ins, 6, r.supnum);
      sqlite3_bind_double(ins, 7, static_cast<double>(r.qty_cents) / 100.0);
      if (sqlite3_step(ins) != SQLITE_DONE) {
        std::abort();
      }
      // A statement that has been stepped must be reset before new values can be bound to it.
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    exec(db, "COMMIT");
    sqlite3_close(db);
  }

  void ensure_sqlite_indexes() const {
    sqlite3* db = open_sqlite(false);
    exec(db, "BEGIN");
    for (const std::string& sql : index_sql()) {
      // "CREATE INDEX i_qty ON parts(qty)" becomes "CREATE INDEX IF NOT EXISTS i_qty ON
      // parts(qty)", so later calls leave existing indexes alone.
      exec(db, "CREATE INDEX IF NOT EXISTS " + sql.substr(std::string("CREATE INDEX ").size()));
    }
    exec(db, "COMMIT");
    sqlite3_close(db);
  }
};

// The data is made on the first call. Each benchmark calls this ahead of its timing loop, so that
// cost is not measured.
Data& data() {
  static Data d;
  return d;
}

// --- building -------------------------------------------------------------------------

// Each benchmark runs once over a shared and once over an exclusive open.
void shared_and_exclusive(benchmark::internal::Benchmark* b) {
  // The argument is read back through state.range(0): 0 opens shared, 1 exclusive.
  b->Arg(0)
      ->Arg(1)
      ->ArgName("exclusive")
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2)
      ->UseRealTime();
}

void BM_Build10Tags_OnePass(benchmark::State& state) {
  Data& d = data();
  auto t = d.open(true);
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration has to start without an index, and removing the previous one is kept out of
    // the timing.
    abort_on(table::detach_index(*t));
    state.ResumeTiming();
    abort_on(table::create_tags(*t, d.compiler, tag_definitions()));
  }
  // One item is one record in one tag: two iterations count 2 x 1,000,000 x 10 = 20,000,000.
  state.SetItemsProcessed(state.iterations() * kRecords * 10);
}
BENCHMARK(BM_Build10Tags_OnePass)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_Build10Tags_OneByOne(benchmark::State& state) {
  Data& d = data();
  auto t = d.open(true);
  for (auto _ : state) {
    state.PauseTiming();
    abort_on(table::detach_index(*t));
    state.ResumeTiming();
    // Same start and same tags as the one-pass benchmark, but with a separate create_tag() call
    // for each, so the difference shows what sharing the pass saves.
    for (const table::TagDefinition& def : tag_definitions()) {
      abort_on(table::create_tag(*t, d.compiler, def));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords * 10);
}
BENCHMARK(BM_Build10Tags_OneByOne)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_Build10Indexes_SQLite(benchmark::State& state) {
  Data& d = data();
  sqlite3* db = d.open_sqlite(false);
  for (auto _ : state) {
    state.PauseTiming();
    for (const std::string& sql : Data::index_sql()) {
      // The prefix is 13 characters long and the name runs to the next space: in "CREATE INDEX
      // i_tagnum ON ..." that space is at 21, giving the 8 characters of i_tagnum.
      const std::string name = sql.substr(13, sql.find(' ', 13) - 13);
      Data::exec(db, "DROP INDEX IF EXISTS " + name);
    }
    state.ResumeTiming();
    Data::exec(db, "BEGIN");
    for (const std::string& sql : Data::index_sql()) {
      Data::exec(db, sql);
    }
    // The commit is inside the timed part, so writing the ten indexes out is counted.
    Data::exec(db, "COMMIT");
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRecords * 10);
}
BENCHMARK(BM_Build10Indexes_SQLite)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// --- seeks ----------------------------------------------------------------------------

void BM_Seek1M_Ours(benchmark::State& state) {
  Data& d = data();
  d.ensure_tags();
  const bool exclusive = state.range(0) != 0;
  auto t = d.open(exclusive);
  auto c = table::TagCursor::open(*t, "TAGNUM");
  abort_on(c.status());
  // The key values are made before the loop so that building them is not timed as part of the
  // seeks.
  std::vector<core::Value> keys;
  keys.reserve(kSeeks);
  for (uint32_t row : d.seek_rows) {
    keys.push_back(core::Value::text(d.rows[row].tagnum));
  }
  for (auto _ : state) {
    uint64_t found = 0;
    for (uint32_t i = 0; i < kSeeks; ++i) {
      auto hit = c->seek(keys[i]);
      // recno() counts from 1 and seek_rows from 0, so a seek for row 41 must land on record 42.
      if (!hit.ok() || !*hit || c->recno() != d.seek_rows[i] + 1) {
        std::fprintf(stderr, "seek %u failed\n", i);
        std::abort();
      }
      found += c->recno();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kSeeks);
}
BENCHMARK(BM_Seek1M_Ours)->Apply(shared_and_exclusive);

void BM_Seek1M_SQLite(benchmark::State& state) {
  Data& d = data();
  d.ensure_sqlite_indexes();
  sqlite3* db = d.open_sqlite(state.range(0) != 0);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid FROM parts WHERE tagnum = ?1", -1, &q, nullptr);
  for (auto _ : state) {
    uint64_t found = 0;
    for (uint32_t i = 0; i < kSeeks; ++i) {
      const std::string& key = d.rows[d.seek_rows[i]].tagnum;
      // The key points into d.rows, which outlives the statement, so no copy is needed.
      sqlite3_bind_text(q, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (sqlite3_step(q) != SQLITE_ROW ||
          sqlite3_column_int64(q, 0) != static_cast<int64_t>(d.seek_rows[i]) + 1) {
        std::abort();
      }
      found += static_cast<uint64_t>(sqlite3_column_int64(q, 0));
      // The reset ends the read, and in the shared case its lock, so each seek pays for locking
      // again. The rowid has to be read before it.
      sqlite3_reset(q);
    }
    benchmark::DoNotOptimize(found);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kSeeks);
}
BENCHMARK(BM_Seek1M_SQLite)->Apply(shared_and_exclusive);

// --- traversal ------------------------------------------------------------------------

void BM_TraverseTagOrder_Ours(benchmark::State& state) {
  Data& d = data();
  d.ensure_tags();
  auto t = d.open(state.range(0) != 0);
  auto c = table::TagCursor::open(*t, "TAGNUM");
  abort_on(c.status());
  for (auto _ : state) {
    uint64_t n = 0;
    auto on = c->first();
    while (on.ok() && *on) {
      n += c->recno();
      on = c->next();
    }
    // The loop stops both at the end of the tag and on an error; this tells the two apart.
    abort_on(on.status());
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_TraverseTagOrder_Ours)->Apply(shared_and_exclusive);

// The same traversal in blocks of 512 entries per hold of the index lock.
void BM_TraverseTagOrderBlocks_Ours(benchmark::State& state) {
  Data& d = data();
  d.ensure_tags();
  auto t = d.open(state.range(0) != 0);
  auto c = table::TagCursor::open(*t, "TAGNUM");
  abort_on(c.status());
  std::vector<table::IndexEntry> block;
  for (auto _ : state) {
    uint64_t n = 0;
    abort_on(c->first().status());
    // Stepping back from the first entry leaves the cursor ahead of it, so the first block begins
    // with that entry and not with the second.
    abort_on(c->prev().status());
    for (;;) {
      block.clear();
      auto got = c->step(512, &block);
      abort_on(got.status());
      for (const table::IndexEntry& e : block) {
        n += e.recno;
      }
      // A short block marks the end: 1,000,000 entries make 1953 full blocks and a last one of 64.
      // With an exact multiple of 512, one further empty step would end the loop.
      if (*got < 512) {
        break;
      }
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_TraverseTagOrderBlocks_Ours)->Apply(shared_and_exclusive);

void BM_TraverseTagOrder_SQLite(benchmark::State& state) {
  Data& d = data();
  d.ensure_sqlite_indexes();
  sqlite3* db = d.open_sqlite(state.range(0) != 0);
  sqlite3_stmt* q = nullptr;
  // INDEXED BY makes the prepare fail if i_tagnum is not usable, so the query cannot fall back to
  // sorting the table. The indexes must therefore exist by now.
  sqlite3_prepare_v2(db, "SELECT rowid FROM parts INDEXED BY i_tagnum ORDER BY tagnum", -1, &q,
                     nullptr);
  for (auto _ : state) {
    uint64_t n = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
      n += static_cast<uint64_t>(sqlite3_column_int64(q, 0));
    }
    // Rewinds the query so that the next iteration starts again at the first row.
    sqlite3_reset(q);
    benchmark::DoNotOptimize(n);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_TraverseTagOrder_SQLite)->Apply(shared_and_exclusive);

}  // namespace

// A filter can select any subset: the seek and traversal benchmarks create the tags or indexes
// they need themselves and do not rely on the build benchmarks having run.
BENCHMARK_MAIN();
