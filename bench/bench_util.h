// What every benchmark's setup shares: a failed setup step stops the run with its
// reason, and the scratch folder under $TMPDIR (or /tmp) where the data is built.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/status.h"

namespace bench_util {

inline void abort_on(const core::Status& s) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s\n", s.to_string().c_str());
    std::abort();
  }
}

inline std::string scratch_dir(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name;
}

}  // namespace bench_util
