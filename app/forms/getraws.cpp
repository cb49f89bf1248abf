/*
 * Describes the item source list over `rawsrce` as plain data and registers it at start-up, which
 * leaves loading, choosing and closing to the shared picker code.
 */
#include "app/forms/getraws.h"

namespace forms {

const libs::PickerDecl& getraws() {
  static const libs::PickerDecl decl = {
      .caption = "Select Inventory Source",
      .title = "Inventory Source Table File",
      .table = "rawsrce",
      .alias = "rawsrce",
      .order = "srce",
      .columns = {{"srce", "Source"}, {"desc", "Description"}},
      .key = {.field = "srce", .variables = {libs::at("srce", 2), libs::at("srce", 4)}},
  };
  return decl;
}

namespace {

const libs::DeclarePicker kDeclared("forms/getraws", getraws());

}  // namespace

}  // namespace forms
