/*
 * Shows the order lines of the current requisition in a list and, when the approval list is left
 * other than by Escape, turns the approval flags into quantities and a total. `viewreq2` notes the
 * flags, opens the list, then calls either `restore_flags` or `approval_pass`; `viewreqo` shows
 * the approved lines and does neither. The approval works on the caller's own session, where
 * `rhead`, `rord` and `raw` must be open, and the helpers give back the order, filter and position
 * they change there.
 */
#include "app/temp/viewreq2.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/form.h"
#include "app/libs/history_view.h"
#include "platform/core/decimal.h"
#include "platform/core/value.h"

namespace temp {

namespace {

constexpr std::string_view kTitle = "ORDERS ON REQUISITION - PRESS ESC TO QUIT or CTRL+W TO SAVE";

libs::HistoryViewDecl order_lines(std::string name, std::vector<libs::BrowseColumnDecl> columns,
                                  std::string condition) {
  return {.name = std::move(name),
          .title = std::string(kTitle),
          .table = "rord",
          .own_alias = "rordview",
          .order = "req",
          .columns = std::move(columns),
          .master = "rhead",
          .match = {"req"},
          .condition = std::move(condition),
          .layout = "viewreqo"};
}

const libs::HistoryViewDecl& approval_list() {
  static const libs::HistoryViewDecl decl = order_lines("viewreq2",
                                                        {{"approved", "F=Not Approved"},
                                                         {"tagnum", "Item", true},
                                                         {"rcvqty", "Qty", true},
                                                         {"cost", "", true},
                                                         {"desc", "", true}},
                                                        "");
  return decl;
}

const libs::HistoryViewDecl& approved_lines() {
  static const libs::HistoryViewDecl decl = order_lines(
      "viewreqo",
      {{"tagnum", "Item", true}, {"rcvqty", "Qty", true}, {"cost", "", true}, {"desc", "", true}},
      "approved");
  return decl;
}

core::Result<data::Cursor*> open_view(data::Session& session, std::string_view alias) {
  data::Cursor* c = session.find(alias);
  if (c == nullptr) return core::Status::NotFound("The table " + std::string(alias) + " is not open");
  return c;
}

// Runs `body` on each order line of the requisition `req` in `lines` (order `req`, no
// filter for the walk), the view's order, filter and position given back afterwards.
core::Status for_each_line(data::Session& session, data::Cursor& lines, const core::Value& req,
                           const std::function<core::Status(data::Cursor&)>& body) {
  const libs::PrivateView keep(session, &lines);
  INV_RETURN_IF_ERROR(lines.set_order("req"));
  // A filter left on by the caller could hide lines, and those would be missed by both the noted
  // flags and the total.
  INV_RETURN_IF_ERROR(lines.set_filter(""));
  INV_ASSIGN_OR_RETURN(bool on_line, lines.seek(req));
  // Stops at the first record whose `req` differs, which the `req` order makes the end of the
  // group. `body` must leave the cursor on its line, since the skip starts from there.
  while (on_line) {
    INV_RETURN_IF_ERROR(body(lines));
    INV_RETURN_IF_ERROR(lines.skip(1));
    if (!lines.on_record()) break;
    INV_ASSIGN_OR_RETURN(const core::Value next, lines.get("req"));
    on_line = core::text_equal(next.as_text(), req.as_text());
  }
  return core::Status::Ok();
}

bool is_true(const core::Value& v) { return v.kind() == core::ValueKind::kLogical && v.as_logical(); }

// The approval flags of the requisition's lines as they stand, and whether each line
// had a pending change then.
struct Flag {
  uint32_t recno;
  bool approved;
  bool pending;
};

core::Result<std::vector<Flag>> flags(data::Session& session, data::Cursor& lines,
                                      const core::Value& req) {
  // Read once before the walk, so that a line edited earlier by the caller can be told apart from
  // one that only the list changes.
  const std::vector<uint32_t> pending = lines.pending_records();
  std::vector<Flag> out;
  const auto note = [&](data::Cursor& c) -> core::Status {
    INV_ASSIGN_OR_RETURN(const core::Value v, c.get("approved"));
    const bool was_pending = std::find(pending.begin(), pending.end(), c.recno()) != pending.end();
    out.push_back({c.recno(), is_true(v), was_pending});
    return core::Status::Ok();
  };
  INV_RETURN_IF_ERROR(for_each_line(session, lines, req, note));
  return out;
}

// Puts the flags of `before` back: a line whose only pending change is the list's has
// that change discarded, another gets its flag stored back.
core::Status restore_flags(data::Session& session, data::Cursor& lines,
                           const std::vector<Flag>& before) {
  const libs::PrivateView keep(session, &lines);
  for (const Flag& f : before) {
    INV_RETURN_IF_ERROR(lines.go_to(f.recno));
    INV_ASSIGN_OR_RETURN(const core::Value now, lines.get("approved"));
    // A line whose flag ended where it began is left alone, which keeps the caller's earlier edits
    // to it.
    if (is_true(now) == f.approved) continue;
    // With nothing pending before the list, reverting the record loses only the list's changes. A
    // line with an earlier edit, say to its quantity, would lose that too, so just its flag is
    // written.
    if (!f.pending) {
      lines.revert_record(f.recno);
    } else {
      INV_RETURN_IF_ERROR(lines.replace("approved", core::Value::logical(f.approved)));
    }
  }
  return core::Status::Ok();
}

}  // namespace

// Walks the lines once, adding quantity times cost for approved ones and zeroing the quantity of
// the rest. A second run deducts nothing more for a line still unapproved, because its `rcvqty` is
// then 0.
core::Status approval_pass(data::Session& session) {
  INV_ASSIGN_OR_RETURN(data::Cursor* header, open_view(session, "rhead"));
  INV_ASSIGN_OR_RETURN(data::Cursor* lines, open_view(session, "rord"));
  INV_ASSIGN_OR_RETURN(data::Cursor* raw, open_view(session, "raw"));
  if (!header->on_record()) return core::Status::NotFound("No garage requisition is current");
  INV_ASSIGN_OR_RETURN(const core::Value req, header->get("req"));
  const libs::PrivateView keep_raw(session, raw);
  INV_RETURN_IF_ERROR(raw->set_order("rtag"));
  INV_RETURN_IF_ERROR(raw->set_filter(""));

  core::Decimal total;
  const auto pass = [&](data::Cursor& line) -> core::Status {
    INV_ASSIGN_OR_RETURN(const core::Value approved, line.get("approved"));
    INV_ASSIGN_OR_RETURN(const core::Value qty_value, line.get("rcvqty"));
    INV_ASSIGN_OR_RETURN(const core::Decimal qty, qty_value.to_decimal());
    if (is_true(approved)) {
      INV_ASSIGN_OR_RETURN(const core::Value cost_value, line.get("cost"));
      INV_ASSIGN_OR_RETURN(const core::Decimal cost, cost_value.to_decimal());
      INV_ASSIGN_OR_RETURN(const core::Decimal amount, core::Decimal::checked_mul(qty, cost));
      INV_ASSIGN_OR_RETURN(total, core::Decimal::checked_add(total, amount));
      return core::Status::Ok();
    }
    // `qty` was read above, so zeroing the field here does not lose the figure to be taken off
    // `qtyord`.
    INV_RETURN_IF_ERROR(line.replace("rcvqty", core::Value::number(core::Decimal())));
    INV_ASSIGN_OR_RETURN(const core::Value item, line.get("tagnum"));
    INV_ASSIGN_OR_RETURN(const core::Value loc, line.get("loc"));
    // The key is 18 characters of item followed by 10 of location, 28 in all; padding keeps the
    // location at a fixed offset when the item is shorter.
    INV_ASSIGN_OR_RETURN(const bool kept,
                         raw->seek(core::Value::text(core::pad_right(item.as_text(), 18) +
                                                     core::pad_right(loc.as_text(), 10))));
    if (!kept) return core::Status::Ok();
    INV_ASSIGN_OR_RETURN(const core::Value on_order, raw->get("qtyord"));
    INV_ASSIGN_OR_RETURN(const core::Decimal before, on_order.to_decimal());
    INV_ASSIGN_OR_RETURN(core::Decimal after, core::Decimal::checked_add(before, -qty));
    // An item with 12 on order and an unapproved line of 5 goes to 7; with 3 on order, 3 - 5 = -2
    // is stored as 0.
    if (after < core::Decimal()) after = core::Decimal();
    return raw->replace("qtyord", core::Value::number(after));
  };
  INV_RETURN_IF_ERROR(for_each_line(session, *lines, req, pass));
  // Rounded once, after summing: two lines of 0.004 give 0.008 and so 0.01, where rounding each
  // would give 0.00. With no approved line the amount becomes 0.
  return header->replace("amount", core::Value::number(total.rounded(2)));
}

core::Status viewreq2(libs::Program& program) {
  data::Session& session = libs::caller_session(program);
  data::Cursor* header = session.find("rhead");
  if (header == nullptr || !header->on_record()) return core::Status::Ok();
  INV_ASSIGN_OR_RETURN(data::Cursor* lines, open_view(session, "rord"));
  // Checked before the list opens, so a missing `raw` does not surface only after the user has
  // made choices.
  INV_RETURN_IF_ERROR(open_view(session, "raw").status());
  INV_ASSIGN_OR_RETURN(const core::Value req, header->get("req"));
  INV_ASSIGN_OR_RETURN(const std::vector<Flag> before, flags(session, *lines, req));
  ui::BrowseExit exit = ui::BrowseExit::kEscape;
  INV_RETURN_IF_ERROR(libs::history_view(program, approval_list(), &exit));
  if (exit == ui::BrowseExit::kEscape) return restore_flags(session, *lines, before);
  return approval_pass(session);
}

core::Status viewreqo(libs::Program& program) { return libs::history_view(program, approved_lines()); }

namespace {

const libs::DeclareRoutine kApproval("temp/viewreq2", [](libs::Program& p) { return viewreq2(p); });
const libs::DeclareRoutine kApproved("temp/viewreqo", [](libs::Program& p) { return viewreqo(p); });

}  // namespace

}  // namespace temp
