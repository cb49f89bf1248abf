// Parses arbitrary bytes as a layout file; a layout that loads is run over three rows.
// Either may fail with a Status; neither may crash, hang or leave a failure unnamed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/memory_env.h"
#include "platform/report/engine.h"
#include "platform/report/layout.h"
#include "platform/report/memory_source.h"

namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  core::MemoryEnv env;
  auto layout = report::parse_layout(text, "/layouts/fuzz.json", env, "/layouts");
  if (!layout.ok()) {
    require(layout.status().message().rfind("/layouts/fuzz.json", 0) == 0,
            "a layout error that does not name the file");
    return 0;
  }
  report::MemoryTable t("WORKFILE", {{"TAGNUM", table::FieldType::kCharacter, 18, 0},
                                     {"LOC", table::FieldType::kCharacter, 10, 0},
                                     {"QTYHAND", table::FieldType::kNumeric, 10, 3}});
  for (int i = 0; i < 3; ++i) {
    t.add_row({core::Value::text(core::pad_right("A-" + std::to_string(i), 18)),
               core::Value::text(core::pad_right(i < 2 ? "GARAGE" : "YARD", 10)),
               core::Value::number(core::Decimal::from_units(1500 * i, 3))});
  }
  report::MemorySource source(std::move(t));
  auto doc = report::run_report(*layout, source);
  require(doc.ok() || !doc.status().message().empty(), "a run failure without a message");
  require(!doc.ok() || doc->page_count() >= 1, "a run without pages");
  return 0;
}
