/*
 * Starts the checker as a process of its own on the data folder and tells the user by message box
 * whether it started. chkdata() is a chain of steps that each end in refuse() and a return, so
 * nothing is started until the folder and the report path are both known. The registered routine
 * works out the checker's path first and passes it in.
 */
#include "app/temp/chkdata.h"

#include "app/libs/declare.h"
#include <vector>

#include "app/libs/program.h"
#include "platform/core/path.h"
#include "platform/core/process.h"
#include "platform/ui/host.h"

namespace temp {

namespace {

constexpr const char* kTitle = "Scan and Repair Data Files";

void refuse(libs::Program& program, const std::string& why) {
  ui::MessageBox box;
  box.title = kTitle;
  box.icon = ui::Icon::kStop;
  box.text = "The data check could not be started:\n" + why;
  (void)program.runtime().message_box(box);
}

}  // namespace

// Keeps the running program's folder and swaps the file name: "/opt/app/main" gives
// "/opt/app/tablecheck", and a path without a slash gives "./tablecheck". Whether that file exists
// is not tested here.
core::Result<std::string> tablecheck_program() {
  INV_ASSIGN_OR_RETURN(const std::string self, core::running_program_path());
  const size_t slash = self.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : self.substr(0, slash);
  return folder + "/tablecheck";
}

void chkdata(libs::Program& program, const std::string& checker) {
  auto folder = program.data_path();
  if (!folder.ok()) {
    refuse(program, folder.status().message());
    return;
  }
  std::string dir = *folder;
  // "/data//" becomes "/data"; the size test keeps the root "/" from being cut to an empty name.
  while (dir.size() > 1 && dir.back() == '/') {
    dir.pop_back();
  }
  if (dir.empty() || !program.env().is_dir(dir)) {
    refuse(program,
           "the data folder " + (dir.empty() ? std::string("\"\"") : dir) + " does not exist");
    return;
  }
  auto report = core::path_in_folder(dir, kTableCheckReport);
  if (!report.ok()) {
    refuse(program, report.status().message());
    return;
  }
  // The status covers the start alone; what the check finds reaches the user through the report
  // file.
  const core::Status started =
      core::start_detached(checker, {"--repair", "--report", *report, dir});
  if (!started.ok()) {
    refuse(program, started.message());
    return;
  }
  ui::MessageBox box;
  box.title = kTitle;
  box.icon = ui::Icon::kInformation;
  box.text =
      "The data files are being checked in the background; safe repairs are made to "
      "tables that nobody has open.\nThe report will be in " +
      *report;
  (void)program.runtime().message_box(box);
}

namespace {

void register_chkdata(libs::Program& program) {
  // The routine holds `program` by reference, so `program` must outlive the registration.
  program.runtime().register_routine("temp/chkdata", [&program] {
    auto checker = tablecheck_program();
    if (!checker.ok()) {
      refuse(program, checker.status().message());
      return;
    }
    chkdata(program, *checker);
  });
}

const libs::Declare kDeclared(register_chkdata);

}  // namespace

}  // namespace temp
