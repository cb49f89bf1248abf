/*
 * Builds two receipt forms from one declaration: the full one with sign attributes and a PDF page,
 * and an earlier, simpler one made by copying the full declaration and removing parts. The
 * constructor picks the declaration and the matching posting rules by variant, then wires the
 * legend box and the pages where they exist. Posting itself is left to receipt_frame, which gets
 * the rules as a ReceiptPosting. A change to the full declaration therefore reaches the earlier
 * form too, unless rrcpsave_decl() removes or resets it.
 */
#include "app/forms/rrcp.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/purchase_frame.h"
#include "platform/ui/control.h"
#include "platform/ui/keys.h"

namespace forms {

namespace {

using libs::Ctl;
using libs::Place;

// Pages count from 1, in the order of `pages` in rrcp_decl(); page 0 puts a control on the form
// itself.
constexpr int kPage1 = 1;
constexpr int kPdfPage = 2;

const char* const kItemStatus =
    "Press F10 for Popup of Inventory Items - RIGHT MOUSE CLICK TO SELECT ORDER - F11 for "
    "Popup of Manufacturer Inventory Items";
// Without the F11 hint, because the earlier form switches second_popup off.
const char* const kEarlierItemStatus =
    "Press F10 for Popup of Inventory Items - RIGHT MOUSE CLICK TO SELECT ORDER";
const char* const kVendorStatus = "Press F10 for Popup of Vendors";
const char* const kReqStatus =
    "Press F10 or RIGHT MOUSE CLICK to SELECT, Press F11 to ASSIGN NEXT VALUE";

// Page1: what was received and from whom on the left, the paperwork and the sign
// attributes on the right.
const libs::LayoutSpec kLayout = {
    .top = 84,  // below the pages' tabs (the page frame stands at 40)
    .row_height = 24,
    .pitch = 27,
    .columns = {{16, 130, 150}, {500, 140, 644}},
    .field_width = 120,
    .tab_by_column = true,
};

// A line box of rrcp placed on the first page. The control's final name has a 1 appended, so
// "tagnum" is found as "tagnum1" and "tagnum2" as "tagnum21"; the name tests below and in the
// constructor rely on this.
libs::ControlDecl box(std::string name, std::string caption, int width, int column = 0,
                      Place place = Place::kNewRow) {
  libs::ControlDecl d =
      libs::line_box("rrcp", std::move(name), std::move(caption), width, column, place);
  d.page = kPage1;
  return d;
}

// Takes the declaration by value and returns the changed copy, so it can wrap a declaration
// written in place.
libs::ControlDecl on_pdf(libs::ControlDecl d) {
  d.page = kPdfPage;
  return d;
}

// The order of the list is the layout: a box with the default place starts a row, and a following
// one with column 1 and kSameRow shares it, as "tagnum" and "pono" do. Moving one entry of such a
// pair shifts the rows after it.
std::vector<libs::ControlDecl> controls() {
  libs::ControlDecl on_hand = libs::shown_box("qtyhand1", "Qty On Hand:", 110);
  on_hand.page = kPage1;
  on_hand.mask = "9,999,999.999";
  libs::ControlDecl heading = {.kind = Ctl::kLabel,
                               .name = "lblsign",
                               .caption = "SIGN INVENTORY",
                               .width = 200,
                               .page = kPage1,
                               .column = 1,
                               .place = Place::kSameRow};
  libs::ControlDecl vehicle = {.kind = Ctl::kLabel,
                               .name = "lblvehicle",
                               .caption = "Vehicle-non stock:",
                               .width = 130,
                               .page = kPage1,
                               .place = Place::kBeside};
  // Repeats a field of the line on the PDF page under its own control name but with the same
  // binding, so the clerk sees which receipt the file belongs to without being able to change it
  // there.
  const auto shown_on_pdf = [](std::string name, std::string caption, std::string binding,
                               int width) {
    return on_pdf({.name = std::move(name),
                   .caption = std::move(caption),
                   .binding = std::move(binding),
                   .width = width,
                   .read_only = true,
                   .tab_stop = false});
  };
  // The receipt type gets no page, unlike the boxes after it, since it stays visible above both
  // pages; the constructor gives it its final position.
  std::vector<libs::ControlDecl> c = {
      {.kind = Ctl::kDropDownList,
       .name = "cbotrantype",
       .caption = "Receipt Type:",
       .binding = "rrcp.trantype",
       .width = 120,
       .items = {"", "RECEIPT", "ADJUSTMENT", "TRANSFER"}},
      box("tagnum", "Inventory Item:", 150),
      box("pono", "Purchase Order #:", 96, 1, Place::kSameRow),
      box("loc", "Location:", 96),
      box("req", "Garage Requisition:", 96, 1, Place::kSameRow),
      box("desc", "Description:", 240),
      box("accntreq", "Requisition:", 96, 1, Place::kSameRow),
      on_hand,
      box("code", "Budget Account:", 160, 1, Place::kSameRow),
      box("rcvqty", "Quantity:", 110),
      box("catagory", "Item Category:", 40, 1, Place::kSameRow),
      box("cost", "Cost:", 100),
      heading,
      box("units", "Units:", 56),
      box("legend", "MUTCD Code:", 110, 1, Place::kSameRow),
      box("rcvdate", "Date:", 86),
      box("back_color", "Background Color:", 130, 1, Place::kSameRow),
      box("supnum", "Vendor #:", 74),
      box("leg_color", "Legend Color:", 130, 1, Place::kSameRow),
      box("supname", "Vendor Name:", 300),
      box("size", "Size:", 160, 1, Place::kSameRow),
      box("phone", "Vendor Phone #:", 110),
      box("mattype", "Blank Material Type:", 240, 1, Place::kSameRow),
      box("loc2", "Shelf/Bin:", 96),
      vehicle,
      box("manuf", "Sheeting:", 240, 1, Place::kSameRow),
      box("comments", "Comments:", 330),
      box("signtype", "Type Sign:", 200, 1, Place::kSameRow),
      box("tagnum2", "Bar Code:", 600),
      {.kind = Ctl::kButton,
       .name = "cmdaddvend",
       .caption = "Add/Update Vendor Master File",
       .width = 230,
       .page = kPage1},
      {.kind = Ctl::kButton,
       .name = "cmdupdvend",
       .caption = "Update Vendor in QMR Master File ",
       .width = 230,
       .page = kPage1,
       .place = Place::kBeside},
      shown_on_pdf("pdftagnum", "Inventory Item:", "rrcp.tagnum", 150),
      shown_on_pdf("pdfrcvqty", "Quantity:", "rrcp.rcvqty", 110),
      shown_on_pdf("pdfrcvdate", "Date:", "rrcp.rcvdate", 86),
      on_pdf(
          {.kind = Ctl::kButton, .name = "cmdfindpdf", .caption = "Find PDF File", .width = 130}),
      on_pdf(
          {.name = "txtpdffile", .caption = "PDF File:", .binding = "rrcp.pdffile", .width = 600}),
  };
  // Masks, formats and hints are set here because box() has no parameters for them. The tests go
  // by the final control names, so renaming a box above silently drops its mask or hint.
  for (libs::ControlDecl& d : c) {
    if (d.name == "tagnum1") {
      d.format = "!";
      d.status = kItemStatus;
    }
    if (d.name == "supnum1" || d.name == "supname1") d.status = kVendorStatus;
    if (d.name == "req1") d.status = kReqStatus;
    if (d.name == "catagory1") d.status = "Press F10 for Popup of Categories";
    // The quantity has the same mask on both pages, so it reads alike on each.
    if (d.name == "rcvqty1" || d.name == "pdfrcvqty") d.mask = "9,999,999.999";
    if (d.name == "cost1") d.mask = "999,999.999";
    if (d.name == "phone1") d.mask = "999-999-9999";
    if (d.name == "supnum1") d.mask = "9999999";
    // Typed in upper case, like the item number.
    if (d.name == "tagnum21") d.format = "!";
  }
  return c;
}

const libs::TransFrameDecl& rrcp_decl() {
  static const libs::TransFrameDecl d = {
      .caption = "RRCP",
      .title = "Receipt Transaction File",
      .line = "rrcp",
      .tables = {{"raw", "rtag"},
                 {"name", "supnum"},
                 {"rord", "rmnum3"},
                 {"rrcp", ""},
                 {"sleg", "slgnd"},
                 {"rawparts", "rawparts2"}},
      .relations = {},
      .controls = controls(),
      .layout = kLayout,
      .pages = {{"Page1", "Page1"}, {"PDF", "PDF"}},
      .browse_form = "forms/brsrrcp",
      .fills = {{"cost", "acost"},
                {"desc", "desc"},
                {"units", "units"},
                {"supnum", "supnum"},
                {"supname", "supname"},
                {"phone", "phone"},
                {"catagory", "catagory"},
                {"loc2", "loc2"},
                {"legend", "legend"},
                {"size", "size"},
                {"manuf", "manuf"},
                {"signtype", "signtype"},
                {"back_color", "back_color"},
                {"leg_color", "leg_color"},
                {"mattype", "mattype"},
                {"code", "code"}},
      .vendor_phone = true,
      .width = 1000,
      .height = 640,
  };
  return d;
}

// The earlier form's declaration: the receipt form's without the sign attributes, the
// bar code, the vehicle label and the PDF page, its fields on the form itself.
const libs::TransFrameDecl& rrcpsave_decl() {
  // The lambda runs once, on the first call, and edits a copy, so the declaration of the full form
  // stays untouched.
  static const libs::TransFrameDecl d = [] {
    libs::TransFrameDecl e = rrcp_decl();
    // Picks the whole PDF page by its number and the single controls of the first page by name.
    const auto dropped = [](const libs::ControlDecl& c) {
      static const char* const kNames[] = {"lblsign",    "legend1",  "back_color1", "leg_color1",
                                           "size1",      "mattype1", "manuf1",      "signtype1",
                                           "tagnum21",   "lblvehicle"};
      return c.page == kPdfPage || std::any_of(std::begin(kNames), std::end(kNames),
                                               [&c](const char* n) { return c.name == n; });
    };
    // Must run before the loop below sets the pages to 0; after that the PDF controls could no
    // longer be told apart by page and would land on the form.
    std::erase_if(e.controls, dropped);
    for (libs::ControlDecl& c : e.controls) {
      c.page = 0;
      // On this form the box also takes a vehicle, so its caption says so.
      if (c.name == "loc21") c.caption = "Shelf/Bin or Vehicle:";
      if (c.name == "tagnum1") c.status = kEarlierItemStatus;
      // The hint about the category pop-up does not apply to this form.
      if (c.name == "catagory1") c.status.clear();
    }
    std::erase_if(e.tables, [](const libs::FrameTable& t) {
      return t.name == "sleg" || t.name == "rawparts";
    });
    // These seven fields have no box here, so a look-up must not fill them unseen. Of the sixteen
    // fills nine remain: cost, description, units, the three vendor fields, category, shelf/bin
    // and budget account.
    std::erase_if(e.fills, [](const libs::LookupFill& f) {
      static const char* const kSign[] = {"legend", "size", "manuf", "signtype", "back_color",
                                          "leg_color", "mattype"};
      return std::find(std::begin(kSign), std::end(kSign), f.line_field) != std::end(kSign);
    });
    // With no pages declared, the page hooks in the constructor have nothing to attach to.
    e.pages.clear();
    // There are no tabs to clear, so the first row moves up from 84 to 48.
    e.layout.top = 48;  // under the title label
    e.second_popup = false;
    return e;
  }();
  return d;
}

// The earlier form keeps what the master has: its vendor while it has a number, its
// category and shelf/bin while set; no sign attributes, no bar-code rows.
constexpr libs::ReceiptPosting kEarlierPosting = {
    .vendor_always = false, .shelf_replaces = false, .sign_fields = false, .bar_codes = false};

}  // namespace

// Both conditional arguments must test the same variant: the earlier declaration has no sign or
// bar-code boxes, and its posting rules switch those parts off to match. A default ReceiptPosting
// serves the full form.
rrcp::rrcp(libs::Program& program, std::string name, ReceiptVariant variant)
    : receipt_frame(program, std::move(name),
                    variant == ReceiptVariant::kReceipt ? rrcp_decl() : rrcpsave_decl(),
                    variant == ReceiptVariant::kReceipt ? libs::ReceiptPosting{} : kEarlierPosting),
      variant_(variant) {
  // The receipt type stands beside the title, above the pages.
  if (ui::Control* type = find("cbotrantype")) type->set_rect({644, 8, 120, 24});
  // Label and list line up with the right column of kLayout: the label starts at 500 and is 140
  // wide, the list starts at 644, which leaves a gap of 4.
  if (ui::Control* label = find("cbotrantype_label")) label->set_rect({500, 8, 140, 24});
  // The earlier form drops this box, so find() returns null there and no legend handler is set.
  if (ui::Control* legend = find("legend1")) {
    legend->on_got_focus = [this] { legend_entered(); };
    legend->on_lost_focus = [this] {
      // Leaving with Esc skips the legend's exit rule, so a clerk who backs out of the field does
      // not set it off.
      if (runtime().last_key() != ui::Key(ui::KeyCode::kEsc)) legend_left();
    };
  }
  if (ui::PageFrame* frame = pages()) {
    // Page numbers start at 1, hence the inclusive upper bound. The handler captures n by value,
    // since it runs long after the loop has ended.
    for (int n = 1; n <= frame->page_count(); ++n) {
      frame->page(n).on_activate = [this, n] { page_activated(n); };
    }
  }
}

// Outside editing, the last-saved quantity is cleared before the frame's own add runs, so the
// previous line's quantity is not taken for the new one's. While a line is being edited origqty is
// kept, because it still belongs to that line.
void rrcp::add() {
  if (!EditMode) origqty = core::Decimal();
  receipt_frame::add();
}

// The controls are refreshed first, so redrawn() runs on a form that already shows the current
// values.
void rrcp::redraw() {
  refresh();
  redrawn();
}

}  // namespace forms
