// temp/viewradj: the adjustment lines of the highlighted item at its location, oldest
// first (libs/history_view.h).
#include "app/libs/declare.h"
#include "app/libs/history_view.h"
#include "app/libs/line_columns.h"

namespace temp {

namespace {

const libs::HistoryViewDecl& adjustments() {
  static const libs::HistoryViewDecl decl = {
      .name = "viewradj",
      .title = "ADJUSTMENT ENTRIES - PRESS ESC TO QUIT or CTRL+W TO SAVE",
      .table = "radj",
      .alias = "radjview",
      .order = "date",
      .columns = libs::adjustment_columns(),
  };
  return decl;
}

const libs::DeclareRoutine kDeclared("temp/viewradj", [](libs::Program& p) {
  return libs::history_view(p, adjustments());
});

}  // namespace

}  // namespace temp
