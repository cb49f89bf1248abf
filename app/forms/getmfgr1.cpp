/*
 * Builds a picker over manufacturer part numbers joined to their items, in two variants that hand
 * over to each other. mfgr_picker() holds what they share, including the selection and its
 * `supname` order; getmfgr1() and getmfgr2() supply the column sequence and the buttons. Choosing
 * a row writes the item number, not the manufacturer number, to the target.
 */
#include "app/forms/getmfgr1.h"

#include <vector>

namespace forms {

namespace {

using Kind = libs::PickerButton::Kind;

// The declaration both twins share; `columns` and `buttons` are theirs.
libs::PickerDecl mfgr_picker(std::vector<libs::PickerColumn> columns,
                             std::vector<libs::PickerButton> buttons) {
  // Each `rawparts` row is matched to its item in `raw` by `tagnum`; the item gives the
  // description and the key, the part row the vendor, cost and date. In the fill for "rrcp.tagnum"
  // the vendor number and name overwrite the line's, while a cost already entered there is kept.
  return {
      .caption = "Select Materials-Manufacturer Numbers",
      .title = "Select Parts-Manufacturer Numbers",
      .alias = "mfgrlist",
      .selection = {.tables = {{.table = "rawparts", .alias = "rawmfgr"},
                               {.table = "raw",
                                .alias = "rawmain",
                                .on = "rawmain.tagnum = rawmfgr.tagnum"}},
                    .columns = {{"rawmfgr.tagnum2", "tagnum2"},
                                {"rawmfgr.supnum", "supnum"},
                                {"rawmfgr.supname", "supname"},
                                {"rawmain.desc", "desc"},
                                {"rawmain.tagnum", "tagnum"},
                                {"rawmfgr.cost", "cost"},
                                {"rawmfgr.rcvdate", "rcvdate"}},
                    .order = {"supname"}},
      .columns = std::move(columns),
      .buttons = std::move(buttons),
      .buttons_label = "Sort by:",
      .key = {.field = "tagnum", .variables = {libs::at("cd", 2)}},
      .fills = {{.target = "rrcp.tagnum",
                 .copies = {{"supnum", "supnum"}, {"supname", "supname"}},
                 .copies_if_empty = {{"cost", "cost"}}}},
      .width = 990,
  };
}

// These must stay above the registrations, whose start-up builds the declarations from them; both
// twins share the captions and widths.
const libs::PickerColumn kNumber = {"tagnum2", "Mfgr #", 150};
const libs::PickerColumn kVendor = {"supnum", "Vendor #", 70};
const libs::PickerColumn kVendorName = {"supname", "Vendor Name", 200};
const libs::PickerColumn kDescription = {"desc", "Description", 230};
const libs::PickerColumn kItem = {"tagnum", "QMR #", 140};
const libs::PickerColumn kCost = {"cost", "Cost", 80};
const libs::PickerColumn kDate = {"rcvdate", "Date", 90};

}  // namespace

const libs::PickerDecl& getmfgr1() {
  static const libs::PickerDecl decl =
      mfgr_picker({kNumber, kVendor, kVendorName, kDescription, kItem, kCost, kDate},
                  {{.kind = Kind::kReorder, .name = "cmdmaterial", .caption = "\\<Material"},
                   {.kind = Kind::kHandOver,
                    .name = "cmdsupplier",
                    .caption = "\\<Supplier",
                    .twin = "forms/getmfgr2"}});
  return decl;
}

// The vendor name leads, and the two buttons swap roles: Supplier reorders here and Material opens
// forms/getmfgr1.
const libs::PickerDecl& getmfgr2() {
  static const libs::PickerDecl decl =
      mfgr_picker({kVendorName, kNumber, kVendor, kDescription, kItem, kCost, kDate},
                  {{.kind = Kind::kHandOver,
                    .name = "cmdmaterial",
                    .caption = "\\<Material",
                    .twin = "forms/getmfgr1"},
                   {.kind = Kind::kReorder, .name = "cmdsupplier", .caption = "\\<Supplier"}});
  return decl;
}

namespace {

const libs::DeclarePicker kFirst("forms/getmfgr1", getmfgr1());
const libs::DeclarePicker kTwin("forms/getmfgr2", getmfgr2());

}  // namespace

}  // namespace forms
