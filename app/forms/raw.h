// forms/raw: the single-page inventory master form "RAW" (title "Inventory Master
// File"), the older twin of forms/raww that no menu opens: the same table and item
// rules (forms/raw_master) on one page of qmform, the memo box Comments: on that page,
// no notes, no manufacturer-parts grid and no label menu.
//
// Its own data context: raw in record order (until a browse selection sets one), name
// in its order supnum. It differs from forms/raww in its options: F10 while editing
// sends the binding of whatever bound control has the focus (the drop-down lists and
// the memo box too) to temp/rawpop; the quantity on hand is never editable, whatever
// the marker qtyedit says; Browse (forms/brsraw) leaves the bar's EndFile as it is.
#pragma once

#include <string>

#include "app/forms/raw_master.h"
#include "app/libs/quillmere.h"

namespace forms {

class raw : public raw_master<libs::qmform> {
 public:
  raw(libs::Program& program, std::string name);
};

}  // namespace forms
