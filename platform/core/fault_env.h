// FaultEnv: an Env wrapping another one that counts the operations that change files
// and can fail a chosen one, for "fault loop" tests:
//
//   FaultEnv env(&base);
//   env.reset();  run the operation;  int n = env.mutation_count();
//   for (int i = 1; i <= n; ++i) {
//     restore the files;  env.fail_at(i);  run it again;  expect a failure,
//     env.fired(), and files that are consistent.
//   }
//
// Counted mutations: File::write, File::truncate, File::sync, Env::rename,
// Env::remove, Env::create_dir of a missing folder, and Env::open with kCreateNew or
// kCreateOrTruncate, or with kOpenOrCreate when the file is missing. Reads, locks,
// listings and plain opens pass through uncounted.
//
// The armed mutation fails with kIOError without reaching the wrapped Env (nothing is
// created, renamed or removed); a torn write first writes the first half of its bytes.
// Only the armed mutation fails; the ones after it succeed again, so cleanup code runs
// as it would after a real transient failure.
//
// stop_after(n) stands for a process killed after its nth mutation: every mutation
// from the (n+1)th on fails, so nothing the program does afterwards (cleanup included)
// reaches the files. The test then drops what it opened and reopens through the
// wrapped Env, as the next run would.
//
// The wrapped Env is not owned and must outlive the FaultEnv and every File opened
// through it. Files opened through the FaultEnv may outlive it (they keep counting
// into shared state). Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/env.h"

namespace core {

struct FaultState;  // fault_env.cpp

class FaultEnv final : public Env {
 public:
  explicit FaultEnv(Env* base);
  ~FaultEnv() override;
  FaultEnv(const FaultEnv&) = delete;
  FaultEnv& operator=(const FaultEnv&) = delete;

  // Restarts the count at 0 and arms the `n`th mutation from now (1-based) to fail;
  // with `torn`, a failing write writes half of its bytes first. n <= 0 disarms.
  void fail_at(int n, bool torn = false);
  // Restarts the count at 0 and lets the first `n` mutations through (n >= 0); every
  // later one fails. With `torn`, the first failing write writes half of its bytes.
  void stop_after(int n, bool torn = false);
  // Mutations counted since construction, reset() or fail_at() (the failed one counts).
  int mutation_count() const;
  // Count 0, disarmed, fired() false.
  void reset();
  // Whether the armed mutation (or, after stop_after(), the first refused one) has
  // been reached and failed.
  bool fired() const;

  Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode,
                                     CreateMode create) override;
  bool exists(const std::string& path) override;
  bool is_dir(const std::string& path) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status create_dir(const std::string& path) override;
  Result<std::vector<DirEntry>> list(const std::string& dir) override;
  Result<uint64_t> file_size(const std::string& path) override;

 private:
  Env* base_;
  std::shared_ptr<FaultState> state_;
};

}  // namespace core
