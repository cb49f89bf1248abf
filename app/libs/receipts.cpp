/*
 * Carries received quantities from a transaction line to the stock record in raw, the order lines
 * in rord and the bar codes in rawparts. updraw1() compares the line with what it held before
 * (origtag, origloc, origqty) and posts the difference: post_found() or add_master() handles the
 * item, allocate() and give_back() the orders. subrcp() takes a whole line back out. Quantities go
 * through MasterPosting entries, and select_line() is called after work on other tables to go back
 * to the line.
 */
#include "app/libs/receipts.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/libs/messages.h"
#include "platform/core/value.h"
#include "platform/ui/control.h"

namespace libs {

namespace {

core::Value text(std::string_view s) { return core::Value::text(std::string(s)); }

const char* const kSignFields[] = {"size",       "legend",    "manuf",  "signtype",
                                   "back_color", "leg_color", "mattype"};

}  // namespace

receipt_frame::receipt_frame(Program& program, std::string name, const TransFrameDecl& decl,
                             ReceiptPosting posting)
    : trans_frame(program, std::move(name), decl), posting_(posting) {
  if (ui::Control* item = find("tagnum1")) {
    item->on_right_click = [this](const ui::MouseEvent& ev) { order_menu(ev); };
  }
}

// --- Save -------------------------------------------------------------------------

void receipt_frame::save() {
  trans_frame::save();
  if (data::Cursor* orders = session().find("rord")) {
    core::Status st = orders->set_filter("");
    // gridpop1() can leave rord in req order, so rmnum3 order without a filter is put back here.
    if (st.ok()) st = orders->set_order("rmnum3");
    if (!st.ok()) runtime().host().report_error(st.to_string());
  }
  select_line();
}

// For an unchanged item, 10 before and 15 now gives d = 5: on hand rises by 5, on order falls by 5
// and 5 is allocated to orders. With 6 now, d is -4 and each step runs the other way.
void receipt_frame::updraw1() {
  const core::Decimal zero;
  const core::Decimal r = line_number("rcvqty");
  core::Decimal o = origqty;
  const std::string item = line_text("tagnum");
  const std::string loc = line_text("loc");
  const bool moved = !core::text_equal(item, origtag) || !core::text_equal(loc, origloc);
  if (moved && !core::trim(origtag).empty()) {
    if (MasterPosting* back = post_to_item(origtag, origloc)) {
      back->add("qtyhand", zero - o).add_floored("qtyord", o, zero);
    }
    give_back(origtag, o);
    // The old item has had its full quantity undone, so the new one is posted whole: 10 of A
    // changed to 15 of B takes 10 from A and adds 15 to B.
    o = zero;
  } else if (moved) {
    // A blank origtag means there is no earlier item to undo, so origqty is not counted.
    o = zero;
  }
  if (MasterPosting* p = post_to_item(item, loc)) {
    post_found(*p, r, o);
  } else if (!core::trim(item).empty() && !core::text_equal(line_text("type"), kNoStock)) {
    add_master(r);
  }
  const core::Decimal d = r - o;
  // Orders are adjusted even when the line has no stock record; a blank item finds no order lines.
  if (d > zero) allocate(item, d);
  if (d < zero) give_back(item, zero - d);
  select_line();
  savetot();
}

void receipt_frame::post_found(MasterPosting& p, const core::Decimal& r, const core::Decimal& o) {
  const core::Decimal zero;
  data::Cursor* m = raw();
  // Reads raw's current record, which therefore has to be the one p posts to; a field that cannot
  // be read counts as blank.
  const auto master = [m](std::string_view f) {
    const core::Result<core::Value> v = m->get(f);
    return v.ok() ? *v : text("");
  };
  p.add("qtyhand", r - o).add_floored("qtyord", o - r, zero);
  // Only a posting that starts from zero stamps the receipt; a correction to an earlier quantity
  // leaves the date and quantity alone.
  if (o.is_zero()) p.set("rcvdate", line_value("rcvdate")).set("rcvqty", core::Value::number(r));
  const bool line_vendor =
      !line_number("supnum").is_zero() || !core::trim(line_text("supname")).empty();
  // A line without a supplier number or name leaves the vendor alone. Otherwise the three fields
  // are set together, so one vendor's phone does not stay beside another's name.
  if (line_vendor && (posting_.vendor_always || value_blank(master("supnum")))) {
    for (const char* f : {"supnum", "supname", "phone"}) p.set(f, line_value(f));
  }
  const core::Decimal acost = value_number(master("acost"));
  // A zero acost takes the line's cost unasked. Otherwise the prompt opens when a posting from
  // zero has a different cost and leaves stock above zero: 4 on hand plus 6 received asks, -10
  // plus 6 does not.
  if (acost.is_zero()) {
    p.set("acost", line_value("cost")).set("rtcost", line_value("cost"));
  } else if (o.is_zero() && line_number("cost") != acost &&
             value_number(master("qtyhand")) + r > zero) {
    cost_prompt(p);
  }
  p.fill("cost", line_value("cost"));
  p.fill("desc", line_value("desc")).fill("units", line_value("units"));
  for (const char* f : {"catagory", "loc2"}) {
    // Blank line values are skipped, so that set() does not wipe what the stock record holds.
    if (value_blank(line_value(f))) continue;
    if (posting_.shelf_replaces) {
      p.set(f, line_value(f));
    } else {
      p.fill(f, line_value(f));
    }
  }
  p.set("acode", text("Y"));
  if (posting_.sign_fields) {
    for (const char* f : kSignFields) p.fill(f, line_value(f));
    if (!value_blank(master("legend")) || !value_blank(line_value("legend"))) {
      p.set("anotheri", text("Y"));
    }
  }
  if (posting_.bar_codes) add_bar_code(false);
}

void receipt_frame::add_master(const core::Decimal& r) {
  const core::Value cost = line_value("cost");
  // The record is appended without quantities; these follow as a posting once its record number is
  // known.
  std::vector<data::Assignment> values = {{"tagnum", line_value("tagnum")},
                                          {"loc", line_value("loc")},
                                          {"acost", cost},
                                          {"rtcost", cost},
                                          {"cost", cost},
                                          {"acode", text("Y")}};
  for (const char* f : {"supnum", "supname", "phone", "desc", "units", "loc2", "catagory"}) {
    values.push_back({f, line_value(f)});
  }
  if (posting_.sign_fields) {
    for (const char* f : kSignFields) values.push_back({f, line_value(f)});
    if (!value_blank(line_value("legend"))) values.push_back({"anotheri", text("Y")});
  }
  const core::Result<uint32_t> added = session().append_now("raw", values);
  if (!added.ok()) {
    runtime().report_failure(name(), added.status());
    return;
  }
  if (const core::Status st = raw()->refresh(); !st.ok()) runtime().report_failure(name(), st);
  if (MasterPosting* p = post_to_record("raw", *added)) {
    p->add("qtyhand", r)
        .set("rcvqty", core::Value::number(r))
        .set("rcvdate", line_value("rcvdate"));
  }
  if (posting_.bar_codes) add_bar_code(true);
  runtime().nowait_message(std::string(kAddedToInventory));
}

void receipt_frame::add_bar_code(bool refresh_known) {
  const std::string code = line_text("tagnum2");
  data::Cursor* parts = session().find("rawparts");
  if (core::trim(code).empty() || parts == nullptr) return;
  core::Status st;
  if (!core::text_equal(parts->order(), "RAWPARTS2")) st = parts->set_order("rawparts2");
  // The code is upper-cased for the search and for the new row alike, so ab1 and AB1 meet in one
  // record.
  const core::Result<bool> found =
      st.ok() ? parts->seek(text(core::upper(code))) : core::Result<bool>(st);
  if (!found.ok()) {
    runtime().report_failure(name(), found.status());
    return;
  }
  if (!*found) {
    std::vector<data::Assignment> row = {{"tagnum2", text(core::upper(code))}};
    for (const char* f : {"tagnum", "supnum", "supname", "cost", "rcvdate"}) {
      row.push_back({f, line_value(f)});
    }
    st = parts->append(row);
  } else if (refresh_known) {
    st = parts->replace("cost", line_value("cost"));
    if (st.ok()) st = parts->replace("rcvdate", line_value("rcvdate"));
  }
  if (!st.ok()) runtime().report_failure(name(), st);
  select_line();
}

void receipt_frame::cost_prompt(MasterPosting& p) {
  data::Cursor* m = raw();
  const uint32_t recno = m->recno();
  // Noted before the prompt opens, because afterwards edits made there could not be told from
  // earlier ones.
  const std::vector<uint32_t> pending = m->pending_records();
  const bool had_pending = std::find(pending.begin(), pending.end(), recno) != pending.end();
  const auto get = [m](std::string_view f) {
    const core::Result<core::Value> v = m->get(f);
    return v.ok() ? *v : core::Value::number(core::Decimal());
  };
  const core::Value acost = get("acost");
  const core::Value rtcost = get("rtcost");
  select_line();
  (void)runtime().open_form(kCostPrompt);
  // The form may have been closed while the prompt was open, and raw may have moved; p is used
  // only once the record is current again.
  if (!is_open() || !m->go_to(recno).ok()) return;
  const core::Value new_acost = get("acost");
  const core::Value new_rtcost = get("rtcost");
  if (!values_same(new_acost, acost)) p.set("acost", new_acost);
  if (!values_same(new_rtcost, rtcost)) p.set("rtcost", new_rtcost);
  // The choice travels with the posting; raw's buffer keeps only what it held before.
  core::Status st = core::Status::Ok();
  // With nothing pending before, the whole record can be reverted; otherwise that would lose the
  // earlier edits, so just the two costs are put back.
  if (!had_pending) {
    m->revert_record(recno);
    st = m->go_to(recno);
  } else {
    st = m->replace("acost", acost);
    if (st.ok()) st = m->replace("rtcost", rtcost);
  }
  if (!st.ok()) runtime().report_failure(name(), st);
}

// --- order lines ------------------------------------------------------------------

std::vector<uint32_t> receipt_frame::order_lines(std::string_view item) {
  std::vector<uint32_t> lines;
  data::Cursor* orders = session().find("rord");
  if (orders == nullptr || core::trim(item).empty()) return lines;
  // A filter could hide some of the item's lines, and the walk below needs them next to each other
  // in rmnum3 order.
  core::Status st = orders->set_filter("");
  if (st.ok()) st = orders->set_order("rmnum3");
  if (!st.ok()) {
    runtime().report_failure(name(), st);
    return lines;
  }
  // The item's first key by its leading characters; the item is compared as a whole.
  const core::Result<bool> found =
      orders->seek(text(core::pad_right(item, kItemWidth)), data::SeekKind::kNearest);
  if (!found.ok()) {
    runtime().report_failure(name(), found.status());
    return lines;
  }
  // The nearest match may be another item, and the loop then ends at once with an empty list.
  // Numbers are collected first, so that posting to the lines does not disturb the walk.
  while (orders->on_record()) {
    const core::Result<core::Value> tag = orders->get("tagnum");
    if (!tag.ok() || tag->kind() != core::ValueKind::kText ||
        !core::text_equal(tag->as_text(), item)) {
      break;
    }
    lines.push_back(orders->recno());
    if (!orders->skip(1).ok()) break;
  }
  return lines;
}

void receipt_frame::allocate(std::string_view item, const core::Decimal& d) {
  if (!(d > core::Decimal())) return;
  // One pool serves all the postings, so the lines share d between them rather than each receiving
  // it in full.
  const auto pool = std::make_shared<core::Decimal>(d);
  for (const uint32_t recno : order_lines(item)) {
    if (MasterPosting* p = post_to_record("rord", recno)) p->credit("totrcvd", "rcvqty", pool);
  }
  select_line();
}

void receipt_frame::give_back(std::string_view item, const core::Decimal& g) {
  if (!(g > core::Decimal())) return;
  const auto pool = std::make_shared<core::Decimal>(g);
  std::vector<uint32_t> lines = order_lines(item);
  std::reverse(lines.begin(), lines.end());
  for (const uint32_t recno : lines) {
    if (MasterPosting* p = post_to_record("rord", recno)) p->debit("totrcvd", pool);
  }
  select_line();
}

// --- Delete -----------------------------------------------------------------------

void receipt_frame::subrcp() {
  const core::Decimal r = line_number("rcvqty");
  const std::string item = line_text("tagnum");
  // A no-stock line leaves raw alone here, but its orders still get the quantity back. Deleting 6
  // of a stocked item takes 6 off hand and puts 6 back on order.
  if (!core::text_equal(line_text("type"), kNoStock)) {
    if (MasterPosting* p = post_to_item(item, line_text("loc"))) {
      p->add("qtyhand", core::Decimal() - r).add_floored("qtyord", r, core::Decimal());
    }
  }
  give_back(item, r);
  select_line();
}

// --- look-up ----------------------------------------------------------------------

void receipt_frame::after_lookup(bool matched) {
  if (matched) return;
  if (!yes_no(runtime(), std::string(kAddToMasterQuestion), std::string(kNotInMasterCaption))) {
    // This type makes updraw1() skip add_master(). After a yes nothing is written here; the record
    // is made when the line is posted.
    put_line("type", text(kNoStock));
    transient(runtime(), std::string(kNotAddedToMaster));
  }
}

void receipt_frame::lookup_done() {
  ui::Control* shelf = find("loc21");
  if (shelf == nullptr) {
    redrawn();
    return;
  }
  const bool no_stock = core::text_equal(line_text("type"), kNoStock);
  // Both outcomes are set, so a line changed back to a stock item loses the earlier colour and
  // text.
  shelf->set_back_color(no_stock ? kNoStockShelf : ui::Rgb{});
  shelf->set_status_text(no_stock ? std::string(kVehicleStatus) : std::string());
  if (shelf->has_focus()) runtime().set_status_text(shelf->status_text());
  redrawn();
}

// --- the order pickers ------------------------------------------------------------

void receipt_frame::order_menu(const ui::MouseEvent& ev) {
  if (!EditMode) {
    transient(runtime(), std::string(kClickAddOrEdit));
    return;
  }
  const std::vector<std::string> bars = {std::string(kOrderByItem),
                                         std::string(kOrderByRequisition)};
  const std::optional<std::string> chosen = shortcut(runtime(), bars, ev.at);
  if (!chosen) return;
  gridpop1(*chosen == bars[0] ? 1 : 2);
}

void receipt_frame::gridpop1(int bar) {
  data::Cursor* orders = session().find("rord");
  if (orders == nullptr || (bar != 1 && bar != 2)) return;
  const ui::Control* focus = focused();
  // Stored before the picker opens, while the focus is still on this form's control.
  program().put_var("curfield", focus != nullptr ? focus->binding() : std::string());
  core::Status st = orders->set_filter(kOutstanding);
  if (st.ok()) st = orders->set_order(bar == 1 ? "rmnum3" : "req");
  if (st.ok()) st = orders->top();
  if (!st.ok()) {
    runtime().report_failure(name(), st);
    return;
  }
  (void)runtime().open_form(bar == 1 ? kOrderPicker : kOrderPicker2);
  // The form can be closed while the picker is open, and its tables and controls are then left
  // alone.
  if (!is_open()) return;
  if (const core::Status off = orders->set_filter(""); !off.ok()) {
    runtime().report_failure(name(), off);
  }
  select_line();
  refresh();
  redrawn();
}

}  // namespace libs
