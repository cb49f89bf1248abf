/*
 * Holds the inventory item page and its rules for forms built on either qmform or qmframe. The
 * declarations supply the fields and their placing; a form places them and then calls
 * attach_item_rules, which hooks the checks to the controls by name. From there control arrives
 * through events: leaving a field checks uniqueness, fills in the vendor or carries a physical
 * count over, and a pop-up request goes to the dispatcher named in the options. The handlers work
 * on the session's `raw` record, and those that may leave another table selected select `raw`
 * again.
 */
#include "app/forms/raw_master.h"

#include <cassert>
#include <utility>

#include "app/libs/messages.h"
#include "platform/core/value.h"
#include "platform/ui/control.h"
#include "platform/ui/grid.h"
#include "platform/ui/keys.h"

namespace forms {

namespace {

using libs::Ctl;
using libs::Place;

// The item part of the key is padded to this width so that the location starts at the same
// position in each key.
constexpr int kItemWidth = 18;
constexpr int kLocationWidth = 10;
constexpr int kVendorWidth = 7;
constexpr int kAccountWidth = 18;

const char* const kQty = "9,999,999.999";
const std::vector<std::string> kFlags = {"Y", "N", ""};

// Column 0 the item's codes and vendor; 1 and 2 the costs, quantities and their
// dates; 3 the two flags, whose captions are long.
const libs::LayoutSpec kLayout = {
    .top = 50,
    .row_height = 24,
    .pitch = 28,
    .columns = {{20, 140, 164}, {470, 196, 670}, {804, 150, 958}, {470, 300, 774}},
    .field_width = 120,
    .button_width = 110,
    .button_height = 30,
    .button_gap = 30,
    .bar_gap = 20,
};

// Tab order: down the left column, then down the right.
constexpr int kLeft = 100;
// Left fields take 101 to 116 and right ones 201 to 218, so the left column has room to grow below
// 200.
constexpr int kRight = 200;

core::Value text(std::string s) { return core::Value::text(std::move(s)); }

// Anything that is not text reads as empty, so callers can trim and compare without testing the
// kind.
std::string text_of(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? v.as_text() : std::string();
}

// Anything that is not a number counts as zero, including the empty text that stands for an
// unreadable field.
bool is_zero(const core::Value& v) {
  return v.kind() != core::ValueKind::kNumber || v.as_number().is_zero();
}

}  // namespace

// False means nothing was filled: the item already has a vendor name, its number is zero or does
// not fit the key, or no vendor matches. An error comes only from the seek or a write. `vendors`
// must already be in its vendor number order, since the seek uses the number as text, 512 becoming
// four spaces and "512".
core::Result<bool> fill_vendor_from(data::Session& session, std::string_view item_alias,
                                    data::Cursor& vendors) {
  const std::string prefix = std::string(item_alias) + ".";
  const auto item = [&](std::string_view f) {
    const core::Result<core::Value> v = session.get(prefix + std::string(f));
    return v.ok() ? *v : core::Value::text("");
  };
  const core::Value number = item("supnum");
  // Besides skipping items with a name, this guards the next line: is_zero is true for other
  // kinds, so as_number only meets a number.
  if (!core::trim(text_of(item("supname"))).empty() || is_zero(number)) return false;
  const core::Result<std::string> key = number.as_number().format_field(kVendorWidth, 0);
  if (!key.ok()) return false;
  INV_ASSIGN_OR_RETURN(const bool found, vendors.seek(text(*key)));
  if (!found) return false;
  const auto from = [&vendors](std::string_view f) {
    const core::Result<core::Value> v = vendors.get(f);
    return v.ok() ? text_of(*v) : std::string();
  };
  INV_RETURN_IF_ERROR(session.replace(prefix + "supname", text(from("supnam"))));
  INV_RETURN_IF_ERROR(session.replace(prefix + "phone", text(from("hphone"))));
  // The vendor's account is cut to 18 characters for the item's budget account.
  INV_RETURN_IF_ERROR(session.replace(prefix + "code", text(from("account").substr(0, kAccountWidth))));
  return true;
}

// The order of the entries counts: those placed kSameRow or kBeside are laid out relative to what
// precedes them, so moving one can shift its neighbours. Focus order is separate and follows the
// tab numbers.
std::vector<libs::ControlDecl> raw_item_controls(int page) {
  std::vector<libs::ControlDecl> c = {
      {.name = "txttagnum", .caption = "Inventory Item:", .binding = "raw.tagnum", .width = 150,
       .length = kItemWidth, .format = "!", .tab = kLeft + 1},
      {.kind = Ctl::kDropDownList, .name = "cboacode", .caption = "Active?", .binding = "raw.acode",
       .width = 54, .tab = kRight + 1, .column = 3, .place = Place::kSameRow, .items = kFlags},
      {.name = "txtloc", .caption = "Location:", .binding = "raw.loc", .width = 96,
       .tab = kLeft + 2},
      {.kind = Ctl::kDropDownList, .name = "cboanotheri",
       .caption = "Culvert/Bridge/Sign/Guardrail Inventory?", .binding = "raw.anotheri",
       .width = 54, .tab = kRight + 2, .column = 3, .place = Place::kSameRow, .items = kFlags},
      {.name = "txtdesc", .caption = "Item Description:", .binding = "raw.desc", .width = 620,
       .tab = kLeft + 3},
      {.name = "txtcatagory", .caption = "Item Category:", .binding = "raw.catagory", .width = 44,
       .tab = kLeft + 4, .gap = 8},
      {.name = "txtacost", .caption = "Actual Cost:", .binding = "raw.acost", .width = 100,
       .mask = "999,999.999", .tab = kRight + 3, .column = 1, .place = Place::kSameRow},
      {.name = "txtrtcost", .caption = "Retail Cost:", .binding = "raw.rtcost", .width = 86,
       .mask = "999,999.99", .tab = kRight + 4, .column = 2, .place = Place::kSameRow},
      {.name = "txttype", .caption = "Type Item:", .binding = "raw.type", .width = 96,
       .tab = kLeft + 5},
      {.name = "txtqtyhand", .caption = "Quantity On Hand:", .binding = "raw.qtyhand",
       .width = 110, .mask = kQty, .read_only = true, .tab = kRight + 5, .column = 1,
       .place = Place::kSameRow, .status = std::string(kQtyHandStatus)},
      {.name = "txtinvsrce", .caption = "Inventory Source:", .binding = "raw.invsrce",
       .width = 30, .tab = kLeft + 6},
      {.name = "txtqtyord", .caption = "Quantity On Order:", .binding = "raw.qtyord",
       .width = 110, .mask = kQty, .tab = kRight + 6, .column = 1, .place = Place::kSameRow},
      {.name = "txtorddate", .caption = "Date Last Ordered:", .binding = "raw.orddate",
       .width = 86, .tab = kRight + 7, .column = 2, .place = Place::kSameRow},
      {.name = "txtunits", .caption = "Units:", .binding = "raw.units", .width = 56,
       .tab = kLeft + 7},
      {.name = "txtreoqty", .caption = "Reorder Quantity:", .binding = "raw.reoqty",
       .width = 110, .mask = kQty, .tab = kRight + 8, .column = 1, .place = Place::kSameRow},
      {.name = "txtloc2", .caption = "Shelf/Bin Location:", .binding = "raw.loc2", .width = 96,
       .tab = kLeft + 8},
      {.name = "txtrqtyord", .caption = "Maximum Qty To Order:", .binding = "raw.rqtyord",
       .width = 110, .mask = kQty, .tab = kRight + 9, .column = 1, .place = Place::kSameRow},
      {.name = "txtstag", .caption = "Vendor Item #:", .binding = "raw.stag", .width = 150,
       .tab = kLeft + 9},
      {.name = "txtrcvqty", .caption = "Last Quantity Received:", .binding = "raw.rcvqty",
       .width = 110, .mask = kQty, .tab = kRight + 10, .column = 1, .place = Place::kSameRow},
      {.name = "txtrcvdate", .caption = "Date Last Received:", .binding = "raw.rcvdate",
       .width = 86, .tab = kRight + 11, .column = 2, .place = Place::kSameRow},
      {.name = "txtjobnum", .caption = "Job # Ordered For:", .binding = "raw.jobnum",
       .width = 110, .tab = kLeft + 10},
      {.name = "txtsellqty", .caption = "Total Quantity Used:", .binding = "raw.sellqty",
       .width = 110, .mask = kQty, .tab = kRight + 12, .column = 1, .place = Place::kSameRow},
      {.name = "txtcode", .caption = "Budget Account", .binding = "raw.code", .width = 150,
       .tab = kLeft + 11},
      {.name = "txtlastqty", .caption = "Last Quantity Used:", .binding = "raw.lastqty",
       .width = 110, .mask = kQty, .tab = kRight + 13, .column = 1, .place = Place::kSameRow},
      {.name = "txtselldate", .caption = "Date Last Used:", .binding = "raw.selldate",
       .width = 86, .tab = kRight + 14, .column = 2, .place = Place::kSameRow},
      {.name = "txtvcode", .caption = "Maint. Code:", .binding = "raw.vcode", .width = 70,
       .tab = kLeft + 12, .status = std::string(kMaintStatus)},
      {.kind = Ctl::kLabel, .name = "lblfleet", .caption = "FLEET", .width = 50,
       .place = Place::kBeside},
      {.name = "txtadjqty", .caption = "Last Adjustment Qty:", .binding = "raw.adjqty",
       .width = 110, .mask = kQty, .tab = kRight + 15, .column = 1, .place = Place::kSameRow},
      {.name = "txtadjdate", .caption = "Date Last Adjustment:", .binding = "raw.adjdate",
       .width = 86, .tab = kRight + 16, .column = 2, .place = Place::kSameRow},
      {.name = "txtsupnum", .caption = "Vendor #:", .binding = "raw.supnum", .width = 74,
       .mask = "9999999", .tab = kLeft + 13, .gap = 8, .status = std::string(kVendorStatus)},
      {.name = "txtpiqty", .caption = "Qty On Hand-Physical Inventory:", .binding = "raw.piqty",
       .width = 110, .mask = kQty, .tab = kRight + 17, .column = 1, .place = Place::kSameRow},
      {.name = "txtpidate", .caption = "Date-Physical Inventory:", .binding = "raw.pidate",
       .width = 86, .tab = kRight + 18, .column = 2, .place = Place::kSameRow},
      {.name = "txtsupname", .caption = "Vendor Name:", .binding = "raw.supname", .width = 290,
       .tab = kLeft + 14, .status = std::string(kVendorStatus)},
      {.name = "txtorigqty", .caption = "Calculated:", .binding = "raw.origqty", .width = 110,
       .mask = kQty, .read_only = true, .column = 1, .place = Place::kSameRow, .tab_stop = false},
      {.name = "txtcalcdate", .binding = "raw.calcdate", .width = 86, .read_only = true,
       .place = Place::kBeside, .tab_stop = false},
      {.name = "txtphone", .caption = "Vendor Phone #:", .binding = "raw.phone", .width = 110,
       .mask = "999-999-9999", .tab = kLeft + 15},
      {.name = "txtaltsup", .caption = "Alternate Supplier #:", .binding = "raw.altsup",
       .width = 74, .mask = "9999999", .tab = kLeft + 16},
  };
  // The list is written without pages; the form's page is stamped on all entries here.
  for (libs::ControlDecl& d : c) d.page = page;
  return c;
}

// Gives one field for use elsewhere with its binding, mask, width and status intact, but with row,
// column, tab and gap reset so that the other form's layout decides them. An unknown name stops a
// debug build at the assert; with asserts off it yields an empty declaration.
libs::ControlDecl raw_item_control(std::string_view name) {
  for (libs::ControlDecl& d : raw_item_controls(0)) {
    if (d.name != name) continue;
    d.place = Place::kNewRow;
    d.column = 0;
    d.tab = 0;
    d.gap = 0;
    return d;
  }
  assert(false && "no such field on the item page");
  return {};
}

const libs::LayoutSpec& raw_item_layout() { return kLayout; }

RawMasterOptions single_page_options(std::string browse_form) {
  return {.dispatcher = "temp/rawpop",
          .browse_form = std::move(browse_form),
          .clear_end_file = false,
          .qtyedit = false,
          .text_boxes_only = false};
}

// Takes over the bar's Browse click and makes each bar button select `raw` as it gets the focus,
// before its click runs, in case another table was selected meanwhile. Members of Base need
// `this->` because Base is a template parameter.
template <class Base>
raw_master<Base>::raw_master(libs::Program& program, std::string name, RawMasterOptions options)
    : Base(program, std::move(name)), options_(std::move(options)) {
  this->cmdbrowse->on_click = [this] { browse_raw(); };
  for (ui::CommandButton* b : {this->cmdtop, this->cmdprev, this->cmdnext, this->cmdend,
                               this->cmdadd, this->cmdedit, this->cmddelete, this->cmdbrowse,
                               this->cmdexit}) {
    b->on_got_focus = [this] { select_raw(); };
  }
}

// `name` must be opened in order supnum, because fill_vendor seeks in it without setting an order.
// `raw` is selected last so that it is the current table when the form starts. The first failure
// ends the opening.
template <class Base>
core::Status raw_master<Base>::open_tables() {
  data::UseOptions by_number;
  by_number.order = "supnum";
  INV_RETURN_IF_ERROR(this->use_table("name", by_number).status());
  INV_RETURN_IF_ERROR(this->use_table("raw").status());
  return this->session().select("raw");
}

// A failed read gives empty text, which the helpers above treat as both blank and zero.
template <class Base>
core::Value raw_master<Base>::field(std::string_view name) const {
  const core::Result<core::Value> v = this->session().get("raw." + std::string(name));
  return v.ok() ? *v : core::Value::text("");
}

template <class Base>
void raw_master<Base>::select_raw() {
  (void)this->session().select("raw");
}

// A failed write is shown to the user and not returned, so callers carry on with their next step.
template <class Base>
void raw_master<Base>::put(std::string_view field_name, const core::Value& value) {
  const core::Status st = this->session().replace(field_name, value);
  if (!st.ok()) libs::stop_box(this->runtime(), st.message());
}

template <class Base>
void raw_master<Base>::new_record_defaults() {
  std::string loc = this->program().text_var("cfinvloc");
  // With no configured location the field gets ten spaces.
  if (loc.empty()) loc = core::pad_right("", kLocationWidth);
  put("raw.loc", text(loc));
  put("raw.acode", text("Y"));
}

// A blank item number is the sign of a new record, so the defaults are also written when an
// existing record without an item number is edited. The item page is shown before the focus is
// set, as the item field lies on it.
template <class Base>
void raw_master<Base>::positioncursor() {
  if (core::trim(text_of(field("tagnum"))).empty()) {
    new_record_defaults();
    this->refresh();
  }
  follow_qtyedit();
  show_item_page();
  if (ui::Control* item = this->find("txttagnum")) this->set_focus(*item);
}

// Both the form's option and the marker must allow editing. The marker is read again on each call,
// so a change takes effect the next time the cursor is positioned.
template <class Base>
void raw_master<Base>::follow_qtyedit() {
  ui::Control* qty = this->find("txtqtyhand");
  if (qty == nullptr) return;
  const bool editable = options_.qtyedit && this->program().data_marker("qtyedit");
  qty->set_read_only(!editable);
  qty->set_enabled(editable);
}

template <class Base>
void raw_master<Base>::popup(int request) {
  // An enabled Browse button serves as the sign that the bar is not editing.
  if (request != 1 || this->cmdbrowse->enabled()) return;
  ui::Control* focus = this->focused();
  if (focus == nullptr) return;
  const ui::ControlKind kind = focus->kind();
  if (kind == ui::ControlKind::kGrid) {
    std::string target = static_cast<ui::Grid*>(focus)->active_binding();
    // A grid without an active binding still opens the picker, with 15 spaces as the target.
    if (target.empty()) target = std::string(15, ' ');
    this->request_popup(options_.dispatcher, std::move(target));
    return;
  }
  if (options_.text_boxes_only && kind != ui::ControlKind::kTextBox) {
    // popfield1 is made public even though no picker opens on this path.
    data::Variables& vars = this->program().vars();
    if (!vars.exists("popfield1")) (void)vars.declare_public("popfield1");
    libs::transient(this->runtime(), std::string(kTextBoxFirst));
    return;
  }
  // A control bound to no field has nowhere for a picked value to go.
  if (focus->binding().empty()) return;
  this->request_popup(options_.dispatcher);
}

// Seeks another record with the same item and location, leaving out the current one so that a
// record never clashes with itself. For item "BOLT" the key is the name, 14 spaces, then the
// location. False keeps the focus in the field.
template <class Base>
bool raw_master<Base>::unique_item(const std::string& item, const std::string& loc) {
  data::Cursor* c = raw_view();
  if (c == nullptr) return true;
  const core::Result<bool> held = this->session().exists_other(
      "raw", "rtag", text(core::pad_right(item, kItemWidth) + loc), c->recno());
  // A look-up that fails is reported but accepted, so the user is not held in the field by an
  // error.
  if (!held.ok()) {
    this->runtime().host().report_error(this->name() + ": " + held.status().to_string());
    return true;
  }
  if (!*held) return true;
  libs::transient(this->runtime(), std::string(kDuplicateItem));
  // Outside edit mode the record is put back into editing, with `raw` selected first, so that the
  // user can correct the duplicate.
  if (!this->EditMode) {
    select_raw();
    this->edit_click();
  }
  return false;
}

// Runs when the vendor number loses the focus. The page is redrawn only if something was filled
// in, and `raw` is selected again whatever the outcome.
template <class Base>
void raw_master<Base>::fill_vendor() {
  data::Cursor* vendors = this->session().find("name");
  if (vendors == nullptr) return;
  const core::Result<bool> found = fill_vendor_from(this->session(), "raw", *vendors);
  if (!found.ok()) libs::stop_box(this->runtime(), found.status().message());
  if (found.ok() && *found) this->refresh();
  select_raw();
}

// Carries a physical count over to the quantity on hand, but only while nothing has been received
// or used: a count of 40 sets 40 on hand if both are zero, and is left alone otherwise. An
// unchanged count does nothing when editing, yet is still written when adding.
template <class Base>
void raw_master<Base>::count_left() {
  const core::Value count = field("piqty");
  const bool changed = !core::values_identical(count, count_on_entry_);
  if (!changed && !this->AddMode) return;
  if (!is_zero(field("rcvqty")) || !is_zero(field("sellqty"))) return;
  put("raw.qtyhand", count);
  if (ui::Control* qty = this->find("txtqtyhand")) qty->refresh();
}

// Call once the controls are placed. In the two uniqueness checks the field being left is read
// from its control, the other half of the key from the record.
template <class Base>
void raw_master<Base>::attach_item_rules() {
  if (auto* item = this->template find_as<ui::TextBox>("txttagnum")) {
    item->on_valid = [this, item] {
      std::string typed = text_of(item->value());
      // With the marker rightj, "AB12" becomes 14 spaces and "AB12". This comes before the
      // uniqueness check so that the key is compared in the form in which it will be stored.
      if (!core::trim(typed).empty() && this->program().data_marker("rightj")) {
        typed = core::pad_left(core::trim_right(typed), kItemWidth);
      }
      if (!unique_item(typed, text_of(field("loc")))) return false;
      // The control is rewritten only if justifying changed the text; if that fails, the focus
      // stays in the field.
      if (typed != text_of(item->value())) {
        if (const core::Status st = item->set_value(text(typed)); !st.ok()) {
          this->runtime().report_failure(this->name(), st);
          return false;
        }
      }
      return true;
    };
  }
  if (auto* loc = this->template find_as<ui::TextBox>("txtloc")) {
    loc->on_valid = [this, loc] {
      return unique_item(text_of(field("tagnum")), text_of(loc->value()));
    };
  }
  if (ui::Control* vendor = this->find("txtsupnum")) {
    vendor->on_lost_focus = [this] { fill_vendor(); };
  }
  if (ui::Control* count = this->find("txtpiqty")) {
    // The value on entry is remembered here because count_left needs it to tell a changed count
    // from a field merely passed through.
    count->on_got_focus = [this] { count_on_entry_ = field("piqty"); };
    count->on_lost_focus = [this] { count_left(); };
  }
  if (ui::Control* maint = this->find("txtvcode")) {
    this->popup_on_blank_entry(*maint, "temp/vcodepop");
  }
}

// The browse screen runs in this form's session, so `raw` is selected again afterwards.
template <class Base>
void raw_master<Base>::browse_raw() {
  this->browse_screen(options_.browse_form, options_.clear_end_file);
  select_raw();
}

// The member bodies live in this source file, so a form on any other base needs its own
// instantiation here to link.
template class raw_master<libs::qmform>;
template class raw_master<libs::qmframe>;

}  // namespace forms
