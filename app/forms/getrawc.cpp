/*
 * Declares the category pick list over `rawcat`, built once on first use, and registers it at
 * program start; its two position tests fit prefixes of one and three letters.
 */
#include "app/forms/getrawc.h"

namespace forms {

const libs::PickerDecl& getrawc() {
  static const libs::PickerDecl decl = {
      .caption = "Select Inventory Category",
      .title = "Inventory Category Table File",
      .table = "rawcat",
      .alias = "rawcat",
      .order = "cat",
      .columns = {{"cat", "Category"}, {"desc", "Description"}},
      .key = {.field = "cat", .variables = {libs::at("cat", 2), libs::at("cat", 4)}},
  };
  return decl;
}

namespace {

const libs::DeclarePicker kDeclared("forms/getrawc", getrawc());

}  // namespace

}  // namespace forms
