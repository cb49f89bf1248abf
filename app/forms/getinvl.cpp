/*
 * Describes the location picker as data and registers it.
 */
#include "app/forms/getinvl.h"

namespace forms {

// The position tests matter for dotted targets: "m.invloc" has "invloc" from position 3 and is
// assigned, while "raw.loc" has "loc" at 5 and is written as a field.
const libs::PickerDecl& getinvl() {
  static const libs::PickerDecl decl = {
      .caption = "Select Inventory Location",
      .title = "Select Inventory Location",
      .table = "rinvloc",
      .alias = "rinvloc",
      .order = "loc",
      .columns = {{"loc", "Location"}, {"cname", "Facility Name"}},
      .key = {.field = "loc",
              .variables = {libs::at("invloc", 3), libs::at("loc", 4), libs::at("loc", 2),
                            libs::at("matloc", 2)}},
  };
  return decl;
}

namespace {

const libs::DeclarePicker kDeclared("forms/getinvl", getinvl());

}  // namespace

}  // namespace forms
