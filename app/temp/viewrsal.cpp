// temp/viewrsal: the usage lines of the highlighted item at its location, oldest
// first (libs/history_view.h).
#include "app/libs/declare.h"
#include "app/libs/history_view.h"
#include "app/libs/line_columns.h"

namespace temp {

namespace {

const libs::HistoryViewDecl& usage() {
  static const libs::HistoryViewDecl decl = {
      .name = "viewrsal",
      .title = "USAGE ENTRIES - PRESS ESC TO QUIT or CTRL+W TO SAVE",
      .table = "rsal",
      .alias = "rsalview",
      .order = "date",
      .columns = libs::usage_columns(),
  };
  return decl;
}

const libs::DeclareRoutine kDeclared("temp/viewrsal", [](libs::Program& p) {
  return libs::history_view(p, usage());
});

}  // namespace

}  // namespace temp
