// MemoryEnv: an Env that keeps files and folders in memory, for tests.
//
// It follows the POSIX Env's contract as it behaves on Linux: names are
// case-sensitive, a file is an object that open Files keep alive (a removed or
// replaced file stays readable through Files opened before), byte-range locks belong
// to the File object and conflict between two Files on the same file exactly as
// open-file-description locks do, rename replaces its target, and creating a file in
// a missing folder is kNotFound. The root "/" always exists; a relative path is taken
// relative to the root ("data/a" is "/data/a"). "." and ".." are resolved by name.
//
// A MemoryEnv may be used from several threads (one mutex guards all state). Files
// may outlive the MemoryEnv that opened them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/env.h"

namespace core {

struct MemoryEnvState;  // memory_env.cpp

class MemoryEnv final : public Env {
 public:
  MemoryEnv();
  ~MemoryEnv() override;
  MemoryEnv(const MemoryEnv&) = delete;
  MemoryEnv& operator=(const MemoryEnv&) = delete;

  Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode,
                                     CreateMode create) override;
  bool exists(const std::string& path) override;
  bool is_dir(const std::string& path) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status create_dir(const std::string& path) override;
  Result<std::vector<DirEntry>> list(const std::string& dir) override;
  Result<uint64_t> file_size(const std::string& path) override;

  // A single file may not grow past this (kIOError "no space"), so a stray write at a
  // lock offset fails instead of allocating gigabytes.
  static constexpr uint64_t kMaxFileSize = uint64_t{1} << 30;

 private:
  std::shared_ptr<MemoryEnvState> state_;
};

}  // namespace core
