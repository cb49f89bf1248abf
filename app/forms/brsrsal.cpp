// forms/brsrsal: the usage browse selection screen, over the entry form's `rsal`.
//
// Sixteen From/To bounds; the base term passes every line whose quantity is not zero.
// The "Item Desc." bounds compare `desc1`, the description that usage lines carry
// (their `desc` is filled by nothing). Item bounds are right-justified under the
// marker rightj, vehicle bounds under rightk, sign-ID bounds always. F10 runs
// temp/popqmrr, F11 temp/popqmrr2. In the browse window item, location and quantity
// never change, and "Charged Directly?" takes only Y or N.
#include <string>

#include "app/libs/browse_frame.h"
#include "app/libs/declare.h"
#include "app/libs/line_columns.h"

namespace forms {

namespace {

using libs::BoundKind;

const libs::BrowseScreenDecl& usage_browse() {
  static const libs::BrowseScreenDecl d = {
      .caption = "Inventory Usage File Browse",
      .bounds =
          {
              {.label = "Inv. Item", .from = "btagnum2", .to = "etagnum2", .field = "tagnum",
               .length = 18, .status = libs::kItemBoundStatus, .justify_marker = "rightj"},
              {.label = "Location", .from = "begloc2a", .to = "endloc2a", .field = "loc",
               .length = 10},
              {.label = "Vendor #", .from = "bsupnum2", .to = "esupnum2", .field = "supnum",
               .kind = BoundKind::kNumber, .mask = "9999999"},
              {.label = "Item Desc.", .from = "bdesc2", .to = "edesc2", .field = "desc1",
               .length = 30},
              {.label = "Vendor Name", .from = "bsupname2", .to = "esupname2", .field = "supname",
               .length = 40},
              {.label = "Date", .from = "bdate2", .to = "edate2", .field = "rcvdate",
               .kind = BoundKind::kDate},
              {.label = "Route", .from = "broute2", .to = "eroute2", .field = "route_no",
               .length = 7},
              {.label = "Vehicle/Eqp. #", .from = "bvnum2", .to = "evnum2", .field = "vnum",
               .length = 10, .justify_marker = "rightk"},
              {.label = "Project/W.O.", .from = "bproject2", .to = "eproject2",
               .field = "project", .length = 20,
               .status = "Press F10 for Popup of Work Orders, Press F11 for popup of Response "
                         "Log entries"},
              {.label = "Bridge/Structure", .from = "bbridge2", .to = "ebridge2",
               .field = "bridge", .kind = BoundKind::kNumber, .mask = "9999999"},
              {.label = "Sign ID", .from = "bsignnum2", .to = "esignnum2", .field = "signnum",
               .length = 20, .justify_always = true},
              {.label = "Culvert Number", .from = "bculvnum2", .to = "eculvnum2",
               .field = "culvertnum", .length = 20},
              {.label = "Bridge Number", .from = "bbridgenum2", .to = "ebridgenum2",
               .field = "bridgenum", .length = 20},
              {.label = "Guardrail Number", .from = "bguardnum2", .to = "eguardnum2",
               .field = "guardnum", .length = 20},
              {.label = "Budget Account", .from = "bacct2", .to = "eacct2", .field = "code",
               .length = 18},
              {.label = "Charged Directly?", .from = "bchgd", .to = "echgd", .field = "chg_dir",
               .length = 1, .upper = false},
          },
      .base = "rcvqty <> 0",
      .lz_literals = true,
      .sort = {.variable = "rpt_srt21",
               .tags = {{"Inventory Item", "rmnum4"},
                        {"Date", "saldat"},
                        {"Project", "project"},
                        {"Bridge/Structure", "bridge"},
                        {"Vehicle/Equipment", "vnum"},
                        {"Budget Account", "code"},
                        {"Sign ID", "signnum"}},
               .initial = "Inventory Item"},
      .edit_variable = "brsed1f",
      .popup1 = "temp/popqmrr",
      .popup2 = "temp/popqmrr2",
      .columns = libs::usage_columns(),
      .layout = "rsal",
      .layout_ro = "rsalNE",
  };
  return d;
}

class brsrsal : public libs::browse_frame {
 public:
  brsrsal(libs::Program& program, std::string name)
      : browse_frame(program, std::move(name), usage_browse()) {}
};

const libs::DeclareForm<brsrsal> kDeclared("forms/brsrsal");

}  // namespace

}  // namespace forms
