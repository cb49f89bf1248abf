// libs/line_columns: see the header.
#include "app/libs/line_columns.h"

namespace libs {

// The list is built on the first call and returned by reference from then on, so a caller that
// wants other columns or another order has to work on a copy.
const std::vector<BrowseColumnDecl>& usage_columns() {
  // Entries without member names fill BrowseColumnDecl by position, so their values must follow
  // the order of its members. Two fields, bridge and bridgenum, share the header Bridge, so a
  // header does not identify a column; the field does.
  static const std::vector<BrowseColumnDecl> columns = {
      {"tagnum", "Inv. Item", true},
      {"loc", "Location", true},
      {"rcvdate", "Date Used"},
      {"comments", "Comments"},
      {"desc1", "Desc 1"},
      {"desc2", "Desc 2"},
      {"cost", "Cost"},
      {"project", "Project"},
      {"code", "Acct Code"},
      {"roadname", "Road Name"},
      {"route_no", "Route"},
      {"bridge", "Bridge"},
      {"vnum", "Vehicle"},
      {"price", "Price"},
      {"rcvqty", "Qty. Used", true},
      {"supnum", "Vendor No."},
      {"supname", "Vendor Name"},
      {"signnum", "Sign ID"},
      {"culvertnum", "Culvert"},
      {"bridgenum", "Bridge"},
      {"guardnum", "Guardrail"},
      {"empid", "Employee ID"},
      {"maint_id", "Sign Maintenance ID"},
      {.field = "chg_dir", .header = "Charged Directly?", .yes_no = true}};
  return columns;
}

const std::vector<BrowseColumnDecl>& receipt_columns() {
  // Total names no field: its value is computed from rcvqty and cost by libs::product. The entries
  // type and onjob give only a field and no header.
  static const std::vector<BrowseColumnDecl> columns = {
      {"tagnum", "Inventory Item", true},
      {"loc", "Location", true},
      {"cost", "Cost Each"},
      {"rcvqty", "Qty.", true},
      {.header = "Total", .computed = libs::product("rcvqty", "cost", 2)},
      {"rcvdate", "Date"},
      {"supnum", "Vendor No."},
      {"supname", "Vendor Name"},
      {"req", "Req. #"},
      {"pono", "P.O. #"},
      {"comments", "Comments"},
      {"desc", "Description"},
      {"type"},
      {"code", "Budget Account"},
      {"loc2", "Shelf/Bin or Vehicle"},
      {"onjob"}};
  return columns;
}

const std::vector<BrowseColumnDecl>& adjustment_columns() {
  // The same fields as in the other lists, under headers that suit an adjustment: comments holds
  // the reason here.
  static const std::vector<BrowseColumnDecl> columns = {
      {"tagnum", "Inventory Item", true}, {"loc", "Location", true}, {"cost", "Cost"},
      {"rcvqty", "Qty. Adj.", true},      {"rcvdate", "Date Adj."},  {"supnum", "Vendor No."},
      {"comments", "Reason/Adjuster"}};
  return columns;
}

}  // namespace libs
