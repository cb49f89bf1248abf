// The command line of the table-check program:
//
//   tablecheck [--repair] [--report FILE] FOLDER
//
// Checks every table of FOLDER (check.h); with --repair makes the safe repairs. The
// report (format_report()) goes to `out` and, with --report, to FILE as well (written
// whole under a temporary name, then renamed). Exit status: 0 when every table is
// clean, 1 when there were findings (repaired or not), 2 for a usage error (the usage
// on `err`), a folder that cannot be read, or a report file that cannot be written
// (the reason on `err`).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/core/env.h"

namespace tablecheck {

inline constexpr int kExitClean = 0;
inline constexpr int kExitFindings = 1;
inline constexpr int kExitError = 2;

// `args` without the program name.
int run_command_line(core::Env& env, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err);

}  // namespace tablecheck
