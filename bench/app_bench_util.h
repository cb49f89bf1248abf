// What the benchmarks over the module's own tables share: a table written from
// generated rows, and a run of the program (host, runtime, Program) over the bench
// folder (cfsysdrv "", cfi "data\").
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "app/libs/program.h"
#include "app/libs/schema.h"
#include "bench/bench_util.h"
#include "platform/core/env.h"
#include "platform/table/bulk_writer.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/runtime.h"

namespace bench_util {

// Writes `count` generated rows over the installed (empty) table at `path`; `make(n)`
// gives row n as (lower-case field name, value) pairs, fields the table lacks ignored.
template <typename Make>
void fill(core::Env& env, const std::string& path, const app::schema::TableDef& def,
          uint32_t count, Make make) {
  auto specs = table::normalize_specs(def.field_specs());
  abort_on(specs.status());
  auto file = env.open(path, core::OpenMode::kReadWrite, core::CreateMode::kCreateOrTruncate);
  abort_on(file.status());
  auto writer = table::BulkWriter::create(**file, *specs, 0x03, false);
  abort_on(writer.status());
  const table::RecordLayout& layout = writer->layout();
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < layout.fields().size(); ++i) {
    index[core::lower(layout.fields()[i].name)] = i;
  }
  for (uint32_t n = 0; n < count; ++n) {
    std::string rec = layout.blank_record();
    for (const auto& [name, value] : make(n)) {
      const auto it = index.find(name);
      if (it != index.end()) abort_on(layout.encode(rec, it->second, value));
    }
    abort_on(writer->add(rec));
  }
  abort_on(writer->finish());
}

struct Run {
  ui::HeadlessHost host{[](const std::string& m) {
    std::fprintf(stderr, "host failure: %s\n", m.c_str());
    std::abort();
  }};
  ui::Runtime runtime{host};
  std::unique_ptr<libs::Program> program;

  explicit Run(const std::string& folder) {
    libs::StartOptions options;
    options.env = core::posix_env();
    options.folder = folder;
    options.workstation = "BENCH";
    options.temp_folder = folder + "/";
    program = std::make_unique<libs::Program>(runtime, options);
    if (!program->restore_configuration()) std::abort();
  }
};

}  // namespace bench_util
