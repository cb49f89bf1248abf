/*
 * Lists the rord lines that pass the outstanding filter in a grid, takes a received quantity typed
 * into newqty, and turns those quantities into receipts. create_receipts() runs makercps(), which
 * collects the record numbers first and then calls receive() on one line at a time. Under that
 * line's lock updraw1() posts to the inventory master, addrcps() appends the receipt and the line
 * is credited last. A Received value carries what has been done so far, so that take_back() can
 * reverse it when a later step fails. The first failing line ends the run: lines before it stay
 * received, lines after it keep their typed quantity. cancel_procedure() sets the typed quantities
 * back to zero instead.
 */
#include "app/forms/makercp.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/grid_memory.h"
#include "app/libs/layout.h"
#include "app/libs/messages.h"
#include "app/libs/receipts.h"
#include "app/libs/trans_frame.h"
#include "platform/bind/session_binding.h"
#include "platform/core/decimal.h"
#include "platform/data/direct_write.h"
#include "platform/ui/control.h"

namespace forms {

namespace {

using libs::Ctl;
using libs::Place;

// The two parts of the rtag key sit at fixed places, so rtag_key() pads to exactly these widths; a
// different width would make every seek on raw compare the wrong characters.
constexpr size_t kItemWidth = 18;
constexpr size_t kLocWidth = 10;
// A line of this type never adds a master record, and its shelf is read from vnum instead of loc2.
constexpr std::string_view kNoStock = "NO STOCK";
// The one column the cell cursor is held in; it must stay equal to a name in grid_columns().
constexpr std::string_view kEntryColumn = "newqty";

const libs::GridMemory kGridMemory = {"HVLJG1R.MEM", "JRGRID1O", "JRGRID1W"};

// The grid's columns in their designed order (column n of the layout file).
const std::vector<libs::ColumnDecl>& grid_columns() {
  // Saved layouts refer to columns by number, so a column inserted in the middle would give the
  // saved positions and widths of its neighbours to the wrong columns. "pending" has no field
  // because the constructor gives it a computed value, and "desc2" shows the same field as "desc".
  static const std::vector<libs::ColumnDecl> columns = {
      {.name = "newqty", .field = "newqty", .header = "Qty Received", .width = 90},
      {.name = "tagnum", .field = "tagnum", .header = "Inventory Item", .width = 140,
       .read_only = true},
      {.name = "loc", .field = "loc", .header = "Location", .width = 80, .read_only = true},
      {.name = "desc", .field = "desc", .header = "Description", .width = 220, .read_only = true},
      {.name = "loc2", .field = "loc2", .header = "Shelf/Bin", .width = 80, .read_only = true},
      {.name = "rcvqty", .field = "rcvqty", .header = "Qty Ordered", .width = 80,
       .read_only = true},
      {.name = "pending", .field = "", .header = "Qty Pending", .width = 80, .read_only = true},
      {.name = "rcvdate", .field = "rcvdate", .header = "Date Ordered", .width = 90,
       .read_only = true},
      {.name = "supname", .field = "supname", .header = "Vendor", .width = 180, .read_only = true},
      {.name = "phone", .field = "phone", .header = "Phone", .width = 100, .read_only = true},
      {.name = "desc2", .field = "desc", .header = "Description", .width = 220,
       .read_only = true},
      {.name = "pono", .field = "pono", .header = "P.O. #", .width = 90, .read_only = true},
      {.name = "req", .field = "req", .header = "Garage Req.", .width = 90, .read_only = true},
      {.name = "cost", .field = "cost", .header = "Cost Each", .width = 80, .read_only = true},
  };
  return columns;
}

// The "Sort By:" buttons: name, caption, tag of rord.
struct SortButton {
  const char* name;
  const char* caption;
  // Handed unchanged to set_order() on rord, so it must name an existing tag of that table.
  const char* tag;
};
constexpr SortButton kSorts[] = {{"cmdsortitem", "Inventory Item", "rmnum3"},
                                 {"cmdsortdate", "Order Date", "orddat"},
                                 {"cmdsortvend", "Vendor Name", "supname"},
                                 {"cmdsortreq", "Garage Req.", "req"}};

std::vector<libs::ControlDecl> receipt_controls() {
  std::vector<libs::ControlDecl> out = {
      {.name = "datercvd", .caption = "Receipt Date:", .width = 100},
      {.kind = Ctl::kLabel, .name = "lblsort", .caption = "Sort By:", .column = 1,
       .place = Place::kSameRow},
  };
  // The constructor attaches the clicks by looping over the same array, so a new sort needs only
  // an entry in kSorts.
  for (const SortButton& s : kSorts) {
    out.push_back({.kind = Ctl::kButton, .name = s.name, .caption = s.caption, .width = 130,
                   .place = Place::kBeside});
  }
  out.push_back({.kind = Ctl::kGrid, .name = "grid1", .binding = "rord", .width = 980,
                 .gap = 6, .rows = 16, .columns = grid_columns()});
  out.push_back({.kind = Ctl::kButton, .name = "cmdcreate", .caption = "Create Receipt Records",
                 .width = 220, .place = Place::kBar});
  out.push_back({.kind = Ctl::kButton, .name = "cmdcancel", .caption = "Cancel Procedure",
                 .width = 220, .place = Place::kBar});
  return out;
}

const libs::LayoutSpec kLayout = {
    .top = 44,
    .columns = {{16, 110, 130}, {260, 60, 330}},
    .button_width = 220,
    .button_gap = 30,
};

// Trailing blanks are trimmed before padding, so a value read from a wider field gives the same
// key. Item "AB12" takes 14 blanks and location "MAIN" 6, which makes a key of 28 characters with
// the location starting at the 19th.
core::Value rtag_key(std::string_view item, std::string_view loc) {
  return core::Value::text(core::pad_right(core::trim_right(item), kItemWidth) +
                           core::pad_right(core::trim_right(loc), kLocWidth));
}

// Appends a record holding `values` to `alias`'s table at once, waiting for the header
// as a lock is waited for (other workstations append too).
core::Result<uint32_t> append_waiting(data::Session& session, std::string_view alias,
                                      std::span<const data::Assignment> values) {
  INV_ASSIGN_OR_RETURN(data::Cursor * c, session.cursor(alias));
  table::Table& t = c->table();
  // A header lock the caller already holds is neither taken again nor released here; it stays the
  // caller's.
  const bool held = t.header_locked();
  if (!held) INV_RETURN_IF_ERROR(data::lock_retrying([&t] { return t.lock_header(); }));
  // The result is kept rather than returned at once, so the header is released after a failed
  // append as well.
  core::Result<uint32_t> added = session.append_now(alias, values);
  if (!held) {
    // A lock that could not be released is the outcome when the append succeeded.
    if (const core::Status released = t.unlock_header(); !released.ok() && added.ok()) {
      return released;
    }
  }
  return added;
}

// The fields of one record as read under its lock.
class Record {
 public:
  // Holds a reference and a view, not copies: the cursor and the record bytes must outlive this
  // object.
  Record(data::Cursor& view, std::string_view bytes, uint32_t recno)
      : view_(view), bytes_(bytes), recno_(recno) {}
  // An unknown field name is an error naming the alias, not a blank value, so a wrong name stops
  // the posting instead of storing an empty field.
  core::Result<core::Value> operator()(std::string_view field) const {
    const std::optional<size_t> i = view_.field_index(field);
    if (!i) {
      return core::Status::NotFound("Field '" + std::string(field) + "' is not found in alias '" +
                                    view_.alias() + "'");
    }
    return view_.table().value(bytes_, *i, recno_);
  }
  // A value that is not text reads as the empty string.
  core::Result<std::string> text(std::string_view field) const {
    INV_ASSIGN_OR_RETURN(const core::Value v, (*this)(field));
    return v.kind() == core::ValueKind::kText ? v.as_text() : std::string();
  }
  core::Result<core::Decimal> number(std::string_view field) const {
    INV_ASSIGN_OR_RETURN(const core::Value v, (*this)(field));
    return libs::value_number(v);
  }

 private:
  data::Cursor& view_;
  std::string_view bytes_;
  uint32_t recno_;
};

bool no_stock(const std::string& type) { return core::text_equal(type, kNoStock); }

}  // namespace

makercp::makercp(libs::Program& program, std::string name) : rptform(program, std::move(name)) {
  set_caption("Create Receipt Records");
  Label1->set_caption("Items On Order");
  set_rect({0, 0, 1010, 720});
  libs::place_controls(*this, receipt_controls(), kLayout);
  grid_ = find_as<ui::Grid>("grid1");
  // Ordered minus received so far, worked out per row: 10 ordered and 4 received show 6. The
  // quantity being typed does not count until receive() has credited it, and an over-received line
  // shows a negative number.
  grid_->column("pending")->set_computed(
      [](ui::RowSource& rows, int row) -> core::Result<core::Value> {
        INV_ASSIGN_OR_RETURN(const core::Value ordered, rows.get(row, "rcvqty"));
        INV_ASSIGN_OR_RETURN(const core::Value received, rows.get(row, "totrcvd"));
        return core::Value::number(libs::value_number(ordered) - libs::value_number(received));
      });
  // Taken before any saved layout is applied; grid1order() starts from it each time.
  design_ = grid_->layout();
  grid_->on_row_col_change = [this](int previous_row, int previous_column) {
    keep_in_entry_column(previous_row, previous_column);
  };
  grid_->on_got_focus = [this] { to_entry_cell(); };
  for (const SortButton& s : kSorts) {
    find(s.name)->on_click = [this, tag = std::string(s.tag)] { sort_by(tag); };
  }
  find("cmdcreate")->on_click = [this] { create_receipts(); };
  find("cmdcancel")->on_click = [this] { cancel_procedure(); };
}

bool makercp::load() {
  // rrcp and rord open without an order, while raw needs rtag for the item and location seek in
  // updraw1(). None of the three is buffered, so there is no commit step in the run; undoing is
  // left to take_back().
  for (const auto& [table, order] : {std::pair{"rrcp", ""}, std::pair{"raw", "rtag"},
                                     std::pair{"rord", ""}}) {
    data::UseOptions use;
    use.order = order;
    use.buffering = data::Buffering::kNone;
    if (const core::Result<data::Cursor*> c = use_table(table, use); !c.ok()) {
      runtime().report_failure(name(), c.status());
      return false;
    }
  }
  data::Cursor& rord = *session().find("rord");
  // The filter decides more than what is shown: listed_lines() walks the same view, so it also
  // limits which lines a run or a cancel touches.
  if (const core::Status st = rord.set_filter(libs::kOutstanding); !st.ok()) {
    runtime().report_failure(name(), st);
    return false;
  }
  (void)rord.top();
  if (!rptform::load()) return false;
  // The program's own date is offered when cfsysdate holds a date, else the date of the computer.
  const core::Result<core::Value> today = program().vars().get("cfsysdate");
  (void)find("datercvd")->set_value(
      today.ok() && today->kind() == core::ValueKind::kDate ? *today
                                                             : core::Value::date(core::Date::today()));
  return true;
}

void makercp::activate() {
  rptform::activate();
  set_window_state(ui::WindowState::kMaximized);
  grid1order();
}

void makercp::deactivate() {
  // The layout restored on the way back redraws the grid: a quantity being typed is
  // stored now.
  (void)grid().store_cell();
  // Saved after the cell is stored and before the base class handles the deactivation.
  grid1save();
  rptform::deactivate();
}

// Only request 1 is answered, and not while a button has the focus.
void makercp::popup(int request) {
  if (request != 1) return;
  ui::Control* focus = focused();
  if (focus != nullptr && focus->kind() == ui::ControlKind::kCommandButton) return;
  request_popup("temp/hvljpop");
}

// Anything but a date in the field gives an empty date. updraw1() then leaves the last receipt's
// date and quantity of an existing master as they are.
core::Date makercp::receipt_date() const {
  const core::Value v = find("datercvd")->value();
  return v.kind() == core::ValueKind::kDate ? v.as_date() : core::Date();
}

// --- the grid ------------------------------------------------------------------------

void makercp::grid1order() {
  // Back to the designed layout first, so that a missing file leaves the grid as designed and not
  // as it was last arranged.
  grid().apply_layout(design_);
  const core::Status st =
      libs::restore_grid(program().env(), program().path(kGridMemory.file), kGridMemory, grid());
  // A layout file that does not exist yet is an ordinary case and stays silent; other failures are
  // reported, and the form goes on.
  if (!st.ok() && !st.is(core::StatusCode::kNotFound)) runtime().host().report_error(st.to_string());
  // The restored layout may have put the entry column at another position, so the cursor is sent
  // there again.
  to_entry_cell();
  refresh();
}

void makercp::grid1save() {
  const core::Status st =
      libs::save_grid(program().env(), program().path(kGridMemory.file), kGridMemory, grid());
  if (!st.ok()) runtime().host().report_error(st.to_string());
}

// Positions are compared and not column numbers, because the user can move the columns.
void makercp::to_entry_cell() {
  const ui::Column* entry = grid().column(kEntryColumn);
  if (entry != nullptr && grid().active_column() != entry->position()) {
    (void)grid().move_to(grid().active_row(), entry->position());
  }
}

void makercp::keep_in_entry_column(int previous_row, int previous_column) {
  const ui::Column* entry = grid().column(kEntryColumn);
  const int at = grid().active_column();
  // Already in the entry column: nothing to do. This also ends the matter when the moves below
  // cause another change of cell.
  if (entry == nullptr || at == entry->position()) return;
  int row = grid().active_row();
  if (row == previous_row && previous_column == entry->position()) {
    // Moved sideways out of the entry cell: on to the next or previous row's.
    const int step = at > previous_column ? 1 : -1;
    if (grid().move_to(row + step, entry->position())) return;
  }
  (void)grid().move_to(row, entry->position());
}

// listed_lines() follows the order set here, so the chosen sort is also the sequence in which a
// run receives the lines, and decides which ones are done before a failure.
void makercp::sort_by(std::string_view tag) {
  data::Cursor& rord = *session().find("rord");
  if (const core::Status st = rord.set_order(tag); !st.ok()) {
    runtime().report_failure(name(), st);
    return;
  }
  (void)rord.top();
  refresh();
}

// --- the buttons -----------------------------------------------------------------------

void makercp::cancel_procedure() {
  grid1save();
  data::Cursor& rord = *session().find("rord");
  // Record numbers are gathered before anything is written, so the writes cannot disturb the walk
  // through the view.
  const core::Result<std::vector<uint32_t>> listed = listed_lines();
  const std::optional<size_t> newqty = rord.field_index("newqty");
  for (const uint32_t recno : listed.ok() ? *listed : std::vector<uint32_t>{}) {
    // Each line is read again under its lock and the decision is made on that reading. A line with
    // nothing typed returns an empty list of changes.
    const core::Status st = data::update_locked(
        rord.table(), recno,
        [&](std::string_view record) -> core::Result<std::vector<table::FieldValue>> {
          INV_ASSIGN_OR_RETURN(const core::Value typed,
                               rord.table().value(record, *newqty, recno));
          if (libs::value_number(typed) <= core::Decimal()) {
            return std::vector<table::FieldValue>{};
          }
          return std::vector<table::FieldValue>{
              {*newqty, core::Value::number(core::Decimal()), false}};
        });
    // The first failure ends the clearing and is shown; the closing message and the release of the
    // form still follow.
    if (!st.ok()) {
      bind::HostCommitUi(runtime()).show_failure(libs::posting_failure_text(st));
      break;
    }
  }
  if (!listed.ok()) {
    bind::HostCommitUi(runtime()).show_failure(libs::posting_failure_text(listed.status()));
  }
  libs::transient(runtime(), std::string(kReceiptsNotCreated));
  release();
}

void makercp::create_receipts() {
  // The layout is saved before the run, so it is kept whatever the outcome.
  grid1save();
  const core::Status run = makercps();
  if (!run.ok()) bind::HostCommitUi(runtime()).show_failure(libs::posting_failure_text(run));
  // The form closes after a failure too; the message then tells that not everything was received.
  libs::transient(runtime(), std::string(run.ok() ? kReceiptsCreated : kNotAllReceived));
  release();
}

// --- the run ---------------------------------------------------------------------------

core::Result<std::vector<uint32_t>> makercp::listed_lines() {
  INV_ASSIGN_OR_RETURN(data::Cursor * rord, session().cursor("rord"));
  std::vector<uint32_t> listed;
  INV_RETURN_IF_ERROR(rord->top());
  while (rord->on_record()) {
    listed.push_back(rord->recno());
    INV_RETURN_IF_ERROR(rord->skip(1));
  }
  return listed;
}

core::Status makercp::makercps() {
  // The lines listed now: a line its credit takes out of the list does not move the
  // visit.
  INV_ASSIGN_OR_RETURN(const std::vector<uint32_t> listed, listed_lines());
  // Each line is complete in itself, so a failure returns at once without taking back the lines
  // received before it.
  for (const uint32_t recno : listed) INV_RETURN_IF_ERROR(receive(recno));
  (void)session().find("rord")->top();
  refresh();
  return core::Status::Ok();
}

core::Status makercp::receive(uint32_t recno) {
  INV_ASSIGN_OR_RETURN(data::Cursor * rord, session().cursor("rord"));
  table::Table& t = rord->table();
  // Held from the re-read of the typed quantity to the credit, so that a run on
  // another workstation cannot receive the same quantity in between.
  const bool held = t.record_locked(recno);
  if (!held) INV_RETURN_IF_ERROR(data::lock_retrying([&] { return t.lock_record(recno); }));
  // The work sits in a lambda so that each early return, including those inside the macros, still
  // reaches the unlock below.
  const core::Status outcome = [&]() -> core::Status {
    INV_ASSIGN_OR_RETURN(const std::string bytes, t.read_record(recno));
    // A line deleted since the list was made counts as done, and so does one whose quantity is
    // zero or negative: neither is an error that stops the run.
    if (table::Table::is_deleted(bytes)) return core::Status::Ok();
    const Record line(*rord, bytes, recno);
    INV_ASSIGN_OR_RETURN(const core::Decimal qty, line.number("newqty"));
    if (qty <= core::Decimal()) return core::Status::Ok();
    Received done;
    // The credit comes last, so a failure in the master or the receipt leaves the line with its
    // typed quantity. Both earlier steps are noted in `done`, which makes them reversible.
    core::Status st = updraw1(bytes, qty, done);
    if (st.ok()) st = addrcps(bytes, qty, done);
    if (st.ok()) {
      const std::optional<size_t> totrcvd = rord->field_index("totrcvd");
      const std::optional<size_t> newqty = rord->field_index("newqty");
      st = data::update_locked(
          t, recno, [&](std::string_view now) -> core::Result<std::vector<table::FieldValue>> {
            // The total is taken from the record as it stands now: 4 received before and 3 typed
            // store 7. A sum that overflows fails the update, and the master and receipt are then
            // taken back.
            INV_ASSIGN_OR_RETURN(const core::Value before, t.value(now, *totrcvd, recno));
            INV_ASSIGN_OR_RETURN(const core::Decimal sum,
                                 core::Decimal::checked_add(libs::value_number(before), qty));
            return std::vector<table::FieldValue>{
                {*totrcvd, core::Value::number(sum), false},
                {*newqty, core::Value::number(core::Decimal()), false}};
          });
    }
    // Runs while the line is still locked, so no other run can take up the line halfway through
    // the reversal.
    if (!st.ok()) take_back(done);
    return st;
  }();
  if (!held) {
    // A failed unlock is reported only when the work succeeded; otherwise the first error is the
    // one returned.
    if (const core::Status released = t.unlock_record(recno); !released.ok() && outcome.ok()) {
      return released;
    }
  }
  return outcome;
}

// Builds the receipt from the bytes read under the line's lock. The date and quantity come from
// this run, since the line's own rcvdate and rcvqty are those of the order.
core::Status makercp::addrcps(std::string_view bytes, const core::Decimal& qty, Received& done) {
  data::Cursor& rord = *session().find("rord");
  const Record line(rord, bytes, 0);
  std::vector<data::Assignment> values = {{"rcvdate", core::Value::date(receipt_date())},
                                          {"rcvqty", core::Value::number(qty)}};
  for (const char* f : {"pono", "req", "supnum", "supname", "tagnum", "cost", "loc", "catagory",
                        "units", "accntreq", "desc", "type", "code"}) {
    INV_ASSIGN_OR_RETURN(core::Value v, line(f));
    values.push_back({f, std::move(v)});
  }
  INV_ASSIGN_OR_RETURN(const std::string type, line.text("type"));
  // A "NO STOCK" line puts its vnum into the receipt's loc2.
  INV_ASSIGN_OR_RETURN(core::Value shelf, line(no_stock(type) ? "vnum" : "loc2"));
  values.push_back({"loc2", std::move(shelf)});
  // The new record number goes into `done`, where take_back() finds it should the credit fail.
  INV_ASSIGN_OR_RETURN(done.receipt, append_waiting(session(), "rrcp", values));
  return core::Status::Ok();
}

core::Status makercp::updraw1(std::string_view bytes, const core::Decimal& qty, Received& done) {
  data::Cursor& rord = *session().find("rord");
  INV_ASSIGN_OR_RETURN(data::Cursor * raw, session().cursor("raw"));
  const Record line(rord, bytes, 0);
  INV_ASSIGN_OR_RETURN(const std::string item, line.text("tagnum"));
  INV_ASSIGN_OR_RETURN(const std::string loc, line.text("loc"));
  INV_ASSIGN_OR_RETURN(const std::string type, line.text("type"));
  INV_ASSIGN_OR_RETURN(const core::Value cost, line("cost"));
  const core::Value key = rtag_key(item, loc);
  const core::Date date = receipt_date();
  const core::Decimal zero;

  // The seek compares with the active order, so the order is set here and not assumed.
  INV_RETURN_IF_ERROR(raw->set_order("rtag"));
  INV_ASSIGN_OR_RETURN(bool found, raw->seek(key));
  // A line without an item adds no master record (it would have a blank key).
  if (!found && (no_stock(type) || core::trim(item).empty())) return core::Status::Ok();
  // A new item is added under the header's lock, looked for once more under it, so
  // that a receipt of it on another workstation does not add it a second time.
  table::Table& t = raw->table();
  // Needed only when a record may be appended; an existing master is posted to without the header
  // lock.
  const bool take_header = !found && !t.header_locked();
  if (take_header) INV_RETURN_IF_ERROR(data::lock_retrying([&t] { return t.lock_header(); }));
  const core::Status posted = [&]() -> core::Status {
    // If another workstation added the item in the meantime, this second seek finds it and the
    // quantity is added to that record.
    if (!found) {
      INV_ASSIGN_OR_RETURN(found, raw->seek(key));
    }
    if (found) {
      // The changes are only collected here; apply_posting() makes them and notes them in
      // done.posted for a later reversal.
      libs::MasterPosting p(raw->alias(), raw->recno());
      // With 5 on hand, 2 on order and 3 received, the master ends at 8 on hand and 0 on order,
      // not at -1.
      p.add("qtyhand", qty).add_floored("qtyord", -qty, zero);
      // The last receipt moves only to a later date (an empty date is the earliest).
      const auto earlier = [date](const core::Value& v) {
        // Without a receipt date nothing counts as earlier. A master with a blank date takes any
        // real one, and an equal date does not replace the stored quantity.
        if (date.empty()) return false;
        return v.kind() != core::ValueKind::kDate || v.as_date().empty() || v.as_date() < date;
      };
      // Quantity and date share one test on rcvdate, so the quantity stored belongs to the date
      // beside it.
      p.set_when("rcvqty", core::Value::number(qty), "rcvdate", earlier)
          .set_when("rcvdate", core::Value::date(date), "rcvdate", earlier);
      // A master without a vendor number takes the line's vendor.
      const auto no_vendor = [](const core::Value& v) { return libs::value_blank(v); };
      // All three depend on supnum alone, so a master that has a vendor number never gets the name
      // or phone of another vendor.
      for (const char* f : {"supnum", "supname", "phone"}) {
        INV_ASSIGN_OR_RETURN(core::Value v, line(f));
        p.set_when(f, std::move(v), "supnum", no_vendor);
      }
      const core::Decimal each = libs::value_number(cost);
      // A line with no cost leaves both cost fields of the master alone. Otherwise acost takes the
      // cost as it stands and rtcost the cost to two places: 12.348 is stored there as 12.35.
      if (each > zero) {
        p.set("acost", cost).set("rtcost", core::Value::number(each.rounded(2)));
      }
      p.fill("cost", cost);
      for (const char* f : {"desc", "units", "catagory", "code", "type"}) {
        INV_ASSIGN_OR_RETURN(core::Value v, line(f));
        p.fill(f, std::move(v));
      }
      INV_ASSIGN_OR_RETURN(core::Value shelf, line(no_stock(type) ? "vnum" : "loc2"));
      p.fill("loc2", std::move(shelf));
      p.set("acode", core::Value::text("Y"));
      return libs::apply_posting(session(), p, done.posted);
    }
    // A new master starts with the received quantity as its stock on hand.
    std::vector<data::Assignment> values = {{"rcvqty", core::Value::number(qty)},
                                            {"rcvdate", core::Value::date(date)},
                                            {"acost", cost},
                                            {"cost", cost},
                                            {"acode", core::Value::text("Y")},
                                            {"qtyhand", core::Value::number(qty)}};
    for (const char* f : {"tagnum", "loc", "supnum", "desc", "units", "loc2", "catagory",
                          "supname", "type", "code", "phone"}) {
      INV_ASSIGN_OR_RETURN(core::Value v, line(f));
      values.push_back({f, std::move(v)});
    }
    // Kept so that take_back() can delete the new master; such a line has no entry in done.posted.
    INV_ASSIGN_OR_RETURN(done.master_added, session().append_now("raw", values));
    runtime().nowait_message(std::string(libs::kAddedToInventory));
    return core::Status::Ok();
  }();
  // Released only when taken here, after the append, so that no other workstation can add the same
  // item between the second seek and the append.
  if (take_header) {
    if (const core::Status released = t.unlock_header(); !released.ok() && posted.ok()) {
      return released;
    }
  }
  return posted;
}

// Reverses whatever `done` records, which may be only part of a line's work. A step that fails is
// shown and the rest are still tried.
void makercp::take_back(Received& done) {
  bind::HostCommitUi ui(runtime());
  for (const core::Status& st : libs::take_back_postings(session(), done.posted)) {
    ui.show_failure(libs::posting_failure_text(st));
  }
  for (const auto& [alias, recno] : {std::pair{"rrcp", done.receipt},
                                     std::pair{"raw", done.master_added}}) {
    // Zero means that no record was appended to that table.
    if (recno == 0) continue;
    if (const core::Status st = session().find(alias)->table().delete_record(recno); !st.ok()) {
      ui.show_failure(libs::posting_failure_text(st));
    }
  }
  // Emptied so that a second call would not reverse the same work twice.
  done = Received();
}

namespace {
// An object at namespace scope: its constructor runs during static initialisation, with no call
// from the form's own code.
const libs::DeclareForm<makercp> kDeclared("forms/makercp");
}  // namespace

}  // namespace forms
