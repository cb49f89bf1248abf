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
#include <optional>
#include <sstream>
#include <string>

#include "tests/app/peer_run.h"

namespace {

using peer_testing::Run;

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
  return peer_testing::serve(
      [](Run& run, const std::string& command,
         std::istringstream& words) -> std::optional<std::string> {
        if (command != "usage" && command != "receipt") return std::nullopt;
        std::string item;
        std::string qty;
        int count = 0;
        words >> item >> qty >> count;
        return lines(run, command == "usage" ? kForms[0] : kForms[1], item, qty, count);
      },
      [](Run& run) {
        for (const char* form : kForms) {
          if (run.runtime.find_form(form) != nullptr) run.host.form(form).click("cmdexit");
        }
      });
}
