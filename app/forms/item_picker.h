// forms/item_picker: what the pickers over the inventory master share (the item
// pickers forms/getraw... and the materials pickers forms/getmatgp...): the list of
// `raw` under the picker's own alias, active items only (acode not "N"; a blank flag
// counts as active) at the default location cfinvloc when one is set, maximised; the
// buttons "Show MY Location" (active items at cfinvloc, blank included), "Show ALL
// Locations" (active items everywhere) and "Add NEW Inventory Item" after the sort
// buttons; the note "Right Mouse Click to Edit Exisiting Inventory Record"; the item
// editor on a right click (the picker stays open) and after an added record, which
// is active, at cfinvloc, and withdrawn unless the editor stored it.
#pragma once

#include <string>
#include <vector>

#include "app/libs/picker.h"

namespace forms {

inline constexpr char kItemHint[] = "Right Mouse Click to Edit Exisiting Inventory Record";

// The ten columns of an item list, the item number headed `item_heading`: item,
// location, shelf/bin, quantity on hand, description, cost, units, type, vendor name,
// vendor number.
std::vector<libs::PickerColumn> item_columns(const std::string& item_heading);

// The declaration of one item picker (file comment): caption and title `caption`,
// the list under `alias` in tag `order`, `columns`, the `sort` buttons under "Sort
// by:" then the location and add buttons, and `editor` on the list. The caller adds
// the key and fill rules.
libs::PickerDecl item_picker(const std::string& caption, const std::string& alias,
                             const std::string& order, std::vector<libs::PickerColumn> columns,
                             std::vector<libs::PickerButton> sort, const std::string& editor);

}  // namespace forms
