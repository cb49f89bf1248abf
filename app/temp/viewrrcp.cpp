// temp/viewrrcp: the receipt lines of the highlighted item at its location, newest
// first, with "Total" (quantity times cost each, to the cent) computed (libs/history_view.h).
#include "app/libs/declare.h"
#include "app/libs/history_view.h"
#include "app/libs/line_columns.h"

namespace temp {

namespace {

const libs::HistoryViewDecl& receipts() {
  static const libs::HistoryViewDecl decl = {
      .name = "viewrrcp",
      .title = "RECEIPT ENTRIES - PRESS ESC TO QUIT or CTRL+W TO SAVE",
      .table = "rrcp",
      .alias = "rrcpview",
      .order = "fifo",
      .columns = libs::receipt_columns(),
  };
  return decl;
}

const libs::DeclareRoutine kDeclared("temp/viewrrcp", [](libs::Program& p) {
  return libs::history_view(p, receipts());
});

}  // namespace

}  // namespace temp
