/*
 * Builds the materials picker in five sort orders on the shared item_picker base and supplies the
 * key tests and fill rules, which the sign-inventory pickers also use. getmat_twin() takes a
 * position in twins(), a tag and a leading column, then adds the key and fills to the base
 * declaration. After a choice the item number goes to the target and the rule for that target, if
 * there is one, copies further fields of the chosen row.
 */
#include "app/forms/getmatgp.h"

#include <string>
#include <utility>
#include <vector>

#include "app/forms/item_picker.h"
#include "platform/core/decimal.h"

namespace forms {

namespace {

using libs::at;
using libs::FillRule;
using Copies = std::vector<std::pair<std::string, std::string>>;

// The position in this list is a picker's identity: getmatgp() passes 0, getmattp() 1 and so on,
// so entries and the callers' numbers must move together. Only the first entry names a re-sort
// tag, since that picker opens in `tagnum` but its own button sorts by `rtag`.
const std::vector<libs::SortTwin>& twins() {
  static const std::vector<libs::SortTwin> t = {
      {"forms/getmatgp", "cmdmaterial", "\\<Material", "rtag"},
      {"forms/getmattp", "cmdtype", "\\<Type"},
      {"forms/getmatds", "cmddesc", "\\<Description"},
      {"forms/getmatsb", "cmdshelf", "S\\<helf/Bin"},
      {"forms/getmatsp", "cmdsupplier", "S\\<upplier"},
  };
  return t;
}

// fuel = fuelqty x the fuelunit just filled, rounded to the field.
core::Status fuel_cost(libs::picker& p) {
  // Reads both factors back from the current session record, so it must run after the rule has
  // copied `fuelunit`: a quantity of 10 at a new unit cost of 2.5 stores 25.
  INV_ASSIGN_OR_RETURN(const core::Value qty, p.session().get("rm3det.fuelqty"));
  INV_ASSIGN_OR_RETURN(const core::Value unit, p.session().get("rm3det.fuelunit"));
  // A factor that is not a number stops here, before as_number(), and `fuel` keeps its old value.
  if (qty.kind() != core::ValueKind::kNumber || unit.kind() != core::ValueKind::kNumber) {
    return core::Status::InvalidArgument("Data type mismatch");
  }
  return p.session().replace("rm3det.fuel",
                             core::Value::number(qty.as_number() * unit.as_number()));
}

libs::PickerDecl getmat_twin(size_t own, const std::string& order, const std::string& lead) {
  libs::PickerDecl decl = item_picker("Select Materials", "rawpop", order,
                                      libs::lead_with(item_columns("Material"), lead),
                                      libs::sort_buttons(twins(), own), "forms/raw3");
  decl.key = {.field = "tagnum", .variables = materials_variables()};
  decl.fills = materials_fills(false);
  return decl;
}

}  // namespace

// Only a dotted target needs these tests: "m.mat1" has "mat" from position 3 and is assigned,
// whereas "rm3det.mat1" has it from 8 and is written as a field.
std::vector<libs::TargetTest> materials_variables() {
  return {at("mat", 2),  at("part", 2),      at("cd", 2),         at("item", 2),
          at("mat", 3),  at("materialb", 1), at("materiale", 1)};
}

std::vector<FillRule> materials_fills(bool sign_inventory) {
  const Copies part = {{"loc1", "loc"}, {"cost1", "acost"}, {"desc1", "desc"}};
  const Copies work = {{"loc", "loc"}, {"ucost", "acost"}, {"idesc", "desc"}};
  const Copies mat1 = {{"mat1loc", "loc"}, {"mat1cost", "acost"}};
  // A copy, because `work` itself must stay without `idesc2` for the "ttranpay.item" and
  // "qmquote.item" rules.
  Copies trip = work;
  if (!sign_inventory) trip.push_back({"idesc2", "comments"});
  std::vector<FillRule> fills;
  if (!sign_inventory) {
    fills.push_back({.target = "signmat.tagnum",
                     .copies = {{"loc", "loc"}, {"cost", "acost"}, {"supnum", "supnum"},
                                {"units", "units"}, {"desc", "desc"}}});
  }
  fills.push_back({.target = "rsal.tagnum",
                   .copies = {{"loc", "loc"}, {"cost", "acost"}, {"supnum", "supnum"},
                              {"units", "units"}, {"desc1", "desc"}}});
  fills.push_back({.target = "rm3det.mat1", .copies = mat1});
  // For n = 3 the target "rm3time.mat3" takes mat3loc and mat3cost.
  for (int n = 1; n <= 5; ++n) {
    const std::string mat = "mat" + std::to_string(n);
    fills.push_back({.target = "rm3time." + mat,
                     .copies = {{mat + "loc", "loc"}, {mat + "cost", "acost"}}});
  }
  fills.push_back({.target = "ttran2.item", .copies = trip});
  fills.push_back({.target = "ttran.item", .copies = trip});
  fills.push_back({.target = "wodetail.mat1", .copies = mat1});
  fills.push_back({.target = "vehparts.part1", .copies = part});
  fills.push_back({.target = "vfluid.part1", .copies = part});
  fills.push_back(
      {.target = "vjobpart.part1", .copies = part, .copies_if_empty = {{"partcode1", "vcode"}}});
  fills.push_back({.target = "ttranpay.item", .copies = work});
  fills.push_back({.target = "rm3det.fuelpart",
                   .copies = {{"fuelunit", "acost"}},
                   .copies_if_empty = {{"fxrcode", "vcode"}},
                   .step = fuel_cost});
  fills.push_back({.target = "kvtfmast.material", .copies = {{"location", "loc"}}});
  if (!sign_inventory) fills.push_back({.target = "qmquote.item", .copies = work});
  return fills;
}

const libs::PickerDecl& getmatgp() {
  static const libs::PickerDecl decl = getmat_twin(0, "tagnum", "tagnum");
  return decl;
}
const libs::PickerDecl& getmattp() {
  static const libs::PickerDecl decl = getmat_twin(1, "type", "type");
  return decl;
}
const libs::PickerDecl& getmatds() {
  static const libs::PickerDecl decl = getmat_twin(2, "desc", "desc");
  return decl;
}
const libs::PickerDecl& getmatsb() {
  static const libs::PickerDecl decl = getmat_twin(3, "loc2", "loc2");
  return decl;
}
const libs::PickerDecl& getmatsp() {
  static const libs::PickerDecl decl = getmat_twin(4, "supname", "supname");
  return decl;
}

namespace {

const libs::DeclarePicker kGetmatgp("forms/getmatgp", getmatgp());
const libs::DeclarePicker kByType("forms/getmattp", getmattp());
const libs::DeclarePicker kByDescription("forms/getmatds", getmatds());
const libs::DeclarePicker kByShelf("forms/getmatsb", getmatsb());
const libs::DeclarePicker kBySupplier("forms/getmatsp", getmatsp());

}  // namespace

}  // namespace forms
