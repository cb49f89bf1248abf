/*
 * Builds the inventory master browse declaration in two variants from one function, so that the
 * ordinary and the road screen cannot drift apart in their bounds, sorts and columns. raw_browse
 * keeps one finished copy of each and hands out references. The form class here takes the ordinary
 * variant, and when a browse window's mode is asked for it refines the base class's answer with
 * the quantity-on-hand choice. That choice exists only in the ordinary variant, so the class and
 * the variant belong together.
 */
#include "app/forms/brsraw.h"

#include <string>

#include "app/libs/declare.h"
#include "platform/core/decimal.h"

namespace forms {

namespace {

constexpr const char* kItemStatus = libs::kItemBoundStatus;

// Turns decimal text into a numeric value for a default. The parse result is dereferenced without
// a test, so the text must be a well-formed decimal literal.
core::Value num(const char* text) { return core::Value::number(*core::Decimal::parse(text)); }

// Fills the parts common to both variants and branches on the flag only where they differ. A
// setting placed outside a branch reaches both screens.
libs::BrowseScreenDecl make(bool road) {
  using libs::BoundKind;
  libs::BrowseScreenDecl d;
  d.caption = "Inventory Master File Browse";
  // "Qty On Hand" is given its own lower default so that negative stock is inside the starting
  // range: a quantity of -12.5 is above -999999.999. That default is 11 characters long with its
  // sign, the same width as the mask 9999999.999.
  d.bounds = {
      {.label = "Inv. Item", .from = "btagnumB", .to = "etagnumB", .field = "tagnum",
       .length = 18, .status = kItemStatus, .justify_marker = "rightj"},
      {.label = "Inv. Source", .from = "begsrceB", .to = "endsrceB", .field = "invsrce",
       .length = 1},
      {.label = "Location", .from = "beglocB", .to = "endlocB", .field = "loc", .length = 10},
      {.label = "Shelf/Bin", .from = "begbin2B", .to = "endbin2B", .field = "loc2", .length = 10},
      {.label = "Item Type", .from = "btypeB", .to = "etypeB", .field = "type", .length = 10},
      {.label = "Category", .from = "bcatgyB", .to = "ecatgyB", .field = "catagory", .length = 3},
      {.label = "Vendor #", .from = "bsupnumB", .to = "esupnumB", .field = "supnum",
       .kind = BoundKind::kNumber, .mask = "9999999"},
      {.label = "Vendor Name", .from = "bsupnameB", .to = "esupnameB", .field = "supname",
       .length = 40},
      {.label = "Item Desc.", .from = "bdescB", .to = "edescB", .field = "desc", .length = 30},
      {.label = "Job No.", .from = "bjobnumB", .to = "ejobnumB", .field = "jobnum", .length = 12},
      {.label = "Qty On Order", .from = "bqtyordB", .to = "eqtyordB", .field = "qtyord",
       .kind = BoundKind::kNumber, .mask = "9999999.999"},
      {.label = "Qty On Hand", .from = "bqtyhandB", .to = "eqtyhandB", .field = "qtyhand",
       .kind = BoundKind::kNumber, .mask = "9999999.999", .from_default = num("-999999.999")},
      {.label = "Physical Inv. Date", .from = "bdatepi", .to = "edatepi", .field = "pidate",
       .kind = BoundKind::kDate},
      {.label = "Date Received", .from = "bdater", .to = "edater", .field = "rcvdate",
       .kind = BoundKind::kDate},
      {.label = "MUTCD Code", .from = "blegend", .to = "elegend", .field = "legend", .length = 12},
  };
  // Names both variables of all fifteen bounds, thirty in total, in an order different from the
  // one in which the bounds are listed above. A bound that is added or renamed has to be changed
  // in both lists.
  d.term_order = {"btagnumB", "etagnumB", "bsupnumB",  "esupnumB",  "bqtyordB", "eqtyordB",
                  "bqtyhandB", "eqtyhandB", "blegend",  "elegend",   "begsrceB", "endsrceB",
                  "beglocB",  "endlocB",  "begbin2B",  "endbin2B",  "btypeB",   "etypeB",
                  "bcatgyB",  "ecatgyB",  "bsupnameB", "esupnameB", "bdescB",   "edescB",
                  "bjobnumB", "ejobnumB", "bdatepi",   "edatepi",   "bdater",   "edater"};
  d.base = road ? "anotheri = 'Y'" : "altsup >= 0";
  // The road variant repeats its base condition here, so clearing the filter still keeps to
  // records with anotheri = 'Y'. Change the two literals together.
  d.clear_filter = road ? "anotheri = 'Y'" : "";
  // The starting label sorts by tagnum, but a value that matches none of the labels falls to desc.
  // Renaming a label therefore means changing .initial as well when it is the starting one.
  d.sort = {.variable = "rpt_srt4",
            .tags = {{"Inventory Item", "tagnum"},
                     {"Item Description", "desc"},
                     {"Vendor", "supnum"},
                     {"Item Type", "type"},
                     {"Item Category", "catagory"},
                     {"Shelf/Bin Location", "loc2"},
                     {"MUTCD Code", "legend"}},
            .initial = "Inventory Item",
            .other_tag = "desc"};
  d.edit_variable = "brsed1";
  // The variable name and the item "Yes" are read back as literals by brsraw::browse_mode and must
  // match it exactly.
  if (!road) {
    d.choices.push_back({.label = "Allow Editing QTY ON HAND?", .variable = "chgqoh",
                         .items = {"Yes", "No"}, .initial = "No"});
  }
  // Terms are looked up by item text. "All" has none, so it adds no condition and records with a
  // blank acode are listed too. UPPER lets a lower-case y count as active.
  d.choices.push_back({.label = "Active?", .variable = "incactm",
                       .items = {"Active", "Inactive", "All"}, .initial = "Active",
                       .terms = {{"Active", "UPPER(acode) = 'Y'"},
                                 {"Inactive", "UPPER(acode) = 'N'"}}});
  d.popup1 = "temp/popqmrr";
  // The title names the function keys bound further down; F4 appears in it under the same
  // condition that adds the key.
  d.window_title = road ? "CTRL+W=SELECT RECORD,F1=Receipts,F2=Usage,F3=Adjustments,ESC=EXIT"
                        : "CTRL+W=SELECT RECORD,F1=Receipts,F2=Usage,F3=Adjustments,"
                          "F4=Mfg Parts,ESC=EXIT";
  d.columns = {
      {"tagnum", "Inventory Item"},  {"desc", "Description"},
      {"qtyhand", "Qty. On Hand"},   {"acost", "Actual Cost"},
      {"loc", "Location"},           {"catagory", "Category"},
      {"type"},                      {"qtyord", "Qty. On Order"},
      {"orddate", "Date Ordered"},   {"supnum", "Supplier No."},
      {"supname", "Supplier Name"},  {"phone", "Supplier Phone"},
      {"altsup", "Alt. Supplier"},   {"reoqty", "Reorder Qty."},
      {"rqtyord", "Max Qty To Order"}, {"rtcost", "Retail Cost"},
      {"loc2", "Shelf/Bin Loc"},     {"comments"},
      {.field = "anotheri", .header = "Another Inventory?", .yes_no = true},
      {"rcvdate", "Date Last Received"}, {"pidate", "Physical Inventory Date"},
      {"piqty", "Physical Inventory Quantity"}, {"invsrce", "Inv. Source"},
      {"vcode", "Maint. Code"},      {"signtype", "Sign Type"},
      {"back_color"},                {"leg_color"},
      {"size"},                      {"legend", "MUTCD Code"},
      {"mattype", "Blank Material"},
  };
  d.layout = "raw";
  d.layout_ro = "rawNE";
  d.append_delete = true;
  d.keys = {{ui::Key::function(1), "temp/viewrrcp"},
            {ui::Key::function(2), "temp/viewrsal"},
            {ui::Key::function(3), "temp/viewradj"}};
  if (!road) d.keys.push_back({ui::Key::function(4), "temp/viewmfgr"});
  return d;
}

class brsraw : public libs::browse_frame {
 public:
  brsraw(libs::Program& program, std::string name)
      : browse_frame(program, std::move(name), raw_browse(false)) {}

 protected:
  // Starts from the mode the base class works out and leaves a look-only mode untouched, so the
  // quantity choice matters only when editing is allowed. Example: with editing allowed and chgqoh
  // at its initial "No", the layout stays as the base class set it and qtyhand is locked; with
  // "Yes" the layout becomes rawVW and no lock is added.
  libs::BrowseMode browse_mode() const override {
    libs::BrowseMode mode = browse_frame::browse_mode();
    if (!mode.edit) return mode;
    if (choice("chgqoh") == "Yes") {
      mode.layout = "rawVW";
    } else {
      // Reached for every value but the exact text "Yes", so an unexpected value also locks the
      // quantity. The assignment replaces the whole list of locked columns and does not add to it.
      mode.locked = {"qtyhand"};
    }
    return mode;
  }
};

const libs::DeclareForm<brsraw> kDeclared("forms/brsraw");

}  // namespace

// Both variants are built on the first call, whichever flag it passes, and live until the program
// ends, so callers may hold the reference. Building on first use also avoids depending on the
// initialisation order of other source files.
const libs::BrowseScreenDecl& raw_browse(bool road) {
  static const libs::BrowseScreenDecl inventory = make(false);
  static const libs::BrowseScreenDecl road_inventory = make(true);
  return road ? road_inventory : inventory;
}

}  // namespace forms
