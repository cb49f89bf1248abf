// forms/namea: the vendor editor "NAMEA" ("Edit Vendor Master File"), a modal dialog
// kept on top, in its caller's session. It opens and closes no table and sets no
// buffering: it edits the current record of the caller's `name` (selected when it
// opens) with the fields of the vendor master form's first page, the notes memo
// excepted. F10 / F11 act as on the master form, the editor being always editing.
//
//   "End Edit/SAVE"    the public flag keeped2 true; the editor closes.
//   "End Edit/REVERT"  keeped2 false; the pending changes of the current record of the
//                      selected table (the vendor) are discarded; the editor closes.
// Its result is keeped2 as the buttons left it; closed any other way, false.
//
// edit_vendor() is the caller's side, for an entry form whose session holds `name`.
#pragma once

#include <string>
#include <string_view>

#include "app/libs/quillmere.h"
#include "app/libs/quillmere_rpt.h"
#include "platform/core/value.h"

namespace forms {

class namea : public libs::rptform {
 public:
  namea(libs::Program& program, std::string form_name);

 protected:
  void popup(int request) override;

 private:
  void end_edit(bool keep);
};

// Edits the vendor of number `vendorno` of the caller's `name` in forms/namea by the
// record editor protocol (qmform::edit_record, flag keeped2): `name` is sought in its
// order supnum by the number as 7-character right-aligned text (the first match); a
// number not found opens no editor. The result is keeped2.
bool edit_vendor(libs::qmform& caller, const core::Value& vendorno);

}  // namespace forms
