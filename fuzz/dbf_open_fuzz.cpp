// A table from arbitrary bytes: bytes 0-1 (little-endian) give the length of a memo
// file taken from the end of the input, the rest is the .dbf. Opening, reading every
// record and every field (memo texts included) and scanning must never crash or read
// out of bounds; a table that opened reads the same through the scanner as record by
// record.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/table/table.h"

namespace {

bool put(core::Env& env, const std::string& path, std::string_view bytes) {
  auto file = env.open(path, core::OpenMode::kReadWrite, core::CreateMode::kCreateOrTruncate);
  return file.ok() && (bytes.empty() || (*file)->write(0, bytes.data(), bytes.size()).ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t memo_size = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  const std::string_view dbf = input.substr(2, size - 2 - memo_size);
  const std::string_view memo = input.substr(size - memo_size);

  core::MemoryEnv env;
  if (!env.create_dir("/f").ok() || !put(env, "/f/t.dbf", dbf)) {
    return 0;
  }
  if (memo_size > 0 && (!put(env, "/f/t.fpt", memo) || !put(env, "/f/t.dbt", memo))) {
    return 0;
  }
  table::Catalog catalog(env);
  table::OpenOptions options;
  options.read_only = true;
  auto opened = catalog.open("/f/t.dbf", options);
  if (!opened.ok()) {
    options.open_memo = false;  // a memo file that did not open: read the rest
    opened = catalog.open("/f/t.dbf", options);
    if (!opened.ok()) {
      return 0;
    }
  }
  table::Table& t = **opened;
  table::RecordScanner scanner(t, 4096);
  const uint32_t n = std::min<uint32_t>(t.record_count(), 4096);
  for (uint32_t r = 1; r <= n; ++r) {
    auto rec = t.read_record(r);
    auto scanned = scanner.record(r);
    if (rec.ok() != scanned.ok() || (rec.ok() && *rec != *scanned)) {
      __builtin_trap();
    }
    if (!rec.ok()) {
      continue;
    }
    for (size_t f = 0; f < t.fields().size(); ++f) {
      auto v = t.value(*rec, f, r);
      if (v.ok()) {
        (void)v->display();
      }
      (void)t.is_blank(*rec, f);
      (void)t.is_null(*rec, f);
    }
  }
  (void)t.read_record(0);
  (void)t.read_record(t.record_count() + 1);
  return 0;
}
