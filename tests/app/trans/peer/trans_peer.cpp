// The second workstation of the transaction forms' two-process tests: a run of the
// module over a working folder a test made (tests/support/app_fixture.h), driven by
// one command per line on stdin, one reply line on stdout:
//   open FOLDER           -> ok | error ...   the run, its configuration restored
//   usage ITEM QTY COUNT  -> ok | error ...   COUNT lines saved on forms/rsal, each
//                                             Add, the item, the quantity, Save
//   receipt ITEM QTY COUNT -> ok | error ...  the same on forms/rrcp
//   exit                  -> ok               the forms closed, the process ends
// Anything the headless host records as a failure (an unscripted message) is replied
// as an error.
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

const char* const kForms[] = {"forms/rsal", "forms/rrcp"};

std::string lines(Run& run, const std::string& form, const std::string& item,
                  const std::string& qty, int count) {
  if (run.runtime.find_form(form) == nullptr) {
    const auto opened = run.host.open(form);
    if (!opened.ok()) return "error " + opened.status().to_string();
  }
  ui::FormDriver f = run.host.form(form);
  for (int i = 0; i < count; ++i) {
    f.click("cmdadd");
    f.focus("tagnum1");
    f.type(item + "{TAB}");
    f.focus("rcvqty1");
    f.type(qty + "{TAB}");
    f.click("cmdadd");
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
    } else if ((command == "usage" || command == "receipt") && run) {
      std::string item;
      std::string qty;
      int count = 0;
      words >> item >> qty >> count;
      reply = lines(*run, command == "usage" ? kForms[0] : kForms[1], item, qty, count);
    } else if (command == "exit") {
      for (const char* form : kForms) {
        if (run && run->runtime.find_form(form) != nullptr) run->host.form(form).click("cmdexit");
      }
      std::cout << "ok" << std::endl;
      return 0;
    } else {
      reply = "error unknown command: " + line;
    }
    std::cout << reply << std::endl;
  }
  return 0;
}
