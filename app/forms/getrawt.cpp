/*
 * Holds the item type list over `rawtype` as one static declaration; each call of getrawt returns
 * that same object, and a registrar puts it under its form name at start-up.
 */
#include "app/forms/getrawt.h"

namespace forms {

const libs::PickerDecl& getrawt() {
  static const libs::PickerDecl decl = {
      .caption = "Select Inventory Type",
      .title = "Inventory Type Table File",
      .table = "rawtype",
      .alias = "rawtype",
      .order = "type",
      .columns = {{"type", "Type"}, {"desc", "Description"}},
      .key = {.field = "type", .variables = {libs::at("type", 2), libs::at("type", 4)}},
  };
  return decl;
}

namespace {

const libs::DeclarePicker kDeclared("forms/getrawt", getrawt());

}  // namespace

}  // namespace forms
