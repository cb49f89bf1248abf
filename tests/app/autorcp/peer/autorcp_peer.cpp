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
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/forms/makercp.h"
#include "tests/app/peer_run.h"

namespace {

using peer_testing::Run;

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
  return peer_testing::serve(
      [](Run& run, const std::string& command, std::istringstream&) -> std::optional<std::string> {
        if (command != "receive") return std::nullopt;
        return receive(run);
      });
}
