// forms/rawa, forms/raw2 and forms/raw3: the modal item editors, one inventory master
// record edited without leaving the screen the item came up on. Each runs in its
// caller's session on the record its caller made current, opens and closes no table,
// and edits the fields of the inventory master form (forms/raw_master: the same
// controls and captions, "Quantity On Hand:" never editable, with "Comments:") bound
// to its own alias. Title "Edit Inventory Master File"; kept on top.
//
//              alias   caption  F10 dispatcher   "Vendor Item #:"  on SAVE / REVERT
//   forms/rawa raw     "RAWA"   temp/hvljpop     12 characters     keepedit .T.; the caller
//                                                                  commits / keepedit .F.,
//                                                                  the record's changes go
//   forms/raw2 raw2    "RAW2"   temp/raw2pop     18                keepedit .T., every change
//   forms/raw3 rawpop  "RAW3"   temp/raw3pop     18                of the alias committed over
//                                                                  other users' changes (no
//                                                                  question) / .F., discarded
// raw2 and raw3 put their alias under optimistic table buffering each time they are
// activated. A commit that fails is reported by the commit's own messages ("Failed to
// update table: Record in use by another user" ...), its changes discarded, and the
// editor closes. Closed otherwise than by its buttons (the window's close box), an
// editor discards its changes as REVERT does and leaves keepedit as the caller set it.
// The result when the editor closes: keepedit for forms/rawa (the caller's .F. after
// the close box); for raw2 and raw3 whether SAVE stored the record, which the pickers
// read to withdraw a record they added.
//
// Rules of the fields:
//   - Leaving "Inventory Item:": with the marker rightj, a number that is not blank is
//     right-justified in its 18 characters; then the uniqueness test. Leaving
//     "Location:": the uniqueness test. Another record of raw with the item and
//     location on the form (the value just typed for the field left), whatever the
//     alias's filter shows (inactive records, other locations), deleted ones not
//     counted, refuses the value with "Item already exists" (waiting for a key).
//   - Leaving "Vendor #:" with a number other than 0 while "Vendor Name:" is blank:
//     the vendor is looked for in `name`, then (the name still blank) in `name2`, when
//     the caller has them open, by the number as 7-character right-aligned text in the
//     order supnum; found, it gives the vendor name, the phone and the budget account.
//   - Entering "Maint. Code:" while it is blank asks temp/vcodepop for a pop-up.
//   - F10: the focused control's binding goes to the editor's dispatcher, except while
//     a button has the focus (nothing). F11 does nothing.
//
// edit_line_item() is the callers' side of forms/rawa: the entry "Edit Inventory
// Master File" of an entry form's right-click menu.
#pragma once

#include <string>
#include <string_view>

#include "app/libs/quillmere.h"
#include "app/libs/quillmere_rpt.h"
#include "platform/bind/session_binding.h"

namespace forms {

inline constexpr std::string_view kItemExists = "Item already exists";
inline constexpr std::string_view kNotInInventory = "Item is not in Inventory-Click ADD first";

struct RawEditorOptions {
  std::string alias;
  std::string caption;
  std::string dispatcher;
  int vendor_item_width = 18;
  bool commits = false;  // raw2, raw3: SAVE commits the alias, REVERT discards it
};

class raw_editor : public libs::rptform {
 public:
  raw_editor(libs::Program& program, std::string name, RawEditorOptions options);

  const RawEditorOptions& options() const { return options_; }
  void save_click();
  void revert_click();

 protected:
  bool load() override;
  void activate() override;
  void popup(int request) override;
  bool query_unload() override;

 private:
  data::Cursor* edited() const { return session().find(options_.alias); }
  std::string text_field(std::string_view name) const;
  bool unique_item(const std::string& item, const std::string& loc);
  void fill_vendor();
  void keep(bool value);
  // The REVERT of the editor's changes: the record's (rawa) or the alias's (raw2, raw3).
  void discard();

  RawEditorOptions options_;
  bind::HostCommitUi commit_ui_;
  bool decided_ = false;
};

// The right-click entry "Edit Inventory Master File" of `form`, an entry form whose
// line table `line_alias` has the fields tagnum and loc and whose session has raw
// open, through the bar's qmform::edit_record() with forms/rawa and keepedit: raw, in
// the order rtag, is sought with the line's item and location as a prefix; the record
// reached is accepted when its item is the line's and its location the line's or the
// line's location is blank (`item_only`: the item alone, its first location in
// location order). Accepted: the line takes the record's location (pending with the
// line; not with `item_only`) and the editor opens on the record. Not accepted:
// kNotInInventory in the transient window, not waiting; no editor.
void edit_line_item(libs::qmform& form, std::string_view line_alias, bool item_only = false);

}  // namespace forms
