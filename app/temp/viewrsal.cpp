// temp/viewrsal: the usage lines of the highlighted item at its location, oldest
// first (libs/history_view.h).
#include "app/libs/declare.h"
#include "app/libs/history_view.h"

namespace temp {

namespace {

const libs::HistoryViewDecl& usage() {
  static const libs::HistoryViewDecl decl = {
      .name = "viewrsal",
      .title = "USAGE ENTRIES - PRESS ESC TO QUIT or CTRL+W TO SAVE",
      .table = "rsal",
      .alias = "rsalview",
      .order = "date",
      .columns = {{"tagnum", "Inv. Item", true},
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
                  {.field = "chg_dir", .header = "Charged Directly?", .yes_no = true}},
  };
  return decl;
}

const libs::DeclareRoutine kDeclared("temp/viewrsal", [](libs::Program& p) {
  return libs::history_view(p, usage());
});

}  // namespace

}  // namespace temp
