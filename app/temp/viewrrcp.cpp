// temp/viewrrcp: the receipt lines of the highlighted item at its location, newest
// first, with "Total" (quantity times cost each, to the cent) computed (libs/history_view.h).
#include "app/libs/declare.h"
#include "app/libs/history_view.h"

namespace temp {

namespace {

const libs::HistoryViewDecl& receipts() {
  static const libs::HistoryViewDecl decl = {
      .name = "viewrrcp",
      .title = "RECEIPT ENTRIES - PRESS ESC TO QUIT or CTRL+W TO SAVE",
      .table = "rrcp",
      .alias = "rrcpview",
      .order = "fifo",
      .columns = {{"tagnum", "Inventory Item", true},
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
                  {"onjob"}},
  };
  return decl;
}

const libs::DeclareRoutine kDeclared("temp/viewrrcp", [](libs::Program& p) {
  return libs::history_view(p, receipts());
});

}  // namespace

}  // namespace temp
