/*
 * Derives the report folders at run time, with "." standing in for whichever base folder cannot be
 * determined.
 */
#include "app/libs/report_outputs.h"

#include <filesystem>
#include <system_error>

#include "platform/core/process.h"

namespace libs {

ReportOutputs program_report_outputs() {
  ReportOutputs outputs;
  const core::Result<std::string> self = core::running_program_path();
  const std::string folder =
      self.ok() ? std::filesystem::path(*self).parent_path().string() : std::string(".");
  outputs.layout_folder = folder + "/reports";
  // With an error code, temp_directory_path reports failure through ec instead of throwing.
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  outputs.temp_folder = ec ? std::string(".") : tmp.string();
  return outputs;
}

}  // namespace libs
