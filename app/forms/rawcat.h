// forms/rawcat: the item category entry form on the entry-form base (libs/entry_form.h): caption
// "RAWCAT", title "Inventory Category Table File"; the table `rawcat` opened in record order;
// "Category" `cat` and "Description" `desc`, each taking at most its field's width, in the case
// typed. Add puts the focus on the code; F10 while editing goes to temp/hvljpop. Browse is the
// bar's.
#pragma once

#include "app/libs/entry_form.h"

namespace forms {

const libs::EntryFormDecl& rawcat();

}  // namespace forms
