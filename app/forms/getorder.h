// forms/getorder, forms/getord2: "Select Order", the receipt forms' lists of the order
// lines that rord holds under the receipt form's filter (the outstanding ones), by item
// (getorder) or with the garage requisition first (getord2): one declaration, the
// columns in two orders.
//
// The list opens in the filter and order of the caller's rord and at its first line; a
// sort button ("Inventory Item" rmnum3, "Vendor Name" supname, "Date Of Order" orddat,
// "Garage Requisition" req) reorders the list and the caller's rord alike, so the
// order chosen stays on the receipt form after the list closes. A double click makes
// the row the caller's current order line and, when the global curfield is
// "rrcp.tagnum", fills the receipt line from it (fill_receipt); with any other
// curfield nothing is copied. The list closes either way; Esc closes it without a
// choice. No order line is changed: the receipt's Save credits them.
#pragma once

#include "platform/core/status.h"
#include "platform/data/session.h"

namespace forms {

// The receipt line rrcp's item, location, cost, vendor number, units, description,
// vendor name, phone, shelf/bin, category, type, garage requisition, accounting
// requisition and budget account from order line `order` (overwriting), and its
// quantity the order's outstanding quantity (rcvqty - totrcvd) plus what the line held
// before. Its other fields (the purchase order number, the date) stay. The first
// failed write is returned; the fields before it stay written.
core::Status fill_receipt(data::Session& session, data::Cursor& order);

}  // namespace forms
