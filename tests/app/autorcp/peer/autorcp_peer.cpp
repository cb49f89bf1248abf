// The second workstation of automated receiving's two-process tests: a run of the
// module over a working folder a test made (tests/support/app_fixture.h), driven by
// one command per line on stdin, one reply line on stdout:
//   open FOLDER  -> ok | error ...   the run, its configuration restored
//   receive      -> ok | error ...   forms/makercp opened and "Create Receipt Records"
//                                    clicked; an error names a failure or a closing
//                                    message other than the one of a complete run
//   exit         -> ok               the process ends
// Anything the headless host records as a failure (an unscripted box) is replied as
// an error.
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/forms/makercp.h"
#include "app/libs/program.h"
#include "platform/core/env.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/runtime.h"

namespace {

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

std::string receive(Run& run) {
  const auto opened = run.host.open("forms/makercp");
  if (!opened.ok()) return "error " + opened.status().to_string();
  run.host.form("forms/makercp").click("cmdcreate");
  const std::vector<std::string> texts = run.host.message_texts();
  if (texts.empty() || texts.back() != forms::kReceiptsCreated) {
    return "error the run ended with: " + (texts.empty() ? std::string() : texts.back());
  }
  return run.failed();
}

}  // namespace

int main() {
  std::unique_ptr<Run> run;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string reply = "ok";
    if (command == "open") {
      std::string folder;
      words >> folder;
      run = std::make_unique<Run>(folder);
      if (!run->program.restore_configuration()) reply = "error the configuration";
    } else if (command == "receive" && run) {
      reply = receive(*run);
    } else if (command == "exit") {
      std::cout << "ok" << std::endl;
      return 0;
    } else {
      reply = "error unknown command: " + line;
    }
    std::cout << reply << std::endl;
  }
  return 0;
}
