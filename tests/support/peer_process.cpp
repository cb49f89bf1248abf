/*
 * Runs a child process and talks to it over two pipes, one line out and one line back. The
 * constructor spawns it, start() writes a command and reply() reads the answer, keeping surplus
 * bytes for the next call. Both exit() and kill() finish in reap(), which collects the process and
 * clears the pid, so later calls find nothing running.
 */
#include "tests/support/peer_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testing_support {

namespace {

std::string errno_text(int err) { return std::strerror(err); }

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

}  // namespace

PeerProcess::PeerProcess() : PeerProcess(INV_TEST_PEER) {}

PeerProcess::PeerProcess(std::string program) {
  // A write to a peer that died must fail with EPIPE, not kill the test binary.
  ::signal(SIGPIPE, SIG_IGN);

  int in_pipe[2];   // peer's stdin
  int out_pipe[2];  // peer's stdout
  // Close-on-exec keeps a peer started later from inheriting these ends; holding a copy of this
  // peer's stdin, it would keep end of input from arriving here.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("peer: pipe: " + errno_text(errno));
  }
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    // Saved first, because the close calls may overwrite errno.
    const int err = errno;
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    throw std::runtime_error("peer: pipe: " + errno_text(err));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copies; every other pipe end closes at exec.
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    throw std::runtime_error("peer: cannot start " + program + ": " + errno_text(rc));
  }
  pid_ = pid;
  to_peer_ = in_pipe[1];
  from_peer_ = out_pipe[0];
}

PeerProcess::~PeerProcess() {
  if (pid_ > 0) {
    kill();
  }
  close_fd(to_peer_);
  close_fd(from_peer_);
}

std::string PeerProcess::send(const std::string& line) {
  const std::string failed = start(line);
  return failed.empty() ? reply() : failed;
}

std::string PeerProcess::start(const std::string& line) {
  if (to_peer_ < 0 || from_peer_ < 0) {
    return "error peer is not running";
  }
  const std::string out = line + "\n";
  size_t done = 0;
  // A pipe may take only part of the line, so the loop goes on from the first unwritten byte.
  while (done < out.size()) {
    const ssize_t put = ::write(to_peer_, out.data() + done, out.size() - done);
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      return "error peer: write: " + errno_text(errno);
    }
    done += static_cast<size_t>(put);
  }
  return "";
}

std::string PeerProcess::reply() {
  if (from_peer_ < 0) {
    return "error peer is not running";
  }
  for (;;) {
    // Looks in the kept bytes before reading, since one read may bring several replies: "ok\nno\n"
    // gives "ok" now and "no" on the next call.
    const size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string reply = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return reply;
    }
    char buf[512];
    const ssize_t got = ::read(from_peer_, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return "error peer: read: " + errno_text(errno);
    }
    // End of file can show up here because the constructor closed our copy of the pipe's write
    // end.
    if (got == 0) {
      return "error peer closed its output (did it crash?)";
    }
    pending_.append(buf, static_cast<size_t>(got));
  }
}

int PeerProcess::exit() {
  if (pid_ <= 0) {
    return -1;
  }
  (void)send("exit");
  // Closing its stdin also ends a peer that reads until end of input, so the wait in reap() does
  // not rest on the command alone.
  close_fd(to_peer_);
  return reap();
}

void PeerProcess::kill() {
  if (pid_ <= 0) {
    return;
  }
  ::kill(pid_, SIGKILL);
  close_fd(to_peer_);
  (void)reap();
}

int PeerProcess::reap() {
  int status = 0;
  pid_t rc;
  do {
    rc = ::waitpid(pid_, &status, 0);
  } while (rc < 0 && errno == EINTR);
  pid_ = -1;
  close_fd(from_peer_);
  if (rc < 0) {
    return -1;
  }
  // A signal death maps above 128, as shells do: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testing_support
