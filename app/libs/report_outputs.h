// libs/report_outputs: where the program's report forms find their layouts and put
// the workbooks they leave unsaved, and what draws their PDF files. A form hands these
// to rptform::set_output().
#pragma once

#include <string>

#include "platform/report/renderer.h"

namespace libs {

struct ReportOutputs {
  std::string layout_folder;  // the layout files (app/reports, installed as `reports`)
  std::string temp_folder;    // unsaved workbooks
  report::Renderer* renderer = nullptr;  // none: the PDF output fails with kUnsupported
};

// The installed program's: the folder `reports` beside the running program file, the
// system's temporary folder, no renderer (the run context does not hold one yet).
ReportOutputs program_report_outputs();

}  // namespace libs
