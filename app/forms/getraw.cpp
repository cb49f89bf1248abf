/*
 * Builds five item pick lists that differ only in sort tag, leading column and the sort button
 * that counts as their own. getraw_twin makes them: it takes the shared list from item_picker,
 * then adds the key rule and the fill rules. The fill rules are a table keyed by the pop-up
 * target; plain ones copy fields of the chosen item into the target's record, while the transfer
 * ones run a step that sets memory variables.
 */
#include "app/forms/getraw.h"

#include <string>
#include <utility>
#include <vector>

#include "app/forms/item_picker.h"

namespace forms {

namespace {

using libs::at;
using libs::FillRule;

// The position in this list is the number a picker passes as `own`: 0 is forms/getraw and 4 is
// forms/getrawsp. Moving an entry means changing those calls as well.
const std::vector<libs::SortTwin>& twins() {
  static const std::vector<libs::SortTwin> t = {
      {"forms/getraw", "cmdmaterial", "\\<Material"},
      {"forms/getrawtp", "cmdtype", "\\<Type"},
      {"forms/getrawds", "cmddesc", "\\<Description"},
      {"forms/getrawsb", "cmdshelf", "S\\<helf/Bin"},
      {"forms/getrawsp", "cmdsupplier", "S\\<upplier"},
  };
  return t;
}

// Assigns the chosen row's `field` to the variable `name`, made when missing.
core::Status assign(libs::picker& p, const std::string& name, const char* field) {
  INV_ASSIGN_OR_RETURN(core::Value v, p.chosen(field));
  return p.program().vars().set_or_create(name, std::move(v));
}

// The same where the variable exists; dropped otherwise.
core::Status assign_declared(libs::picker& p, const std::string& name) {
  // A missing variable counts as success, so a form without it gets no new variable.
  if (!p.program().vars().exists(name)) return core::Status::Ok();
  return assign(p, name, "loc");
}

core::Status transfer_from(libs::picker& p) {
  INV_RETURN_IF_ERROR(assign(p, "cloct", "loc"));
  const core::Result<core::Value> amount = p.program().vars().get("amt2trx");
  // A missing or non-numeric amount counts as zero. With 12 on hand, an amount of 0 becomes 12,
  // while an amount of 5 stays 5.
  const bool zero = !amount.ok() || amount->kind() != core::ValueKind::kNumber ||
                    amount->as_number().is_zero();
  if (zero) INV_RETURN_IF_ERROR(assign(p, "amt2trx", "qtyhand"));
  return assign_declared(p, "cloc");
}

core::Status transfer_to(libs::picker& p) {
  INV_RETURN_IF_ERROR(assign(p, "nloct", "loc"));
  return assign_declared(p, "nloc");
}

using Copies = std::vector<std::pair<std::string, std::string>>;

// Pairs of (field written, item field read). The item's `acost` becomes the line's `cost`. Both
// the order line rule and the `workfile` rule start from this list.
const Copies kOrderLine = {{"loc", "loc"},   {"cost", "acost"},       {"supnum", "supnum"},
                           {"units", "units"}, {"desc", "desc"},        {"type", "type"},
                           {"stag", "stag"},   {"catagory", "catagory"}, {"loc2", "loc2"},
                           {"phone", "phone"}, {"supname", "supname"},   {"code", "code"}};

// Takes the first list by value, so kOrderLine itself does not grow.
Copies with(Copies copies, const Copies& more) {
  copies.insert(copies.end(), more.begin(), more.end());
  return copies;
}

std::vector<FillRule> fills() {
  const Copies movement = {
      {"loc", "loc"}, {"cost", "acost"}, {"supnum", "supnum"}, {"units", "units"}, {"code", "code"}};
  const Copies part = {{"loc1", "loc"}, {"cost1", "acost"}, {"desc1", "desc"}};
  const Copies part_code = {{"partcode1", "vcode"}};
  // A target such as "cmatt" also begins with "cmat", so it meets both tests. Both steps give
  // `cloc` the same `loc`, so the result does not depend on whether one or both run.
  return {
      {.target = "fxrcost.part", .copies = {{"cost", "acost"}, {"desc", "desc"}, {"code", "vcode"}}},
      {.target = "rquo.tagnum",
       .copies = {{"loc", "loc"}, {"cost", "acost"}, {"supnum", "supnum"}, {"units", "units"},
                  {"desc", "desc"}, {"type", "type"}, {"stag", "stag"}, {"code", "code"},
                  {"phone", "phone"}, {"supname", "supname"}}},
      {.target = "rord.tagnum", .copies = kOrderLine},
      {.target = "rrcp.tagnum",
       .copies = {{"loc", "loc"}, {"cost", "acost"}, {"supnum", "supnum"}, {"units", "units"},
                  {"desc", "desc"}, {"catagory", "catagory"}, {"loc2", "loc2"},
                  {"phone", "phone"}, {"supname", "supname"}, {"code", "code"}}},
      {.target = "rsal.tagnum", .copies = movement},
      {.target = "radj.tagnum", .copies = movement},
      {.test = at("cmatt", 1), .step = transfer_from},
      {.test = at("nmatt", 1), .step = transfer_to},
      {.test = at("cmat", 1), .step = [](libs::picker& p) { return assign_declared(p, "cloc"); }},
      {.test = at("nmat", 1), .step = [](libs::picker& p) { return assign_declared(p, "nloc"); }},
      {.target = "vfluid.part1", .copies = part, .copies_if_empty = part_code},
      {.target = "vjobpart.part1", .copies = part, .copies_if_empty = part_code},
      {.target = "stdpart.part1", .copies = part, .copies_if_empty = part_code},
      {.target = "workfile.tagnum",
       .copies = with(kOrderLine, {{"qtyhand", "qtyhand"},
                                   {"qtyord", "qtyord"},
                                   {"rqtyord", "rqtyord"},
                                   {"reoqty", "reoqty"}})},
      {.target = "buidet.item",
       .copies = {{"PRICE", "acost"}, {"desc", "desc"}, {"vendorno", "supnum"},
                  {"vendor", "supname"}, {"loc", "loc"}}},
  };
}

// Twin `own` of the family, in the order of `order`, led by the column of `lead`.
libs::PickerDecl getraw_twin(size_t own, const std::string& order, const std::string& lead) {
  // item_picker sets neither the key nor the fill rules, so both are added here.
  libs::PickerDecl decl =
      item_picker("Select Inventory Item", "raw2", order, libs::lead_with(item_columns("Item"), lead),
                  libs::sort_buttons(twins(), own), "forms/raw2");
  decl.key = {.field = "tagnum", .variables = {at("mat", 2), at("btag", 1), at("etag", 1)}};
  decl.fills = fills();
  return decl;
}

}  // namespace

// The one picker of the five whose sort tag and leading column have different names.
const libs::PickerDecl& getraw() {
  static const libs::PickerDecl decl = getraw_twin(0, "rtag", "tagnum");
  return decl;
}
const libs::PickerDecl& getrawtp() {
  static const libs::PickerDecl decl = getraw_twin(1, "type", "type");
  return decl;
}
const libs::PickerDecl& getrawds() {
  static const libs::PickerDecl decl = getraw_twin(2, "desc", "desc");
  return decl;
}
const libs::PickerDecl& getrawsb() {
  static const libs::PickerDecl decl = getraw_twin(3, "loc2", "loc2");
  return decl;
}
const libs::PickerDecl& getrawsp() {
  static const libs::PickerDecl decl = getraw_twin(4, "supname", "supname");
  return decl;
}

namespace {

// These run at program start and call the functions above, which copy kOrderLine into the rules.
// They have to stay below kOrderLine in this file, since objects here are built from top to
// bottom.
const libs::DeclarePicker kGetraw("forms/getraw", getraw());
const libs::DeclarePicker kByType("forms/getrawtp", getrawtp());
const libs::DeclarePicker kByDescription("forms/getrawds", getrawds());
const libs::DeclarePicker kByShelf("forms/getrawsb", getrawsb());
const libs::DeclarePicker kBySupplier("forms/getrawsp", getrawsp());

}  // namespace

}  // namespace forms
