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
// F10 (and F5, which the F10 key routine types) asks for the first pop-up, F11 for the
// second: popfield1 takes the focused field's binding and temp/hvljpop / temp/hvljpop2
// run when registered; without them the form applies their rule for this form itself
// ("cfinvloc": the location picker forms/getinvl when rinvloc exists in the data
// folder, kNoLocationsFile otherwise, "Feature not available." while the picker is not
// registered; any other field, and F11: kNoPopup). With a button focused the keys do
// nothing.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/libs/quillmere.h"
#include "app/libs/quillmere_frame.h"
#include "app/temp/hvljv9_app.h"
#include "platform/data/session.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"

namespace forms {

inline constexpr std::string_view kPoNotNumeric = "P.O. Number must be numeric";
inline constexpr std::string_view kNoPopup = "Popup selection is not available for this field";
inline constexpr std::string_view kNoLocationsFile = "Inventory Locations File not found";
inline constexpr std::string_view kFeatureNotAvailable = "Feature not available.";

// Whether `text` may stand as the last requisition number: blank, or digits with at
// most one decimal point, blanks allowed before and after.
bool requisition_number_ok(std::string_view text);

class sysvarj : public ui::Form {
 public:
  // `program` must outlive the form.
  explicit sysvarj(temp::Program& program);
  ~sysvarj() override;

  data::Session& session() { return session_; }

  // The buttons' steps; confirm() is false when the form stayed open.
  bool confirm();
  void abort();
  void select_directory();

  ui::TextBox* txtcompany = nullptr;
  ui::TextBox* txtaddr1 = nullptr;
  ui::TextBox* txtaddr2 = nullptr;
  ui::TextBox* txtphone = nullptr;
  ui::TextBox* txtfax = nullptr;
  ui::TextBox* txtdataloc = nullptr;
  ui::TextBox* txtinvmsg = nullptr;
  ui::ComboBox* cborightj = nullptr;
  ui::TextBox* txtlstpono = nullptr;
  ui::ComboBox* cbomaxk = nullptr;
  ui::ComboBox* cbosound = nullptr;
  ui::TextBox* txtinvloc = nullptr;
  ui::ComboBox* cbocapslock = nullptr;
  ui::ComboBox* cboqtyedit = nullptr;
  ui::ComboBox* cboreqcomp = nullptr;
  ui::CommandButton* cmdconfirm = nullptr;
  ui::CommandButton* cmdabort = nullptr;
  ui::CommandButton* cmdselect = nullptr;

 protected:
  bool load() override;
  bool init() override;
  void unload() override;
  void key_press(ui::KeyEvent& ev) override;
  void resize() override;

 private:
  // The editing copies, in the order cfi, cfb, cfc, cfs, cfg, cfbu, cff, cft, cfm,
  // cfv, cfz.
  static constexpr size_t kFolders = 11;

  core::Status open_counter();
  void fill_copies();
  void popup(int request);
  void local_popup(int request, const std::string& target);

  temp::Program& program_;
  data::Session session_;
  libs::HostCommitUi commit_ui_;
  libs::resizable resizable_;
  std::array<std::string, kFolders> folders_;
  std::string bakdrv_;
  std::string city_;
  std::string state_;
  std::string zip_;
  std::string twp_;
};

// Registers the form "forms/sysvarj" over `program`.
void register_sysvarj(temp::Program& program);

}  // namespace forms
