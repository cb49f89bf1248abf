/*
 * Most of the form is a declaration handed to trans_frame, which supplies the entry behaviour.
 * What is added here is a sign check on the quantity and the two postings to the inventory master.
 * They mirror each other: saving posts the difference from what was last posted, deleting takes
 * the whole quantity back out.
 */
#include "app/forms/radj.h"

#include <utility>

#include "app/libs/declare.h"
#include "app/libs/messages.h"
#include "platform/core/decimal.h"
#include "platform/core/value.h"
#include "platform/ui/control.h"

namespace forms {

namespace {

using libs::Place;

const libs::LayoutSpec kLayout = {
    .top = 40,
    .row_height = 24,
    .pitch = 30,
    .columns = {{16, 160, 180}},
    .field_width = 120,
};

// field("cost", ...) gives a control cost1 bound to radj.cost; the constructor's find("rcvqty1")
// relies on that suffix.
libs::ControlDecl field(std::string name, std::string caption, int width) {
  return {.name = name + "1", .caption = std::move(caption), .binding = "radj." + name,
          .width = width};
}

std::vector<libs::ControlDecl> controls() {
  std::vector<libs::ControlDecl> c = {
      field("tagnum", "Inventory Item:", 150),
      field("loc", "Location:", 96),
      {.name = "tagdesc", .caption = "Description:", .width = 400, .read_only = true,
       .tab_stop = false},
      {.name = "qtyhand1", .caption = "Qty On Hand:", .width = 110, .read_only = true,
       .tab_stop = false},
      field("rcvqty", "Adjustment Quantity:", 110),
      field("rcvdate", "Date:", 86),
      field("cost", "Cost:", 100),
      field("units", "Units:", 56),
      field("comments", "Reason/Adjuster:", 400),
  };
  // Addresses the item field by position, so it must stay first in the list.
  c[0].format = "!";
  c[0].status = "Press F10 for Popup of Inventory Items";
  return c;
}

const libs::TransFrameDecl& radj_decl() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const libs::TransFrameDecl d = {
      .caption = "RADJ",
      .title = "Adjustment Transaction File",
      .line = "radj",
      .tables = {{"raw", "rtag"}, {"name", "supnum"}, {"radj", ""}},
      .relations = {{"radj", "STR(supnum,7)", "name"}},
      .controls = controls(),
      .layout = kLayout,
      .browse_form = "forms/brsradj",
      .lookup_on_location = false,
      .skip_no_stock = false,
      .fills = {{"cost", "acost"}, {"units", "units"}},
      .second_popup = false,
      .width = 700,
      .height = 420,
  };
  return d;
}

const libs::DeclareForm<radj> kDeclared("forms/radj");

}  // namespace

radj::radj(libs::Program& program, std::string name)
    : trans_frame(program, std::move(name), radj_decl()) {
  if (ui::Control* qty = find("rcvqty1")) {
    qty->on_valid = [this, qty] {
      const core::Value v = qty->value();
      // A value that is not a number, or cannot be converted, passes; so do 0 and -5, while 3 is
      // refused.
      if (!v.is_numeric()) return true;
      const core::Result<core::Decimal> d = v.to_decimal();
      if (!d.ok() || *d <= core::Decimal()) return true;
      libs::transient(runtime(), std::string(kPositiveAdjustment));
      return false;
    };
  }
}

// Example: a line saved as -5 and changed to -8 posts -3 to the same item. Had the item changed as
// well, the old one would get 5 back and the new one -8, as o is then 0.
void radj::updraw1() {
  post_difference([](libs::MasterPosting& back, const core::Decimal& o) { back.add("qtyhand", -o); },
                  [this](libs::MasterPosting& p, const core::Decimal& r, const core::Decimal& o) {
                    p.add("qtyhand", r - o);
                    // A changed quantity on the same item therefore leaves the item's last
                    // adjustment date and quantity alone.
                    if (o.is_zero()) {
                      p.set("adjdate", line_value("rcvdate")).set("adjqty", core::Value::number(r));
                    }
                    fill_from_line(p);
                  });
}

// A deleted line of -5 puts 5 back on hand. With no posting returned nothing is added, but the
// line table is selected again either way.
void radj::subadj() {
  if (libs::MasterPosting* p = post_to_item(line_text("tagnum"), line_text("loc"))) {
    p->add("qtyhand", -line_number("rcvqty"));
  }
  select_line();
}

}  // namespace forms
