// forms/rinvloc: the inventory location entry form on the entry-form base
// (libs/entry_form.h): caption "RINVLOC", title "Inventory Location File"; the table
// `rinvloc` opened in record order; "Location" `loc` (typed in upper case), "Facility
// Name" `cname`, "Address 1" `ad1`, "Address 2" `ad2`, "City" `city`, "State" `state`,
// "Zip Code" `zip`, each taking at most its field's width. Add puts the focus on the
// location; F10 while editing goes to temp/hvljpop, whose "rinvloc.city" row opens the
// city picker forms/getcity. Browse is the bar's.
#pragma once

#include "app/libs/entry_form.h"

namespace forms {

const libs::EntryFormDecl& rinvloc();

}  // namespace forms
