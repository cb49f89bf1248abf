// temp/chkdata: System > "Scan and Repair Data Files". Starts the table-check program
// (`tablecheck`, app/tablecheck_main.cpp) on the data folder and returns at once; the
// menu is free again while the check runs in its own process.
//
// The program is started with an argument vector, never through a shell:
//   <checker> --repair --report <data folder>/TABLECHK.TXT <data folder>
// It repairs only what is safe, and only in tables nobody has open (this run's open
// tables are reported and left alone). A message box then tells the user that the check
// runs and where its report will be, or why it could not be started.
#pragma once

#include <string>

#include "platform/core/status.h"

namespace libs {
class Program;
}  // namespace libs

namespace temp {


// The report file's name in the data folder.
inline constexpr const char* kTableCheckReport = "TABLECHK.TXT";

// The table-check program beside the running program: "tablecheck" in the folder of
// /proc/self/exe. kIOError when the running program's path is unknown.
core::Result<std::string> tablecheck_program();

// Starts `checker` as above and shows the outcome: an information box "The data files
// are being checked ..." naming the report file, or a stop box naming the reason
// (data folder unknown or missing, program missing or not runnable).
void chkdata(libs::Program& program, const std::string& checker);


}  // namespace temp
