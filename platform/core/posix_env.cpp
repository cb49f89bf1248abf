// The POSIX Env: the only file of the program that calls the operating system's file
// and lock functions. A Windows build replaces this file with its own.
//
// Locks are open-file-description locks (F_OFD_SETLK): they belong to the open file
// description, so they conflict between two File objects of one process and survive
// the closing of another descriptor of the same file. Classic F_SETLK locks do
// neither, which breaks both the in-process view model and the record locks.
#if !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64  // NOLINT(bugprone-reserved-identifier): 64-bit off_t
#endif
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>
#include <vector>

#include "platform/core/env.h"

static_assert(sizeof(off_t) == 8, "lock and file offsets need a 64-bit off_t");

namespace core {

namespace {

// The largest offset that off_t can hold, 2^63 - 1; check_range keeps the casts to off_t from
// turning negative.
constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
// pread/pwrite are called in slices no larger than this, well below SSIZE_MAX.
constexpr size_t kMaxChunk = size_t{1} << 30;

std::string errno_text(int err) { return std::generic_category().message(err); }

// A missing name and a taken name get codes of their own, so callers can react to them; other
// errors, EACCES among them, become IOError with the system's text.
Status errno_status(const std::string& op, const std::string& path, int err) {
  std::string message = op + " " + path + ": " + errno_text(err);
  switch (err) {
    case ENOENT:
      return Status::NotFound(std::move(message));
    case EEXIST:
      return Status::Exists(std::move(message));
    default:
      return Status::IOError(std::move(message));
  }
}

Status check_range(const std::string& op, const std::string& path, uint64_t offset, uint64_t len) {
  // Compares by subtraction because offset + len could wrap past 2^64 and look small. At offset
  // 2^63 - 1 a length of 0 passes and a length of 1 fails.
  if (offset > kMaxOffset || len > kMaxOffset - offset) {
    return Status::InvalidArgument(op + " " + path + ": range at " + std::to_string(offset) +
                                   " of " + std::to_string(len) + " bytes ends past 2^63");
  }
  return Status::Ok();
}

// Owns the descriptor and at most one mapping, and the destructor gives up both, so pointers from
// live_view die with the object. Reads and writes carry their own offset, so no file position is
// shared between calls.
class PosixFile final : public File {
 public:
  PosixFile(std::string path, int fd, bool writable)
      : File(std::move(path)), fd_(fd), writable_(writable) {}
  ~PosixFile() override {
    if (view_ != nullptr) {
      ::munmap(view_, view_len_);
    }
    ::close(fd_);  // releases every OFD lock of this File
  }
  // A copy would close the same descriptor and unmap the same view twice.
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Loops because pread may return less than asked. A result below n means the file ended first,
  // and it is 0 at or past the end. An error after some slices returns the error, not the partial
  // count.
  Result<size_t> read(uint64_t offset, void* buf, size_t n) override {
    INV_RETURN_IF_ERROR(check_range("read", path(), offset, n));
    auto* out = static_cast<char*>(buf);
    size_t done = 0;
    while (done < n) {
      const size_t chunk = std::min(n - done, kMaxChunk);
      const ssize_t got = ::pread(fd_, out + done, chunk, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) {
          continue;
        }
        return errno_status("read", path(), errno);
      }
      if (got == 0) {
        break;  // end of file
      }
      done += static_cast<size_t>(got);
    }
    return done;
  }

  // Loops over partial writes like read(), but a short count is never reported: the result is all
  // n bytes or an error, after which the first part may already be in the file. Writing past the
  // end leaves a gap that reads as zeros.
  Status write(uint64_t offset, const void* buf, size_t n) override {
    INV_RETURN_IF_ERROR(check_range("write", path(), offset, n));
    const auto* in = static_cast<const char*>(buf);
    size_t done = 0;
    while (done < n) {
      const size_t chunk = std::min(n - done, kMaxChunk);
      const ssize_t put = ::pwrite(fd_, in + done, chunk, static_cast<off_t>(offset + done));
      if (put < 0) {
        if (errno == EINTR) {
          continue;
        }
        return errno_status("write", path(), errno);
      }
      // Without this test a pwrite that takes nothing and reports no error would keep the loop
      // running forever.
      if (put == 0) {
        return Status::IOError("write " + path() + ": no progress at offset " +
                               std::to_string(offset + done));
      }
      done += static_cast<size_t>(put);
    }
    return Status::Ok();
  }

  Result<uint64_t> size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      return errno_status("stat", path(), errno);
    }
    return static_cast<uint64_t>(st.st_size);
  }

  // Works in both directions: a larger size extends the file with zero bytes, a smaller one cuts
  // it.
  Status truncate(uint64_t size) override {
    INV_RETURN_IF_ERROR(check_range("truncate", path(), size, 0));
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) {
        return errno_status("truncate", path(), errno);
      }
    }
    return Status::Ok();
  }

  Status sync() override {
    while (::fsync(fd_) != 0) {
      if (errno != EINTR) {
        return errno_status("sync", path(), errno);
      }
    }
    return Status::Ok();
  }

  // Answers at once, so waiting and retrying are up to the caller. Only other open file
  // descriptions conflict: a second lock on a range this File already holds converts it, for
  // instance from shared to exclusive.
  Status try_lock(uint64_t offset, uint64_t len, LockKind kind) override {
    INV_RETURN_IF_ERROR(check_lock_args("lock", offset, len));
    // The kernel would refuse a write lock on a read-only descriptor with EBADF, which says little
    // to the reader. Shared locks need only read access, which both open modes give.
    if (kind == LockKind::kExclusive && !writable_) {
      return Status::InvalidArgument("lock " + path() +
                                     ": an exclusive lock needs the file opened for writing");
    }
    const short type = kind == LockKind::kExclusive ? F_WRLCK : F_RDLCK;
    if (set_lock(type, offset, len) == 0) {
      return Status::Ok();
    }
    // Saved before the message strings are built, since those calls may change errno.
    const int err = errno;
    // POSIX allows either number for a lock held elsewhere, so both mean "try again later" and not
    // a failure.
    if (err == EAGAIN || err == EACCES) {
      return Status::Locked(path() + ": bytes " + std::to_string(offset) + "+" +
                            std::to_string(len) + " are locked by another holder");
    }
    return errno_status("lock", path(), err);
  }

  // Releasing bytes that are not locked succeeds. A range inside a larger lock frees just that
  // part and leaves the rest held.
  Status unlock(uint64_t offset, uint64_t len) override {
    INV_RETURN_IF_ERROR(check_lock_args("unlock", offset, len));
    if (set_lock(F_UNLCK, offset, len) != 0) {
      return errno_status("unlock", path(), errno);
    }
    return Status::Ok();
  }

  // A MAP_SHARED mapping shares the page cache with every read and write of the file
  // on a local file system. A network client's cache can lag behind another client's
  // writes until it takes a lock, so those file systems get no view.
  Result<const volatile uint8_t*> live_view(size_t len) override {
    // The view never shrinks: with 4096 bytes mapped, a request for 100 returns the same pointer
    // and makes no system call.
    if (view_ != nullptr && view_len_ >= len) {
      return static_cast<const volatile uint8_t*>(view_);
    }
    struct statfs fs {};
    if (::fstatfs(fd_, &fs) != 0) {
      return errno_status("statfs", path(), errno);
    }
    // These are compared with the f_type that fstatfs reports. FUSE is refused as well, because
    // its files may live on another machine.
    constexpr long kNfs = 0x6969;
    constexpr long kSmb = 0x517B;
    constexpr long kCifs = 0xFF534D42;
    constexpr long kSmb2 = 0xFE534D42;
    constexpr long kFuse = 0x65735546;
    const long type = static_cast<long>(fs.f_type);
    if (type == kNfs || type == kSmb || type == kCifs || type == kSmb2 || type == kFuse) {
      return Status::Unsupported(path() + ": a network file system gives no live view");
    }
    // mmap rejects a length of 0, and touching a page wholly past the end of the file raises
    // SIGBUS, so the file must already hold len bytes.
    INV_ASSIGN_OR_RETURN(const uint64_t have, size());
    if (len == 0 || have < len) {
      return Status::InvalidArgument("map " + path() + ": " + std::to_string(len) +
                                     " bytes of a file of " + std::to_string(have));
    }
    // The new mapping is made before the old one is dropped, so a failed mmap leaves the earlier
    // view usable. After success, pointers from earlier calls are invalid and callers must take
    // the new one.
    void* p = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
      return errno_status("map", path(), errno);
    }
    if (view_ != nullptr) {
      ::munmap(view_, view_len_);
    }
    view_ = p;
    view_len_ = len;
    return static_cast<const volatile uint8_t*>(view_);
  }

 private:
  Status check_lock_args(const char* op, uint64_t offset, uint64_t len) const {
    // To fcntl a length of 0 means "to the end of the file, however far it grows", so an empty
    // range would lock or release far more than asked.
    if (len == 0) {
      return Status::InvalidArgument(std::string(op) + " " + path() + ": empty range");
    }
    return check_range(op, path(), offset, len);
  }

  // 0 or -1 with errno set. F_OFD_SETLK never waits.
  int set_lock(short type, uint64_t offset, uint64_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(len);
    fl.l_pid = 0;  // required by F_OFD_SETLK
    int rc;
    do {
      rc = ::fcntl(fd_, F_OFD_SETLK, &fl);
    } while (rc != 0 && errno == EINTR);
    return rc;
  }

  int fd_;
  bool writable_;
  void* view_ = nullptr;
  // The exact length given to mmap, which munmap needs again; it has a meaning only while view_ is
  // set.
  size_t view_len_ = 0;
};

// Keeps no state: each call hands its path to the system, so relative paths follow the working
// directory of the process.
class PosixEnv final : public Env {
 public:
  Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode,
                                     CreateMode create) override {
    // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy would
    // share the open file description and keep its locks alive after our close.
    int flags = O_CLOEXEC | (mode == OpenMode::kRead ? O_RDONLY : O_RDWR);
    switch (create) {
      case CreateMode::kOpenExisting:
        break;
      case CreateMode::kCreateNew:
        // O_EXCL makes the test and the creation one step, so of two processes creating the same
        // name one gets EEXIST, reported as Exists.
        flags |= O_CREAT | O_EXCL;
        break;
      case CreateMode::kCreateOrTruncate:
        // POSIX leaves O_TRUNC with O_RDONLY undefined, so the pair is refused before the file is
        // touched.
        if (mode == OpenMode::kRead) {
          return Status::InvalidArgument("open " + path + ": truncating needs write access");
        }
        flags |= O_CREAT | O_TRUNC;
        break;
      case CreateMode::kOpenOrCreate:
        flags |= O_CREAT;
        break;
    }
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      return errno_status("open", path, errno);
    }
    // Linux opens a folder read-only without complaint, so folders are turned away here. st starts
    // zeroed: after a failed fstat S_ISDIR is false and errno is used. The number is saved because
    // close may change it.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd);
      return errno_status("open", path, err);
    }
    return std::unique_ptr<File>(
        std::make_unique<PosixFile>(path, fd, mode == OpenMode::kReadWrite));
  }

  // stat follows links, so a link to nothing counts as absent, and so does a path whose parent
  // folder may not be searched.
  bool exists(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  }

  bool is_dir(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  Status remove(const std::string& path) override {
    if (::unlink(path.c_str()) == 0) {
      return Status::Ok();
    }
    // Linux answers EISDIR when unlink meets a folder. rmdir then takes it only if it is empty;
    // otherwise its own errno is the one reported below.
    if (errno == EISDIR) {
      if (::rmdir(path.c_str()) == 0) {
        return Status::Ok();
      }
    }
    return errno_status("remove", path, errno);
  }

  // A target file is replaced in one step, so others see either the old or the new file. Moving
  // between file systems fails with EXDEV; nothing is copied.
  Status rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      return errno_status("rename", from + " to " + to, errno);
    }
    return Status::Ok();
  }

  // Tries the folder itself first and climbs only on ENOENT. With only "/a" present, "/a/b/c"
  // fails, the recursive call makes "/a/b", and the second mkdir makes "c". A folder that is
  // already there is a success.
  Status create_dir(const std::string& path) override {
    if (path.empty()) {
      return Status::InvalidArgument("create folder: empty path");
    }
    if (::mkdir(path.c_str(), 0777) == 0) {
      return Status::Ok();
    }
    const int err = errno;
    if (err == EEXIST) {
      return is_dir(path) ? Status::Ok()
                          : Status::Exists("create folder " + path + ": a file has this name");
    }
    if (err == ENOENT) {
      std::string parent = path;
      // Without this, "/a/b/" would yield "/a/b" as its parent, which is the same folder, and not
      // "/a".
      while (parent.size() > 1 && parent.back() == '/') {
        parent.pop_back();
      }
      const size_t slash = parent.rfind('/');
      // No slash, or one at position 0, means there is no parent left to create; the ENOENT is
      // then reported and the recursion ends.
      if (slash != std::string::npos && slash > 0) {
        parent.resize(slash);
        INV_RETURN_IF_ERROR(create_dir(parent));
        // Another process may create the folder between the two attempts, so EEXIST counts as
        // success if a folder is there.
        if (::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && is_dir(path))) {
          return Status::Ok();
        }
        return errno_status("create folder", path, errno);
      }
    }
    if (err == ENOTDIR) {
      return Status::Exists("create folder " + path + ": a parent is a file");
    }
    return errno_status("create folder", path, err);
  }

  Result<std::vector<DirEntry>> list(const std::string& dir) override {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
      return errno_status("list", dir, errno);
    }
    std::vector<DirEntry> out;
    std::string prefix = dir;
    if (!prefix.empty() && prefix.back() != '/') {
      prefix += '/';
    }
    for (;;) {
      // readdir returns null both at the end and on failure, and only a failure sets errno. It is
      // cleared in each round because is_dir below may leave a value behind.
      errno = 0;
      const dirent* e = ::readdir(d);
      if (e == nullptr) {
        break;
      }
      const std::string name = e->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      bool dir_entry = e->d_type == DT_DIR;
      // Some file systems do not fill in the type, and a link is reported as a link; is_dir
      // settles both through stat, so a link to a folder is listed as a folder.
      if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
        dir_entry = is_dir(prefix + name);
      }
      out.push_back({name, dir_entry});
    }
    const int err = errno;
    ::closedir(d);
    if (err != 0) {
      return errno_status("list", dir, err);
    }
    // readdir gives names in no fixed order; sorting by bytes makes the result repeatable, with
    // "B" before "a".
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
  }

  Result<uint64_t> file_size(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      return errno_status("size of", path, errno);
    }
    if (S_ISDIR(st.st_mode)) {
      return errno_status("size of", path, EISDIR);
    }
    return static_cast<uint64_t>(st.st_size);
  }
};

}  // namespace

Env* posix_env() {
  // Built on the first call, which C++ makes thread-safe, and shared by all callers, who must not
  // delete it.
  static PosixEnv env;
  return &env;
}

// Returns "" when neither the login session nor the user database yields a name, so callers must
// expect an empty result.
std::string login_name() {
  char name[256] = {};
  if (getlogin_r(name, sizeof name) == 0 && name[0] != '\0') return name;
  // No login session to ask (no controlling terminal): the real user's name.
  const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit, hence the fallback size. The strings of entry point
  // into storage, so the name is copied into the result before storage goes away.
  std::vector<char> storage(hint > 0 ? static_cast<size_t>(hint) : size_t{16384});
  passwd entry{};
  passwd* found = nullptr;
  // A user id without an entry is not an error: the call returns 0 and leaves found null.
  if (getpwuid_r(getuid(), &entry, storage.data(), storage.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    return found->pw_name;
  }
  return "";
}

}  // namespace core
