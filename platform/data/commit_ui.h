// CommitUi: the two things a commit may need from the person at the screen, and the
// texts the commit uses for them.
//
// The commit (Cursor::commit, Session::commit_all) asks the overwrite question at most
// once per view and reports each view that could not be stored with one message,
// "Failed to update table: " followed by the reason. A view refused by the answer No
// is not reported. The form layer bridges this to its message boxes; tests script it.
#pragma once

#include <string_view>

namespace data {

// The question asked when a record's values on disk differ from those read when its
// pending change began (Yes: store over them; No: that view fails and its changes are
// discarded).
inline constexpr std::string_view kOverwriteQuestion =
    "Data has been changed by another user. Overwrite changes with your edits?";
// The reason given when a record lock cannot be had.
inline constexpr std::string_view kRecordInUse = "Record in use by another user";
// The prefix of every failure message of a commit.
inline constexpr std::string_view kFailedToUpdate = "Failed to update table: ";
// The prefix of the reason when storing a record failed for another cause.
inline constexpr std::string_view kErrorPrefix = "Error: ";

class CommitUi {
 public:
  virtual ~CommitUi() = default;
  // Asks kOverwriteQuestion about the view `alias` (a box with Yes and No); true for
  // Yes.
  virtual bool ask_overwrite(std::string_view alias) = 0;
  // Shows `message` ("Failed to update table: ..."), waiting as a message box does.
  virtual void show_failure(std::string_view message) = 0;
};

}  // namespace data
