// Starting another program of this system without waiting for it.
//
// start_detached() runs a program with an argument vector: each argument reaches the
// program exactly as given (blanks, quotes, '$', ';' and the like included), because
// no shell ever sees them. The program runs in a session of its own, with standard
// input and output on /dev/null and standard error inherited; it inherits no other
// open file of this process (so none of this process's table files or their locks),
// and it outlives this process.
//
// Reaping: a double fork. The program is the child of a short-lived intermediate
// process, which this call waits for at once; the program is then an orphan that the
// system's init (or the nearest subreaper) reaps when it ends. So no zombie stays, no
// SIGCHLD handler is installed, and waitpid() callers elsewhere in the process (test
// peers, Qt) are never disturbed.
#pragma once

#include <string>
#include <vector>

#include "platform/core/status.h"

namespace core {

// Starts `program` (a path; never looked up on PATH) with `args` as argv[1..] and
// argv[0] = `program`, and returns as soon as the program has started, without
// waiting for it to end. kNotFound when `program` does not exist; kInvalidArgument
// for an empty path or an argument holding a NUL byte; kIOError naming the program
// and the system's reason when it cannot be run (not executable, fork refused...).
// Nothing is started on failure.
Status start_detached(const std::string& program, const std::vector<std::string>& args);

// The path of the running program's executable (/proc/self/exe resolved). kIOError
// when the system does not tell it.
Result<std::string> running_program_path();

}  // namespace core
