// System > "Index Data Files" over a large data folder, side by side with SQLite
// building the same indexes over the same rows:
//   - the whole rebuild (temp/hvljidx: the seventeen index programs and the work-table
//     sweep) of a folder with 100,000 items (raw, 10 tags), 1,000,000 usage lines
//     (rsal, 12 tags) and 500,000 receipts (rrcp, 12 tags); the other tables are
//     installed empty. Nothing is deleted and no clean-up has work, so every iteration
//     detaches and rebuilds the same 34 tags (and the small tables' ones);
//   - one index program alone on the largest table (temp/rsal);
//   - SQLite: the same three tables with the columns the keys use, and the same 34
//     indexes (composite indexes for joined keys, DESC for the descending tags)
//     dropped and created again in one transaction.
// The folder is built once per run with BulkWriter in $TMPDIR/inv_index_rebuild_bench
// and removed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/app_bench_util.h"
#include "bench/bench_util.h"
#include "app/libs/schema.h"
#include "app/temp/hvljidx.h"
#include "app/libs/program.h"
#include "app/temp/hvljv9_app.h"
#include "platform/core/env.h"
#include "platform/data/mem_file.h"
#include "platform/table/bulk_writer.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/runtime.h"

#include <sqlite3.h>

namespace {

// Used both to fill the tables and to load SQLite, so the two sides always hold the same number of
// rows.
constexpr uint32_t kItems = 100'000;
constexpr uint32_t kUsageLines = 1'000'000;
constexpr uint32_t kReceipts = 500'000;

using bench_util::abort_on;

std::string bench_dir() { return bench_util::scratch_dir("inv_index_rebuild_bench"); }

// The values of one generated row, by field name; every table takes the fields it has.
using Row = std::map<std::string, core::Value>;

// Makes the rows for both sides from one fixed random sequence. Two generators give the same rows
// only if they are called the same way: all the items first, then the usage lines, then the
// receipts, with the same counts. Any added or reordered draw changes everything that follows it.
class Generator {
 public:
  Generator() : rng_(20240101) {}

  Row item(uint32_t i) {
    Row r;
    // Unique for each item: P100000 for i = 0 up to P199999 for the last.
    r["tagnum"] = text("P" + std::to_string(100000 + i));
    r["loc"] = text(location());
    r["acode"] = text("Y");
    // One letter from A to T followed by "CT", such as "DCT" when the draw is 3. Twenty values
    // over 100,000 items make long runs of equal keys.
    r["catagory"] = text(std::string(1, static_cast<char>('A' + pick(20))) + "CT");
    r["desc"] = text(words(4));
    r["type"] = text("TYPE" + std::to_string(pick(40)));
    r["loc2"] = text("BIN" + std::to_string(pick(500)));
    r["supnum"] = number(1 + pick(9999));
    r["supname"] = text("VENDOR " + std::to_string(pick(2000)));
    // About one item in four gets a legend, so the rest share one empty key.
    r["legend"] = pick(4) == 0 ? text("LEG" + std::to_string(pick(300))) : text("");
    return r;
  }
  // Makes a usage line or a receipt. The five common fields are drawn first, then those that only
  // the one kind of table has.
  Row line(bool usage) {
    Row r;
    // Drawn from the same range as the item numbers, so every line names an item that exists in
    // raw. The location is drawn separately and need not match that item's.
    r["tagnum"] = text("P" + std::to_string(100000 + pick(kItems)));
    r["loc"] = text(location());
    r["rcvdate"] = core::Value::date(core::Date::from_jdn(2457024 + pick(3650)));
    r["supname"] = text("VENDOR " + std::to_string(pick(2000)));
    r["desc"] = text(words(3));
    if (usage) {
      r["project"] = text("WO" + std::to_string(pick(5000)));
      // Zero for about three lines in four, so this key too is mostly duplicates.
      r["bridge"] = number(pick(4) == 0 ? pick(900000) : 0);
      r["vnum"] = text("V" + std::to_string(pick(400)));
      // Filled in about one line in five and empty otherwise, as is maint_id below.
      r["signnum"] = pick(5) == 0 ? text("S" + std::to_string(pick(20000))) : text("");
      r["maint_id"] = pick(5) == 0 ? text("M" + std::to_string(pick(20000))) : text("");
      // Runs from "01-100-000" to "01-899-000", always three digits in the middle, so all codes
      // have the same length.
      r["code"] = text("01-" + std::to_string(100 + pick(800)) + "-000");
    } else {
      r["req"] = text("R" + std::to_string(pick(90000)));
      r["pono"] = text("PO" + std::to_string(pick(50000)));
      r["accntreq"] = text("A" + std::to_string(pick(50000)));
      r["loc2"] = text("BIN" + std::to_string(pick(500)));
    }
    return r;
  }

 private:
  static core::Value text(std::string s) { return core::Value::text(std::move(s)); }
  static core::Value number(int64_t n) { return core::Value::number(core::Decimal::from_int(n)); }
  // Gives 0 to n - 1, so n must not be zero. Each call uses up one number of the sequence.
  int64_t pick(uint32_t n) { return static_cast<int64_t>(rng_() % n); }
  std::string location() {
    static const char* kLocs[] = {"MAIN", "SHOP", "NORTH", "SOUTH", "YARD"};
    // The 5 must match the number of names above, as must the 14 in words() for its own list.
    return kLocs[pick(5)];
  }
  // Joins n words with single spaces. Words may repeat, and each one costs one draw.
  std::string words(int n) {
    static const char* kWords[] = {"STEEL", "BOLT",   "HEX", "GALV",  "SIGN",    "POST", "CULVERT",
                                   "PIPE",  "FILTER", "OIL", "BLADE", "CUTTING", "EDGE", "LAMP"};
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (i > 0) {
        s += ' ';
      }
      s += kWords[pick(14)];
    }
    return s;
  }
  // std::mt19937 is fully specified by the standard, so the same seed yields the same numbers on
  // any platform.
  std::mt19937 rng_;
};

using bench_util::fill;
using bench_util::Run;

// Builds the folder once: control.mem, the seventeen tables, the three large ones
// filled, and one rebuild so that every table starts with its index.
const std::string& folder() {
  // Runs once, on the first call, which both callers make before their timed loops.
  static const std::string dir = [] {
    const std::string d = bench_dir();
    // Clears whatever an earlier run left. The SQLite file lives in this same folder, so this must
    // happen before sqlite_db() creates it; the order in which the benchmarks are registered sees
    // to that.
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d + "/data");
    core::Env& env = *core::posix_env();
    data::MemFile mem = data::MemFile::empty();
    abort_on(mem.set("cfsysdrv", core::Value::text("")));
    // Names the data subfolder created above, where the tables that do not belong in the current
    // folder are written.
    abort_on(mem.set("cfi", core::Value::text("data\\")));
    abort_on(mem.write(env, d + "/control.mem"));
    Run run(d);
    // Goes by the list of index programs, so each program finds its table in place, even if empty.
    // Every table on that list has to be known to the schema, since the definition is used
    // straight away.
    for (const temp::IndexProgram& p : temp::index_programs()) {
      const app::schema::TableDef* def = app::schema::find_table(p.table);
      const std::string path =
          (def->in_current_folder ? d + "/" : d + "/data/") + std::string(p.table) + ".dbf";
      abort_on(app::schema::write_template(run.program->catalog(), *def, path));
    }
    // One generator serves all three tables in turn. sqlite_db() must load them in this same order
    // to get the same rows.
    Generator gen;
    fill(env, d + "/data/raw.dbf", *app::schema::find_table("raw"), kItems,
         [&](uint32_t i) { return gen.item(i); });
    // The row number is ignored: lines are purely random, and only items are numbered.
    fill(env, d + "/data/rsal.dbf", *app::schema::find_table("rsal"), kUsageLines,
         [&](uint32_t) { return gen.line(true); });
    fill(env, d + "/data/rrcp.dbf", *app::schema::find_table("rrcp"), kReceipts,
         [&](uint32_t) { return gen.line(false); });
    // With this untimed rebuild done first, even the first measured iteration replaces existing
    // indexes, like the ones after it.
    temp::hvljidx(*run.program);
    return d;
  }();
  return dir;
}

void BM_IndexRebuild(benchmark::State& state) {
  // Set up outside the loop, so only the rebuild itself is timed.
  Run run(folder());
  for (auto _ : state) {
    temp::hvljidx(*run.program);
  }
  // A plain total of the rows in the three large tables, 1,600,000; it is not divided by time.
  state.counters["records"] = kItems + kUsageLines + kReceipts;
}
BENCHMARK(BM_IndexRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IndexProgramRsal(benchmark::State& state) {
  Run run(folder());
  // Looked up once before timing. The name must exist, as the loop dereferences the result.
  const temp::IndexProgram* rsal = temp::find_index_program("temp/rsal");
  for (auto _ : state) {
    abort_on(temp::run_index_program(*run.program, *rsal));
  }
  state.counters["records"] = kUsageLines;
}
BENCHMARK(BM_IndexProgramRsal)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- SQLite ---------------------------------------------------------------------------

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n  in %s\n", err != nullptr ? err : "?", sql.c_str());
    std::abort();
  }
}

// The text in `columns` goes into CREATE INDEX unchanged, so it may hold several columns, DESC
// markers and quoted names.
struct Index {
  const char* name;
  const char* table;
  const char* columns;
};

// The same tags as column lists; a date inside a joined key is the date column.
const std::vector<Index>& sqlite_indexes() {
  // The names carry the table's name because SQLite index names are unique across the whole
  // database, while tags such as tagnum and fifo occur in more than one table. The column "desc"
  // is quoted because DESC is an SQL keyword.
  static const std::vector<Index> v = {
      {"raw_rtag", "raw", "tagnum, loc"},
      {"raw_catgy", "raw", "catagory, tagnum, loc"},
      {"raw_supnum", "raw", "supnum, tagnum, loc"},
      {"raw_tagnum", "raw", "tagnum"},
      {"raw_catagory", "raw", "catagory"},
      {"raw_desc", "raw", "\"desc\""},
      {"raw_loc2", "raw", "loc2, tagnum"},
      {"raw_type", "raw", "type, tagnum"},
      {"raw_supname", "raw", "supname, tagnum"},
      {"raw_legend", "raw", "legend"},
      {"rsal_rmnum4", "rsal", "tagnum, rcvdate"},
      {"rsal_saldat", "rsal", "rcvdate, tagnum"},
      {"rsal_tagnum", "rsal", "tagnum"},
      {"rsal_date", "rsal", "rcvdate"},
      {"rsal_project", "rsal", "project"},
      {"rsal_bridge", "rsal", "bridge"},
      {"rsal_vnum", "rsal", "vnum"},
      {"rsal_signnum", "rsal", "signnum"},
      {"rsal_maint_id", "rsal", "maint_id"},
      {"rsal_code", "rsal", "code"},
      {"rsal_fifo", "rsal", "tagnum DESC, loc DESC, rcvdate DESC"},
      {"rsal_dups", "rsal", "rcvdate, tagnum, vnum"},
      {"rrcp_rmnum2", "rrcp", "tagnum, rcvdate"},
      {"rrcp_rcpdat", "rrcp", "rcvdate, tagnum"},
      {"rrcp_req", "rrcp", "req"},
      {"rrcp_tagnum", "rrcp", "tagnum"},
      {"rrcp_date", "rrcp", "rcvdate"},
      {"rrcp_supname", "rrcp", "supname"},
      {"rrcp_pono", "rrcp", "pono"},
      {"rrcp_accntreq", "rrcp", "accntreq"},
      {"rrcp_desc", "rrcp", "\"desc\""},
      {"rrcp_fifo", "rrcp", "tagnum DESC, loc DESC, rcvdate DESC"},
      {"rrcp_oldest", "rrcp", "tagnum, loc, rcvdate"},
      {"rrcp_loc2", "rrcp", "loc2, tagnum, rcvdate"},
  };
  return v;
}

sqlite3* sqlite_db() {
  // Loaded once, outside the timed loop, and kept open for the rest of the program.
  static sqlite3* db = [] {
    const std::string path = bench_dir() + "/same_rows.sqlite";
    // An old file would already contain the tables, and the CREATE TABLE statements below would
    // fail.
    std::filesystem::remove(path);
    sqlite3* d = nullptr;
    if (sqlite3_open(path.c_str(), &d) != SQLITE_OK) {
      std::abort();
    }
    // With no rollback journal a failed transaction cannot be undone, which is acceptable here
    // because exec() aborts and the file is made anew on each run. Exclusive locking keeps the
    // file lock between transactions.
    exec(d, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;");
    // The INSERT in `load` names no columns, so the column order of each table must match the list
    // passed to `load` for it.
    exec(d,
         "CREATE TABLE raw (tagnum TEXT, loc TEXT, acode TEXT, catagory TEXT, \"desc\" TEXT,"
         " type TEXT, loc2 TEXT, supnum INTEGER, supname TEXT, legend TEXT)");
    exec(d,
         "CREATE TABLE rsal (tagnum TEXT, loc TEXT, rcvdate TEXT, supname TEXT,"
         " \"desc\" TEXT, project TEXT, bridge INTEGER, vnum TEXT, signnum TEXT,"
         " maint_id TEXT, code TEXT)");
    exec(d,
         "CREATE TABLE rrcp (tagnum TEXT, loc TEXT, rcvdate TEXT, supname TEXT,"
         " \"desc\" TEXT, req TEXT, pono TEXT, accntreq TEXT, loc2 TEXT)");
    const auto load = [&](const char* table, const std::vector<std::string>& cols, uint32_t count,
                          auto make) {
      std::string sql = std::string("INSERT INTO ") + table + " VALUES (";
      // Builds one placeholder per column: three columns give "?,?,?".
      for (size_t i = 0; i < cols.size(); ++i) {
        sql += i > 0 ? ",?" : "?";
      }
      sql += ")";
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(d, sql.c_str(), -1, &st, nullptr);
      exec(d, "BEGIN");
      for (uint32_t n = 0; n < count; ++n) {
        // Called exactly once per row and in order, which keeps the generator in step with the one
        // that filled the tables.
        const Row row = make(n);
        for (size_t i = 0; i < cols.size(); ++i) {
          const auto it = row.find(cols[i]);
          // SQLite numbers parameters from 1, the column list from 0.
          const int at = static_cast<int>(i + 1);
          if (it == row.end()) {
            sqlite3_bind_null(st, at);
          } else if (it->second.kind() == core::ValueKind::kText) {
            sqlite3_bind_text(st, at, it->second.as_text().c_str(), -1, SQLITE_TRANSIENT);
          } else if (it->second.kind() == core::ValueKind::kDate) {
            // The date is bound as year-first text, so comparing the text gives date order.
            // SQLITE_TRANSIENT has it copied, because the string may be gone once this call is
            // over.
            sqlite3_bind_text(st, at, it->second.as_date().dtos().c_str(), -1, SQLITE_TRANSIENT);
          } else {
            // What remains are the numbers, supnum and bridge. Both are made from whole numbers,
            // so the conversion to a 64-bit integer loses nothing.
            sqlite3_bind_int64(st, at,
                               static_cast<sqlite3_int64>(*it->second.to_decimal()->to_int64()));
          }
        }
        sqlite3_step(st);
        sqlite3_reset(st);
      }
      exec(d, "COMMIT");
      sqlite3_finalize(st);
    };
    Generator gen;  // the same seed: the same rows as the tables
    load("raw",
         {"tagnum", "loc", "acode", "catagory", "desc", "type", "loc2", "supnum", "supname",
          "legend"},
         kItems, [&](uint32_t i) { return gen.item(i); });
    load("rsal",
         {"tagnum", "loc", "rcvdate", "supname", "desc", "project", "bridge", "vnum", "signnum",
          "maint_id", "code"},
         kUsageLines, [&](uint32_t) { return gen.line(true); });
    load("rrcp", {"tagnum", "loc", "rcvdate", "supname", "desc", "req", "pono", "accntreq", "loc2"},
         kReceipts, [&](uint32_t) { return gen.line(false); });
    return d;
  }();
  return db;
}

void BM_SqliteSameIndexes(benchmark::State& state) {
  sqlite3* db = sqlite_db();
  for (auto _ : state) {
    // One transaction covers all the drops and creates, so there is a single commit, and it is
    // timed too.
    exec(db, "BEGIN");
    for (const Index& ix : sqlite_indexes()) {
      // The first iteration finds no indexes to drop, hence IF EXISTS; later ones drop all those
      // the iteration before created.
      exec(db, std::string("DROP INDEX IF EXISTS ") + ix.name);
    }
    // Creating starts only when every old index is gone, so the new ones can take over the pages
    // just freed instead of growing the file.
    for (const Index& ix : sqlite_indexes()) {
      exec(db,
           std::string("CREATE INDEX ") + ix.name + " ON " + ix.table + " (" + ix.columns + ")");
    }
    exec(db, "COMMIT");
  }
  state.counters["records"] = kItems + kUsageLines + kReceipts;
}
BENCHMARK(BM_SqliteSameIndexes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
