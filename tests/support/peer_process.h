// PeerProcess: the second process of two-process tests (locks, conflicts).
//
// Starts the test peer (tests/support/peer/, built as INV_TEST_PEER) with its stdin
// and stdout on pipes. send() writes one command line and blocks until the peer's
// one-line reply arrives, so every step of a test is ordered without sleeping: when
// send("lock ...") has returned "ok", the peer holds the lock.
//
//   PeerProcess peer;
//   ASSERT_EQ(peer.send("open " + path), "ok");
//   ASSERT_EQ(peer.send("lock " + path + " 2147483646 1 exclusive"), "ok");
//
// The destructor kills and reaps the peer if it still runs.
#pragma once

#include <sys/types.h>
#include <string>

namespace testing_support {

class PeerProcess {
 public:
  // Starts the peer; throws std::runtime_error when it cannot be started.
  PeerProcess();
  // Starts another peer program that speaks the same one-line protocol.
  explicit PeerProcess(std::string program);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Sends `line` (one command, no newline) and returns the reply line without its
  // newline. "error peer ..." when the peer is gone or the pipe fails.
  std::string send(const std::string& line);
  // send() in two halves, so that the test works while the peer runs the command:
  // start() writes the line ("" or "error ..."), reply() waits for its reply line.
  std::string start(const std::string& line);
  std::string reply();

  // Sends "exit" and waits until the process has ended: its files are closed and
  // its locks released. Returns its exit status (0 for a clean exit), -1 when it had
  // already ended.
  int exit();
  // Kills the process (SIGKILL, as a crash) and waits until it has ended.
  void kill();

  bool running() const { return pid_ > 0; }

 private:
  int reap();

  pid_t pid_ = -1;
  int to_peer_ = -1;     // our end of the peer's stdin
  int from_peer_ = -1;   // our end of the peer's stdout
  std::string pending_;  // bytes read past the last reply line
};

}  // namespace testing_support
