/*
 * Carries an order line from entry to its effect on the item master. The constructor gives the
 * frame a static declaration and hooks the item box's right click, and after_lookup() settles
 * whether an unknown item becomes a no-stock line. At save updraw1() compares the line with
 * origtag, origloc and origqty, the values last saved, and posts the difference; subord() takes a
 * deleted line's quantity off again. Postings go through the MasterPosting pointers of
 * post_to_item(), and a null one means there is no record to post to.
 */
#include "app/forms/rord.h"

#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/messages.h"
#include "app/libs/pono.h"
#include "platform/core/decimal.h"
#include "platform/core/value.h"
#include "platform/ui/control.h"

namespace forms {

namespace {

using libs::Place;

// Written into the line's type by after_lookup() and tested by updraw1(), which then adds no
// master record; both must use the same text.
const char* const kNoStock = "NO STOCK";

// Beside the quote line's boxes: what has been received, the date expected, the vehicle
// with its make and model, and the approval, which only the forms' rules set.
std::vector<libs::ControlDecl> controls() {
  const auto box = [](std::string name, std::string caption, int width, int column = 0,
                      Place place = Place::kNewRow) {
    return libs::line_box("rord", std::move(name), std::move(caption), width, column, place);
  };
  libs::ControlDecl received = box("totrcvd", "Quantity Received:", 110);
  // The clerk can neither type into this box nor tab to it.
  received.read_only = true;
  received.tab_stop = false;
  return libs::purchase_controls(
      "rord", "Press F10 for Popup of Inventory Items - RIGHT MOUSE CLICK TO SELECT QUOTE",
      {received,
       box("vnum", "Vehicle/Equipment #", 96, 1, Place::kSameRow),
       box("expdate", "Date Expected In:", 86),
       libs::shown_box("vehmake", "", 150, 1, Place::kSameRow),
       libs::shown_box("vehmodel", "", 150, 1, Place::kBeside),
       {.kind = libs::Ctl::kCheck,
        .name = "approved1",
        .caption = "Approved:",
        .binding = "rord.approved",
        .read_only = true,
        .tab_stop = false}});
}

const libs::TransFrameDecl& rord_decl() {
  static const libs::TransFrameDecl d = {
      .caption = "RORD",
      .title = "Orders Transaction File",
      .line = "rord",
      .tables = {{"rquo", "tagnum"},
                 {"raw", "rtag"},
                 {"name", "supnum"},
                 {"rord", ""},
                 {"vehicle", "inv_no"}},
      .relations = {},
      .controls = controls(),
      .layout = libs::kPurchaseLayout,
      .browse_form = "forms/brsrord",
      .fills = {{"cost", "acost"},
                {"desc", "desc"},
                {"type", "type"},
                {"units", "units"},
                {"supnum", "supnum"},
                {"supname", "supname"},
                {"phone", "phone"},
                {"stag", "stag"},
                {"code", "code"}},
      .vendor_phone = true,
      .width = 960,
      .height = 560,
  };
  return d;
}

const libs::DeclareForm<rord> kDeclared("forms/rord");

}  // namespace

rord::rord(libs::Program& program, std::string name)
    : purchase_frame(program, std::move(name), rord_decl(), "temp/getgreqo") {
  if (ui::Control* item = find("tagnum1")) {
    item->on_right_click = [this](const ui::MouseEvent& ev) { select_quote(ev); };
  }
}

// The line is selected again and redrawn after a failure too, so the form is left in the same
// state either way.
void rord::assreq() {
  const core::Status st = libs::draw_for_line(program(), session(), "rord");
  if (!st.ok()) runtime().report_failure(name(), st);
  select_line();
  refresh();
}

// Posts to origtag and origloc, not to the line's present item, which may already be another one.
// The zero is the floor: 10 given back to a record with 4 on order leaves 0, not -6.
void rord::give_back(const core::Decimal& o) {
  if (libs::MasterPosting* back = post_to_item(origtag, origloc)) {
    back->add_floored("qtyord", -o, core::Decimal());
  }
}

void rord::add_master(const core::Decimal& r) {
  // These fields differ from the line's in name or source: the line's rcvdate becomes orddate, and
  // its cost goes into acost here and into cost through the loop below.
  std::vector<data::Assignment> values = {{"tagnum", line_value("tagnum")},
                                          {"loc", line_value("loc")},
                                          {"orddate", line_value("rcvdate")},
                                          {"acost", line_value("cost")},
                                          {"acode", core::Value::text("Y")}};
  for (const char* f :
       {"type", "jobnum", "supnum", "supname", "phone", "cost", "desc", "stag", "units"}) {
    values.push_back({f, line_value(f)});
  }
  // The record is written at once, not with the later commit; the number returned lets the posting
  // below reach exactly this record.
  const core::Result<uint32_t> added = session().append_now("raw", values);
  if (!added.ok()) {
    runtime().report_failure(name(), added.status());
    return;
  }
  // A failed refresh is reported but does not stop the posting, because the record has already
  // been added.
  if (const core::Status st = raw()->refresh(); !st.ok()) runtime().report_failure(name(), st);
  // The values above leave out qtyord, so the quantity on order comes from this posting alone.
  if (libs::MasterPosting* p = post_to_record("raw", *added)) p->add("qtyord", r);
  runtime().nowait_message(std::string(kItemAdded));
}

void rord::updraw1() {
  // Comes first so that the line has its requisition number before anything is posted; a number
  // already there is kept.
  if (core::trim(line_text("req")).empty()) assreq();
  put_line("approved", core::Value::logical(true));
  const core::Decimal zero;
  const core::Decimal r = line_number("rcvqty");
  core::Decimal o = origqty;
  const std::string item = line_text("tagnum");
  const std::string loc = line_text("loc");
  if (core::trim(item).empty()) {
    // A saved line whose item was cleared owes its old item what it put on order.
    if (!core::trim(origtag).empty()) give_back(o);
  } else {
    // Same item, quantity 10 changed to 15: o stays 10 and the record gets +5. Item changed as
    // well: the old record loses 10, o becomes 0 and the new record gets the full 15. The
    // give-back must run before o is cleared.
    if (!core::text_equal(item, origtag) || !core::text_equal(loc, origloc)) {
      give_back(o);
      o = zero;
    }
    if (libs::MasterPosting* p = post_to_item(item, loc)) {
      // Read from the current record of raw, after post_to_item(). If the number can't be read or
      // isn't numeric, no_vendor is false and the master's vendor stays as it is.
      const core::Result<core::Value> vendor = raw()->get("supnum");
      const bool no_vendor = vendor.ok() && vendor->is_numeric() && vendor->to_decimal().ok() &&
                             vendor->to_decimal()->is_zero();
      // The order date is overwritten at each save, while the fill() calls below only complete
      // what the master lacks.
      p->add_floored("qtyord", r - o, zero).set("orddate", line_value("rcvdate"));
      for (const char* f : {"type", "jobnum", "desc", "stag", "units"}) p->fill(f, line_value(f));
      p->fill("acost", line_value("cost")).fill("cost", line_value("cost"));
      // Number, name and phone are set together, so the master never mixes one vendor's number
      // with another's name.
      if (no_vendor) {
        p->set("supnum", line_value("supnum"))
            .set("supname", line_value("supname"))
            .set("phone", line_value("phone"));
      }
      p->set("acode", core::Value::text("Y"));
    } else if (!core::text_equal(line_text("type"), kNoStock)) {
      add_master(r);
    }
  }
  select_line();
  savetot();
}

// Uses the line's own item, location and quantity: with 12 on order, deleting a line of 5 leaves
// 7. Without a matching record only the selection changes.
void rord::subord() {
  if (libs::MasterPosting* p = post_to_item(line_text("tagnum"), line_text("loc"))) {
    p->add_floored("qtyord", -line_number("rcvqty"), core::Decimal());
  }
  select_line();
}

void rord::after_lookup(bool matched) {
  if (!matched) {
    // Yes adds nothing yet: the type is left alone, and updraw1() adds the record at save if it
    // still finds none. No marks the line so that this step is skipped.
    const bool add =
        libs::yes_no(runtime(), std::string(kAddQuestion), std::string(kNotInMasterTitle));
    if (!add) {
      put_line("type", core::Value::text(kNoStock));
      libs::transient(runtime(), std::string(kNotAdded));
    }
  }
  // Runs for matched and unmatched items alike.
  vendor_from_current();
}

void rord::select_quote(const ui::MouseEvent& ev) {
  if (!EditMode) {
    libs::transient(runtime(), std::string(kRightClickFirst));
    return;
  }
  // Empty when the menu is closed without a choice; nothing is opened then.
  const std::optional<std::string> chosen =
      libs::shortcut(runtime(), {std::string(kSelectQuote)}, ev.at);
  if (!chosen) return;
  const ui::Control* focus = focused();
  // Set before the quote form opens, so that the form can read which field had the focus; the text
  // is empty when no control had it.
  program().put_var("curfield", focus != nullptr ? focus->binding() : std::string());
  (void)runtime().open_form("forms/getquote");
  select_line();
  refresh();
}

}  // namespace forms
