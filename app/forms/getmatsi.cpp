/*
 * Builds the two sign-inventory pickers over `raw`, narrowed to rows whose `anotheri` is "Y".
 * sign_twin() writes the whole declaration itself instead of starting from item_picker(), but
 * borrows the key tests and fill rules of forms/getmatgp, so a change to those reaches these
 * pickers too. Buttons hand over between the two by form name.
 */
#include "app/forms/getmatsi.h"

#include <string>
#include <vector>

#include "app/forms/getmatgp.h"

namespace forms {

namespace {

const std::vector<libs::SortTwin>& twins() {
  static const std::vector<libs::SortTwin> t = {
      {"forms/getmatsi", "cmditem", "\\<Inventory Item", "rtag"},
      {"forms/getmutcd", "cmdmutcd", "\\<MUTCD Code"},
  };
  return t;
}

// `own` is the entry's position in twins(), `order` the opening tag and `lead` the column shown
// first; with "legend" the MUTCD column moves ahead of "Inventory Item".
libs::PickerDecl sign_twin(size_t own, const std::string& order, const std::string& lead) {
  const std::vector<libs::PickerColumn> columns = {
      {"tagnum", "Inventory Item"},    {"legend", "MUTCD"},           {"qtyhand", "Qty Hand"},
      {"desc", "Description", 300},    {"mattype", "Blank Material", 200},
      {"manuf", "Sheeting", 200},      {"size", "Size"},              {"back_color", "Back Color"},
      {"leg_color", "Legend Color"}};
  return {
      .caption = "Select Sign Inventory",
      .title = "Select Sign Inventory",
      .table = "raw",
      .alias = "rawpop",
      .order = order,
      .filter = "anotheri = \"Y\"",
      .columns = libs::lead_with(columns, lead),
      .buttons = libs::sort_buttons(twins(), own),
      .buttons_label = "Sort by:",
      .key = {.field = "tagnum", .variables = materials_variables()},
      .fills = materials_fills(true),
      .maximized = true,
      .width = 1180,
  };
}

}  // namespace

const libs::PickerDecl& getmatsi() {
  static const libs::PickerDecl decl = sign_twin(0, "tagnum", "tagnum");
  return decl;
}
const libs::PickerDecl& getmutcd() {
  static const libs::PickerDecl decl = sign_twin(1, "legend", "legend");
  return decl;
}

namespace {

const libs::DeclarePicker kBySign("forms/getmatsi", getmatsi());
const libs::DeclarePicker kByLegend("forms/getmutcd", getmutcd());

}  // namespace

}  // namespace forms
