// forms/rawtype: the item type entry form on the entry-form base (libs/entry_form.h): caption
// "RAWTYPE", title "Inventory Type Table File"; the table `rawtype` opened in record order; "Type"
// `type` and "Description" `desc`, each taking at most its field's width, in the case typed. Add
// puts the focus on the code; F10 while editing goes to temp/hvljpop. Browse
// moves the table to the order of tag `type` for the rest of the form's life and
// browses it there (libs::qmform::browse_in_order).
#pragma once

#include "app/libs/entry_form.h"

namespace forms {

const libs::EntryFormDecl& rawtype();

}  // namespace forms
