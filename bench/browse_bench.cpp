// The usage browse over 1,000,000 usage lines: "Browse/New Filter" with a date range
// and a vendor-number range, up to the first page of the browse window.
//
// Each iteration does what the screen and the window's first paint do on the entry
// form's view: remove the filter, set the order of the sort choice, set the filter text
// as the usage screen writes it (numbers and dates through lz), go to the first line,
// count the rows and read the 25 rows of the first page (five fields each).
//   BM_UsageFirstPage/<order>      the filter as written: its date terms bound the key
//                                  of the tag `date`, so the rows come from that tag's
//                                  range (the vendor terms match no tag and are tested
//                                  on the range's lines);
//   BM_UsageFirstPageLazy/...      the same, finding only the first page's rows as the
//                                  browse grid does (rows = the rows known then): under
//                                  "Date" the order's tag saldat holds the date range
//                                  and is walked from its start, each line tested as
//                                  it is met; under "Inventory Item" every row is
//                                  found from the tag `date`, as above;
//   BM_UsageFirstPageUntagged/...  the same condition under .OR. .F., which no tag
//                                  answers: every line is tested (the cost without it);
//   BM_UsageFirstPage_SQLite/...   the same query in SQLite over indexes like our tags
//                                  (tables analysed), ORDER BY the sort choice, LIMIT 25,
//                                  the page's five columns read.
// Orders: 0 "Inventory Item" (tag rmnum4: item, then date), 1 "Date" (saldat).
// Tables live in this run's folder $TMPDIR/inv_browse_bench.<hex>, built once per run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/sqlite_util.h"
#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/env.h"
#include "platform/data/session.h"
#include "platform/expr/record_keys.h"
#include "platform/table/structural_index.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"

namespace {

constexpr uint32_t kLines = 1'000'000;
constexpr uint32_t kItems = 100'000;
constexpr uint32_t kDays = 3650;  // ten years of usage from 2015-01-01
constexpr uint32_t kVendors = 100;
constexpr size_t kPageRows = 25;

// A month of lines (about 8,300) and six vendors in a hundred: about 500 lines pass.
constexpr const char* kFilter =
    "rcvqty <> 0 .AND. supnum >= 0000005 .AND. supnum <= 0000010 .AND. "
    "rcvdate >= {^2020-03-01} .AND. rcvdate <= {^2020-03-31}";
constexpr const char* kPageFields[] = {"tagnum", "loc", "rcvdate", "rcvqty", "supnum"};

using bench_util::abort_on;

std::string bench_dir() { return bench_util::scratch_dir("inv_browse_bench"); }

bench_util::PosixCatalog& env() { return bench_util::posix_catalog(); }

// The generated line `i` (1-based): dates and vendors spread independently of items.
struct Line {
  std::string tagnum;
  core::Date date;
  uint32_t vendor;
  uint32_t qty;
};

const core::Date& first_day() {
  static const core::Date d = *core::Date::from_ymd(2015, 1, 1);
  return d;
}

Line line(uint32_t i) {
  const uint64_t h = static_cast<uint64_t>(i) * 2654435761u;
  char item[16];
  std::snprintf(item, sizeof item, "P%07u", static_cast<unsigned>(h % kItems));
  return {item, first_day().plus_days(static_cast<int64_t>((h >> 17) % kDays)),
          1 + static_cast<uint32_t>((h >> 7) % kVendors), i % 17 == 0 ? 0 : 1 + i % 9};
}

// The fields of the usage lines that the browse reads, at their widths.
std::vector<table::FieldSpec> usage_fields() {
  using table::FieldType;
  return {{"TAGNUM", FieldType::kCharacter, 18}, {"LOC", FieldType::kCharacter, 10},
          {"RCVQTY", FieldType::kNumeric, 11, 3}, {"RCVDATE", FieldType::kDate, 8},
          {"COST", FieldType::kNumeric, 10, 3},  {"SUPNUM", FieldType::kNumeric, 7},
          {"SUPNAME", FieldType::kCharacter, 40}, {"DESC1", FieldType::kCharacter, 30},
          {"COMMENTS", FieldType::kCharacter, 50}};
}

const std::string& usage_table() {
  static const std::string path = [] {
    const std::string p = bench_dir() + "/rsal.dbf";
    table::Catalog& catalog = env().catalog;
    table::CreateOptions create;
    create.overwrite = true;
    abort_on(table::create_table(catalog, p, usage_fields(), create));
    table::OpenOptions exclusive;
    exclusive.mode = table::ShareMode::kExclusive;
    auto t = catalog.open(p, exclusive);
    abort_on(t.status());
    std::vector<table::FieldValue> values(9);
    for (size_t f = 0; f < values.size(); ++f) values[f].field = f;
    values[1].value = core::Value::text("MAIN");
    values[4].value = core::Value::number(core::Decimal::from_units(1250, 3));
    values[6].value = core::Value::text("COUNTY SUPPLY");
    values[7].value = core::Value::text("BRAKE PAD");
    values[8].value = core::Value::text("ROUTINE MAINTENANCE");
    for (uint32_t i = 1; i <= kLines; ++i) {
      const Line l = line(i);
      values[0].value = core::Value::text(l.tagnum);
      values[2].value = core::Value::number(core::Decimal::from_int(l.qty));
      values[3].value = core::Value::date(l.date);
      values[5].value = core::Value::number(core::Decimal::from_int(l.vendor));
      abort_on((*t)->append(values).status());
    }
    abort_on(table::create_tags(**t, env().compiler,
                                {{"RMNUM4", "tagnum+DTOS(rcvdate)"},
                                 {"SALDAT", "DTOS(rcvdate)+tagnum"},
                                 {"TAGNUM", "tagnum"},
                                 {"DATE", "rcvdate"}}));
    return p;
  }();
  return path;
}

const char* order_tag(int64_t order) { return order == 0 ? "RMNUM4" : "SALDAT"; }

// How the first page learns its rows: by counting them all, or by finding the page's
// rows only, as the browse grid does (it asks for more as the user scrolls).
enum class Count { kAll, kPage };

void first_page(benchmark::State& state, const std::string& filter, Count count = Count::kAll) {
  const std::string& path = usage_table();
  data::Session session(env().catalog);
  data::UseOptions buffered;
  buffered.buffering = data::Buffering::kOptimisticTable;
  auto c = session.use(path, buffered);
  abort_on(c.status());
  data::Cursor& view = **c;
  size_t rows = 0;
  for (auto _ : state) {
    abort_on(view.set_filter(""));
    abort_on(view.set_order(order_tag(state.range(0))));
    abort_on(view.set_filter(filter));
    abort_on(view.top());
    if (count == Count::kAll) {
      auto n = view.row_count();
      abort_on(n.status());
      rows = *n;
    } else {
      auto known = view.known_rows(kPageRows);
      abort_on(known.status());
      rows = known->rows;
      abort_on(view.current_row().status());
    }
    for (size_t r = 1; r <= kPageRows && r <= rows; ++r) {
      abort_on(view.go_to_row(r));
      for (const char* f : kPageFields) {
        auto v = view.get(f);
        abort_on(v.status());
        benchmark::DoNotOptimize(v->kind());
      }
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_UsageFirstPage(benchmark::State& state) { first_page(state, kFilter); }
BENCHMARK(BM_UsageFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UsageFirstPageLazy(benchmark::State& state) { first_page(state, kFilter, Count::kPage); }
BENCHMARK(BM_UsageFirstPageLazy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UsageFirstPageUntagged(benchmark::State& state) {
  first_page(state, std::string("(") + kFilter + ") .OR. .F.");
}
BENCHMARK(BM_UsageFirstPageUntagged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// --- SQLite ---------------------------------------------------------------------------

using bench_util::exec;
using bench_util::Statement;

std::string dtos(const core::Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
  return buf;
}

sqlite3* sqlite_usage() {
  static sqlite3* db = [] {
    sqlite3* d = bench_util::open_sqlite(bench_dir() + "/rsal.sqlite",
                                         "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                         " PRAGMA cache_size=-65536;");
    exec(d, "CREATE TABLE rsal (tagnum TEXT, loc TEXT, rcvqty REAL, rcvdate TEXT, cost REAL,"
            " supnum INTEGER, supname TEXT, desc1 TEXT, comments TEXT)");
    Statement ins(d, "INSERT INTO rsal VALUES (?, 'MAIN', ?, ?, 1.25, ?, 'COUNTY SUPPLY',"
                     " 'BRAKE PAD', 'ROUTINE MAINTENANCE')");
    exec(d, "BEGIN");
    for (uint32_t i = 1; i <= kLines; ++i) {
      const Line l = line(i);
      const std::string date = dtos(l.date);
      sqlite3_bind_text(ins.get(), 1, l.tagnum.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(ins.get(), 2, l.qty);
      sqlite3_bind_text(ins.get(), 3, date.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(ins.get(), 4, static_cast<int>(l.vendor));
      ins.step();
      ins.reset();
    }
    exec(d, "CREATE INDEX rmnum4 ON rsal (tagnum, rcvdate)");
    exec(d, "CREATE INDEX saldat ON rsal (rcvdate, tagnum)");
    exec(d, "CREATE INDEX tagnum ON rsal (tagnum)");
    exec(d, "CREATE INDEX date ON rsal (rcvdate)");
    exec(d, "COMMIT");
    exec(d, "ANALYZE");
    return d;
  }();
  return db;
}

void BM_UsageFirstPage_SQLite(benchmark::State& state) {
  sqlite3* db = sqlite_usage();
  Statement q(db, std::string("SELECT tagnum, loc, rcvdate, rcvqty, supnum FROM rsal"
                              " WHERE rcvqty <> 0 AND supnum >= ? AND supnum <= ?"
                              " AND rcvdate >= ? AND rcvdate <= ? ORDER BY ") +
                      (state.range(0) == 0 ? "tagnum, rcvdate" : "rcvdate, tagnum") +
                      " LIMIT 25");
  size_t rows = 0;
  for (auto _ : state) {
    sqlite3_bind_int(q.get(), 1, 5);
    sqlite3_bind_int(q.get(), 2, 10);
    sqlite3_bind_text(q.get(), 3, "20200301", -1, SQLITE_STATIC);
    sqlite3_bind_text(q.get(), 4, "20200331", -1, SQLITE_STATIC);
    rows = 0;
    while (q.step()) {
      for (int f = 0; f < 5; ++f) benchmark::DoNotOptimize(sqlite3_column_text(q.get(), f));
      ++rows;
    }
    q.reset();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_UsageFirstPage_SQLite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
