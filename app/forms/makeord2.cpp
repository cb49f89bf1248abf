/*
 * Shows the rows of `workfile` in an editable grid, in the data session of the form that opened
 * it, and turns the rows with a quantity in NOW into order lines. Leaving an item, vendor or
 * bar-code cell looks the value up in raw, name2 or rawparts and fills the rest of the row. On
 * creation makeords() walks the rows: each ordered one appends a line to rord and either collects
 * a posting for its master record or changes raw's buffer. create_orders() then applies the
 * postings, commits the tables and writes the total to the requisition header, in that order. The
 * public variables dsupnum, dsupname, dphone and dtotord carry the default supplier and the
 * running total between these steps.
 */
#include "app/forms/makeord2.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/forms/makeord.h"
#include "app/libs/declare.h"
#include "app/libs/grid_memory.h"
#include "app/libs/layout.h"
#include "app/libs/messages.h"
#include "app/libs/trans_frame.h"
#include "app/libs/pono.h"
#include "platform/bind/session_binding.h"
#include "platform/core/decimal.h"
#include "platform/ui/control.h"
#include "platform/ui/keys.h"

namespace forms {

namespace {

using libs::Ctl;
using libs::Place;

// Width of the item part of raw's rtag key; right-justified items and items cut from a bar code
// use it too.
constexpr size_t kItemWidth = 18;
constexpr size_t kRequisitionWidth = 10;
// Written to a row's type when the operator declines to add the item to the master. item_left()
// then stops asking about the row, and updraw1() creates no master record for it.
constexpr std::string_view kNoStock = "NO STOCK";

// Shared by restore_layout() and save_layout(), so that what one writes the other finds.
const libs::GridMemory kGridMemory = {"HVLJG1O.MEM", "JOGRID1O", "JOGRID1W"};

// The grid's columns in their designed order (column n of the layout file).
const std::vector<libs::ColumnDecl>& grid_columns() {
  static const std::vector<libs::ColumnDecl> columns = {
      {.name = "NOW", .field = "NOW", .header = "Order NOW", .width = 70},
      {.name = "tagnum", .field = "tagnum", .header = "Inventory Item", .width = 140,
       .format = "!"},
      {.name = "loc", .field = "loc", .header = "Location", .width = 80, .format = "!"},
      {.name = "desc", .field = "desc", .header = "Description", .width = 220},
      {.name = "loc2", .field = "loc2", .header = "Shelf/Bin", .width = 80},
      {.name = "qtyhand", .field = "qtyhand", .header = "Qty On Hand", .width = 80},
      {.name = "qtyord", .field = "qtyord", .header = "Qty On Order", .width = 80},
      {.name = "rqtyord", .field = "rqtyord", .header = "Max Qty ", .width = 70},
      {.name = "acost", .field = "acost", .header = "Cost", .width = 70},
      {.name = "supnum", .field = "supnum", .header = "Vendor #", .width = 70},
      {.name = "supname", .field = "supname", .header = "Vendor Name", .width = 180},
      {.name = "phone", .field = "phone", .header = "Supplier Phone", .width = 100},
      {.name = "type", .field = "type", .header = "Type Item", .width = 80},
      {.name = "reoqty", .field = "reoqty", .header = "Reorder Qty", .width = 80},
      {.name = "code", .field = "code", .header = "Budget Account", .width = 120},
      {.name = "vnum", .field = "vnum", .header = "Vehicle", .width = 80},
      {.name = "catagory", .field = "catagory", .header = "Category", .width = 60},
      {.name = "tagnum2", .field = "tagnum2", .header = "Bar Code", .width = 200, .format = "!"},
  };
  return columns;
}

// The three supplier fields are bound to public variables, not to a table, so load() declares
// these before it runs the base class's load. The order date and requisition have no binding and
// are read from their controls.
std::vector<libs::ControlDecl> confirm_controls() {
  return {
      {.kind = Ctl::kGrid, .name = "grid1", .binding = std::string(kWorkAlias), .width = 980,
       .rows = 14, .columns = grid_columns()},
      {.name = "txtorddate", .caption = "Order Date:", .width = 100, .gap = 10},
      {.name = "txtreq", .caption = "Garage Requisition:", .width = 100, .length = 10,
       .format = "!", .status = "Press F10 or RIGHT MOUSE CLICK to assign next value"},
      {.kind = Ctl::kLabel, .name = "lbldefault", .caption = "Default Supplier for New Items",
       .column = 1, .gap = 10},
      {.name = "txtsupnum", .caption = "Supplier #", .binding = "dsupnum", .width = 80,
       .mask = "9999999", .column = 1},
      {.name = "txtsupname", .caption = "Name", .binding = "dsupname", .width = 320,
       .length = 40, .format = "!", .column = 1},
      {.name = "txtphone", .caption = "Phone", .binding = "dphone", .width = 120,
       .mask = "999-999-9999", .column = 1},
      {.kind = Ctl::kButton, .name = "cmdcreate", .caption = "Create Order Records",
       .width = 200, .place = Place::kBar},
      {.kind = Ctl::kButton, .name = "cmdcancel", .caption = "Cancel Procedure", .width = 200,
       .place = Place::kBar},
      {.kind = Ctl::kButton, .name = "cmdview", .caption = "View Order Records", .width = 200,
       .place = Place::kBar},
  };
}

const libs::LayoutSpec kLayout = {
    .top = 44,
    .columns = {{16, 150, 170}, {400, 120, 520}},
    .button_gap = 30,
};

std::string text_of(const core::Value& v) {
  return v.kind() == core::ValueKind::kText ? v.as_text() : "";
}
// A value that does not convert counts as zero, so sums and comparisons go on instead of failing.
core::Decimal decimal_of(const core::Value& v) {
  const core::Result<core::Decimal> d = v.to_decimal();
  return d.ok() ? *d : core::Decimal();
}
// Zero counts as blank, like null, an empty date and text of blanks only; a logical value is not
// blank, even when false. A master quantity of 0 is therefore open to being filled from the row in
// post_buffered().
bool blank(const core::Value& v) {
  if (v.is_null()) return true;
  if (v.kind() == core::ValueKind::kText) return core::trim_right(v.as_text()).empty();
  if (v.kind() == core::ValueKind::kDate) return v.as_date().empty();
  if (v.is_numeric()) return decimal_of(v) == core::Decimal();
  return false;
}

// Both parts are padded so that the location starts at a fixed position: item "AB" and location
// "MAIN" give AB, 16 blanks, MAIN and 6 blanks, 28 characters in all.
core::Value rtag_key(std::string_view item, std::string_view loc) {
  return core::Value::text(core::pad_right(item, kItemWidth) + core::pad_right(loc, 10));
}

// Copies fields of `from`'s current record into `to`'s: each pair (to, from).
core::Status copy_fields(data::Cursor& to, data::Cursor& from,
                         const std::vector<std::pair<const char*, const char*>>& fields) {
  // Stops at the first failure; the fields copied before it keep their new values.
  for (const auto& [t, f] : fields) {
    INV_ASSIGN_OR_RETURN(const core::Value v, from.get(f));
    INV_RETURN_IF_ERROR(to.replace(t, v));
  }
  return core::Status::Ok();
}

// What the master gives a row besides its cost, when the item or bar-code cell is left.
const std::vector<std::pair<const char*, const char*>>& master_fill() {
  static const std::vector<std::pair<const char*, const char*>> fields = {
      {"desc", "desc"},       {"supnum", "supnum"},   {"supname", "supname"},
      {"phone", "phone"},     {"loc2", "loc2"},       {"catagory", "catagory"},
      {"type", "type"},       {"invsrce", "invsrce"}, {"code", "code"},
      {"qtyhand", "qtyhand"}, {"qtyord", "qtyord"},   {"rqtyord", "rqtyord"},
      {"reoqty", "reoqty"}};
  return fields;
}

// The changes of `posting` made in `raw`'s buffer, on its current record.
core::Status post_buffered(data::Cursor& raw, const libs::MasterPosting& posting) {
  // Each change starts from what the buffer holds now, so several rows for one item add up. With a
  // floor of 0, a current -4 plus 3 gives -1 and is stored as 0, while -4 plus 10 gives 6. A fill
  // leaves a field that is not blank alone, and any other change stores its value as it is.
  for (const libs::MasterPosting::Change& ch : posting.changes()) {
    INV_ASSIGN_OR_RETURN(const core::Value current, raw.get(ch.field));
    core::Value next = ch.value;
    if (ch.op == libs::MasterPosting::Op::kAdd) {
      core::Decimal sum = decimal_of(current) + decimal_of(ch.value);
      if (ch.floor && sum < *ch.floor) sum = *ch.floor;
      next = core::Value::number(sum);
    } else if (ch.op == libs::MasterPosting::Op::kFill && !blank(current)) {
      continue;
    }
    INV_RETURN_IF_ERROR(raw.replace(ch.field, next));
  }
  return core::Status::Ok();
}

}  // namespace

// Working in the caller's session makes `workfile`, raw, rord and rawparts reachable here without
// opening them again.
makeord2::makeord2(libs::Program& program, std::string name)
    : rptform(program, std::move(name), libs::DataContext::kCaller) {
  set_modal(true);
  set_caption("Confirm Order Selection");
  Label1->set_caption("Items to be Ordered");
  set_rect({0, 0, 1010, 720});
  libs::place_controls(*this, confirm_controls(), kLayout);
  grid_ = find_as<ui::Grid>("grid1");
  // Lets the operator type items the selection did not bring; cell_entered() and item_left()
  // complete such rows.
  grid_->set_allow_append(true);
  // The cell left is handled before the one entered, so a lookup for the old row is finished
  // before a new row gets its default location.
  grid_->on_row_col_change = [this](int previous_row, int previous_column) {
    const ui::Column* left = grid().column_at(previous_column);
    if (left != nullptr) cell_left(previous_row, *left);
    if (const ui::Column* entered = grid().active_column_object(); entered != nullptr) {
      cell_entered(*entered);
    }
  };
  // Going from the grid to another control changes no row or column, so the active cell is handled
  // here. Without this, an item typed just before a click on a button would not be looked up.
  grid_->on_lost_focus = [this] {
    if (const ui::Column* c = grid().active_column_object(); c != nullptr) {
      cell_left(grid().active_row(), *c);
    }
  };
  find("txtsupnum")->on_lost_focus = [this] { supplier_left(); };
  find("cmdcreate")->on_click = [this] { create_orders(); };
  find("cmdcancel")->on_click = [this] { cancel_procedure(); };
  find("cmdview")->on_click = [this] { view_order_records(); };
}

bool makeord2::load() {
  data::Variables& vars = program().vars();
  // Declares and sets in one go, so a variable that already exists is reset as well.
  const auto put = [&vars](const char* name, core::Value value) {
    (void)vars.declare_public(name);
    (void)vars.set_existing(name, std::move(value));
  };
  put("dsupnum", core::Value::number(core::Decimal()));
  put("dsupname", core::Value::text(""));
  put("dtotord", core::Value::number(core::Decimal()));
  // Keeps a phone number already there: unload() releases the other three variables but not this
  // one, so it carries over to the next opening.
  if (!vars.exists("dphone")) put("dphone", core::Value::text(""));
  // The vendor file, ordered by number, serves the lookups of vendor_left(), supplier_left() and
  // assreq(). It is opened without being selected, to leave the caller's selected table as it is.
  data::UseOptions use;
  use.alias = "name2";
  use.order = "supnum";
  use.select = false;
  if (const core::Result<data::Cursor*> c = use_table("name", use); !c.ok()) {
    runtime().report_failure(name(), c.status());
    return false;
  }
  // The controls get their values after the base class has loaded. The order date is cfsysdate
  // when that holds a date, else today's; the requisition starts as blanks, which create_orders()
  // takes as the sign to draw a number.
  if (!rptform::load()) return false;
  (void)find("txtorddate")->set_value(core::Value::date(
      program().vars().get("cfsysdate").ok() &&
              program().vars().get("cfsysdate")->kind() == core::ValueKind::kDate
          ? program().vars().get("cfsysdate")->as_date()
          : core::Date::today()));
  (void)find("txtreq")->set_value(core::Value::text(std::string(kRequisitionWidth, ' ')));
  if (runtime().has_routine("temp/f10key")) {
    runtime().key_bindings().set(ui::Key(ui::KeyCode::kF10), "temp/f10key");
  }
  return true;
}

void makeord2::unload() {
  data::Variables& vars = program().vars();
  for (const char* v : {"dsupnum", "dsupname", "dtotord"}) (void)vars.release(v);
  (void)session().close("name2");
  rptform::unload();
}

void makeord2::activate() {
  rptform::activate();
  set_window_state(ui::WindowState::kMaximized);
  // Table buffering holds edits and appended records back until a commit. create_orders() depends
  // on it: lines in rord and new records in raw can be reverted together when a step fails.
  for (const std::string& alias : session().aliases()) {
    if (data::Cursor* c = session().find(alias); c != nullptr) {
      (void)c->set_buffering(data::Buffering::kOptimisticTable);
    }
  }
  restore_layout();
}

void makeord2::deactivate() {
  save_layout();
  rptform::deactivate();
}

void makeord2::restore_layout() {
  const core::Status st =
      libs::restore_grid(program().env(), program().path(kGridMemory.file), kGridMemory, grid());
  // A missing layout is no error: the grid then keeps its designed columns.
  if (!st.ok() && !st.is(core::StatusCode::kNotFound)) runtime().host().report_error(st.to_string());
}

void makeord2::save_layout() {
  const core::Status st =
      libs::save_grid(program().env(), program().path(kGridMemory.file), kGridMemory, grid());
  if (!st.ok()) runtime().host().report_error(st.to_string());
}

// Precondition of every method that calls this: `workfile` is open in the session, as the result
// is dereferenced at once.
data::Cursor& makeord2::work() const { return *session().find(kWorkAlias); }

core::Date makeord2::order_date() const {
  const core::Value v = find("txtorddate")->value();
  return v.kind() == core::ValueKind::kDate ? v.as_date() : core::Date();
}

// Padded to the full width, so the order lines and the search for the requisition header use the
// same text.
std::string makeord2::requisition() const {
  return core::pad_right(text_of(find("txtreq")->value()), kRequisitionWidth);
}

// F10 on the requisition draws the next number, on a button it does nothing, and on other controls
// it goes to the general popup.
void makeord2::popup(int request) {
  if (request != 1) return;
  ui::Control* focus = focused();
  if (focus != nullptr && focus->kind() == ui::ControlKind::kCommandButton) return;
  if (focus == find("txtreq")) {
    assreq();
    return;
  }
  request_popup("temp/hvljpop");
}

// --- cells ---------------------------------------------------------------------------

void makeord2::cell_left(int row, const ui::Column& column) {
  const std::string& field = column.field();
  const bool handled = field == "tagnum" || field == "supnum" || field == "tagnum2";
  if (!handled || grid().rows() == nullptr) return;
  // The row left may not be the current one any more.
  const uint32_t back = work().recno();
  const bool moved = row != grid().active_row();
  if (moved && !grid().rows()->go_to(row).ok()) return;
  if (field == "tagnum") {
    item_left();
  } else if (field == "supnum") {
    vendor_left();
  } else {
    barcode_left();
  }
  if (moved && back != 0) (void)work().go_to(back);
  refresh();
}

void makeord2::cell_entered(const ui::Column& column) {
  if (column.field() != "tagnum") return;
  data::Cursor& w = work();
  // Only a row with neither item nor location gets the default location; a row that has an item
  // keeps its blank location.
  if (!w.on_record() || !blank(*w.get("tagnum")) || !blank(*w.get("loc"))) return;
  if (const core::Status st = w.replace("loc", core::Value::text(program().text_var("cfinvloc")));
      !st.ok()) {
    runtime().report_failure(name(), st);
  }
  refresh();
}

// Leaves raw on the record found, which fill_from_master() and updraw1() then read or change. The
// order is set on each call because the key is built for rtag and would mean nothing in another
// order.
core::Result<bool> makeord2::seek_master() {
  INV_ASSIGN_OR_RETURN(data::Cursor * raw, session().cursor("raw"));
  INV_ASSIGN_OR_RETURN(const core::Value item, work().get("tagnum"));
  INV_ASSIGN_OR_RETURN(const core::Value loc, work().get("loc"));
  INV_RETURN_IF_ERROR(raw->set_order("rtag"));
  return raw->seek(rtag_key(text_of(item), text_of(loc)));
}

// Expects seek_master() to have just succeeded. The flag protects a cost already in the row: after
// a bar code brought 4.10 from rawparts, a master cost of 3.95 does not replace it, but a zero
// cost is filled. item_left() passes false and takes the master's cost regardless. The other
// fields are overwritten either way.
core::Status makeord2::fill_from_master(bool cost_only_when_zero) {
  INV_ASSIGN_OR_RETURN(data::Cursor * raw, session().cursor("raw"));
  data::Cursor& w = work();
  INV_ASSIGN_OR_RETURN(const core::Value cost, w.get("acost"));
  if (!cost_only_when_zero || blank(cost)) {
    INV_RETURN_IF_ERROR(copy_fields(w, *raw, {{"acost", "acost"}}));
  }
  return copy_fields(w, *raw, master_fill());
}

void makeord2::item_left() {
  data::Cursor& w = work();
  if (!w.on_record()) return;
  std::string item = text_of(*w.get("tagnum"));
  const std::string_view kept = core::trim_right(item);
  if (kept.empty() || core::text_equal(text_of(*w.get("type")), kNoStock)) return;
  // Must come before the search, since the master keys are then right-justified too: "A12" becomes
  // 15 blanks and A12.
  if (program().data_marker("rightj")) {
    item = core::pad_left(kept, kItemWidth);
    if (const core::Status st = w.replace("tagnum", core::Value::text(item)); !st.ok()) {
      runtime().report_failure(name(), st);
      return;
    }
  }
  const core::Result<bool> found = seek_master();
  if (!found.ok()) {
    runtime().report_failure(name(), found.status());
    return;
  }
  if (*found) {
    if (const core::Status st = fill_from_master(false); !st.ok()) {
      runtime().report_failure(name(), st);
    }
    return;
  }
  if (!libs::yes_no(runtime(), std::string(kAddToMaster), std::string(kNotInMaster))) {
    // Marking the row keeps it orderable, without a master record and without the question coming
    // back at the next visit to the cell.
    if (const core::Status st = w.replace("type", core::Value::text(std::string(kNoStock)));
        !st.ok()) {
      runtime().report_failure(name(), st);
      return;
    }
    libs::transient(runtime(), std::string(kNotAdded));
    return;
  }
  // The new master record takes the row's cost as both acost and cost and the form's order date.
  // Gathering the statuses in a lambda gives one place to report a failure, and addinv() runs only
  // after a successful append.
  const core::Status added = [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(data::Cursor * raw, session().cursor("raw"));
    INV_ASSIGN_OR_RETURN(const core::Value cost, w.get("acost"));
    std::vector<data::Assignment> values = {{"orddate", core::Value::date(order_date())},
                                            {"acost", cost},
                                            {"cost", cost},
                                            {"acode", core::Value::text("Y")}};
    for (const char* f : {"tagnum", "loc", "type", "jobnum", "supnum", "desc", "stag", "units"}) {
      INV_ASSIGN_OR_RETURN(core::Value v, w.get(f));
      values.push_back({f, std::move(v)});
    }
    return raw->append(values);
  }();
  if (!added.ok()) {
    runtime().report_failure(name(), added);
    return;
  }
  libs::transient(runtime(), std::string(kAdded));
  addinv();
}

// Opens the master form on the item's record and takes its logical result as the answer whether to
// keep the edit. A result that is missing or not logical counts as no. The selected table and the
// row in the work table are noted first and restored at the end, as the other form may move both.
void makeord2::addinv() {
  const std::string selected = session().selected_alias();
  data::Cursor& w = work();
  const uint32_t at = w.recno();
  data::Variables& vars = program().vars();
  if (!vars.exists("keepedit")) (void)vars.declare_public("keepedit");
  (void)vars.set_existing("keepedit", core::Value::logical(false));
  bool keep = false;
  const core::Result<bool> found = seek_master();
  if (found.ok() && *found) {
    (void)session().select("raw");
    const core::Result<core::Value> result = runtime().open_form("forms/rawa");
    keep = result.ok() && result->kind() == core::ValueKind::kLogical && result->as_logical();
    (void)vars.set_existing("keepedit", core::Value::logical(keep));
  }
  if (keep) {
    data::Cursor& raw = *session().find("raw");
    (void)copy_fields(w, raw, {{"tagnum", "tagnum"}, {"loc", "loc"}});
    bind::HostCommitUi ui(runtime());
    (void)raw.commit(ui);  // a failure is the commit's own message
  }
  if (!selected.empty()) (void)session().select(selected);
  if (at != 0 && w.go_to(at).ok() && w.on_record()) return;
  (void)w.top();
}

void makeord2::vendor_left() {
  data::Cursor& w = work();
  const core::Value number = *w.get("supnum");
  if (!w.on_record() || blank(number)) return;
  data::Cursor* vendors = session().find("name2");
  // The vendor key is text of seven characters, so the number is padded on the left: 42 gets five
  // characters in front. An unknown number leaves the row's name and phone as they are.
  const core::Result<bool> found = vendors->seek(
      core::Value::text(core::pad_left(decimal_of(number).to_string(), 7)));
  if (!found.ok() || !*found) return;
  (void)copy_fields(w, *vendors, {{"supname", "supnam"}, {"phone", "hphone"}});
}

void makeord2::barcode_left() {
  data::Cursor& w = work();
  if (!w.on_record()) return;
  const std::string code = text_of(*w.get("tagnum2"));
  // A code whose first ten characters are blank counts as no code at all.
  if (core::trim_right(code.substr(0, std::min<size_t>(10, code.size()))).empty()) return;
  const core::Status st = [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(data::Cursor * parts, session().cursor("rawparts"));
    INV_ASSIGN_OR_RETURN(const bool part,
                         parts->seek(core::Value::text(core::upper(core::trim_right(code)))));
    // A part known by its code gives its item and cost. Otherwise the code itself is taken as the
    // item, cut to 18 characters, so a code of 20 loses its last two.
    if (part) {
      INV_RETURN_IF_ERROR(copy_fields(w, *parts, {{"tagnum", "tagnum"}, {"acost", "cost"}}));
    } else {
      INV_RETURN_IF_ERROR(w.replace("tagnum", core::Value::text(code.substr(0, kItemWidth))));
    }
    INV_ASSIGN_OR_RETURN(const core::Value loc, w.get("loc"));
    if (blank(loc)) {
      INV_RETURN_IF_ERROR(w.replace("loc", core::Value::text(program().text_var("cfinvloc"))));
    }
    // Item and location must both be set by now, as they form the master key. An item the master
    // lacks is accepted without the question that item_left() asks.
    INV_ASSIGN_OR_RETURN(const bool found, seek_master());
    return found ? fill_from_master(true) : core::Status::Ok();
  }();
  if (!st.ok()) runtime().report_failure(name(), st);
}

// The default supplier's counterpart of vendor_left(): it sets the variables behind the name and
// phone fields, and the refresh shows them.
void makeord2::supplier_left() {
  const core::Result<core::Value> number = program().vars().get("dsupnum");
  if (!number.ok() || blank(*number)) return;
  data::Cursor* vendors = session().find("name2");
  const core::Result<bool> found = vendors->seek(
      core::Value::text(core::pad_left(decimal_of(*number).to_string(), 7)));
  if (!found.ok() || !*found) return;
  (void)program().vars().set_existing("dsupname", *vendors->get("supnam"));
  (void)program().vars().set_existing("dphone", *vendors->get("hphone"));
  refresh();
}

// --- the buttons -----------------------------------------------------------------------

void makeord2::view_order_records() {
  data::Cursor& w = work();
  // Narrows the grid to the rows that would be ordered. The filter stays on until makeords()
  // clears it.
  if (const core::Status st = w.set_filter("NOW > 0"); !st.ok()) {
    runtime().report_failure(name(), st);
    return;
  }
  (void)w.top();
  refresh();
}

// No order line exists yet, as only create_orders() leads to addords(). Master records that
// addinv() has committed are not taken back.
void makeord2::cancel_procedure() {
  save_layout();
  libs::transient(runtime(), std::string(kOrdersNotCreated));
  release();
}

void makeord2::create_orders() {
  save_layout();
  // Comes before makeords(), because each line stores the requisition number when it is appended.
  if (core::trim_right(requisition()).empty()) assreq();
  bind::HostCommitUi ui(runtime());
  std::vector<libs::MasterPosting> postings;
  core::Status made = makeords(postings);
  std::vector<libs::AppliedChange> applied;
  // Postings change master records already on disk, one by one, and `applied` records what was
  // done. A failure stops the loop, and the list tells which changes to take back.
  for (const libs::MasterPosting& p : postings) {
    if (!made.ok()) break;
    made = libs::apply_posting(session(), p, applied);
  }
  bool stored = made.ok();
  if (!stored) {
    // Neither the lines nor the postings move alone.
    for (const core::Status& st : libs::take_back_postings(session(), applied)) {
      ui.show_failure(std::string(data::kFailedToUpdate) + st.message());
    }
    ui.show_failure(std::string(data::kFailedToUpdate) + made.message());
    // Drops the appended lines and the changes waiting in raw's buffer, so that the commit_all()
    // below has none of them to write.
    for (const char* alias : {"rord", "raw"}) {
      if (data::Cursor* c = session().find(alias); c != nullptr) c->revert();
    }
  } else if (!session().find("rord")->commit(ui)) {
    for (const core::Status& st : libs::take_back_postings(session(), applied)) {
      ui.show_failure(std::string(data::kFailedToUpdate) + st.message());
    }
    stored = false;
  }
  // The call stands left of the && so that it runs even after a failure and writes what the other
  // tables still hold; an earlier failure keeps the result false.
  stored = session().commit_all(ui) && stored;
  // The header gets its total only when everything is stored. A failure here is reported but
  // leaves the closing message unchanged.
  if (stored) {
    if (const core::Status st = updreq(); !st.ok()) runtime().report_failure(name(), st);
  }
  libs::transient(runtime(), std::string(stored ? kOrdersCreated : kNotAllCreated));
  release();
}

core::Status makeord2::makeords(std::vector<libs::MasterPosting>& postings) {
  data::Variables& vars = program().vars();
  INV_RETURN_IF_ERROR(vars.set_existing("dtotord", core::Value::number(core::Decimal())));
  data::Cursor& w = work();
  // Removes the filter of view_order_records(), so the walk covers the whole work table.
  INV_RETURN_IF_ERROR(w.set_filter(""));
  INV_RETURN_IF_ERROR(w.top());
  while (w.on_record()) {
    INV_ASSIGN_OR_RETURN(const core::Value now, w.get("NOW"));
    INV_ASSIGN_OR_RETURN(const core::Value item, w.get("tagnum"));
    // A row without an item would give a line without item and a master record with
    // a blank key.
    if (decimal_of(now) > core::Decimal() && !blank(item)) {
      INV_RETURN_IF_ERROR(addords());
      INV_RETURN_IF_ERROR(updraw1(postings));
    }
    INV_RETURN_IF_ERROR(w.skip(1));
  }
  return core::Status::Ok();
}

core::Status makeord2::addords() {
  data::Cursor& w = work();
  INV_ASSIGN_OR_RETURN(data::Cursor * rord, session().cursor("rord"));
  data::Variables& vars = program().vars();
  INV_ASSIGN_OR_RETURN(const core::Value now, w.get("NOW"));
  INV_ASSIGN_OR_RETURN(const core::Value cost, w.get("acost"));
  // The quantity ordered goes into rcvqty and the order date into rcvdate.
  std::vector<data::Assignment> values = {
      {"rcvqty", now},
      {"rcvdate", core::Value::date(order_date())},
      {"cost", cost},
      {"req", core::Value::text(requisition())},
      {"approved", core::Value::logical(true)},
  };
  for (const char* f : {"tagnum", "loc", "type", "jobnum", "desc", "stag", "units", "code", "vnum",
                        "loc2", "catagory"}) {
    INV_ASSIGN_OR_RETURN(core::Value v, w.get(f));
    values.push_back({f, std::move(v)});
  }
  // The row's vendor, else the default supplier's, field by field.
  const struct {
    const char* field;
    const char* dflt;
  } vendor[] = {{"supnum", "dsupnum"}, {"supname", "dsupname"}, {"phone", "dphone"}};
  for (const auto& v : vendor) {
    INV_ASSIGN_OR_RETURN(core::Value own, w.get(v.field));
    // A row with its own vendor number but no phone keeps the number and takes the default
    // supplier's phone.
    if (blank(own)) {
      const core::Result<core::Value> d = vars.get(v.dflt);
      if (d.ok()) own = *d;
    }
    values.push_back({v.field, std::move(own)});
  }
  INV_RETURN_IF_ERROR(rord->append(values));
  INV_ASSIGN_OR_RETURN(const core::Value total, vars.get("dtotord"));
  // The total stays unrounded while it grows: 4 at 2.50 and 2 at 1.333 make 12.666, and updreq()
  // rounds that once, to 12.67. Rounding each line could drift from it.
  return vars.set_existing("dtotord", core::Value::number(decimal_of(total) +
                                                          decimal_of(cost) * decimal_of(now)));
}

// Has three outcomes: an existing master record is updated, an item marked NO STOCK is left out of
// the master, and any other unknown item gets a new record.
core::Status makeord2::updraw1(std::vector<libs::MasterPosting>& postings) {
  data::Cursor& w = work();
  INV_ASSIGN_OR_RETURN(data::Cursor * raw, session().cursor("raw"));
  INV_ASSIGN_OR_RETURN(const bool found, seek_master());
  INV_ASSIGN_OR_RETURN(const core::Value now, w.get("NOW"));
  INV_ASSIGN_OR_RETURN(const core::Value cost, w.get("acost"));
  const core::Value date = core::Value::date(order_date());
  if (found) {
    // A record on disk takes the posting under its lock at creation; one appended in
    // this run (pending) takes the same changes in its buffer.
    const bool on_disk = raw->recno() <= raw->table().record_count();
    libs::MasterPosting buffered(raw->alias(), raw->recno());
    // The reference into `postings` holds only until the next emplace_back, so it is not used
    // beyond this call.
    libs::MasterPosting& p = on_disk ? postings.emplace_back(raw->alias(), raw->recno()) : buffered;
    p.add_floored("qtyord", decimal_of(now), core::Decimal());
    p.set("orddate", date);
    INV_ASSIGN_OR_RETURN(const core::Value supnum, w.get("supnum"));
    INV_ASSIGN_OR_RETURN(const core::Value supname, w.get("supname"));
    // Number, name and phone are replaced together, so the master does not mix two vendors; a
    // blank phone in the row overwrites the old one. A row with neither number nor name leaves the
    // master's vendor alone, and the default supplier is not used here.
    if (decimal_of(supnum) > core::Decimal() || !blank(supname)) {
      for (const char* f : {"supnum", "supname", "phone"}) {
        INV_ASSIGN_OR_RETURN(core::Value v, w.get(f));
        p.set(f, std::move(v));
      }
    }
    // Blank master fields take the row's.
    const std::pair<const char*, const char*> fills[] = {
        {"loc2", "loc2"},   {"type", "type"},       {"jobnum", "jobnum"},  {"acost", "acost"},
        {"cost", "acost"},  {"desc", "desc"},       {"stag", "stag"},      {"units", "units"},
        {"code", "code"},   {"qtyhand", "qtyhand"}, {"catagory", "catagory"},
        {"rqtyord", "rqtyord"}, {"reoqty", "reoqty"}};
    for (const auto& [to, from] : fills) {
      INV_ASSIGN_OR_RETURN(core::Value v, w.get(from));
      p.fill(to, std::move(v));
    }
    p.set("acode", core::Value::text("Y"));
    return on_disk ? core::Status::Ok() : post_buffered(*raw, buffered);
  }
  INV_ASSIGN_OR_RETURN(const core::Value type, w.get("type"));
  // The order line has already been appended by addords(); only the master record is left out.
  if (core::text_equal(text_of(type), kNoStock)) return core::Status::Ok();
  // The quantity on order starts at NOW, as there is no earlier figure to add to. The record waits
  // in raw's buffer for commit_all().
  std::vector<data::Assignment> values = {{"qtyord", now},
                                          {"orddate", date},
                                          {"acost", cost},
                                          {"cost", cost},
                                          {"acode", core::Value::text("Y")}};
  for (const char* f : {"tagnum", "loc", "type", "jobnum", "supnum", "supname", "phone", "desc",
                        "stag", "units", "code", "loc2", "qtyhand", "catagory", "rqtyord",
                        "reoqty"}) {
    INV_ASSIGN_OR_RETURN(core::Value v, w.get(f));
    values.push_back({f, std::move(v)});
  }
  INV_RETURN_IF_ERROR(raw->append(values));
  runtime().nowait_message(std::string(kAdded));
  return core::Status::Ok();
}

core::Status makeord2::updreq() {
  data::UseOptions use;
  // An alias of its own keeps this opening apart from any other use of rhead in the session.
  use.alias = "rhead_total";
  use.order = "req";
  use.select = false;
  INV_ASSIGN_OR_RETURN(data::Cursor * heads, use_table("rhead", use));
  // The lambda gathers the outcome, so the table is closed after a failure too. A requisition
  // without a header is no error. The amount is replaced, not added to, and the supplier written
  // is the default one, whatever vendors the rows name.
  const core::Status written = [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(const bool found, heads->seek(core::Value::text(requisition())));
    if (!found) return core::Status::Ok();
    data::Variables& vars = program().vars();
    INV_ASSIGN_OR_RETURN(const core::Value total, vars.get("dtotord"));
    INV_ASSIGN_OR_RETURN(const core::Value supnum, vars.get("dsupnum"));
    INV_ASSIGN_OR_RETURN(const core::Value supname, vars.get("dsupname"));
    const data::Assignment values[] = {
        {"amount", core::Value::number(decimal_of(total).rounded(2))},
        {"supnum", supnum},
        {"supname", supname}};
    // Written directly, because the commit of the session's buffers is already over when this
    // runs.
    return session().write_now(heads->alias(), heads->recno(), values);
  }();
  (void)session().close(use.alias);
  return written;
}

// Called by F10 on the requisition field and by create_orders() when the field is blank. The
// header data comes from the default supplier as it stands at that moment.
void makeord2::assreq() {
  data::Variables& vars = program().vars();
  const auto read = [](core::Result<core::Value> v, core::Value otherwise) {
    return v.ok() ? *std::move(v) : std::move(otherwise);
  };
  libs::RequisitionHeader header;
  header.date = core::Value::date(order_date());
  header.supnum = read(vars.get("dsupnum"), core::Value::number(core::Decimal()));
  header.supname = read(vars.get("dsupname"), core::Value::text(""));
  // The default supplier's budget account, blank when the vendor master lacks him.
  header.code = core::Value::text("");
  data::Cursor* vendors = session().find("name2");
  if (vendors != nullptr && !blank(header.supnum)) {
    const core::Result<bool> found = vendors->seek(
        core::Value::text(core::pad_left(decimal_of(header.supnum).to_string(), 7)));
    if (found.ok() && *found) header.code = read(vendors->get("account"), *header.code);
  }
  const core::Result<std::optional<std::string>> number =
      libs::draw_requisition(program(), session(), &header);
  if (!number.ok()) {
    runtime().report_failure(name(), number.status());
    return;
  }
  // An empty result means no number was drawn, and the field keeps what it had.
  if (*number) (void)find("txtreq")->set_value(core::Value::text(**number));
  refresh();
}

namespace {
// Constructed at program start, it ties the name to the class so that the form can be opened by
// name.
const libs::DeclareForm<makeord2> kDeclared("forms/makeord2");
}  // namespace

}  // namespace forms
