// forms/name: the vendor master form "NAME", an entry form on pages (qmframe) with the
// record button bar over the vendor master `name`, opened in record order in its own
// data context.
//
// Pages:
//   1 "Vendor Information"   the vendor's fields (vendor_controls) and the notes memo.
//   2 "Notes"                the same notes memo, Custom1: to Custom5:.
//   3 "Remittance Address"   the remittance address.
//   4 "Previously Known As"  the previous name, number, code, address and the date of
//                            the change, under the heading "Previous Name / Address".
// Pages 2 to 4 also show the company name ("Vendor:"), number and code, read-only.
// Every page redraws when it is shown; leaving the notes memo of page 1 redraws the
// memo of page 2.
//
// Rules:
//   - After Add: a blank company name makes the active flag "Y" (redrawn at once); the
//     cursor goes to "Vendor #:" on page 1.
//   - Browse: the vendor browse screen forms/brsname in this form's session
//     (qmform::browse_screen).
//   - F10 / F11 while the bar is editing: the focused text box's binding goes to
//     temp/namepop / temp/namepop2 (the form redraws when the picker has closed); any
//     other control gets "Place cursor in textbox first". While the bar is not
//     editing they do nothing.
//   - Nothing is validated: a repeated or zero vendor number and a blank name are
//     stored as typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/libs/layout.h"
#include "app/libs/quillmere_frame.h"

namespace forms {

inline constexpr std::string_view kCustomCodeStatus =
    "Press F10 for Popup of Custom Codes, Press F11 for popup of Categories";
inline constexpr std::string_view kCustomClassStatus =
    "Press F10 for Popup of Custom Codes, Press F11 for popup of Classifications";

// The vendor's own fields of the master form's first page, as the vendor editor shows
// them too: on page `page` of the form's page frame (0: on the form itself); the notes
// memo only `with_notes`. Placed by vendor_layout().
std::vector<libs::ControlDecl> vendor_controls(int page, bool with_notes);
const libs::LayoutSpec& vendor_layout();

class name : public libs::qmframe {
 public:
  name(libs::Program& program, std::string form_name);

 protected:
  core::Status open_tables() override;
  void positioncursor() override;
  void popup(int request) override;
};

}  // namespace forms
