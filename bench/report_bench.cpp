// The long report runs: a report of about 50 pages over 10,000 rows (laid out, then
// written as a PDF), and a workbook of 100,000 rows.
#include <benchmark/benchmark.h>

#ifdef INV_BENCH_QT
#include <QGuiApplication>

#include "platform/qtui/report_render.h"
#endif

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/memory_env.h"
#include "platform/report/engine.h"
#include "platform/report/memory_source.h"
#include "platform/report/workbook.h"

namespace {

using core::Decimal;
using core::Value;

// Times three kinds of output from one layout and generated rows: laid-out pages, a PDF (only in
// builds with Qt) and a workbook. Each benchmark parses the layout and fills a memory source
// before its timed loop, so only the report work is measured, and it reuses both in every
// iteration. These fields, the rows from items() and the expressions in kLayout belong together: a
// field renamed or moved here must be changed there too. A failed status ends the benchmark with
// an error, before its counters are set.
std::vector<report::FieldInfo> fields() {
  using table::FieldType;
  return {{"TAGNUM", FieldType::kCharacter, 18, 0}, {"DESC", FieldType::kCharacter, 30, 0},
          {"LOC", FieldType::kCharacter, 10, 0},    {"QTYHAND", FieldType::kNumeric, 10, 3},
          {"ACOST", FieldType::kCurrency, 8, 4},    {"RCVDATE", FieldType::kDate, 8, 0}};
}

// `rows` items over 20 locations, in location order.
double file_size(const std::string& path) {
  auto size = core::posix_env()->file_size(path);
  // An unreadable size is reported as 0 in the counter and does not stop the run.
  return size.ok() ? static_cast<double>(*size) : 0;
}

// `rows` should be a multiple of 20. Below 20 the division by per_loc would be by zero, and a
// remainder would start a 21st location. With 10,000 rows each location gets 500 consecutive ones,
// LOC10 to LOC29, so each forms a single run for the layout's group.
std::unique_ptr<report::MemorySource> items(int rows) {
  report::MemoryTable t("WORKFILE", fields());
  const int per_loc = rows / 20;
  for (int i = 0; i < rows; ++i) {
    const int loc = i / per_loc;
    // Texts are padded to the widths declared in fields(). Days stop at 28, so the date is valid
    // in every month: row 30 gets month 7, day 3.
    t.add_row({Value::text(core::pad_right("P-" + std::to_string(100000 + i), 18)),
               Value::text(core::pad_right("Part number " + std::to_string(i % 977), 30)),
               Value::text(core::pad_right("LOC" + std::to_string(10 + loc), 10)),
               Value::number(Decimal::from_units(i % 5000 * 125, 3)),
               Value::currency(Decimal::from_units(i % 900 + 100, 2)),
               Value::date(core::Date::from_ymd(2024, 1 + i % 12, 1 + i % 28).value())});
  }
  auto s = std::make_unique<report::MemorySource>(std::move(t));
  s->set_variable("cfcompany", Value::text("Owl County Road Department"));
  return s;
}

// Every fourth row is printed (the run-time condition), 2,500 detail lines: about 50
// letter pages with the group bands.
constexpr const char* kLayout = R"json({
  "font": {"size": 9},
  "variables": [{"name": "loc_qty", "calc": "sum", "value": "qtyhand", "reset": "loc"},
                {"name": "all_qty", "calc": "sum", "value": "qtyhand"}],
  "groups": [{"name": "loc", "expr": "loc", "repeat_header": true,
    "header": {"height": 16, "elements": [
      {"type": "text", "x": 0, "y": 2, "width": 300, "height": 12, "expr": "'Location ' + TRIM(loc)", "font": {"bold": true}}]},
    "footer": {"height": 16, "elements": [
      {"type": "text", "x": 0, "y": 2, "width": 300, "height": 12, "expr": "'Total for ' + TRIM(loc)"},
      {"type": "text", "x": 380, "y": 2, "width": 80, "height": 12, "expr": "loc_qty", "format": "9,999,999.999", "align": "right"}]}}],
  "title": {"height": 20, "elements": [
    {"type": "text", "x": 0, "y": 0, "width": 540, "height": 16, "expr": "cfcompany", "align": "center", "font": {"size": 12, "bold": true}}]},
  "page_header": {"height": 20, "elements": [
    {"type": "label", "x": 0, "y": 4, "width": 120, "height": 12, "text": "Item"},
    {"type": "label", "x": 130, "y": 4, "width": 200, "height": 12, "text": "Description"},
    {"type": "label", "x": 380, "y": 4, "width": 80, "height": 12, "text": "On Hand", "align": "right"},
    {"type": "line", "x": 0, "y": 18, "width": 540, "height": 0}]},
  "detail": {"height": 13, "elements": [
    {"type": "text", "x": 0, "y": 0, "width": 120, "height": 13, "expr": "tagnum"},
    {"type": "text", "x": 130, "y": 0, "width": 200, "height": 13, "expr": "desc"},
    {"type": "text", "x": 340, "y": 0, "width": 40, "height": 13, "expr": "rcvdate"},
    {"type": "text", "x": 380, "y": 0, "width": 80, "height": 13, "expr": "qtyhand", "format": "9,999,999.999", "align": "right"},
    {"type": "text", "x": 470, "y": 0, "width": 70, "height": 13, "expr": "acost", "align": "right"}]},
  "summary": {"height": 20, "elements": [
    {"type": "text", "x": 380, "y": 4, "width": 80, "height": 12, "expr": "all_qty", "format": "99,999,999.999", "align": "right"}]},
  "page_footer": {"height": 16, "elements": [
    {"type": "text", "x": 0, "y": 2, "width": 540, "height": 12, "align": "right",
     "expr": "'Page ' + LTRIM(STR(_PAGENO)) + ' of ' + LTRIM(STR(_PAGETOTAL))"}]}
})json";

report::Layout layout() {
  // Nothing is put into this environment, since the JSON text is passed in directly. It is gone
  // when the function returns, so the layout must not refer to it.
  core::MemoryEnv env;
  return report::parse_layout(kLayout, "/bench/rbench.json", env, "/bench").value();
}

// Passes 2,500 of 10,000 rows, 125 for each location, so no group is left empty.
const report::RunOptions kEveryFourth{"MOD(RECNO(), 4) = 0"};

void BM_ReportPages10k(benchmark::State& state) {
  const report::Layout l = layout();
  auto source = items(10'000);
  int pages = 0;
  for (auto _ : state) {
    auto doc = report::run_report(l, *source, kEveryFourth);
    if (!doc.ok()) {
      // The range loop does not stop by itself after SkipWithError; the return is needed to leave
      // it.
      state.SkipWithError(doc.status().to_string().c_str());
      return;
    }
    pages = doc->page_count();
    // Keeps the compiler from discarding a result that is otherwise hardly used.
    benchmark::DoNotOptimize(doc->pages.data());
  }
  state.counters["pages"] = pages;
  // Counts all source rows, not just the 2,500 printed, since the condition is tested on each.
  // kIsRate divides the total by the elapsed time: 20 iterations in one second show as 200,000.
  state.counters["rows/s"] = benchmark::Counter(10'000.0 * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReportPages10k)->Unit(benchmark::kMillisecond);

#ifdef INV_BENCH_QT
void BM_ReportPdf10k(benchmark::State& state) {
  const report::Layout l = layout();
  auto source = items(10'000);
  const std::string path = (std::filesystem::temp_directory_path() / "report_bench.pdf").string();
  int pages = 0;
  for (auto _ : state) {
    auto doc = report::run_report(l, *source, kEveryFourth);
    // The document is dereferenced only when layout succeeded; otherwise its own status is carried
    // to the check below. Layout and PDF writing are timed together.
    core::Status s = doc.ok() ? qtui::render_pdf(*core::posix_env(), path, *doc,
                                                 {"Owl County Road Department", "Pdf Output", ""})
                              : doc.status();
    if (!s.ok()) {
      state.SkipWithError(s.to_string().c_str());
      return;
    }
    pages = doc->page_count();
  }
  state.counters["pages"] = pages;
  // The size must be read before the file is removed.
  state.counters["bytes"] = file_size(path);
  (void)core::posix_env()->remove(path);
}
BENCHMARK(BM_ReportPdf10k)->Unit(benchmark::kMillisecond);
#endif

void BM_Workbook100k(benchmark::State& state) {
  const report::Layout l = layout();
  auto source = items(100'000);
  const std::string path = (std::filesystem::temp_directory_path() / "report_bench.xlsx").string();
  for (auto _ : state) {
    // No run options are passed here, so kEveryFourth does not apply, unlike in the page
    // benchmarks.
    core::Status s = report::write_workbook(*core::posix_env(), path, l, *source);
    if (!s.ok()) {
      state.SkipWithError(s.to_string().c_str());
      return;
    }
  }
  state.counters["bytes"] = file_size(path);
  (void)core::posix_env()->remove(path);
}
BENCHMARK(BM_Workbook100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
#ifdef INV_BENCH_QT
  // Lets the PDF benchmark run without a display, while a platform already set by the user is
  // kept. It must come before the application object, which picks its platform when constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Qt is shown only the program name, so the benchmark flags are left for Initialize.
  // QGuiApplication keeps a reference to this count, so it must live as long as `app`.
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
