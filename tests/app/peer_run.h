// The run of the module inside a peer process of the two-workstation tests: a headless
// host, its runtime and a Program over a working folder a test made
// (tests/support/app_fixture.h), as another workstation ("PEERSTATION") on the POSIX
// file layer. What the host records as a failure (an unscripted message) is kept for
// the peer's next reply.
#pragma once

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/libs/program.h"
#include "platform/core/env.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/runtime.h"

namespace peer_testing {

struct Run {
  explicit Run(const std::string& folder)
      : host([this](const std::string& m) { failures.push_back(m); }),
        runtime(host),
        program(runtime, options(folder)) {}

  static libs::StartOptions options(const std::string& folder) {
    libs::StartOptions o;
    o.env = core::posix_env();
    o.folder = folder;
    o.workstation = "PEERSTATION";
    o.temp_folder = folder + "/";
    return o;
  }

  // "ok", or "error " and the failures recorded since the last call.
  std::string failed() {
    std::string out;
    for (const std::string& f : failures) out += (out.empty() ? "" : "; ") + f;
    failures.clear();
    return out.empty() ? "ok" : "error " + out;
  }

  std::vector<std::string> failures;
  ui::HeadlessHost host;
  ui::Runtime runtime;
  libs::Program program;
};

// A peer's own command: the reply to `command` with the rest of its line in `words`,
// or none for a command it does not know.
using Command =
    std::function<std::optional<std::string>(Run& run, const std::string& command,
                                             std::istringstream& words)>;

// Serves one command per line of stdin with one reply line on stdout: "open FOLDER"
// makes the run with its configuration restored (ok | error ...), "exit" runs
// `on_exit` on the run (when there is one), replies ok and returns 0; every other
// command after "open" goes to `command`; the rest is "error unknown command: ...".
inline int serve(const Command& command, const std::function<void(Run&)>& on_exit = {}) {
  std::unique_ptr<Run> run;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    std::optional<std::string> reply;
    if (name == "open") {
      std::string folder;
      words >> folder;
      run = std::make_unique<Run>(folder);
      reply = run->program.restore_configuration() ? "ok" : "error the configuration";
    } else if (name == "exit") {
      if (run && on_exit) on_exit(*run);
      std::cout << "ok" << std::endl;
      return 0;
    } else if (run) {
      reply = command(*run, name, words);
    }
    std::cout << reply.value_or("error unknown command: " + line) << std::endl;
  }
  return 0;
}

}  // namespace peer_testing
