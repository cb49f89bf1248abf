// temp/selfiles: System > "Print List of HVL Tables"; opens the report selection form
// forms/selfiles and nothing more (a form that cannot open is reported by the runtime).
#include "app/libs/declare.h"

namespace temp {

namespace {
const libs::DeclareRoutine kDeclared("temp/selfiles", [](libs::Program& p) {
  (void)p.runtime().open_form("forms/selfiles");
});
}  // namespace

}  // namespace temp
