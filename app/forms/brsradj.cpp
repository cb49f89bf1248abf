// forms/brsradj: the adjustment browse selection screen, over the entry form's `radj`.
//
// Five From/To bounds; the base term passes every line whose quantity is not zero.
// The "Item Desc." bounds compare the line's `desc`. Only the item bounds are
// right-justified (marker rightj). F10 runs temp/hvljpop. In the browse window item,
// location and quantity never change.
#include <string>

#include "app/libs/browse_frame.h"
#include "app/libs/declare.h"
#include "app/libs/line_columns.h"

namespace forms {

namespace {

using libs::BoundKind;

const libs::BrowseScreenDecl& adjustment_browse() {
  static const libs::BrowseScreenDecl d = {
      .caption = "Inventory Adjustments File Browse",
      .bounds =
          {
              {.label = "Inv. Item", .from = "btagnum6", .to = "etagnum6", .field = "tagnum",
               .length = 18, .status = libs::kItemBoundStatus, .justify_marker = "rightj"},
              {.label = "Location", .from = "begloc6a", .to = "endloc6a", .field = "loc",
               .length = 10},
              {.label = "Item Desc.", .from = "bdesc6", .to = "edesc6", .field = "desc",
               .length = 30},
              {.label = "Reason/Adjuster", .from = "bcomments6", .to = "ecomments6",
               .field = "comments", .length = 50},
              {.label = "Date", .from = "bdate6", .to = "edate6", .field = "rcvdate",
               .kind = BoundKind::kDate},
          },
      .base = "rcvqty <> 0",
      .lz_literals = true,
      .sort = {.variable = "rpt_srt61",
               .tags = {{"Inventory Item", "rmnum1"},
                        {"Date", "adjdat"},
                        {"Reason/Adjuster", "acom"}},
               .initial = "Inventory Item"},
      .edit_variable = "brsed1b",
      .popup1 = "temp/hvljpop",
      .columns = libs::adjustment_columns(),
      .layout = "radj",
      .layout_ro = "radjNE",
  };
  return d;
}

class brsradj : public libs::browse_frame {
 public:
  brsradj(libs::Program& program, std::string name)
      : browse_frame(program, std::move(name), adjustment_browse()) {}
};

const libs::DeclareForm<brsradj> kDeclared("forms/brsradj");

}  // namespace

}  // namespace forms
