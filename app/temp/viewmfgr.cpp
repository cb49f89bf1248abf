// temp/viewmfgr: the manufacturer part numbers and bar codes of the highlighted item,
// at any location, in the caller's `rawparts` (its edits stay pending in the caller's
// buffer). A caller without `rawparts` open (the single-page inventory master form)
// gets a second opening of its own, unbuffered, for the view's duration
// (libs/history_view.h).
#include "app/libs/declare.h"
#include "app/libs/history_view.h"

namespace temp {

namespace {

const libs::HistoryViewDecl& manufacturer_parts() {
  static const libs::HistoryViewDecl decl = {
      .name = "viewmfgr",
      .title = "MANUFACTURER PARTS - PRESS ESC TO QUIT or CTRL+W TO SAVE",
      .table = "rawparts",
      .own_alias = "mfgrview",
      .order = "rawparts1",
      .by_location = false,
      .columns = {{"tagnum2", "Manufacturer Inventory Item", true},
                  {"cost", "Cost"},
                  {"rcvdate", "Date"},
                  {"supnum", "Vendor No."},
                  {"supname", "Vendor Name"},
                  {"comments", "Comments"}},
  };
  return decl;
}

const libs::DeclareRoutine kDeclared("temp/viewmfgr", [](libs::Program& p) {
  return libs::history_view(p, manufacturer_parts());
});

}  // namespace

}  // namespace temp
