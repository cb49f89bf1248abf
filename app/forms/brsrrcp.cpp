// forms/brsrrcp: the receipt browse selection screen, over the entry form's `rrcp`
// (opened by forms/rrcp and forms/rrcpsave).
//
// Eleven From/To bounds; the base term passes every line whose quantity is not zero.
// The purchase order, requisition and item-type bounds take any characters and are
// compared in upper case like the others. Only the item bounds are right-justified
// (marker rightj). F10 runs temp/popqmrr. In the browse window item, location,
// quantity and transaction type never change, nor "Total" (quantity times cost each).
#include <string>
#include <vector>

#include "app/libs/browse_frame.h"
#include "app/libs/declare.h"
#include "app/libs/line_columns.h"

namespace forms {

namespace {

using libs::BoundKind;

// The receipt lines' columns and, last, the transaction type (never changed).
std::vector<libs::BrowseColumnDecl> receipt_browse_columns() {
  std::vector<libs::BrowseColumnDecl> columns = libs::receipt_columns();
  columns.push_back({"trantype", "", true});
  return columns;
}

const libs::BrowseScreenDecl& receipt_browse() {
  static const libs::BrowseScreenDecl d = {
      .caption = "Inventory Receipt File Browse",
      .bounds =
          {
              {.label = "Inv. Item", .from = "btagnum3", .to = "etagnum3", .field = "tagnum",
               .length = 18, .status = libs::kItemBoundStatus, .justify_marker = "rightj"},
              {.label = "Location", .from = "begloc3a", .to = "endloc3a", .field = "loc",
               .length = 10},
              {.label = "Vendor #", .from = "bsupnum3", .to = "esupnum3", .field = "supnum",
               .kind = BoundKind::kNumber, .mask = "9999999"},
              {.label = "Item Desc.", .from = "bdesc3", .to = "edesc3", .field = "desc",
               .length = 30},
              {.label = "Vendor Name", .from = "bsupname3", .to = "esupname3", .field = "supname",
               .length = 40},
              {.label = "Date", .from = "bdate3", .to = "edate3", .field = "rcvdate",
               .kind = BoundKind::kDate},
              {.label = "Purchase Order #:", .from = "bpono3", .to = "epono3", .field = "pono",
               .length = 10, .upper = false},
              {.label = "Garage Requisition:", .from = "breq3", .to = "ereq3", .field = "req",
               .length = 10, .upper = false},
              {.label = "Requisition:", .from = "bacctreq3", .to = "eacctreq3",
               .field = "accntreq", .length = 10, .upper = false},
              {.label = "Item Type", .from = "btype3", .to = "etype3", .field = "type",
               .length = 10, .upper = false},
              {.label = "Shelf/Bin or Vehicle", .from = "begveh3a", .to = "endveh3a",
               .field = "loc2", .length = 10},
          },
      .base = "rcvqty <> 0",
      .lz_literals = true,
      .sort = {.variable = "rpt_srt31",
               .tags = {{"Inventory Item", "rmnum2"},
                        {"Date", "rcpdat"},
                        {"P.O. Number", "pono"},
                        {"Req. Number", "accntreq"},
                        {"Garage Req. Number", "req"},
                        {"Vendor Name", "supname"},
                        {"Description", "desc"},
                        {"Shelf/Bin-Vehicle", "loc2"}},
               .initial = "Inventory Item"},
      .edit_variable = "brsed1e",
      .popup1 = "temp/popqmrr",
      .columns = receipt_browse_columns(),
      .layout = "rrcp",
      .layout_ro = "rrcpNE",
  };
  return d;
}

class brsrrcp : public libs::browse_frame {
 public:
  brsrrcp(libs::Program& program, std::string name)
      : browse_frame(program, std::move(name), receipt_browse()) {}
};

const libs::DeclareForm<brsrrcp> kDeclared("forms/brsrrcp");

}  // namespace

}  // namespace forms
