/*
 * Turns a Status into text by putting the name of its code before its message.
 */
#include "platform/core/status.h"

namespace core {

const char* status_code_name(StatusCode code) {
  switch (code) {
    case StatusCode::kOk: return "OK";
    case StatusCode::kNotFound: return "Not found";
    case StatusCode::kExists: return "Exists";
    case StatusCode::kLocked: return "Locked";
    case StatusCode::kInUse: return "In use";
    case StatusCode::kConflict: return "Conflict";
    case StatusCode::kCorruption: return "Corruption";
    case StatusCode::kInvalidArgument: return "Invalid argument";
    case StatusCode::kOverflow: return "Overflow";
    case StatusCode::kUnsupported: return "Unsupported";
    case StatusCode::kIOError: return "I/O error";
    case StatusCode::kSyntax: return "Syntax error";
  }
  // Reached only for a value outside the enumerators; without a default case, a compiler can warn
  // when a new code lacks a name.
  return "Unknown";
}

std::string Status::to_string() const {
  if (ok()) {
    return "OK";
  }
  return std::string(status_code_name(code_)) + ": " + message_;
}

}  // namespace core
