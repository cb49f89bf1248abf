// Memo files from arbitrary bytes: the first byte picks the layout (FPT, dBase III,
// dBase IV), the rest is the file. Opening and reading must never crash or read out
// of bounds; a memo written to an FPT that opened must read back unchanged.
#include <cstdint>
#include <string>

#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/table/memo_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const auto kind = static_cast<table::MemoKind>(data[0] % 3);
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  core::MemoryEnv env;
  if (!core::write_file_atomic(env, "/f.mem", bytes).ok()) {
    return 0;
  }
  auto memo = table::MemoFile::open(env, "/f.mem", kind, true);
  if (!memo.ok()) {
    return 0;
  }
  table::MemoFile& m = **memo;
  const uint32_t bs = m.block_size();
  // Walk the memos from the first data block, a bounded number of steps.
  uint32_t block = (512 + bs - 1) / bs;
  for (int i = 0; i < 64; ++i) {
    auto blob = m.read(block);
    uint64_t step = 1;
    if (blob.ok()) {
      step = (blob->data.size() + 8 + bs - 1) / bs;
    }
    if (uint64_t{block} + step > 0xFFFFFFFFu) {
      break;
    }
    block += static_cast<uint32_t>(step);
  }
  (void)m.read(0);
  (void)m.read(0xFFFFFFFFu);

  auto next = m.next_free();
  if (kind != table::MemoKind::kFpt || !next.ok() || uint64_t{*next} * bs > (1u << 20)) {
    return 0;
  }
  const std::string memo_text("fuzz\0memo\x1A", 10);
  auto written = m.write(memo_text, 1, 0);
  if (written.ok()) {
    auto back = m.read(*written);
    if (!back.ok() || back->data != memo_text || back->type != 1) {
      __builtin_trap();
    }
  }
  return 0;
}
