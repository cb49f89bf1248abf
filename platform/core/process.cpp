/*
 * Starts a program detached from this process and finds the path of the running executable.
 * start_detached builds the argument list and spawn settings first, then forks a short-lived
 * middle process that spawns the program and sends the result number back through a pipe. The
 * caller reads that number, reaps the middle process and turns the number into a Status, which
 * tells whether the start worked and nothing about how the program later ends.
 */
#include "platform/core/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace core {

namespace {

std::string reason(int err) { return std::strerror(err); }

// Spawn attributes and file actions of the detached program, made before the fork
// (their set-up allocates, which the forked child of a threaded process must not).
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  // A copy would destroy the same spawn objects twice.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // 0 or the error number of the first step that failed.
  int prepare() {
    int rc = posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (rc == 0) {
      rc = posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // Descriptors opened without close-on-exec (by libraries) must not reach the
    // program: an inherited table descriptor would carry this process's locks.
    if (rc == 0) {
      rc = posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec and blocked ones stay blocked, so without the
    // default set and the empty mask the program would inherit this process's choices.
    for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2}) {
      sigaddset(&defaults, sig);
    }
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attr_, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr_, &defaults);
    if (rc == 0) {
      // The mask and the default set take effect only with their flags. SETSID gives the program
      // its own session, so Ctrl-C or a hangup on our terminal does not reach it.
      rc = posix_spawnattr_setflags(
          &attr_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    return rc;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// exec takes C strings, so a NUL inside an argument would silently cut it short there.
bool has_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

}  // namespace

Status start_detached(const std::string& program, const std::vector<std::string>& args) {
  if (program.empty()) {
    return Status::InvalidArgument("no program to start");
  }
  if (has_nul(program)) {
    return Status::InvalidArgument("the program path holds a NUL byte");
  }
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back(program);
  for (const std::string& a : args) {
    if (has_nul(a)) {
      return Status::InvalidArgument(program + ": an argument holds a NUL byte");
    }
    storage.push_back(a);
  }
  // argv borrows the bytes of storage, which must stay unchanged until the spawn; the closing null
  // marks the end of the list.
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& s : storage) {
    argv.push_back(s.data());
  }
  argv.push_back(nullptr);

  SpawnSetup setup;
  if (const int rc = setup.prepare(); rc != 0) {
    return Status::IOError(program + ": cannot prepare the start: " + reason(rc));
  }
  // Close-on-exec keeps the write end out of the program. If it stayed open there, the caller
  // could wait for end of file as long as the program runs.
  int result_pipe[2];
  if (::pipe2(result_pipe, O_CLOEXEC) != 0) {
    return Status::IOError(program + ": cannot start: pipe: " + reason(errno));
  }

  const pid_t middle = ::fork();
  if (middle < 0) {
    const int err = errno;
    ::close(result_pipe[0]);
    ::close(result_pipe[1]);
    return Status::IOError(program + ": cannot start: fork: " + reason(err));
  }
  if (middle == 0) {
    // The intermediate process: start the program, report how that went, and end, so
    // that the program is orphaned and reaped by init.
    ::close(result_pipe[0]);
    pid_t pid = -1;
    // posix_spawn returns its error number and does not set errno, so rc itself is sent: 0 for a
    // start, ENOENT for a missing program.
    int rc = ::posix_spawn(&pid, argv[0], setup.actions(), setup.attr(), argv.data(), environ);
    ssize_t put;
    do {
      put = ::write(result_pipe[1], &rc, sizeof rc);
    } while (put < 0 && errno == EINTR);
    ::_exit(0);
  }

  ::close(result_pipe[1]);
  // The caller's copy of the write end must be closed by now; otherwise a middle process that died
  // without writing would leave the read below waiting forever.
  int rc = -1;
  size_t got = 0;
  while (got < sizeof rc) {
    const ssize_t n = ::read(result_pipe[0], reinterpret_cast<char*>(&rc) + got, sizeof rc - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    got += static_cast<size_t>(n);
  }
  ::close(result_pipe[0]);
  int wstatus = 0;
  // Reaps the middle process so that no zombie stays. The wait is short, as that process ends
  // right after its write and does not wait for the program.
  while (::waitpid(middle, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // Tested before rc, which holds a real result only when all its bytes have arrived.
  if (got != sizeof rc) {
    return Status::IOError(program + ": cannot start: the starting process ended early");
  }
  if (rc == ENOENT) {
    return Status::NotFound(program + ": no such program");
  }
  if (rc != 0) {
    return Status::IOError(program + ": cannot start: " + reason(rc));
  }
  return Status::Ok();
}

Result<std::string> running_program_path() {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n < 0) {
    return Status::IOError("/proc/self/exe: " + reason(errno));
  }
  // readlink cuts a long path without an error and adds no NUL, so a full buffer may hold a cut
  // path and is refused; the longest path accepted is 4095 bytes.
  if (static_cast<size_t>(n) >= buf.size()) {
    return Status::IOError("/proc/self/exe: the path is too long");
  }
  buf.resize(static_cast<size_t>(n));
  return buf;
}

}  // namespace core
