/*
 * Assembles the common part of a pick list over the item table `raw`, so that a caller supplies
 * only what differs, such as its alias, sort tag, columns, sort buttons and editor. item_columns
 * gives the usual columns, which a caller can rearrange before passing them to item_picker. The
 * result is a plain declaration, and its button actions run later, on the picker window they are
 * handed.
 */
#include "app/forms/item_picker.h"

#include <utility>

namespace forms {

namespace {

constexpr int kActionWidth = 160;

}  // namespace

std::vector<libs::PickerColumn> item_columns(const std::string& item_heading) {
  return {{"tagnum", item_heading},  {"loc", "Location"},       {"loc2", "Shelf/Bin"},
          {"qtyhand", "Qty Hand"},   {"desc", "Description", 300}, {"acost", "Cost"},
          {"units", "Units"},        {"type", "Type"},          {"supname", "Supplier Name", 250},
          {"supnum", "Supplier #"}};
}

libs::PickerDecl item_picker(const std::string& caption, const std::string& alias,
                             const std::string& order, std::vector<libs::PickerColumn> columns,
                             std::vector<libs::PickerButton> sort, const std::string& editor) {
  using Kind = libs::PickerButton::Kind;
  std::vector<libs::PickerButton> buttons = std::move(sort);
  buttons.push_back({.kind = Kind::kAction,
                     .name = "cmdmyloc",
                     .caption = "Show \\<MY Location",
                     .action = [](libs::picker& p) { p.show_location(true); },
                     .width = kActionWidth});
  buttons.push_back({.kind = Kind::kAction,
                     .name = "cmdallloc",
                     .caption = "Show \\<ALL Locations",
                     .action = [](libs::picker& p) { p.show_location(false); },
                     .width = kActionWidth});
  // The editor name is captured by value, because the parameter is gone by the time the button is
  // clicked.
  buttons.push_back({.kind = Kind::kAction,
                     .name = "cmdaddnew",
                     .caption = "Add \\<NEW Inventory Item",
                     .action = [editor](libs::picker& p) {
                       // The "Y" makes the new record pass the list's own filter, and the location
                       // makes it show under "Show MY Location" as well.
                       p.add_row({{"acode", core::Value::text("Y")},
                                  {"loc", core::Value::text(p.program().text_var("cfinvloc"))}},
                                 editor);
                     },
                     .width = kActionWidth});
  return {
      .caption = caption,
      .title = caption,
      .table = "raw",
      .alias = alias,
      .order = order,
      .filter = "acode <> \"N\"",
      .columns = std::move(columns),
      .buttons = std::move(buttons),
      .buttons_label = "Sort by:",
      .hint = kItemHint,
      .location_field = "loc",
      .right_click = [editor](libs::picker& p) { p.edit_row(editor); },
      .maximized = true,
      .width = 1240,
  };
}

}  // namespace forms
