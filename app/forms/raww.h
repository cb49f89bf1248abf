// forms/raww: the inventory master form "RAWW", the office's screen for the items of
// raw at their locations. An entry form on pages (qmframe) with the record button bar
// and the item rules of forms/raw_master (dispatcher temp/hvljpop, browse screen
// forms/brsraw, the marker qtyedit, F10 on text boxes and the grid only).
//
// Its own data context: raw in record order (until a browse selection sets one),
// rawparts in its order rawparts1 related one-to-many to raw by the item number, name
// in its order supnum.
//
// Pages:
//   1 "System Part "        the item's fields (raw_item_controls). A right click on
//                           the page outside its fields opens the label menu: "Print
//                           4x2 Barcode Label" alone when the first seven letters of
//                           cfcompany are "Dorvane" or "DORVANE", else "Print Barcode
//                           Label" and "Print 4x2 Barcode Label". An entry prints the
//                           layout jlabel or DORVLAB for the current item alone
//                           (libs::print_barcode_label, PRTTAG the item number), in
//                           any mode of the bar, changing no data.
//   2 "Manufacturer Parts"  the item number, location and description (shown only)
//                           and the grid grdparts of the item's rawparts rows, columns
//                           Manufacturer Part #, Vendor #, Vendor Name, Cost, Date,
//                           Comments; no deletion marks. Entering the page makes
//                           rawparts the bar's GridAlias (for the rest of the form's
//                           life) and restores the columns' positions and widths from
//                           HVLJPART.MEM of the current folder (app::templates::
//                           kPartsGrid; the designed layout stays without the file);
//                           leaving it, or closing the form on it, writes them there.
//   3 "Notes"               the item number, location and description (shown only),
//                           the memo boxes Notes: and Comments:.
//
// The grid's menu ("Add Record", "Remove Record", "Duplicate This Record") opens on a
// right click on the grid or on a cell of any column but Comments, and on Down on the
// grid's last row, in any mode of the bar. A chosen entry runs and then the form's data
// context is committed (the item's pending changes too): Add appends a row with the
// item's number, Duplicate a copy of the current row (its part number too; the grid
// does not test part numbers), Remove asks "Are you sure you want to delete this
// record?" (title "Delete Warning") and deletes the current row on Yes, the row at
// its place (or the new last one) becoming current. Without a current row Remove and
// Duplicate do nothing. Afterwards the grid shows its first column on the current row
// and has the focus, and raw is selected again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/forms/raw_master.h"
#include "app/libs/quillmere_frame.h"
#include "app/libs/reports.h"
#include "platform/ui/geometry.h"
#include "platform/ui/grid.h"

namespace forms {

inline constexpr std::string_view kBarcodeLabel = libs::kBarcodeLabelEntry;
inline constexpr std::string_view kShelfLabel = libs::kLabel4x2Entry;
inline constexpr std::string_view kAddPart = "Add Record";
inline constexpr std::string_view kRemovePart = "Remove Record";
inline constexpr std::string_view kDuplicatePart = "Duplicate This Record";
inline constexpr std::string_view kRemovePartQuestion =
    "Are you sure you want to delete this record?";

class raww : public raw_master<libs::qmframe> {
 public:
  raww(libs::Program& program, std::string name);

  // The label menu's entries for the owner name `company`.
  static std::vector<std::string> label_entries(std::string_view company);

  void label_menu(ui::Point at = {});
  void parts_menu(ui::Point at = {});

 protected:
  core::Status open_tables() override;
  void show_item_page() override;
  void unload() override;

 private:
  void enter_parts();
  void save_parts_layout();
  std::string parts_layout_file() const;
  void add_part();
  void remove_part();
  void duplicate_part();

  ui::Grid* grid_ = nullptr;
};

}  // namespace forms
