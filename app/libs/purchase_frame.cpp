/*
 * Builds the boxes that quote and order forms have in common and adds their purchase steps to the
 * transaction entry frame. The boxes are named after their field plus "1", and both the status and
 * mask pass and the constructor's search for the requisition box depend on those names. At run
 * time the frame reads and writes the current line through line_text(), line_number() and
 * put_line(), and redraws after changing it, except in vendor_from_current(), which leaves the
 * redraw to its caller.
 */
#include "app/libs/purchase_frame.h"

#include <utility>

#include "platform/core/value.h"
#include "platform/ui/control.h"

namespace libs {

const LayoutSpec kPurchaseLayout = {
    .top = 40,
    .row_height = 24,
    .pitch = 28,
    .columns = {{16, 130, 150}, {470, 150, 624}},
    .field_width = 120,
};

// For line "rquo" and name "cost" this gives a control "cost1" bound to "rquo.cost".
ControlDecl line_box(std::string_view line, std::string name, std::string caption, int width,
                     int column, Place place) {
  std::string binding = std::string(line) + "." + name;
  return {.name = name + "1",
          .caption = std::move(caption),
          .binding = std::move(binding),
          .width = width,
          .column = column,
          .place = place};
}

// Unlike line_box(), the name is used as given, so a caller that wants the "1" must pass it, as
// with "qtyhand1".
ControlDecl shown_box(std::string name, std::string caption, int width, int column, Place place) {
  return {.name = std::move(name),
          .caption = std::move(caption),
          .width = width,
          .read_only = true,
          .column = column,
          .place = place,
          .tab_stop = false};
}

std::vector<ControlDecl> purchase_controls(std::string_view line, const char* item_status,
                                           std::vector<ControlDecl> extras) {
  const auto box = [line](std::string name, std::string caption, int width, int column = 0,
                          Place place = Place::kNewRow) {
    return line_box(line, std::move(name), std::move(caption), width, column, place);
  };
  std::vector<ControlDecl> c = {
      box("tagnum", "Inventory Item:", 150),
      box("supnum", "Vendor #:", 74, 1, Place::kSameRow),
      box("loc", "Location:", 96),
      box("supname", "Vendor Name:", 290, 1, Place::kSameRow),
      box("desc", "Description:", 240),
      box("phone", "Vendor Phone #:", 110, 1, Place::kSameRow),
      shown_box("qtyhand1", "Qty On Hand:", 110),
      box("stag", "Vendor's Item #:", 110, 1, Place::kSameRow),
      box("rcvqty", "Quantity:", 110),
      box("jobnum", "Job:", 110, 1, Place::kSameRow),
      box("cost", "Cost:", 100),
      box("pono", "Purchase Order #:", 96, 1, Place::kSameRow),
      box("units", "Units:", 56),
      box("req", "Garage Requisition:", 96, 1, Place::kSameRow),
      box("rcvdate", "Date:", 86),
      box("accntreq", "Requisition:", 96, 1, Place::kSameRow),
      box("type", "Type:", 96),
      box("code", "Budget Account:", 160, 1, Place::kSameRow),
  };
  for (ControlDecl& d : extras) c.push_back(std::move(d));
  c.push_back(box("comments", "Comments:", 400));
  // Runs after the extras are in, so it reaches them too: an extra named "totrcvd1" gets the
  // quantity mask here. It overwrites a status or mask that an extra brought under one of these
  // names.
  for (ControlDecl& d : c) {
    if (d.name == "tagnum1") {
      d.format = "!";
      d.status = item_status;
    }
    if (d.name == "supnum1" || d.name == "supname1") d.status = "Press F10 for Popup of Vendors";
    if (d.name == "req1") {
      d.status = "Press F10 or RIGHT MOUSE CLICK to SELECT, Press F11 to ASSIGN NEXT VALUE";
    }
    if (d.name == "rcvqty1" || d.name == "totrcvd1" || d.name == "qtyhand1") {
      d.mask = "9,999,999.999";
    }
    if (d.name == "cost1") d.mask = "999,999.999";
    if (d.name == "phone1") d.mask = "999-999-9999";
  }
  return c;
}

purchase_frame::purchase_frame(Program& program, std::string name, const TransFrameDecl& decl,
                               std::string fill_in)
    : trans_frame(program, std::move(name), decl) {
  // The base constructor has to run first, as it is what the search relies on; a form without this
  // box simply gets no handler.
  if (ui::Control* req = find("req1")) {
    // The handler owns its copy of fill_in because it runs long after the constructor's argument
    // is gone.
    req->on_lost_focus = [this, fill_in = std::move(fill_in)] {
      if (core::trim(line_text("req")).empty()) return;
      (void)runtime().run_routine(fill_in);  // the runtime reports a failure
      // Redraws even when the routine failed, so the boxes show whatever it had already written to
      // the line.
      refresh();
    };
  }
}

void purchase_frame::positioncursor() {
  // Must come before the defaults below, so that the last-saved values are taken from the line as
  // it was found.
  savetot();
  if (core::trim(line_text("tagnum")).empty()) {
    put_line("loc",
             core::Value::text(core::pad_right(program().text_var("cfinvloc"), kLocationWidth)));
    // Location and date are replaced only while the item is blank; a line that already names an
    // item keeps its own.
    put_line("rcvdate", core::Value::date(origdate));
  }
  refresh();
  focus_item();
}

// Once a name has been filled in, later calls stop at the first test, so a phone number edited
// afterwards is not overwritten.
void purchase_frame::vendor_from_current() {
  data::Cursor* vendors = session().find("name");
  if (!core::trim(line_text("supname")).empty() || vendors == nullptr || !vendors->on_record()) {
    return;
  }
  const core::Result<core::Value> number = vendors->get("vendorno");
  if (!number.ok() || !number->is_numeric()) return;
  const core::Result<core::Decimal> vendor = number->to_decimal();
  // Compared as decimals, so the two fields may store their numbers differently. With supnum 120
  // and the vendor record at 121 nothing is written.
  if (!vendor.ok() || *vendor != line_number("supnum")) return;
  const auto from = [vendors](std::string_view f) {
    const core::Result<core::Value> v = vendors->get(f);
    // A field that cannot be read yields blank text, so the other one is still filled.
    return v.ok() ? *v : core::Value::text("");
  };
  put_line("supname", from("supnam"));
  put_line("phone", from("hphone"));
}

}  // namespace libs
