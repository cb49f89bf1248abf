// Cost of evaluating bound expressions once per record, as index maintenance and
// filters do: a composite character key, a filter with a text comparison, and a
// numeric formula.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/expr/map_context.h"
#include "platform/expr/program.h"

namespace {

expr::MapContext record() {
  expr::MapContext ctx;
  ctx.set_field("", "partno", core::Value::text(core::pad_right("BP-100", 10)));
  ctx.set_field("", "name", core::Value::text(core::pad_right("Brake pad", 40)));
  ctx.set_field("", "qty", core::Value::number(core::Decimal::from_int(12)));
  ctx.set_field("", "price", core::Value::number(core::Decimal::from_units(1250, 2)));
  ctx.set_field("", "due", core::Value::date(core::Date::from_ymd(2024, 3, 5).value()));
  return ctx;
}

void run(benchmark::State& state, const char* text) {
  auto ctx = record();
  auto program = expr::Program::compile(text, ctx);
  if (!program.ok()) {
    state.SkipWithError(program.status().to_string().c_str());
    return;
  }
  for (auto _ : state) {
    auto v = program->evaluate(ctx);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CompositeKey(benchmark::State& state) { run(state, "UPPER(partno)+STR(qty,7)+DTOS(due)"); }
void BM_Filter(benchmark::State& state) {
  run(state, ".NOT.DELETED().AND.qty>=10.AND.'pad'$LOWER(name)");
}
void BM_Formula(benchmark::State& state) { run(state, "ROUND(price*qty/3,2)"); }

BENCHMARK(BM_CompositeKey);
BENCHMARK(BM_Filter);
BENCHMARK(BM_Formula);

}  // namespace

BENCHMARK_MAIN();
