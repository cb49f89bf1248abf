// The automated-ordering selection over a large data folder: 20,000 items (raw),
// 1,000,000 usage lines (rsal), 200,000 receipts (rrcp), 100,000 order lines (rord)
// and 50,000 adjustments (radj), each line table with its item-and-date tag.
//   BM_SelectRecalc  "Continue" with "Recalculate Totals?" Yes over 2019-01-01 ..
//                    2022-12-31, every other criterion at its default: the work table
//                    of all 20,000 items, the recalculation (four nearest-key searches
//                    and a walk over the item's lines per row, its progress message
//                    per row), the removal of the items that are not low and the
//                    suggestion; then the work table is deleted. Items = rows.
//   BM_SelectOnly    the same without the recalculation.
// The folder is built once per run under $TMPDIR/inv_autoord_bench.<hex> and removed
// at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/forms/makeord.h"
#include "app/libs/form.h"
#include "app/libs/program.h"
#include "app/libs/schema.h"
#include "bench/app_bench_util.h"
#include "bench/bench_util.h"
#include "platform/core/env.h"
#include "platform/data/mem_file.h"
#include "platform/data/session.h"
#include "platform/table/bulk_writer.h"
#include "platform/table/table_ops.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/runtime.h"

namespace {

// kItems is also the range from which line() draws its item numbers, so each generated line names
// an item that exists in `raw`. On average an item gets 50 usage lines (1,000,000 / 20,000).
constexpr uint32_t kItems = 20'000;
constexpr uint32_t kUsage = 1'000'000;
constexpr uint32_t kReceipts = 200'000;
constexpr uint32_t kOrders = 100'000;
constexpr uint32_t kAdjustments = 50'000;

using bench_util::abort_on;
using Row = std::map<std::string, core::Value>;

std::string bench_dir() { return bench_util::scratch_dir("inv_autoord_bench"); }

class Generator {
 public:
  // The fixed seed makes the data the same in each run, so timings can be compared. Adding,
  // removing or reordering a draw shifts all the values generated after it.
  Generator() : rng_(20240101) {}

  // Stock on hand runs from 0 to 59 and the reorder quantity from 0 to 49, drawn independently, so
  // low and well-stocked items are mixed. `rqtyord` is 80 for about a third of the items and 0 for
  // the rest.
  Row item(uint32_t i) {
    Row r;
    r["tagnum"] = text(tagnum(i));
    r["loc"] = text(location());
    r["acode"] = text("Y");
    r["desc"] = text("ITEM " + std::to_string(i));
    r["qtyhand"] = number(pick(60));
    r["qtyord"] = number(pick(10));
    r["reoqty"] = number(pick(50));
    r["rqtyord"] = number(pick(3) == 0 ? 80 : 0);
    r["acost"] = number(1 + pick(200));
    return r;
  }
  // Item and location are drawn independently, so only about one line in five carries the location
  // of its item's `raw` record. Dates start at Julian day 2457024, 2015-01-01, and cover 3,650
  // days; the benchmark's four years hold about 40 percent of them.
  Row line() {
    Row r;
    r["tagnum"] = text(tagnum(static_cast<uint32_t>(pick(kItems))));
    r["loc"] = text(location());
    r["rcvdate"] = core::Value::date(core::Date::from_jdn(2457024 + pick(3650)));
    r["rcvqty"] = number(1 + pick(20));
    return r;
  }

 private:
  static core::Value text(std::string s) { return core::Value::text(std::move(s)); }
  static core::Value number(int64_t n) { return core::Value::number(core::Decimal::from_int(n)); }
  // The offset keeps the numbers at six digits, from "P100000" to "P119999", so text order equals
  // numeric order.
  static std::string tagnum(uint32_t i) { return "P" + std::to_string(100000 + i); }
  // Gives 0 to n - 1; `n` must not be 0.
  int64_t pick(uint32_t n) { return static_cast<int64_t>(rng_() % n); }
  std::string location() {
    static const char* kLocs[] = {"MAIN", "SHOP", "NORTH", "SOUTH", "YARD"};
    return kLocs[pick(5)];
  }
  std::mt19937 rng_;
};

using bench_util::fill;
using bench_util::Run;

// Runs after the rows are in place, since fill() writes the records without any tags. `name` must
// be a table of the schema.
void build_tags(libs::Program& program, const std::string& path, const char* name) {
  const app::schema::TableDef* def = app::schema::find_table(name);
  std::vector<table::TagDefinition> tags;
  for (const auto& t : def->tags) {
    tags.emplace_back(t.name, t.key, t.for_clause, table::TagKind::kRegular, t.descending);
  }
  // The table is opened exclusively for the creation of its tags.
  table::OpenOptions exclusive;
  exclusive.mode = table::ShareMode::kExclusive;
  auto t = program.catalog().open(path, exclusive);
  abort_on(t.status());
  abort_on(table::create_tags(**t, *program.catalog().key_compiler(), tags));
}

const std::string& folder() {
  // The static initializer builds the folder on the first call only, so both benchmarks read the
  // same data and the second one skips the build.
  static const std::string dir = [] {
    const std::string d = bench_dir();
    std::filesystem::create_directories(d + "/data");
    core::Env& env = *core::posix_env();
    // control.mem has to be on disk before the Run below, whose constructor restores the
    // configuration and aborts if that fails.
    data::MemFile mem = data::MemFile::empty();
    abort_on(mem.set("cfsysdrv", core::Value::text("")));
    abort_on(mem.set("cfi", core::Value::text("data\\")));
    abort_on(mem.write(env, d + "/control.mem"));
    Run run(d);
    // One generator serves all the tables, so their order in the list affects the rows each one
    // gets.
    Generator gen;
    const struct {
      const char* name;
      uint32_t count;
    } tables[] = {{"raw", kItems},    {"rsal", kUsage},       {"rrcp", kReceipts},
                  {"rord", kOrders},  {"radj", kAdjustments}, {"rquo", 0},
                  {"rawparts", 0}};
    // The order of steps matters: write_template installs the empty table, fill() rewrites it with
    // rows, and the tags are built last. `rquo` and `rawparts` stay empty but still get their
    // tags, because open_tables() opens them with an order.
    for (const auto& t : tables) {
      const std::string path = d + "/data/" + t.name + ".dbf";
      const app::schema::TableDef& def = *app::schema::find_table(t.name);
      abort_on(app::schema::write_template(run.program->catalog(), def, path));
      if (std::string_view(t.name) == "raw") {
        fill(env, path, def, t.count, [&](uint32_t i) { return gen.item(i); });
      } else if (t.count > 0) {
        fill(env, path, def, t.count, [&](uint32_t) { return gen.line(); });
      }
      build_tags(*run.program, path, t.name);
    }
    return d;
  }();
  return dir;
}

// The selection form's tables in a session of the bench's own.
void open_tables(libs::Program& program, data::Session& session) {
  const struct {
    const char* table;
    const char* order;
  } tables[] = {{"rrcp", "rmnum2"}, {"rsal", "rmnum4"}, {"radj", "rmnum1"}, {"rord", "rmnum3"},
                {"rquo", "rquo1"},  {"rawparts", "rawparts2"}, {"raw", "rtag"}};
  for (const auto& t : tables) {
    data::UseOptions use;
    use.order = t.order;
    abort_on(libs::use_table(program, session, t.table, use).status());
  }
}

// folder() and the opening of the tables come before the timed loop, so building the data is not
// measured. The session is declared after `run` and so destroyed first, while the catalog and
// variables it uses still exist.
void selection(benchmark::State& state, bool recalculate) {
  Run run(folder());
  libs::Program& program = *run.program;
  data::Session session(program.catalog(), &program.vars());
  open_tables(program, session);
  forms::declare_criteria(program.vars());
  const core::Date from = *core::Date::from_ymd(2019, 1, 1);
  const core::Date to = *core::Date::from_ymd(2022, 12, 31);
  int64_t rows = 0;
  for (auto _ : state) {
    abort_on(forms::build_workfile(program, session, false));
    // Counted before keep_and_suggest removes rows, so the figure covers the whole work table, not
    // just the items kept.
    rows += session.find("workfile")->record_count();
    if (recalculate) abort_on(forms::recalct(session, from, to, &run.runtime));
    auto kept = forms::keep_and_suggest(session, *core::Decimal::parse("-999999.99"), true);
    abort_on(kept.status());
    // Dropping the work table is part of the timed iteration and lets the next one build it
    // afresh.
    abort_on(forms::drop_workfile(program, session));
  }
  // The library expects the total over all iterations, hence the running sum: three passes over
  // 20,000 rows report 60,000 items.
  state.SetItemsProcessed(rows);
}

void BM_SelectRecalc(benchmark::State& state) { selection(state, true); }
void BM_SelectOnly(benchmark::State& state) { selection(state, false); }

// A fixed count of three keeps the library from choosing the number of iterations itself.
BENCHMARK(BM_SelectRecalc)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
