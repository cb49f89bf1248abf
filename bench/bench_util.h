// What every benchmark's setup shares: a failed setup step stops the run with its
// reason, and the scratch folder of this run under $TMPDIR (or /tmp) where the data is
// built.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <system_error>

#include "platform/core/env.h"
#include "platform/core/status.h"
#include "platform/expr/record_keys.h"
#include "platform/table/table.h"

namespace bench_util {

inline void abort_on(const core::Status& s) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s\n", s.to_string().c_str());
    std::abort();
  }
}

namespace detail {

struct RunFolder {
  std::string path;
  bool keep = false;
};

// The folders this run made; removed when the program ends normally unless kept.
inline std::map<std::string, RunFolder>& run_folders() {
  static std::map<std::string, RunFolder> folders;
  return folders;
}

inline void remove_run_folders() {
  for (const auto& [name, folder] : run_folders()) {
    if (!folder.keep) {
      std::error_code ec;
      std::filesystem::remove_all(folder.path, ec);
    }
  }
}

}  // namespace detail

// "$TMPDIR/<name>.<8 hex digits>", made by the first call of this run for `name` (a
// name no other run has: creation fails on a folder that exists) and removed at exit
// unless `keep`, so two runs under one $TMPDIR never share data. Every benchmark of
// the run that asks for `name`, whatever the filter selected, gets the same folder.
inline std::string scratch_dir(const std::string& name, bool keep = false) {
  auto& folders = detail::run_folders();
  if (auto it = folders.find(name); it != folders.end()) {
    return it->second.path;
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path base(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  std::random_device seed;
  std::mt19937 rng(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(rng()));
    const std::filesystem::path dir = base / (name + suffix);
    if (std::filesystem::create_directory(dir, ec) && !ec) {
      if (folders.empty()) {
        std::atexit(detail::remove_run_folders);
      }
      return folders.emplace(name, detail::RunFolder{dir.string(), keep}).first->second.path;
    }
  }
  std::fprintf(stderr, "cannot make a scratch folder for %s under %s\n", name.c_str(),
               base.string().c_str());
  std::abort();
}

// A catalog over the real file system that computes keys with the expression language,
// one per run, shared by the run's benchmarks.
struct PosixCatalog {
  PosixCatalog() { catalog.set_key_compiler(&compiler); }
  expr::RecordKeyCompiler compiler;
  table::Catalog catalog{*core::posix_env()};
};

inline PosixCatalog& posix_catalog() {
  static PosixCatalog c;
  return c;
}

}  // namespace bench_util
