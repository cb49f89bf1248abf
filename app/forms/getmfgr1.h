// forms/getmfgr1 and its sort twin forms/getmfgr2: the manufacturer-number pickers,
// which find an item by a manufacturer's part number or bar code.
//
// Each time one opens it builds its list afresh (libs::PickerSelection): `rawparts`
// under the alias `rawmfgr` joined to the inventory master `raw` under `rawmain` on the
// item number, one row per pair (an item kept at three locations lists each of its
// manufacturer numbers three times; a manufacturer number whose item is not in the
// master, and a master record without one, give no row; inactive items are listed),
// in the order of the manufacturer-part record's vendor name (rows of one vendor name
// in the order of the manufacturer-part records). A row holds `tagnum2`, `supnum`,
// `supname`, `cost` and `rcvdate` of the manufacturer-part record and `desc` and
// `tagnum` of the master record. Caption "Select Materials-Manufacturer Numbers",
// title "Select Parts-Manufacturer Numbers", a normal window.
//
// getmfgr1 lists "Mfgr #", "Vendor #", "Vendor Name", "Description", "QMR #", "Cost",
// "Date"; getmfgr2 the vendor name first, then the others in that order. "Sort by:"
// "Material" and "Supplier": the button of the picker's own kind (Material in
// getmfgr1, Supplier in getmfgr2) goes back to the top of the list; the other hands
// over to the twin. Both lists stay in vendor-name order.
//
// A double click writes the row's item number `tagnum` into the pop-up target: by
// assignment when the target has "cd" at positions 2 to 3 or no "."; otherwise into
// that field. For "rrcp.tagnum" the receipt line then takes the row's vendor number
// and name, and its cost only while the line's cost is 0; nothing else of the line
// changes. Esc closes and writes nothing.
#pragma once

#include "app/libs/picker.h"

namespace forms {

const libs::PickerDecl& getmfgr1();
const libs::PickerDecl& getmfgr2();

}  // namespace forms
