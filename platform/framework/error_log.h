// ErrorLog: the run's log of unexpected run-time errors (a handler that failed in a
// way the program did not foresee). Each entry names the form that was active, the
// routine that ran and the message. The log lives for the run, in memory; "Export
// Log" writes it to a text file and "Purge Log" empties it. Not thread-safe (the
// form model runs on one thread).
#pragma once

#include <string>
#include <vector>

#include "platform/core/env.h"
#include "platform/core/status.h"

namespace framework {

struct ErrorEntry {
  std::string when;     // DateTime::text() of the failure ("MM/DD/YYYY HH:MM:SS AM")
  std::string form;     // the active form's name; "" when none was open
  std::string routine;  // the routine that ran; "" when not known
  std::string message;
};

class ErrorLog {
 public:
  void add(ErrorEntry entry) { entries_.push_back(std::move(entry)); }
  const std::vector<ErrorEntry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  void purge() { entries_.clear(); }

  // One line per entry, oldest first: "when | form | routine | message", each line
  // ended by CR LF (the log is read on desktops that expect it). "" when empty.
  std::string text() const;
  // Writes text() to `path` through a temporary file renamed into place. The Env's
  // Status on failure; the file is then as it was. The log itself is unchanged.
  core::Status export_to(core::Env& env, const std::string& path) const;

 private:
  std::vector<ErrorEntry> entries_;
};

}  // namespace framework
