// Compound index files from arbitrary bytes: opening, listing tags, walking every tag
// both ways (a bounded number of steps), seeking, checking and updating must never
// crash, read out of bounds or loop; a tag that verifies must traverse to exactly its
// entries, and an insert that succeeds must be found again.
#include <cstdint>
#include <string>

#include "platform/core/env.h"
#include "platform/core/memory_env.h"
#include "platform/table/cdx_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  core::MemoryEnv env;
  if (!core::write_file_atomic(env, "/f.cdx", bytes).ok()) {
    return 0;
  }
  table::CdxOptions options;
  options.lock_attempts = 1;
  auto opened = table::CdxFile::open(env, "/f.cdx", options);
  if (!opened.ok()) {
    return 0;
  }
  table::CdxFile& cdx = **opened;
  auto tags = cdx.tags();
  if (!tags.ok()) {
    return 0;
  }
  constexpr int kStepBound = 20000;
  for (const table::TagInfo& t : *tags) {
    auto c = cdx.cursor(t.name);
    if (!c.ok()) {
      continue;
    }
    int forward = 0;
    for (auto on = c->first(); on.ok() && *on && forward < kStepBound; on = c->next()) {
      ++forward;
    }
    int backward = 0;
    for (auto on = c->last(); on.ok() && *on && backward < kStepBound; on = c->prev()) {
      ++backward;
    }
    (void)cdx.key_count(t.name);
    (void)cdx.seek(t.name, std::string(t.key_length, 'A'));
    (void)cdx.seek(t.name, "A", table::SeekMode::kPrefix);
    if (cdx.verify(t.name).ok()) {
      auto entries = cdx.entries(t.name);
      if (!entries.ok()) {
        __builtin_trap();
      }
      const auto n = static_cast<int>(entries->size());
      if (n < kStepBound && (forward != n || backward != n)) {
        __builtin_trap();
      }
      const std::string key(t.key_length, 'Q');
      if (cdx.set_key_type(t.name, t.key_type).ok() && cdx.insert(t.name, key, 7).ok()) {
        auto found = cdx.entries(t.name);
        bool seen = false;
        if (found.ok()) {
          for (const auto& e : *found) {
            seen = seen || (e.key == key && e.recno == 7);
          }
        }
        // A unique tag may keep an existing lower record instead.
        if (!seen && t.kind != table::TagKind::kUnique) {
          __builtin_trap();
        }
      }
    }
  }
  return 0;
}
