/*
 * Declares the manufacturer parts browse screen as data and registers a form class that passes it
 * to browse_frame and overrides nothing, so the screen's particulars are all set in the
 * declaration.
 */
#include "app/forms/brsrawp.h"

#include <string>
#include <utility>

#include "app/libs/declare.h"

namespace forms {

const libs::BrowseScreenDecl& brsrawp_decl() {
  // Built once, on the first call, and returned by reference afterwards. The third value of the
  // tagnum column, true, is what keeps the item from being edited; here the lock is fixed in the
  // data and does not depend on a choice made on the screen. The sort label "Vendor" and the
  // fallback tag both lead to supname.
  static const libs::BrowseScreenDecl d = {
      .caption = "Manufacturer Parts File Browse",
      .bounds = {{.label = "Inv. Item", .from = "btagnum6", .to = "etagnum6", .field = "tagnum",
                  .length = 18, .status = "Press F10 for Popup of Inventory Items",
                  .justify_marker = "rightj"},
                 {.label = "Date", .from = "bdate6", .to = "edate6", .field = "rcvdate",
                  .kind = libs::BoundKind::kDate}},
      .base = "cost >= 0",
      .sort = {.variable = "rpt_srt61",
               .tags = {{"Inventory Item", "rawparts1"}, {"Bar Code", "rawparts2"},
                        {"Vendor", "supname"}},
               .initial = "Inventory Item",
               .other_tag = "supname"},
      .edit_variable = "brsed1b",
      .popup1 = "temp/hvljpop",
      .columns = {{"tagnum", "Inventory Item", true},
                  {"tagnum2", "Bar Code"},
                  {"cost", "Cost"},
                  {"rcvdate", "Date"},
                  {"supnum", "Supplier No."},
                  {"supname", "Supplier Name"},
                  {"comments", "Comments"}},
      .layout = "rawparts",
      .layout_ro = "rawpartsNE",
  };
  return d;
}

namespace {

class brsrawp : public libs::browse_frame {
 public:
  brsrawp(libs::Program& program, std::string name)
      : browse_frame(program, std::move(name), brsrawp_decl()) {}
};

const libs::DeclareForm<brsrawp> kDeclared("forms/brsrawp");

}  // namespace

}  // namespace forms
