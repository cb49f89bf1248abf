// Selections into work tables, as the report runs make them: 100,000 usage lines
// selected by a range condition with typed parameters, sorted by three keys (location,
// date of usage descending, item number) and written into a new work table in the data
// folder, which is then deleted. A second run adds the left join with the inventory
// master (20,000 records, two of every five lines without a master) that the usage
// reports make. The tables are generated once at $TMPDIR/inv_query_bench/.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/core/env.h"
#include "platform/data/query.h"
#include "platform/data/work_table.h"
#include "platform/table/table.h"
#include "platform/table/table_ops.h"

namespace {

// Times one query at a time, from execution to the deletion of its result table. Both benchmarks
// go through run(), which builds the query once and then, in the timed loop, executes it, notes
// the row count and deletes the result. The source tables come from fixture(), whose static object
// is built on the first call, so generation happens once and before any timed loop. build() fills
// each table from a function of the row index alone, which makes the data the same in every run.
// Each status is passed to abort_on.
constexpr uint32_t kLines = 100'000;
constexpr uint32_t kMasters = 20'000;

std::string bench_dir() { return bench_util::scratch_dir("inv_query_bench"); }

using bench_util::abort_on;

std::string item(uint32_t i) {
  char buf[32];
  // Zero padding makes text order agree with number order: 42 becomes IT000042 and sorts before
  // IT000100. Item numbers here stay below 33,333, so six digits are enough.
  std::snprintf(buf, sizeof buf, "IT%06u", i);
  return buf;
}

// Depends on the item index alone, so a line and its master get the same location and can match on
// item + location. Index 85 gives L05.
std::string location(uint32_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "L%02u", i % 40);
  return buf;
}

// `row` may return fewer values than there are fields: they go to the fields from the first on,
// and the rest are not passed to append. The usage lines do this with SORT1. The handle returned
// is the exclusive one used for loading.
std::shared_ptr<table::Table> build(table::Catalog& catalog, const std::string& path,
                                    std::vector<table::FieldSpec> fields, uint32_t n,
                                    const std::function<std::vector<core::Value>(uint32_t)>& row) {
  table::CreateOptions create;
  create.overwrite = true;
  abort_on(table::create_table(catalog, path, std::move(fields), create));
  table::OpenOptions options;
  options.mode = table::ShareMode::kExclusive;
  auto t = catalog.open(path, options);
  abort_on(t.status());
  std::vector<table::FieldValue> values;
  for (uint32_t i = 0; i < n; ++i) {
    const std::vector<core::Value> v = row(i);
    values.clear();
    for (size_t f = 0; f < v.size(); ++f) {
      values.push_back({f, v[f], false});
    }
    abort_on((*t)->append(values).status());
  }
  return *t;
}

struct Fixture {
  // Declared first so that it is destroyed last, after the table handles opened through it.
  table::Catalog catalog{*core::posix_env()};
  std::shared_ptr<table::Table> rsal;
  std::shared_ptr<table::Table> raw;

  Fixture() {
    abort_on(core::posix_env()->create_dir(bench_dir()));
    using table::FieldType;
    // Line i is dated (i * 37) % 1500 days after this, so the lines are not stored in date order
    // and the sort has work to do.
    const core::Date start = *core::Date::from_ymd(2020, 1, 1);
    const std::vector<table::FieldSpec> line_fields = {
        {"TAGNUM", FieldType::kCharacter, 18, 0},  {"LOC", FieldType::kCharacter, 10, 0},
        {"RCVDATE", FieldType::kDate, 0, 0},       {"RCVQTY", FieldType::kNumeric, 10, 3},
        {"COST", FieldType::kNumeric, 10, 3},      {"SUPNUM", FieldType::kNumeric, 7, 0},
        {"COMMENTS", FieldType::kCharacter, 50, 0}, {"PROJECT", FieldType::kCharacter, 20, 0},
        {"SORT1", FieldType::kCharacter, 60, 0}};
    rsal = build(catalog, bench_dir() + "/rsal.dbf", line_fields, kLines, [&](uint32_t i) {
      const uint32_t it = (i * 7919u) % (kMasters * 5 / 3);
      return std::vector<core::Value>{
          core::Value::text(item(it)),
          core::Value::text(location(it)),
          core::Value::date(core::Date::from_jdn(start.jdn() + (i * 37u) % 1500)),
          core::Value::number(core::Decimal::from_units(static_cast<int64_t>(i % 997) * 125, 3)),
          core::Value::number(core::Decimal::from_units(static_cast<int64_t>(i % 331) * 1001, 3)),
          core::Value::number(core::Decimal::from_int(i % 500)),
          core::Value::text("usage line " + std::to_string(i)),
          core::Value::text("WO-" + std::to_string(i % 900))};
    });
    const std::vector<table::FieldSpec> master_fields = {
        {"TAGNUM", FieldType::kCharacter, 18, 0}, {"LOC", FieldType::kCharacter, 10, 0},
        {"DESC", FieldType::kCharacter, 100, 0},  {"CATAGORY", FieldType::kCharacter, 3, 0},
        {"TYPE", FieldType::kCharacter, 10, 0}};
    // Each master has an item number of its own, so a line matches at most one and the left join
    // adds no rows.
    raw = build(catalog, bench_dir() + "/raw.dbf", master_fields, kMasters, [&](uint32_t i) {
      return std::vector<core::Value>{core::Value::text(item(i)), core::Value::text(location(i)),
                                      core::Value::text("description of " + item(i)),
                                      core::Value::text("C" + std::to_string(i % 9)),
                                      core::Value::text("T" + std::to_string(i % 13))};
    });
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void run(benchmark::State& state, bool join) {
  Fixture& f = fixture();
  data::Query q;
  q.from = {f.rsal, ""};
  if (join) {
    // TAGNUM and LOC have the same widths (18 and 10) in both tables, so the concatenated keys
    // line up.
    q.join(data::JoinKind::kLeft, f.raw, "",
           "rsal.tagnum + rsal.loc = raw.tagnum + raw.loc")
        .select_all_of("rsal")
        .select("raw.desc")
        .select("raw.catagory")
        .select("raw.type");
  }
  // The upper bound of 18 Z's is as wide as TAGNUM and sorts after every IT number, so it excludes
  // no item.
  q.filter("UPPER(rsal.tagnum) >= m.btagnum .AND. UPPER(rsal.tagnum) <= m.etagnum .AND. "
           "rsal.rcvdate >= m.btdate")
      .parameter("btagnum", core::Value::text(""))
      .parameter("etagnum", core::Value::text(std::string(18, 'Z')))
      .parameter("btdate", core::Value::date(core::Date()))
      .order("rsal.loc")
      .order("rsal.rcvdate", data::SortDirection::kDescending)
      .order("rsal.tagnum");
  uint32_t rows = 0;
  for (auto _ : state) {
    auto w = data::select_into_work_table(q, f.catalog, bench_dir());
    abort_on(w.status());
    rows = w->rows;
    const std::string name = w->name;
    // Gives up this handle before the delete; the name was copied out for that call.
    w->table.reset();
    abort_on(data::delete_work_table(f.catalog, bench_dir(), name));
  }
  state.counters["rows"] = rows;
  // `rows` comes from the last iteration, but query and source data stay the same throughout, so
  // it stands for each iteration.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * rows);
}

void BM_SelectSortedIntoWorkTable(benchmark::State& state) { run(state, false); }
void BM_LeftJoinSortedIntoWorkTable(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_SelectSortedIntoWorkTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeftJoinSortedIntoWorkTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
