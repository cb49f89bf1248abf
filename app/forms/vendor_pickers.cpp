/*
 * Builds the declarations of six vendor pickers and registers them under their form names when the
 * program starts. A declaration joins the list's columns and order with a key rule, which says
 * what the chosen vendor writes into the pop-up target, and, for the number and name pickers, fill
 * rows that write the companion fields beside it. The helpers at the top assemble those rows from
 * pairs of names. The two name pickers come from one builder with a flag, so a change there
 * reaches both. The declarations are function-local statics, built on first use and handed out by
 * reference.
 */
#include "app/forms/vendor_pickers.h"

#include <string>
#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "platform/core/decimal.h"
#include "platform/core/value.h"

namespace forms {

namespace {

using libs::at;
using libs::exact;
using Pairs = std::vector<std::pair<std::string, std::string>>;

const char* const kCaption = "Select Vendor";
// Goes to the number picker and the two name pickers; the contact, phone and employee declarations
// set no filter.
const char* const kActive = "acode = 'Y'";
constexpr int kWidth = 900;

// Pairs read caller's field first, vendor's column second. The names are equal here, so the order
// shows only in pairs such as `supname` from `supnam`; swapping the two would reverse the copy.
const Pairs kAddress = {{"ad1", "ad1"}, {"ad2", "ad2"}, {"city", "city"}, {"state", "state"},
                        {"zip", "zip"}};
// Passed as `if_empty`, apart from the unconditional copies, so that an account already entered in
// `code` survives the choice of a vendor.
const Pairs kAccountIfBlank = {{"code", "account"}};

// Takes `a` by value and appends to that copy, so shared lists such as `kAddress` stay as they are
// when several rows are built from them.
Pairs join(Pairs a, const Pairs& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The same row for each target of `targets`.
void rows(std::vector<libs::FillRule>& fills, std::vector<std::string> targets, const Pairs& copies,
          const Pairs& if_empty = {}) {
  // The target names are moved out of the by-value vector, while both pair lists are copied
  // because the next target needs them again. One rule is pushed per target, in the order given.
  for (std::string& t : targets) {
    fills.push_back({.target = std::move(t), .copies = copies, .copies_if_empty = if_empty});
  }
}

// Fields of the chosen vendor assigned to variables, for the targets `test` matches.
libs::FillRule variables_row(libs::TargetTest test, Pairs variables) {
  // Variables have no alias and field to copy into, so this row carries a step in place of
  // `copies`. The lambda owns its list of pairs, which must outlive this call because the step
  // runs when a vendor is chosen.
  return {.test = std::move(test),
          .step = [variables = std::move(variables)](libs::picker& p) -> core::Status {
            // Assignments run in list order and stop at the first failure, which is returned;
            // variables set before it keep their new values.
            for (const auto& [variable, from] : variables) {
              INV_ASSIGN_OR_RETURN(core::Value v, p.chosen(from));
              INV_RETURN_IF_ERROR(p.program().vars().set_or_create(variable, std::move(v)));
            }
            return core::Status::Ok();
          }};
}

// A sibling caller's vendor number and code, in place of the target.
std::vector<libs::KeyInstead> number_pairs() {
  // Used by both key rules, so a sibling's `cnum` or `nnum` receives number and code even when the
  // user picks by name. In the number picker `cnum` also has `num` at 2, which is why it needs an
  // entry under `instead`.
  return {{at("cnum", 1), {{"cnum", "vendorno"}, {"ccode", "vend14c"}}},
          {at("nnum", 1), {{"nnum", "vendorno"}, {"ncode", "vend14c"}}}};
}

// The key rule writes the number, so these rows hold just what goes with it. For `raw.supnum` the
// key puts `vendorno` in the target; the row then names `supname` from `supnam`, `phone` from
// `hphone`, and `code` from `account` while `code` is blank.
std::vector<libs::FillRule> by_number_fills() {
  std::vector<libs::FillRule> f;
  const Pairs name = {{"supname", "supnam"}};
  const Pairs name_phone = {{"supname", "supnam"}, {"phone", "hphone"}};
  rows(f, {"rquo.supnum", "rord.supnum", "rrcp.supnum"}, name_phone);
  rows(f, {"rhead.supnum", "rawparts.supnum"}, name);
  rows(f, {"raw.supnum", "raw2.supnum"}, name_phone, kAccountIfBlank);
  rows(f, {"rawpop.supnum", "workfile.supnum"}, name_phone);
  rows(f, {"bu2.vendorno", "butran.vendorno"},
       join({{"vend14c", "vend14c"}, {"vendor", "supnam"}}, kAddress), kAccountIfBlank);
  rows(f, {"butran.shipto"}, {{"shipname", "supnam"}});
  rows(f, {"rm3det.vendorno"}, {{"vendnam", "supnam"}});
  rows(f, {"rm3head.vendorno"},
       join(join({{"vendnam", "supnam"}}, kAddress),
            {{"fname", "fname"}, {"lname", "lname"}, {"phone", "hphone"}}));
  rows(f, {"mtable.vendorno"}, {{"vendor", "supnam"}});
  rows(f, {"buinv.vendorno"}, {{"vend14c", "vend14c"}, {"vendor", "supnam"}});
  // Works together with the key rule: the variable `dsupnum` has `sup` at 2, so the key assigns
  // the number, and it has `dsup` at 1, so this row adds the name and phone.
  f.push_back(variables_row(at("dsup", 1), {{"dsupname", "supnam"}, {"dphone", "hphone"}}));
  return f;
}

// The budget table's custom codes come with the vendor when it has a category.
core::Status custom_codes(libs::picker& p) {
  INV_ASSIGN_OR_RETURN(core::Value category, p.chosen("customn"));
  // A category that is null, not a number, zero or negative ends the step successfully, with both
  // custom codes of `bu2` left as they were.
  if (category.kind() != core::ValueKind::kNumber || category.as_number().sign() <= 0) {
    return core::Status::Ok();
  }
  // Read before the first replace, so a failed read leaves `bu2.custom` and `bu2.custom2`
  // unchanged as a pair.
  INV_ASSIGN_OR_RETURN(core::Value classification, p.chosen("custom2n"));
  INV_RETURN_IF_ERROR(p.session().replace("bu2.custom", category));
  return p.session().replace("bu2.custom2", classification);
}

// The counterpart of `by_number_fills`: the key rule writes the name and the rows bring the
// number. A caller's table that is offered both ways needs a row in each function, or number and
// name drift apart.
std::vector<libs::FillRule> by_name_fills() {
  std::vector<libs::FillRule> f;
  const Pairs number = {{"supnum", "vendorno"}};
  const Pairs number_phone = {{"supnum", "vendorno"}, {"phone", "hphone"}};
  const Pairs budget = join({{"vend14c", "vend14c"}, {"vendorno", "vendorno"}}, kAddress);
  rows(f, {"rquo.supname", "rord.supname", "rrcp.supname"}, number_phone);
  rows(f, {"rhead.supname", "rawparts.supname"}, number);
  rows(f, {"raw.supname", "raw2.supname"}, number_phone, kAccountIfBlank);
  rows(f, {"rawpop.supname", "workfile.supname"}, number_phone);
  rows(f, {"bu2.vendor"}, budget, kAccountIfBlank);
  // `back()` is the `bu2.vendor` rule because the call just above pushes a single row. Keep the
  // two lines together; with a second target in that call, only the last one would get the step.
  f.back().step = custom_codes;
  rows(f, {"butran.vendor"}, budget, kAccountIfBlank);
  rows(f, {"rm3det.vendnam", "buinv.vendor", "mtable.vendor"}, {{"vendorno", "vendorno"}});
  rows(f, {"rm3head.vendnam"},
       join(join({{"vendorno", "vendorno"}}, kAddress),
            {{"fname", "fname"}, {"lname", "lname"}, {"phone", "hphone"}}));
  // Here the target is the number field itself. `by_name_key` writes nothing to it, so this row
  // has to supply `vendorno` as well as the code and name; without the row the choice would leave
  // the target unchanged.
  rows(f, {"buinv.vendorno"},
       {{"vendorno", "vendorno"}, {"vend14c", "vend14c"}, {"vendor", "supnam"}});
  // A variable `dsupname` has `supnam` at 2, so the key assigns the name, while this row sets
  // `dsupnum` and `dphone`.
  f.push_back(variables_row(at("dsup", 1), {{"dsupnum", "vendorno"}, {"dphone", "hphone"}}));
  rows(f, {"townr.tname"},
       join(kAddress, {{"phone", "hphone"}, {"fax", "fax"}, {"email", "email"},
                       {"mcode", "mcode"}, {"fedid", "fedid"}}));
  // The row lists the target `odepart` too, with the same `supnam` the key rule uses, so both
  // agree on its value.
  rows(f, {"vjobout.odepart"},
       {{"odepart", "supnam"}, {"oaddress1", "ad1"}, {"oaddress2", "ad2"}, {"ocity", "city"},
        {"ostate", "state"}, {"ozip", "zip"}, {"vendorno", "vendorno"}});
  // Three vendor phones go to three permit fields: `hphone` to `chphone`, `wphone` to `cwphone`
  // and `phone` to `ccphone`. The vendor's number is not copied.
  rows(f, {"permits.contractor"},
       {{"cad1", "ad1"}, {"cad2", "ad2"}, {"ccity", "city"}, {"cstate", "state"},
        {"czip", "zip"}, {"chphone", "hphone"}, {"cwphone", "wphone"}, {"ccphone", "phone"},
        {"cemail", "email"}});
  return f;
}

libs::KeyRule by_name_key() {
  libs::KeyRule key = {.field = "supnam",
                       .variables = {at("supnam", 2), at("supnm", 2), at("vendn", 2)},
                       .instead = number_pairs()};
  // The empty pair list means that nothing is written in place of the target. It keeps a vendor
  // name out of a number field, and depends on the `buinv.vendorno` row in `by_name_fills`.
  key.instead.push_back({exact("buinv.vendorno"), {}});
  return key;
}

// The list of the by-name twins: `first` the column the list sorts by.
std::vector<libs::PickerColumn> by_name_columns(bool previous_first) {
  libs::PickerColumn name = {"supnam", "Vendor Name", 300};
  libs::PickerColumn previous = {"oldname", "Previously Known As", 300};
  // Both columns are copied, since either may stand first; the remaining columns follow in a fixed
  // order for both twins.
  std::vector<libs::PickerColumn> c = {previous_first ? previous : name,
                                       previous_first ? name : previous};
  for (libs::PickerColumn more : std::vector<libs::PickerColumn>{{"contact", "Contact", 200},
                                                                  {"compdate", "Compliance Date"},
                                                                  {"vendorno", "Vendor #"},
                                                                  {"hphone", "Phone"}}) {
    c.push_back(std::move(more));
  }
  return c;
}

libs::PickerDecl by_name(bool previous) {
  using Kind = libs::PickerButton::Kind;
  // The column a picker already sorts by gets the reorder button, the other one the hand-over
  // button. With `previous` true, "Vendor Name" hands over to `forms/getname` and "Previously
  // Known As" reorders by `pname`; with false the roles swap.
  libs::PickerButton name = {previous ? Kind::kHandOver : Kind::kReorder, "cmdname",
                             "Vendor Name", "name8", "forms/getname"};
  libs::PickerButton old = {previous ? Kind::kReorder : Kind::kHandOver, "cmdprevious",
                            "Previously Known As", "pname", "forms/getnamep"};
  return {.caption = kCaption,
          .title = "Select Vendor By Company Name",
          .table = "name",
          .alias = "name2",
          .order = previous ? "pname" : "name8",
          .filter = kActive,
          .columns = by_name_columns(previous),
          .buttons = {name, old},
          .buttons_label = "Sort by:",
          .key = by_name_key(),
          .fills = by_name_fills(),
          .width = kWidth};
}

}  // namespace

// The fill rows copy `kAddress` and `kAccountIfBlank`, which are filled during start-up in the
// order they are defined. The first call must therefore come after them, as the registrations at
// the end do.
const libs::PickerDecl& getvend() {
  static const libs::PickerDecl decl = {
      .caption = kCaption,
      .title = "Select Vendor By Vendor Number",
      .table = "name",
      .alias = "name2",
      .order = "supnum",
      .filter = kActive,
      .columns = {{"vendorno", "Vendor #"},
                  {"supnam", "Vendor Name", 300},
                  {"contact", "Contact", 200},
                  {"compdate", "Compliance Date"},
                  {"hphone", "Phone"},
                  {"fax", "Fax"}},
      .key = {.field = "vendorno",
              .variables = {at("bv", 1), at("ev", 1), at("num", 2), at("sup", 2), at("vend", 2)},
              .instead = number_pairs()},
      .fills = by_number_fills(),
      .width = kWidth,
  };
  return decl;
}

const libs::PickerDecl& getname() {
  static const libs::PickerDecl decl = by_name(false);
  return decl;
}

const libs::PickerDecl& getnamep() {
  static const libs::PickerDecl decl = by_name(true);
  return decl;
}

// Has no fill rows, so a chosen contact changes the target and no companion field.
const libs::PickerDecl& getcntct() {
  static const libs::PickerDecl decl = {
      .caption = kCaption,
      .title = "Select Vendor By Contact Name",
      .table = "name",
      .alias = "namecnt",
      .columns = {{"contact", "Contact", 240},
                  {"supnam", "Vendor Name", 300},
                  {"vendorno", "Vendor #"},
                  {"hphone", "Phone"},
                  {"fax", "Fax"}},
      .key = {.field = "contact", .variables = {at("conta", 2)}},
      .width = kWidth,
  };
  return decl;
}

const libs::PickerDecl& getphone() {
  static const libs::PickerDecl decl = {
      .caption = kCaption,
      .title = "Select Vendor By Phone",
      .table = "name",
      .alias = "namephn",
      .order = "hphone",
      .columns = {{"hphone", "Phone"},
                  {"supnam", "Vendor Name", 300},
                  {"contact", "Contact", 240},
                  {"vendorno", "Vendor #"},
                  {"fax", "Fax"}},
      .key = {.field = "hphone", .variables = {at("phone", 2)}},
      .width = kWidth,
  };
  return decl;
}

// A target such as `bemp14` has both `emp` and `emp14` at 2. The `instead` entry is what gives it
// `emp14c` and not the employee number.
const libs::PickerDecl& getvemp() {
  static const libs::PickerDecl decl = {
      .caption = kCaption,
      .title = "Select Vendor By Employee Number",
      .table = "name",
      .alias = "nameemp",
      .columns = {{"emp", "Emp #"},
                  {"contact", "Contact", 240},
                  {"supnam", "Vendor Name", 300},
                  {"hphone", "Phone"},
                  {"fax", "Fax"}},
      .key = {.field = "emp",
              .variables = {at("emp", 2)},
              .instead = {{at("emp14", 2), {{"", "emp14c"}}}}},
      .width = kWidth,
  };
  return decl;
}

namespace {

// These names are looked up as text: `forms/getname` and `forms/getnamep` must match the spelling
// in the buttons of `by_name`. The objects stand last because their initialisers call the
// functions above.
const libs::DeclarePicker kGetvend("forms/getvend", getvend());
const libs::DeclarePicker kGetname("forms/getname", getname());
const libs::DeclarePicker kGetnamep("forms/getnamep", getnamep());
const libs::DeclarePicker kGetcntct("forms/getcntct", getcntct());
const libs::DeclarePicker kGetphone("forms/getphone", getphone());
const libs::DeclarePicker kGetvemp("forms/getvemp", getvemp());

}  // namespace

}  // namespace forms
