// forms/rawsrce: the item source entry form on the entry-form base (libs/entry_form.h): caption
// "RAWSRCE", title "Inventory Source Table File"; the table `rawsrce` opened in record order;
// "Source" `srce` and "Description" `desc`, each taking at most its field's width, in the case
// typed. Add puts the focus on the code; F10 while editing goes to temp/hvljpop. Browse is the
// bar's.
#pragma once

#include "app/libs/entry_form.h"

namespace forms {

const libs::EntryFormDecl& rawsrce();

}  // namespace forms
