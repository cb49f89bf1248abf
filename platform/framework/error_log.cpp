/*
 * Formats the entries held in memory as lines of text; the export builds that whole text first and
 * writes it in one call.
 */
#include "platform/framework/error_log.h"

namespace framework {

std::string ErrorLog::text() const {
  std::string out;
  for (const ErrorEntry& e : entries_) {
    out += e.when + " | " + e.form + " | " + e.routine + " | " + e.message + "\r\n";
  }
  return out;
}

core::Status ErrorLog::export_to(core::Env& env, const std::string& path) const {
  return core::write_file_atomic(env, path, text());
}

}  // namespace framework
