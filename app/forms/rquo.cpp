#include "app/forms/rquo.h"

#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "platform/core/value.h"
#include "platform/ui/control.h"

namespace forms {

namespace {

using libs::Place;

const char* const kItemStatus = "Press F10 for Popup of Inventory Items";
const char* const kVendorStatus = "Press F10 for Popup of Vendors";
const char* const kRequisitionStatus =
    "Press F10 or RIGHT MOUSE CLICK to SELECT, Press F11 to ASSIGN NEXT VALUE";

// Column 0 the item and what was quoted, column 1 the vendor and the paperwork.
const libs::LayoutSpec kLayout = {
    .top = 40,
    .row_height = 24,
    .pitch = 28,
    .columns = {{16, 130, 150}, {470, 150, 624}},
    .field_width = 120,
};

libs::ControlDecl field(std::string name, std::string caption, int width, int column = 0,
                        Place place = Place::kNewRow) {
  return {.name = name + "1", .caption = std::move(caption), .binding = "rquo." + name,
          .width = width, .column = column, .place = place};
}

std::vector<libs::ControlDecl> controls() {
  std::vector<libs::ControlDecl> c = {
      field("tagnum", "Inventory Item:", 150),
      field("supnum", "Vendor #:", 74, 1, Place::kSameRow),
      field("loc", "Location:", 96),
      field("supname", "Vendor Name:", 290, 1, Place::kSameRow),
      field("desc", "Description:", 240),
      field("phone", "Vendor Phone #:", 110, 1, Place::kSameRow),
      {.name = "qtyhand1", .caption = "Qty On Hand:", .width = 110, .mask = "9,999,999.999",
       .read_only = true, .tab_stop = false},
      field("stag", "Vendor's Item #:", 110, 1, Place::kSameRow),
      field("rcvqty", "Quantity:", 110),
      field("jobnum", "Job:", 110, 1, Place::kSameRow),
      field("cost", "Cost:", 100),
      field("pono", "Purchase Order #:", 96, 1, Place::kSameRow),
      field("units", "Units:", 56),
      field("req", "Garage Requisition:", 96, 1, Place::kSameRow),
      field("rcvdate", "Date:", 86),
      field("accntreq", "Requisition:", 96, 1, Place::kSameRow),
      field("type", "Type:", 96),
      field("code", "Budget Account:", 160, 1, Place::kSameRow),
      field("comments", "Comments:", 400),
  };
  for (libs::ControlDecl& d : c) {
    if (d.name == "tagnum1") {
      d.format = "!";
      d.status = kItemStatus;
    }
    if (d.name == "supnum1" || d.name == "supname1") d.status = kVendorStatus;
    if (d.name == "req1") d.status = kRequisitionStatus;
    if (d.name == "rcvqty1") d.mask = "9,999,999.999";
    if (d.name == "cost1") d.mask = "999,999.999";
    if (d.name == "phone1") d.mask = "999-999-9999";
  }
  return c;
}

const libs::TransFrameDecl& rquo_decl() {
  static const libs::TransFrameDecl d = {
      .caption = "RQUO",
      .title = "Quote Transaction File",
      .line = "rquo",
      .tables = {{"rquo", ""}, {"raw", "rtag"}, {"name", "supnum"}},
      .relations = {},
      .controls = controls(),
      .layout = kLayout,
      .browse_form = "forms/brsrquo",
      .fills = {{"cost", "acost"}, {"desc", "desc"}, {"type", "type"}, {"units", "units"},
                {"supnum", "supnum"}, {"stag", "stag"}, {"supname", "supname"},
                {"phone", "phone"}, {"code", "code"}},
      .vendor_phone = true,
      .commit_on_exit = false,
      .width = 960,
      .height = 480,
  };
  return d;
}

const libs::DeclareForm<rquo> kDeclared("forms/rquo");

}  // namespace

rquo::rquo(libs::Program& program, std::string name)
    : trans_frame(program, std::move(name), rquo_decl()) {
  if (ui::Control* req = find("req1")) {
    req->on_lost_focus = [this] {
      if (core::trim(line_text("req")).empty()) return;
      (void)runtime().run_routine("temp/getgreqq");  // the runtime reports a failure
      refresh();
    };
  }
}

void rquo::positioncursor() {
  origtag = line_text("tagnum");
  if (core::trim(origtag).empty()) {
    put_line("loc", core::Value::text(core::pad_right(program().text_var("cfinvloc"),
                                                      libs::kLocationWidth)));
    put_line("rcvdate", core::Value::date(origdate));
  }
  refresh();
  focus_item();
}

void rquo::after_lookup(bool matched) {
  (void)matched;
  data::Cursor* vendors = session().find("name");
  if (core::trim(line_text("supname")).empty() && vendors != nullptr && vendors->on_record()) {
    const core::Result<core::Value> number = vendors->get("vendorno");
    if (number.ok() && number->is_numeric() && number->to_decimal().ok() &&
        *number->to_decimal() == line_number("supnum")) {
      const auto from = [vendors](std::string_view f) {
        const core::Result<core::Value> v = vendors->get(f);
        return v.ok() ? *v : core::Value::text("");
      };
      put_line("supname", from("supnam"));
      put_line("phone", from("hphone"));
    }
  }
  UpdateRows();
}

}  // namespace forms
