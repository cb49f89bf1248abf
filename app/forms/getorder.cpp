/*
 * Offers the order lines of `rord` as a pick list and copies a chosen one into the receipt line
 * `rrcp`. Two thin classes share one list class and differ only in the column declaration they
 * hand it. A double click goes to `take`, which moves the caller's `rord` to the chosen record
 * before fill_receipt reads it, so the receipt is filled from the caller's cursor and not from the
 * list's. The list closes only after these steps succeeded.
 */
#include "app/forms/getorder.h"

#include <string>
#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/messages.h"
#include "app/libs/picker.h"
#include "app/libs/postings.h"
#include "platform/core/value.h"

namespace forms {

namespace {

constexpr const char* kItemField = "rrcp.tagnum";

// Receipt line fields taken from the order line's field of the same name, in order.
const char* const kCopied[] = {"tagnum", "loc",     "cost",  "supnum", "units",
                               "desc",   "supname", "phone", "loc2",   "catagory"};
// Written after the quantity, so a failure there leaves these four as they were.
const char* const kCopiedAfterQuantity[] = {"type", "req", "accntreq", "code"};

// The list of both pickers; they differ only in their declarations.
class order_list : public libs::picker {
 public:
  order_list(libs::Program& program, std::string name, const libs::PickerDecl& decl)
      : picker(program, std::move(name), decl) {
    list()->on_double_click = [this] { take(); };
  }

  static const libs::PickerDecl& by_item();
  static const libs::PickerDecl& by_requisition();

 private:
  static libs::PickerDecl declaration(bool requisition_first);

  void take() {
    data::Cursor* row = view();
    data::Cursor* orders = caller_view();
    // With no row under the highlight, as in an empty list, or no order view in the calling form,
    // the click does nothing and the list stays open.
    if (row == nullptr || !row->on_record() || orders == nullptr) return;
    // The record number carries the choice over from the list's view to the caller's own.
    core::Status st = orders->go_to(row->recno());
    if (st.ok() && core::trim_right(program().text_var("curfield")) == kItemField) {
      st = fill_receipt(session(), *orders);
    }
    // On a failure the list stays open behind the message; the caller's order may already have
    // moved and some receipt fields may already be written.
    if (!st.ok()) {
      libs::stop_box(runtime(), st.message(), decl().caption);
      return;
    }
    release();
  }
};

libs::PickerButton sort_by(std::string name, std::string caption, std::string tag) {
  return {.kind = libs::PickerButton::Kind::kReorder,
          .name = std::move(name),
          .caption = std::move(caption),
          .tag = std::move(tag)};
}

libs::PickerDecl order_list::declaration(bool requisition_first) {
  std::vector<libs::PickerColumn> columns = {
      {"tagnum", "Item", 75},    {"loc", "Location", 50},    {"desc", "Description", 100},
      {"rcvdate", "Date", 50},   {"supname", "Vendor", 100}, {"rcvqty", "Qty ", 50},
      {"cost", "Cost", 50},      {"units", "Units", 50},     {"type", "Type", 50},
      {"req", "Garage Req.", 75}};
  if (requisition_first) columns = libs::lead_with(std::move(columns), "req");
  return {.caption = "Select Order",
          .title = "Select Order",
          .table = "rord",
          .alias = "rord",
          .columns = std::move(columns),
          .buttons = {sort_by("cmditem", "Inventory Item", "rmnum3"),
                      sort_by("cmdvendor", "Vendor Name", "supname"),
                      sort_by("cmddate", "Date Of Order", "orddat"),
                      sort_by("cmdreq", "Garage Requisition", "req")},
          .buttons_label = "Sort List by:",
          .key = {.field = "tagnum"},
          .follow_caller = true,
          .width = 760};
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid after a window closes.
const libs::PickerDecl& order_list::by_item() {
  static const libs::PickerDecl d = declaration(false);
  return d;
}

const libs::PickerDecl& order_list::by_requisition() {
  static const libs::PickerDecl d = declaration(true);
  return d;
}

class getorder : public order_list {
 public:
  getorder(libs::Program& program, std::string name)
      : order_list(program, std::move(name), by_item()) {}
};

class getord2 : public order_list {
 public:
  getord2(libs::Program& program, std::string name)
      : order_list(program, std::move(name), by_requisition()) {}
};

const libs::DeclareForm<getorder> kByItem("forms/getorder");
const libs::DeclareForm<getord2> kByRequisition("forms/getord2");

}  // namespace

core::Status fill_receipt(data::Session& session, data::Cursor& order) {
  const auto copy = [&](const char* field) -> core::Status {
    INV_ASSIGN_OR_RETURN(const core::Value v, order.get(field));
    return session.replace(std::string("rrcp.") + field, v);
  };
  for (const char* f : kCopied) INV_RETURN_IF_ERROR(copy(f));
  INV_ASSIGN_OR_RETURN(const core::Value ordered, order.get("rcvqty"));
  INV_ASSIGN_OR_RETURN(const core::Value received, order.get("totrcvd"));
  INV_ASSIGN_OR_RETURN(const core::Value typed, session.get("rrcp.rcvqty"));
  // An order of 10 with 4 received and 2 already on the receipt line gives 10 - 4 + 2 = 8. The
  // line's own quantity has to be read before the replace below overwrites it.
  const core::Decimal qty =
      libs::value_number(ordered) - libs::value_number(received) + libs::value_number(typed);
  INV_RETURN_IF_ERROR(session.replace("rrcp.rcvqty", core::Value::number(qty)));
  for (const char* f : kCopiedAfterQuantity) INV_RETURN_IF_ERROR(copy(f));
  return core::Status::Ok();
}

}  // namespace forms
