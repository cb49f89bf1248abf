/*
 * Shows and edits the vendor fields of the name table on a form with four pages. The controls are
 * described as data: vendor_controls supplies the first page, and declaration appends the other
 * three, each headed by read-only copies of the vendor's name and numbers. The constructor adds
 * the pages, places the controls on them and then links the handlers. Several pages bind the same
 * fields, so activating a page refreshes the form to bring its copies up to date.
 */
#include "app/forms/name.h"

#include <utility>

#include "app/libs/declare.h"
#include "app/libs/messages.h"
#include "platform/core/value.h"
#include "platform/ui/control.h"
#include "platform/ui/page_frame.h"

namespace forms {

namespace {

using libs::Ctl;
using libs::Place;

// Page numbers count from 1 and must match the order in which the constructor adds the pages,
// because controls are assigned to pages by number.
constexpr int kInfoPage = 1;
constexpr int kNotesPage = 2;
constexpr int kRemitPage = 3;
constexpr int kPreviousPage = 4;

// The empty entry gives a blank flag its own place in the list.
const std::vector<std::string> kFlags = {"Y", "N", ""};

// Column 0 the name and address, column 1 the phones and codes; rows start under the
// page frame's tabs.
const libs::LayoutSpec kLayout = {
    .top = 48,
    .row_height = 24,
    .pitch = 28,
    .columns = {{16, 118, 136}, {500, 120, 624}},
    .field_width = 120,
    .button_width = 130,
    .button_height = 30,
    .button_gap = 30,
    .bar_gap = 20,
};

// Tab order: down the left column, then down the right, then the wide fields.
constexpr int kLeft = 100;
constexpr int kRight = 200;
// The bases lie 100 apart so that the groups cannot overlap: the left column ends at 112, the
// right runs from 201 to 213, and the wide fields take 301 and 302.
constexpr int kWide = 300;

// One field name yields both the control name and the binding: "ad1" gives txtad1 bound to
// name.ad1. Controls that need a mask, a status text or another placement are declared in full
// instead.
libs::ControlDecl text_field(std::string field, std::string caption, int width, int tab) {
  return {.name = "txt" + field, .caption = std::move(caption), .binding = "name." + field,
          .width = width, .tab = tab};
}

// Shares the row of what was declared before it, so in a list it has to follow its left-hand
// partner directly.
libs::ControlDecl right_field(std::string field, std::string caption, int width, int tab) {
  libs::ControlDecl d = text_field(std::move(field), std::move(caption), width, tab);
  d.column = 1;
  d.place = Place::kSameRow;
  return d;
}

// What pages 2 to 4 show of the vendor, never edited there; `prefix` keeps the names
// of each page's copies apart.
std::vector<libs::ControlDecl> vendor_heading(int page, const std::string& prefix) {
  // None of these is a tab stop, so Tab passes over the heading to the page's own fields. With the
  // prefix "txtn" the company copy becomes txtnsupnam, distinct from txtsupnam on the first page.
  return {
      {.name = prefix + "supnam", .caption = "Vendor:", .binding = "name.supnam", .width = 330,
       .read_only = true, .page = page, .tab_stop = false},
      {.name = prefix + "vendorno", .caption = "Vendor #:", .binding = "name.vendorno",
       .width = 74, .mask = "9999999", .read_only = true, .page = page, .tab_stop = false},
      {.name = prefix + "vend14c", .binding = "name.vend14c", .width = 130, .read_only = true,
       .page = page, .place = Place::kBeside, .tab_stop = false},
  };
}

// Stamps the page on a finished list, overwriting any page already set, so that text_field needs
// no page parameter.
std::vector<libs::ControlDecl> on_page(std::vector<libs::ControlDecl> controls, int page) {
  for (libs::ControlDecl& d : controls) d.page = page;
  return controls;
}

std::vector<libs::ControlDecl> declaration() {
  std::vector<libs::ControlDecl> c = vendor_controls(kInfoPage, true);
  const auto add = [&c](std::vector<libs::ControlDecl> more) {
    for (libs::ControlDecl& d : more) c.push_back(std::move(d));
  };
  add(vendor_heading(kNotesPage, "txtn"));
  // Tab numbers start again at 1 on each page after the first. The notes box binds the same field
  // as edtnotes on the first page and needs its own name, since the constructor looks up both by
  // name.
  add(on_page({{.kind = Ctl::kEdit, .name = "edtnotes2", .caption = "Notes:",
                .binding = "name.notes", .width = 700, .tab = 1, .gap = 10, .rows = 8},
               text_field("custom1", "Custom1:", 80, 2), text_field("custom2", "Custom2:", 80, 3),
               text_field("custom3", "Custom3:", 140, 4), text_field("custom4", "Custom4:", 140, 5),
               text_field("custom5", "Custom5:", 56, 6)},
              kNotesPage));
  add(vendor_heading(kRemitPage, "txtr"));
  add(on_page({text_field("remad1", "Ad1:", 260, 1), text_field("remad2", "Ad2:", 260, 2),
               text_field("remcity", "City:", 260, 3), text_field("remstate", "State:", 30, 4),
               text_field("remzip", "Zip:", 96, 5)},
              kRemitPage));
  add(vendor_heading(kPreviousPage, "txto"));
  std::vector<libs::ControlDecl> previous = {
      {.kind = Ctl::kLabel, .name = "lblprevious", .caption = "Previous Name / Address",
       .width = 300, .gap = 10},
      text_field("oldname", "Company:", 330, 1),
      {.name = "txtoldno", .caption = "Vendor #:", .binding = "name.oldno", .width = 74,
       .mask = "9999999", .tab = 2},
      {.name = "txtold14c", .binding = "name.old14c", .width = 130, .tab = 3,
       .place = Place::kBeside},
      text_field("oldad1", "Ad1:", 260, 4),
      text_field("oldad2", "Ad2:", 260, 5),
      text_field("oldcity", "City:", 260, 6),
      text_field("oldstate", "State:", 30, 7),
      text_field("oldzip", "Zip:", 96, 8),
      text_field("namedate", "Date of Change:", 96, 9),
  };
  add(on_page(std::move(previous), kPreviousPage));
  return c;
}

const libs::DeclareForm<name> kDeclared("forms/name");

}  // namespace

// The list order is the layout order: a control placed beside or on the same row relates to the
// one before it, so moving an entry shifts its neighbours. Tab order is independent of this: Phone
// 1 comes before Company in the list, but its tab number is 201 against 103.
std::vector<libs::ControlDecl> vendor_controls(int page, bool with_notes) {
  std::vector<libs::ControlDecl> c = {
      {.name = "txtvendorno", .caption = "Vendor #:", .binding = "name.vendorno", .width = 74,
       .mask = "9999999", .tab = kLeft + 1},
      {.name = "txtvend14c", .binding = "name.vend14c", .width = 130, .tab = kLeft + 2,
       .place = Place::kBeside},
      {.name = "txthphone", .caption = "Phone 1:", .binding = "name.hphone", .width = 110,
       .mask = "999-999-9999", .tab = kRight + 1, .column = 1, .place = Place::kSameRow},
      text_field("supnam", "Company:", 330, kLeft + 3),
      right_field("wphone", "Phone 2:", 110, kRight + 2),
      text_field("contact", "Contact:", 330, kLeft + 4),
      right_field("phone", "Cell Phone:", 110, kRight + 3),
      text_field("job", "Job:", 110, kLeft + 5),
      right_field("fax", "Fax:", 110, kRight + 4),
      text_field("ad1", "Ad1:", 260, kLeft + 6),
      right_field("email", "E-Mail:", 260, kRight + 5),
      text_field("ad2", "Ad2:", 260, kLeft + 7),
      right_field("fedid", "Fed ID/SS#:", 110, kRight + 6),
      text_field("city", "City:", 260, kLeft + 8),
      right_field("unit", "Twp:", 40, kRight + 7),
      text_field("state", "State:", 30, kLeft + 9),
      right_field("mcode", "Selection Code:", 24, kRight + 8),
      text_field("zip", "Zip:", 96, kLeft + 10),
      {.name = "txtemp", .caption = "Emp #:", .binding = "name.emp", .width = 60,
       .mask = "99,999", .tab = kRight + 9, .column = 1, .place = Place::kSameRow},
      {.name = "txtemp14c", .binding = "name.emp14c", .width = 130, .tab = kRight + 10,
       .place = Place::kBeside},
      text_field("account", "Account:", 340, kLeft + 11),
      right_field("compdate", "Compliance Date:", 96, kRight + 11),
      {.kind = Ctl::kDropDownList, .name = "cboacode", .caption = "Active?",
       .binding = "name.acode", .width = 54, .tab = kLeft + 12, .items = kFlags},
      {.name = "txtcustomn", .caption = "Custom Code:", .binding = "name.customn", .width = 60,
       .mask = "99999", .tab = kRight + 12, .column = 1, .place = Place::kSameRow,
       .status = std::string(kCustomCodeStatus)},
      {.name = "txtcustom2n", .binding = "name.custom2n", .width = 70, .tab = kRight + 13,
       .place = Place::kBeside, .status = std::string(kCustomClassStatus)},
      text_field("comments", "Comments:", 700, kWide + 1),
  };
  if (with_notes) {
    c.push_back({.kind = Ctl::kEdit, .name = "edtnotes", .caption = "Notes:",
                 .binding = "name.notes", .width = 700, .tab = kWide + 2, .rows = 4});
  }
  // Set last, so that the optional notes box gets the page as well.
  for (libs::ControlDecl& d : c) d.page = page;
  return c;
}

const libs::LayoutSpec& vendor_layout() { return kLayout; }

name::name(libs::Program& program, std::string form_name)
    : qmframe(program, std::move(form_name)) {
  set_caption("NAME");
  set_rect({0, 0, 960, 640});
  qmframe1->set_rect({8, 8, 944, 580});
  for (const auto& [page, caption] :
       {std::pair{"page1", "Vendor Information"}, std::pair{"page2", "Notes"},
        std::pair{"page3", "Remittance Address"}, std::pair{"page4", "Previously Known As"}}) {
    qmframe1->add_page(page, caption).on_activate = [this] { refresh(); };
  }
  // The pages must exist by now, and the lookups by name below work only once the controls have
  // been placed.
  libs::place_controls(*this, declaration(), kLayout, qmframe1);
  popups_on_text_boxes_only();
  ui::Control* second = find("edtnotes2");
  // Both boxes edit name.notes, so leaving the first redraws the second. The opposite direction is
  // covered by the refresh when the first page is activated. The lookup relies on declaration
  // asking for the notes box.
  find("edtnotes")->on_lost_focus = [second] { second->refresh(); };
  cmdbrowse->on_click = [this] { browse_screen("forms/brsname"); };
}

core::Status name::open_tables() { return use_table("name").status(); }

void name::positioncursor() {
  const core::Result<core::Value> company = session().get("name.supnam");
  // A company of nothing but spaces counts as blank and marks the record as not yet filled in. If
  // the field cannot be read, the default is skipped, but the cursor is still placed.
  if (company.ok() && core::trim(company->as_text()).empty()) {
    // Such a record starts out active; a failed write is reported and does not stop the rest.
    const core::Status st = session().replace("name.acode", core::Value::text("Y"));
    if (!st.ok()) libs::stop_box(runtime(), st.message());
    refresh();
  }
  // The vendor number sits on the first page, so that page is brought forward before the focus is
  // set.
  if (qmframe1->active_page() != kInfoPage) qmframe1->activate_page(kInfoPage);
  if (ui::Control* number = find("txtvendorno")) set_focus(*number);
}

void name::popup(int request) {
  // Request 1 opens the first popup; every other value opens the second.
  request_popup(request == 1 ? "temp/namepop" : "temp/namepop2");
}

}  // namespace forms
