#include "platform/core/instance_lock.h"

namespace core {

Result<SingleInstanceLock> SingleInstanceLock::acquire(Env& env, const std::string& path) {
  INV_ASSIGN_OR_RETURN(auto file, env.open(path, OpenMode::kReadWrite, CreateMode::kOpenOrCreate));
  const Status locked = file->try_lock(kInstanceLockOffset, 1, LockKind::kExclusive);
  if (locked.is(StatusCode::kLocked)) {
    return Status::Locked("another instance is running (it holds " + path + ")");
  }
  INV_RETURN_IF_ERROR(locked);
  return SingleInstanceLock(std::move(file));
}

SingleInstanceLock::~SingleInstanceLock() {
  if (file_) {
    // Closing the file releases the lock too; unlocking first states the intent and
    // does not depend on how the Env closes.
    (void)file_->unlock(kInstanceLockOffset, 1);
  }
}

}  // namespace core
