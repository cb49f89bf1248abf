/*
 * Builds the browse declarations for purchase orders and for quotes from one function, as the two
 * screens share most bounds and columns. purchase_browse keeps a finished copy of each and selects
 * by flag; the order form below takes one, and the quote form asks for the other. The variants use
 * separate screen variables, told apart by a digit in the name, so that limits entered on one
 * screen are not those of the other.
 */
#include "app/forms/brsrord.h"

#include <string>

#include "app/libs/declare.h"

namespace forms {

namespace {

using libs::BoundKind;

libs::BrowseScreenDecl make(bool quote) {
  // The digit that completes the bound variable names: orders get btagnum4 and begloc4a, quotes
  // btagnum5 and begloc5a. It is a std::string so that + joins text; with a plain character
  // pointer the expressions would not compile.
  const std::string n = quote ? "5" : "4";
  libs::BrowseScreenDecl d;
  d.caption = quote ? "Inventory Quotes File Browse" : "Inventory Orders File Browse";
  d.bounds = {
      {.label = "Inv. Item", .from = "btagnum" + n, .to = "etagnum" + n, .field = "tagnum",
       .length = 18, .status = libs::kItemBoundStatus, .justify_marker = "rightj"},
      {.label = "Location", .from = "begloc" + n + "a", .to = "endloc" + n + "a", .field = "loc",
       .length = 10},
      {.label = "Vendor #", .from = "bsupnum" + n, .to = "esupnum" + n, .field = "supnum",
       .kind = BoundKind::kNumber, .mask = "9999999"},
      {.label = "Item Desc.", .from = "bdesc" + n, .to = "edesc" + n, .field = "desc",
       .length = 30},
      {.label = "Vendor Name", .from = "bsupname" + n, .to = "esupname" + n, .field = "supname",
       .length = 40},
      {.label = "Date", .from = "bdate" + n, .to = "edate" + n, .field = "rcvdate",
       .kind = BoundKind::kDate},
      {.label = "Purchase Order #:", .from = "bpono" + n, .to = "epono" + n, .field = "pono",
       .length = 10, .upper = false},
      {.label = "Garage Requisition:", .from = "breq" + n, .to = "ereq" + n, .field = "req",
       .length = 10, .upper = false},
      {.label = "Requisition:", .from = "bacctreq" + n, .to = "eacctreq" + n,
       .field = "accntreq", .length = 10, .upper = false},
  };
  // The term orders are written out in full, not built from the digit, so a change to the naming
  // above must be repeated in them. Quotes name 18 variables for nine bounds; orders name 20, as
  // the item type is added as a tenth.
  if (quote) {
    d.term_order = {"btagnum5", "etagnum5", "bsupnum5", "esupnum5", "begloc5a", "endloc5a",
                    "bsupname5", "esupname5", "bdesc5", "edesc5", "bdate5", "edate5",
                    "breq5", "ereq5", "bacctreq5", "eacctreq5", "bpono5", "epono5"};
  } else {
    d.bounds.push_back({.label = "Item Type", .from = "btype4", .to = "etype4", .field = "type",
                        .length = 10, .upper = false});
    d.term_order = {"btagnum4", "etagnum4", "bsupnum4", "esupnum4", "begloc4a", "endloc4a",
                    "bsupname4", "edesc4", "bdesc4", "esupname4", "bdate4", "edate4",
                    "breq4", "ereq4", "bacctreq4", "eacctreq4", "bpono4", "epono4",
                    "btype4", "etype4"};
  }
  d.base = "rcvqty >= 0";
  d.lz_literals = true;
  // Item and date sort by tags that differ between the variants, rquo1 and rquo2 against rmnum3
  // and orddat, while the purchase order, requisition and vendor name tags are the same in both.
  if (quote) {
    d.sort = {.variable = "rpt_srt51",
              .tags = {{"Inventory Item", "rquo1"},
                       {"Date", "rquo2"},
                       {"P.O. Number", "pono"},
                       {"Garage Req. Number", "req"},
                       {"Vendor Name", "supname"}},
              .initial = "Inventory Item"};
  } else {
    d.sort = {.variable = "rpt_srt41",
              .tags = {{"Inventory Item", "rmnum3"},
                       {"Date", "orddat"},
                       {"P.O. Number", "pono"},
                       {"Garage Req. Number", "req"},
                       {"Vendor Name", "supname"},
                       {"Vendor's Item Number", "sitem"}},
              .initial = "Inventory Item"};
  }
  d.edit_variable = quote ? "brsed1d" : "brsed1c";
  d.popup1 = "temp/popqmrr";
  // The third value, true, marks a column that may not be changed. "Total" has no field of its
  // own: it is computed from the row, so a quantity of 12 at a cost of 1.25 shows 15, and it
  // follows an edited cost.
  d.columns = {{"tagnum", "Inventory Item", true},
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
               {"desc", "Description"}};
  // The extra columns go at the end, so the twelve shared ones keep the same positions on both
  // screens.
  if (!quote) {
    d.columns.insert(d.columns.end(), {{"totrcvd", "Total Received"},
                                       {"vnum", "Vehicle"},
                                       {"code", "Budget Account"},
                                       {"type"}});
  }
  d.layout = quote ? "rquo" : "rord";
  d.layout_ro = quote ? "rquoNE" : "rordNE";
  return d;
}

class brsrord : public libs::browse_frame {
 public:
  brsrord(libs::Program& program, std::string name)
      : browse_frame(program, std::move(name), purchase_browse(false)) {}
};

const libs::DeclareForm<brsrord> kDeclared("forms/brsrord");

}  // namespace

// The first call builds both declarations, whichever is asked for; later calls only choose between
// them. The references stay valid until the program ends.
const libs::BrowseScreenDecl& purchase_browse(bool quote) {
  static const libs::BrowseScreenDecl orders = make(false);
  static const libs::BrowseScreenDecl quotes = make(true);
  return quote ? quotes : orders;
}

}  // namespace forms
