// forms/sysvarj: System Variables, the one screen that changes the program's
// configuration. Modeless, titled "System Variables", on the plain form with a
// resizable member (AdjustControls on every resize).
//
// Its own data context holds the requisition counter `hvljpono` (the data folder's
// table, optimistic table buffering, deleted records hidden). A counter without a
// record gets one blank record, pending, so that a number typed there is stored by
// Confirm and dropped by Abort. A counter table that cannot be opened refuses the
// form, with the reason in a stop box.
//
// Fields bound to run-wide variables (Address 1/2, Phone, Fax, Invoice Message,
// Default Inventory Location) change the variable when the field is left, whatever
// ends the form. Opening creates missing ones: cfinvloc as 10 blanks (else padded to
// 10), cfaddr1, cfaddr2, cfphone, cffax and cfinvmsg as 40 blanks. "Data Location" is
// an editing copy of cfi (45 characters); the five option boxes read the marker files;
// "Warning Sound" reads which of beep.wav / whoops.wav / silence.wav is missing from
// the program folder.
//
// Confirm, in order: the folder values (cfi and its ten siblings, each ending with a
// backslash unless 45 characters long, "\" for an empty location), cfbakdrv,
// cfcity/cfstate/cfzip/cftwp (padded to 20/2/12/3, blank when missing); control.mem
// rewritten with every "cf" variable (entries of the file that the run does not hold
// keep their bytes); the data-folder markers qtyedit, reqcomp, rightj and the
// program-folder markers maxk, capslock made (a copy of the data folder's FXPCOPY.EXE,
// an empty file without it) or deleted (a missing one is no error); Caps Lock switched
// through the host; the warning sound exchanged from NEWTALVO of the current folder
// (a file missing there is skipped); then the counter committed. A failed commit is
// reported by the commit's own messages and keeps the form open with the counter as
// stored; on success the form closes and ALT+S goes into the keyboard buffer. A
// control.mem that cannot be written is shown in a stop box and stops Confirm there
// (the form stays open); marker and sound files that cannot be written are shown in
// one stop box after the sound step, and Confirm goes on.
//
// Abort and the close box close the form: the counter's pending change is discarded,
// nothing else of Confirm runs.
//
// F10 (and F5, which the F10 key routine types) asks for the first pop-up, F11 itself
// for the second (F6 does nothing here): the focused field's binding goes to the
// dispatcher temp/hvljpop or temp/hvljpop2 (libs::form::request_popup). On this form
// only "cfinvloc" finds a rule: the location picker forms/getinvl; any other field, and
// a button (its target is empty), gets "Popup selection is not available for this
// field".
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/libs/form.h"
#include "app/libs/quillmere_frame.h"
#include "platform/bind/session_binding.h"
#include "platform/ui/control.h"

namespace forms {

inline constexpr std::string_view kPoNotNumeric = "P.O. Number must be numeric";

// Whether `text` may stand as the last requisition number: blank, or digits with at
// most one decimal point, blanks allowed before and after.
bool requisition_number_ok(std::string_view text);

class sysvarj : public libs::form {
 public:
  sysvarj(libs::Program& program, std::string name);
  ~sysvarj() override;

  // The buttons' steps; confirm() is false when the form stayed open.
  bool confirm();
  void abort();
  void select_directory();

 protected:
  bool load() override;
  bool init() override;
  void key_press(ui::KeyEvent& ev) override;
  void resize() override;

 private:
  // The editing copies, in the order cfi, cfb, cfc, cfs, cfg, cfbu, cff, cft, cfm,
  // cfv, cfz.
  static constexpr size_t kFolders = 11;

  core::Status open_counter();
  void fill_copies();
  std::string choice(std::string_view control) const;
  void show(std::string_view control, const std::string& text);

  bind::HostCommitUi commit_ui_;
  libs::resizable resizable_;
  std::array<std::string, kFolders> folders_;
  std::string bakdrv_;
  std::string city_;
  std::string state_;
  std::string zip_;
  std::string twp_;
};

}  // namespace forms
