// forms/brsname: the vendor browse selection screen "Vendor Master File Browse" over
// the vendor form's `name` (libs/browse_frame.h), opened by the Browse button of
// forms/name.
//
// Bounds (From / To): "Vendor #" bsupnum / esupnum, "Vendor Name" bsupname / esupname,
// "Selection Code" bmcode / emcode, "Phone" bphone / ephone (only the digits are typed;
// no limit "   -   -    " / "ZZZ-ZZZ-ZZZZ"), "Employee:" bemp / eemp. A new filter is
// "vendorno >= 0" and then the terms of the number, employee, selection code, name and
// phone, in that order. "Sort Order" rpt_srtv: Vendor Name (name8), Vendor Number
// (nvend), Phone (hphone), Zip (izip), Employee Number (nemp), Township (munit),
// Contact (clname), anything else name8. "Allow Editing in Browse Window?" brsed1a:
// Yes edits, adds and deletes (layout "name"), No looks only ("nameNE"). F10 goes to
// temp/namepop; F11 does nothing. The window has 21 columns, the phones in the pattern
// 999-999-9999. Each time it becomes active the screen is maximised when the marker
// maxk is in the program folder, else shown at its normal size.
#pragma once

#include "app/libs/browse_frame.h"

namespace forms {

const libs::BrowseScreenDecl& brsname_decl();

}  // namespace forms
