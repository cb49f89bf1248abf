/*
 * Turns the argument list into one check_folder() call and its outcome into an exit status.
 * Parsing ends before the folder is touched, so a usage error starts no check and no repair. The
 * report text is built once and goes to `out` before the optional file, so it is still shown when
 * the file cannot be written.
 */
#include "app/tablecheck/command_line.h"

#include <optional>

#include "app/tablecheck/check.h"

namespace tablecheck {

namespace {

constexpr const char* kUsage = "usage: tablecheck [--repair] [--report FILE] FOLDER\n";

}  // namespace

int run_command_line(core::Env& env, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err) {
  Options options;
  std::optional<std::string> report_file;
  std::vector<std::string> positional;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_done || a.empty() || a[0] != '-') {
      // After "--" a folder name may begin with '-'. An empty argument is kept as positional and
      // turned down by the test after the loop.
      positional.push_back(a);
    } else if (a == "--") {
      options_done = true;
    } else if (a == "--repair") {
      options.repair = true;
    } else if (a == "--report" && i + 1 < args.size() && !report_file) {
      // Takes the next argument whatever it looks like: "--report --repair" names a file
      // "--repair". A second --report, or one in last place, is a bad option.
      report_file = args[++i];
    } else {
      err << "tablecheck: bad option " << a << "\n" << kUsage;
      return kExitError;
    }
  }
  if (positional.size() != 1 || positional[0].empty()) {
    err << kUsage;
    return kExitError;
  }
  const std::string& folder = positional[0];

  auto report = check_folder(env, folder, options);
  if (!report.ok()) {
    err << "tablecheck: " << report.status().message() << "\n";
    return kExitError;
  }
  const std::string text = format_report(*report);
  out << text;
  out.flush();
  if (report_file) {
    const core::Status s = core::write_file_atomic(env, *report_file, text);
    if (!s.ok()) {
      err << "tablecheck: the report could not be written: " << s.message() << "\n";
      return kExitError;
    }
  }
  return report->clean() ? kExitClean : kExitFindings;
}

}  // namespace tablecheck
