// The file seam. Every byte the program reads or writes, and every byte-range lock it
// takes, goes through an Env, so tests can run in memory, count writes and fail the
// Nth one. Three implementations: posix_env() (the real file system, with
// open-file-description locks), MemoryEnv (memory_env.h) and FaultEnv (fault_env.h).
//
// Paths are host paths ("/data/raw.dbf"). Stored settings hold Windows-style paths;
// path.h maps them to host paths and resolves every component case-insensitively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/status.h"

namespace core {

enum class OpenMode {
  kRead,
  kReadWrite,
};

enum class CreateMode {
  kOpenExisting,      // fails with kNotFound when missing
  kCreateNew,         // fails with kExists when present (exclusive create)
  kCreateOrTruncate,  // creates, or empties an existing file
  kOpenOrCreate,      // opens, creating an empty file when missing
};

enum class LockKind {
  kShared,
  kExclusive,
};

// One open file. Byte-range locks belong to this File object: two File objects on the
// same path conflict with each other even inside one process (as two processes do),
// and every lock of a File is released when it is destroyed. A File is not
// thread-safe; the program runs its data work on one thread.
class File {
 public:
  virtual ~File() = default;

  // Reads up to `n` bytes at `offset` into `buf`; returns the number read, which is
  // short only at the end of the file (0 at or past it).
  virtual Result<size_t> read(uint64_t offset, void* buf, size_t n) = 0;
  // Writes all `n` bytes at `offset`, growing the file as needed. On failure some
  // prefix may have been written; the Status says the operation failed.
  virtual Status write(uint64_t offset, const void* buf, size_t n) = 0;
  virtual Result<uint64_t> size() = 0;
  virtual Status truncate(uint64_t size) = 0;
  virtual Status sync() = 0;

  // Takes a lock on [offset, offset + len) without waiting. kLocked when another File
  // (in this or another process) holds a conflicting lock. Locking a range this File
  // already holds converts it to `kind`. Offsets are 64-bit (record locks sit near
  // 0x7FFFFFFE and beyond). kInvalidArgument when `len` is 0, when the range ends past
  // 2^63 - 1, or for kExclusive on a File opened kRead (POSIX refuses write locks on
  // read-only descriptors, so every Env does). On failure this File's locks are unchanged.
  virtual Status try_lock(uint64_t offset, uint64_t len, LockKind kind) = 0;
  // Releases this File's locks on the range (no error when none was held).
  virtual Status unlock(uint64_t offset, uint64_t len) = 0;

  // The file's first `len` bytes as memory that shows every completed write to them,
  // by this or any other process, with no call per read (a shared read-only mapping).
  // It stays valid until this File is destroyed; the file must not shrink below `len`
  // meanwhile. For a change counter polled between locked visits. kUnsupported where
  // this Env or the file system cannot promise that (a network file system: the
  // caller then reads under its lock); kInvalidArgument when `len` is 0 or the file is
  // shorter.
  virtual Result<const volatile uint8_t*> live_view(size_t len) {
    (void)len;
    return Status::Unsupported(path() + ": no live view of the file here");
  }

  const std::string& path() const { return path_; }

 protected:
  explicit File(std::string path) : path_(std::move(path)) {}

 private:
  std::string path_;
};

struct DirEntry {
  std::string name;  // the name as stored, without folder
  bool is_dir = false;
};

class Env {
 public:
  virtual ~Env() = default;

  // Opens a file (never a folder: kIOError). kNotFound when the file or its folder is
  // missing (kOpenExisting, or a create mode in a missing folder); kExists for
  // kCreateNew on an existing path; kInvalidArgument for kCreateOrTruncate with kRead.
  // Other refusals are kIOError naming the path and the system's reason.
  virtual Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode,
                                             CreateMode create) = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual bool is_dir(const std::string& path) = 0;
  // Removes a file or an empty folder. kNotFound when missing. Open Files of a removed
  // file keep reading and writing its old content (and its locks), as on POSIX.
  virtual Status remove(const std::string& path) = 0;
  // Replaces `to` when it exists (the temporary-file-then-rename pattern). kNotFound
  // when `from` or the folder of `to` is missing. Open Files follow the renamed file.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Creates the folder and any missing parents; ok when it exists. kExists when the
  // path (or a parent) is a file.
  virtual Status create_dir(const std::string& path) = 0;
  // The entries of a folder, without "." and "..", sorted by name (byte order).
  // kNotFound when missing; kIOError when `dir` is a file.
  virtual Result<std::vector<DirEntry>> list(const std::string& dir) = 0;
  virtual Result<uint64_t> file_size(const std::string& path) = 0;  // kNotFound when missing

  // The path of an existing file or folder whose components equal those of `path`
  // ignoring ASCII case ("/data/Dfilter.dbf" finds "/data/DFILTER.DBF"). An exact
  // match wins over a case-folded one. kNotFound when no such entry exists.
  Result<std::string> resolve_case(const std::string& path);
};

// The process's real file system. Never null; owned by the process.
Env* posix_env();

// A fresh name beside `path` for a temporary file or folder: "<path>.<12 hex
// digits>.tmp". Nothing is reserved: create it exclusively (kCreateNew) and draw
// another name when it exists.
std::string temporary_name(const std::string& path);

// The name the workstation's user logged in with (on POSIX systems the login name of
// the session, else the name of the process's real user); "" when the system tells
// none. Not a file operation: it lives here because this layer is the program's one
// seam to the operating system.
std::string login_name();

// Reads a whole file; kNotFound when missing.
Result<std::string> read_file(Env& env, const std::string& path);
// Writes a whole file under a temporary name in the same folder ("<name>.<hex>.tmp",
// created exclusively), syncs it and renames it into place, so readers see the old or
// the new content, never half. On failure the old content (or the absence of the
// file) is unchanged and the temporary file is removed (when the Env allows it).
Status write_file_atomic(Env& env, const std::string& path, const std::string& content);

}  // namespace core
