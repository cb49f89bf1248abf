// forms/rrcpsave: the earlier receipt entry form, "RRCP" with the title "Receipt
// Transaction File", over the receipt form's tables without sleg and rawparts. It is
// the receipt entry form's declaration less the sign attributes, the bar code and the
// page "PDF" (forms::ReceiptVariant::kEarlier): its fields stand on the form itself,
// the shelf/bin is "Shelf/Bin or Vehicle:", F11 does nothing on any field, and the
// right-click menu outside a field is "Edit Inventory Master File" alone. Its Save
// gives the master the line's vendor only while the master has no vendor number, and
// the line's category and shelf/bin only while the master's are blank; it fills no
// sign attribute and adds no bar-code row. The vendor buttons, the order pickers and
// the requisition fill-in are the receipt form's.
//
// No menu, form or routine opens it; it is registered by its name only.
#pragma once

#include <string>
#include <utility>

#include "app/forms/rrcp_extras.h"

namespace forms {

class rrcpsave : public receipt_entry {
 public:
  rrcpsave(libs::Program& program, std::string name)
      : receipt_entry(program, std::move(name), ReceiptVariant::kEarlier) {}
};

}  // namespace forms
