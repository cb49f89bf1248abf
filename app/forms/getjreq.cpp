/*
 * Builds four pickers over the open headers of `rhead` from one template, open_requisitions(),
 * which varies the title, order and column sequence. Each public function keeps its declaration in
 * a local static, made at the first call. The sort buttons link the pickers by form name: the
 * button of the current picker re-sorts it, the others open its twins. The registrations at the
 * end use the same names.
 */
#include "app/forms/getjreq.h"

#include <string>
#include <utility>
#include <vector>

namespace forms {

namespace {

using Kind = libs::PickerButton::Kind;

// Keep these above the registrations at the end: statics of one file are initialised in order of
// definition, and building a picker copies these columns.
const libs::PickerColumn kReq = {"req", "Garage Requisition", 100};
const libs::PickerColumn kOrderedBy = {"empname", "Ordered By", 100};
const libs::PickerColumn kVendor = {"supname", "Vendor", 200};
const libs::PickerColumn kInvoice = {"comments", "Invoice", 100};
const libs::PickerColumn kDate = {"date", "Date", 100};

// The four sort buttons, each handing over to its twin except the picker's own
// (`own`, a picker name), which goes back to the top of `order`.
std::vector<libs::PickerButton> sort_buttons(const std::string& own, const std::string& order) {
  struct Sort {
    const char* name;
    const char* caption;
    const char* picker;
  };
  std::vector<libs::PickerButton> buttons;
  for (const Sort& s : {Sort{"cmdvendor", "\\<Vendor", "forms/getjreqv"},
                        Sort{"cmddate", "\\<Date", "forms/getjreqd"},
                        Sort{"cmdorderby", "\\<Ordered By", "forms/getjreqe"},
                        Sort{"cmdgarreq", "\\<Garage Req.", "forms/getjreq"}}) {
    // For `own` "forms/getjreqd" the Date button is the one that reorders, by "date"; the other
    // three hand over. A name that matches no entry would leave the picker without a reorder
    // button.
    if (own == s.picker) {
      buttons.push_back({.kind = Kind::kReorder, .name = s.name, .caption = s.caption, .tag = order});
    } else {
      buttons.push_back({.kind = Kind::kHandOver, .name = s.name, .caption = s.caption, .twin = s.picker});
    }
  }
  return buttons;
}

libs::PickerDecl open_requisitions(const std::string& own, std::string by, std::string order,
                                   std::vector<libs::PickerColumn> columns) {
  std::vector<libs::FillRule> fills;
  for (const char* line : {"rquo", "rord", "rrcp"}) {
    fills.push_back({.target = std::string(line) + ".req",
                     .copies = {{"accntreq", "accntreq"}, {"pono", "pono"}}});
  }
  // `order` is copied here, not moved, because sort_buttons() reads it further down; the
  // initialisers are evaluated in the order written.
  return {
      .caption = "Select Garage Requisition",
      .title = "Select Garage Requisition by " + std::move(by),
      .table = "rhead",
      .alias = "rhead2",
      .order = order,
      .filter = "stat != \"Y\"",
      .columns = std::move(columns),
      .buttons = sort_buttons(own, order),
      .buttons_label = "Sort by:",
      .key = {.field = "req", .variables = {libs::at("req", 3), libs::at("req", 2)}},
      .fills = std::move(fills),
      .width = 640,
  };
}

}  // namespace

const libs::PickerDecl& getjreq() {
  static const libs::PickerDecl decl = open_requisitions(
      "forms/getjreq", "Garage Requisition #", "req", {kReq, kOrderedBy, kVendor, kInvoice, kDate});
  return decl;
}

const libs::PickerDecl& getjreqd() {
  static const libs::PickerDecl decl = open_requisitions(
      "forms/getjreqd", "Date", "date", {kDate, kOrderedBy, kVendor, kInvoice, kReq});
  return decl;
}

const libs::PickerDecl& getjreqe() {
  static const libs::PickerDecl decl = open_requisitions(
      "forms/getjreqe", "Ordered By", "empname", {kOrderedBy, kReq, kVendor, kInvoice, kDate});
  return decl;
}

const libs::PickerDecl& getjreqv() {
  static const libs::PickerDecl decl = open_requisitions(
      "forms/getjreqv", "Vendor", "supname", {kVendor, kOrderedBy, kReq, kInvoice, kDate});
  return decl;
}

namespace {

// A name here must equal the one passed as `own` and the one listed in sort_buttons(), or the
// hand-over buttons would point elsewhere.
const libs::DeclarePicker kByNumber("forms/getjreq", getjreq());
const libs::DeclarePicker kByDate("forms/getjreqd", getjreqd());
const libs::DeclarePicker kByOrderedBy("forms/getjreqe", getjreqe());
const libs::DeclarePicker kByVendor("forms/getjreqv", getjreqv());

}  // namespace

}  // namespace forms
