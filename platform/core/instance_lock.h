// SingleInstanceLock: proof that this process is the only running instance of the
// program on a workstation (or on a data folder, depending on where the lock file is).
//
// It holds an exclusive lock on 1 byte at kInstanceLockOffset of a lock file, taken
// through the Env, so it conflicts with every other holder: another process, or
// another SingleInstanceLock in this process. The lock file is created empty when
// missing and is never written, truncated or deleted (another instance may be
// opening it at that moment). The lock ends when the object is destroyed or the
// process ends, however it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/env.h"
#include "platform/core/status.h"

namespace core {

// Far past any content, like the record locks of tables.
inline constexpr uint64_t kInstanceLockOffset = 0x7FFFFFFE;

class SingleInstanceLock {
 public:
  // Opens (creating when missing) the file at `path` and takes the lock.
  // kLocked naming the file when another holder has it; kNotFound when the folder is
  // missing; kIOError when the file cannot be opened for writing. `env` must outlive
  // the returned object.
  static Result<SingleInstanceLock> acquire(Env& env, const std::string& path);

  SingleInstanceLock(SingleInstanceLock&&) noexcept = default;
  SingleInstanceLock& operator=(SingleInstanceLock&&) noexcept = default;
  ~SingleInstanceLock();

  // The lock file's path (not on a moved-from object).
  const std::string& path() const { return file_->path(); }

 private:
  explicit SingleInstanceLock(std::unique_ptr<File> file) : file_(std::move(file)) {}

  std::unique_ptr<File> file_;
};

}  // namespace core
