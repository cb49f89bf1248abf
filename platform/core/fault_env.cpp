/*
 * Forwards file operations to a wrapped Env, counting those that change files and failing the
 * chosen ones. The Env and the files it opens share one state object, so a write through a file
 * and a rename through the Env advance the same counter. A mutating call asks that state first and
 * then either returns the injected error or forwards. Arming and resetting overwrite the state in
 * place, so files that are already open follow the new setting.
 */
#include "platform/core/fault_env.h"

namespace core {

struct FaultState {
  int count = 0;
  int fail_at = 0;
  bool stop = false;  // fail_at and every mutation after it fail
  bool torn = false;
  bool fired = false;

  // Counts one mutation; true when it is to fail.
  bool next() {
    // Counted before the comparison, which makes fail_at 1-based and includes the failed mutation
    // in the count.
    ++count;
    // With fail_at 3, mutation 3 fails and 4 succeeds; with stop also set, 4 and all later ones
    // fail too.
    if (fail_at > 0 && (count == fail_at || (stop && count > fail_at))) {
      fired = true;
      return true;
    }
    return false;
  }

  // Whether the failing write now counted writes half of its bytes first.
  bool tears() const { return torn && count == fail_at; }

  // Reports the current count, so it must be called after next() and before another mutation is
  // counted.
  Status injected(const std::string& op, const std::string& path) const {
    return Status::IOError("injected fault at mutation " + std::to_string(count) + ": " + op + " " +
                           path);
  }
};

namespace {

class FaultFile final : public File {
 public:
  // The base class is initialized first, so base->path() is read before base is moved into the
  // member.
  FaultFile(std::unique_ptr<File> base, std::shared_ptr<FaultState> state)
      : File(base->path()), base_(std::move(base)), state_(std::move(state)) {}

  Result<size_t> read(uint64_t offset, void* buf, size_t n) override {
    return base_->read(offset, buf, n);
  }

  Status write(uint64_t offset, const void* buf, size_t n) override {
    if (state_->next()) {
      // Half is rounded down: a torn write of 5 bytes stores 2, and one of 1 byte stores nothing.
      // After stop_after() only the first refused write can tear, because tears() needs count to
      // equal fail_at.
      if (state_->tears() && n / 2 > 0) {
        INV_RETURN_IF_ERROR(base_->write(offset, buf, n / 2));
      }
      return state_->injected("write", path());
    }
    return base_->write(offset, buf, n);
  }

  Result<uint64_t> size() override { return base_->size(); }

  Status truncate(uint64_t size) override {
    if (state_->next()) {
      return state_->injected("truncate", path());
    }
    return base_->truncate(size);
  }

  Status sync() override {
    if (state_->next()) {
      return state_->injected("sync", path());
    }
    return base_->sync();
  }

  Status try_lock(uint64_t offset, uint64_t len, LockKind kind) override {
    return base_->try_lock(offset, len, kind);
  }

  Status unlock(uint64_t offset, uint64_t len) override { return base_->unlock(offset, len); }

 private:
  std::unique_ptr<File> base_;
  std::shared_ptr<FaultState> state_;
};

}  // namespace

FaultEnv::FaultEnv(Env* base) : base_(base), state_(std::make_shared<FaultState>()) {}

FaultEnv::~FaultEnv() = default;

void FaultEnv::fail_at(int n, bool torn) {
  *state_ = FaultState{};
  state_->fail_at = n;
  state_->torn = torn;
}

void FaultEnv::stop_after(int n, bool torn) {
  *state_ = FaultState{};
  // stop_after(0) gives fail_at 1, so the very first mutation is refused.
  state_->fail_at = n + 1;
  state_->stop = true;
  state_->torn = torn;
}

int FaultEnv::mutation_count() const { return state_->count; }

void FaultEnv::reset() { *state_ = FaultState{}; }

bool FaultEnv::fired() const { return state_->fired; }

Result<std::unique_ptr<File>> FaultEnv::open(const std::string& path, OpenMode mode,
                                             CreateMode create) {
  // Existence is asked before the open, since afterwards a created file could not be told from an
  // old one.
  const bool mutates = create == CreateMode::kCreateNew ||
                       create == CreateMode::kCreateOrTruncate ||
                       (create == CreateMode::kOpenOrCreate && !base_->exists(path));
  // Counting depends on the create mode, not on the outcome: a kCreateNew that the wrapped Env
  // then refuses with kExists still counts.
  if (mutates && state_->next()) {
    return state_->injected("create", path);
  }
  INV_ASSIGN_OR_RETURN(auto file, base_->open(path, mode, create));
  return std::unique_ptr<File>(std::make_unique<FaultFile>(std::move(file), state_));
}

bool FaultEnv::exists(const std::string& path) { return base_->exists(path); }

bool FaultEnv::is_dir(const std::string& path) { return base_->is_dir(path); }

Status FaultEnv::remove(const std::string& path) {
  if (state_->next()) {
    return state_->injected("remove", path);
  }
  return base_->remove(path);
}

Status FaultEnv::rename(const std::string& from, const std::string& to) {
  if (state_->next()) {
    return state_->injected("rename", from + " to " + to);
  }
  return base_->rename(from, to);
}

Status FaultEnv::create_dir(const std::string& path) {
  // The folder test comes first, so an existing folder never reaches next(). A call that creates
  // several missing parents counts as one mutation.
  if (!base_->is_dir(path) && state_->next()) {
    return state_->injected("create folder", path);
  }
  return base_->create_dir(path);
}

Result<std::vector<DirEntry>> FaultEnv::list(const std::string& dir) { return base_->list(dir); }

Result<uint64_t> FaultEnv::file_size(const std::string& path) { return base_->file_size(path); }

}  // namespace core
