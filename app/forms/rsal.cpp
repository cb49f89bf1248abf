/*
 * Declares the usage form as data and adds the stock arithmetic that belongs to it. The controls,
 * tables and relations go into one shared declaration, which the constructor passes to the
 * transaction frame before hooking its own checks onto three fields. The frame calls updraw1() for
 * a saved line and reversal(), which leads to subsal(), for a deleted one. Both post signed
 * amounts to the item's record, so an edit moves stock only by the difference.
 */
#include "app/forms/rsal.h"

#include <utility>

#include "app/libs/declare.h"
#include "app/libs/messages.h"
#include "platform/core/decimal.h"
#include "platform/core/value.h"
#include "platform/ui/control.h"

namespace forms {

namespace {

using libs::Ctl;
using libs::Place;

const char* const kItemStatus =
    "Press F10 for Popup of Inventory Items/F11 for Popup of Sign Inventory";
const char* const kProjectStatus =
    "Press F10 for Popup of Work Orders, Press F11 for popup of Response Log entries";
const char* const kVendorStatus = "Press F10 for Popup of Vendors";

// Column 0 what was used and where, column 1 what it was used for.
const libs::LayoutSpec kLayout = {
    .top = 40,
    .row_height = 24,
    .pitch = 28,
    .columns = {{16, 130, 150}, {470, 150, 624}},
    .field_width = 120,
    .tab_by_column = true,
};

// A field stored in the line table: "rcvqty" gives the control "rcvqty1" bound to "rsal.rcvqty".
// Look-ups by control name need the added 1.
libs::ControlDecl field(std::string name, std::string caption, int width, int column = 0,
                        Place place = Place::kNewRow) {
  return {.name = name + "1", .caption = std::move(caption), .binding = "rsal." + name,
          .width = width, .column = column, .place = place};
}

// A display-only control with no binding, whose name is taken as it stands, without the added 1.
libs::ControlDecl shown(std::string name, std::string caption, int width, int column = 0,
                        Place place = Place::kNewRow) {
  return {.name = std::move(name), .caption = std::move(caption), .width = width,
          .read_only = true, .column = column, .place = place, .tab_stop = false};
}

std::vector<libs::ControlDecl> controls() {
  std::vector<libs::ControlDecl> c = {
      field("tagnum", "Inventory Item:", 150),
      field("route_no", "Route:", 70, 1, Place::kSameRow),
      field("loc", "Location:", 96),
      field("roadname", "Road Name:", 240, 1, Place::kSameRow),
      shown("tagdesc", "Description:", 300),
      field("vnum", "Vehicle/Equipment #", 96, 1, Place::kSameRow),
      shown("qtyhand1", "Qty On Hand:", 110),
      shown("vehmake", "", 150, 1, Place::kSameRow),
      shown("vehmodel", "", 150, 1, Place::kBeside),
      field("rcvqty", "Quantity:", 110),
      field("project", "Project/W.O.:", 160, 1, Place::kSameRow),
      field("rcvdate", "Date:", 86),
      field("code", "Budget Account:", 160, 1, Place::kSameRow),
      field("cost", "Cost:", 100),
      field("bridge", "Bridge/Structure:", 70, 1, Place::kSameRow),
      field("bridgenum", "", 160, 1, Place::kBeside),
      field("units", "Units:", 56),
      field("culvertnum", "Culvert Number:", 160, 1, Place::kSameRow),
      field("price", "Amount Received:", 100),
      field("signnum", "Sign ID:", 160, 1, Place::kSameRow),
      field("desc1", "Description:", 240),
      field("guardnum", "Guardrail Number:", 160, 1, Place::kSameRow),
      field("desc2", "Description:", 240),
      field("maint_id", "Maint ID:", 160, 1, Place::kSameRow),
      field("supnum", "Vendor #:", 74),
      field("empid", "Employee ID:", 56, 1, Place::kSameRow),
      field("supname", "Vendor Name:", 290),
      field("chg_dir", "Charged Directly?", 30, 1, Place::kSameRow),
      field("comments", "Comments:", 400),
      field("tagnum2", "Bar Code:", 600),
  };
  for (libs::ControlDecl& d : c) {
    if (d.name == "tagnum1") {
      d.format = "!";
      d.status = kItemStatus;
    }
    if (d.name == "project1") d.status = kProjectStatus;
    if (d.name == "supnum1" || d.name == "supname1") d.status = kVendorStatus;
    // The column is tagnum2, so field() made its control tagnum21; qtyhand1 below comes from
    // shown() and carries its own 1.
    if (d.name == "tagnum21") d.format = "!";
    if (d.name == "qtyhand1") d.mask = "9,999,999.999";
  }
  return c;
}

const libs::TransFrameDecl& rsal_decl() {
  static const libs::TransFrameDecl d = {
      .caption = "RSAL",
      .title = "Usage Transaction File",
      .line = "rsal",
      .tables = {{"raw", "rtag"}, {"name", "supnum"}, {"rsal", ""}, {"vehicle", "inv_no"},
                 {"rawparts", "rawparts2"}},
      .relations = {{"rsal", "STR(supnum,7)", "name"}, {"rsal", "vnum", "vehicle"}},
      .controls = controls(),
      .layout = kLayout,
      .browse_form = "forms/brsrsal",
      .fills = {{"cost", "acost"}, {"units", "units"}, {"supnum", "supnum"},
                {"supname", "supname"}, {"code", "code"}},
      .width = 960,
      .height = 560,
  };
  return d;
}

core::Value number(const core::Decimal& d) { return core::Value::number(d); }

const libs::DeclareForm<rsal> kDeclared("forms/rsal");

}  // namespace

rsal::rsal(libs::Program& program, std::string name)
    : trans_frame(program, std::move(name), rsal_decl()) {
  // The hook returns true in either case, so a wrong entry brings a message but does not hold the
  // user in the field. The test is case-sensitive: "Y " passes after trimming, "y" gets the
  // message, and a value that is not text counts as blank.
  if (ui::Control* charged = find("chg_dir1")) {
    charged->on_valid = [this, charged] {
      const core::Value v = charged->value();
      const std::string typed = v.kind() == core::ValueKind::kText ? v.as_text() : "";
      const std::string_view t = core::trim(typed);
      if (!t.empty() && t != "Y" && t != "N") libs::transient(runtime(), std::string(kChargedYN));
      return true;
    };
  }
  for (const char* id : {"signnum1", "maint_id1"}) {
    if (ui::Control* c = find(id)) {
      c->on_valid = [this, c] {
        rightb(*c);
        return true;
      };
    }
  }
}

void rsal::updraw1() {
  const core::Decimal zero;
  // The first function gives the last-saved quantity o back to the record the line has left; the
  // second posts to the record it now names. A change from 3 to 5 on the same item adds 3 - 5 = -2
  // to qtyhand and 2 to sellqty. If the item changed as well, the old record gets 3 back, o counts
  // as 0, and the new one loses the full 5.
  post_difference(
      [&zero](libs::MasterPosting& back, const core::Decimal& o) {
        back.add("qtyhand", o).add_floored("sellqty", -o, zero);
      },
      [&](libs::MasterPosting& p, const core::Decimal& r, const core::Decimal& o) {
        p.add("qtyhand", o - r).add_floored("sellqty", r - o, zero);
        if (o.is_zero()) p.set("selldate", line_value("rcvdate")).set("lastqty", number(r));
        fill_from_line(p);
      });
}

// Undoes the whole quantity: a deleted line of 5 adds 5 to qtyhand and takes 5 from sellqty, which
// stops at 0. A null pointer means there is no record to post to.
void rsal::subsal() {
  const core::Decimal r = line_number("rcvqty");
  if (libs::MasterPosting* p = post_to_item(line_text("tagnum"), line_text("loc"))) {
    p->add("qtyhand", r).add_floored("sellqty", -r, core::Decimal());
  }
  select_line();
}

}  // namespace forms
