/*
 * Maps the selection variables of the report and browse screens to picker forms through two
 * ordered rule tables, each served by its own dispatcher. A row holds a name pattern and a form,
 * and for some forms also a table and the message shown when that table is missing.
 */
#include "app/temp/popqmrr.h"

#include "app/temp/popmsgs.h"

namespace temp {

const std::vector<libs::Rule>& popqmrr_rules() {
  using libs::at;
  using libs::at_end;
  using namespace popmsgs;  // NOLINT(google-build-using-namespace)
  // The first matching row wins, so a longer pattern has to precede a shorter one that it begins
  // with: "bacctreq" must meet "acctreq" before "acct", or it would open the expenditure picker.
  // Code fields appear at two positions because the prefixes differ in length: "bcat" has "cat" at
  // 2, "begcat" has it at 4.
  static const std::vector<libs::Rule> rules = {
      {at("code", 2), "forms/getbuexp", "buexp", "Expenditure Account Master File not found"},
      {at("acctreq", 2), "forms/getjareq"},
      {at("pono", 2), "forms/getjpono"},
      {at("req", 2), "forms/getjreq"},
      {at("bsupnum", 1), "forms/getvend"},
      {at("esupnum", 1), "forms/getvend"},
      {at("bsupnam", 1), "forms/getname"},
      {at("esupnam", 1), "forms/getname"},
      {at("btagnum", 1), "forms/getraw"},
      {at("etagnum", 1), "forms/getraw"},
      {at("cat", 2), "forms/getrawc", "rawcat", kInventoryTable},
      {at("type", 2), "forms/getrawt", "rawtype", kInventoryTable},
      {at("srce", 2), "forms/getraws", "rawsrce", kInventoryTable},
      {at("cat", 4), "forms/getrawc", "rawcat", kInventoryTable},
      {at("type", 4), "forms/getrawt", "rawtype", kInventoryTable},
      {at("srce", 4), "forms/getraws", "rawsrce", kInventoryTable},
      {at("culvnu", 2), "forms/getculv", "culvert", kCulvert},
      {at("signnu", 2), "forms/getsignid", "sign", kSigns},
      {at("guardnu", 2), "forms/getguard", "guard", kGuardrail},
      {at("bridgen", 2), "forms/getbrdg", "culvert", kCulvert},
      {at("vnum", 2), "forms/getveh"},
      {at("loc", 4), "forms/getinvl", "rinvloc", kLocations},
      {at_end("loc", 2), "forms/getinvl", "rinvloc", kLocations},
      {at("lege", 2), "forms/getsleg", "sleg", "MUTCD Code File not found"},
      {at("project", 2), "forms/getwork", "project", kWorkOrders},
      {at("tagnum", 2), "forms/getraw"},
      {at("route", 2), "forms/getroute"},
      {at("supnam", 2), "forms/getname"},
      {at("supnum", 2), "forms/getvend"},
      {at("road", 2), "forms/getroad"},
      {at("veh", 4), "forms/getveh"},
      {at("empid", 2), "forms/getemp", "kvtfmast", kEmployees},
      {at("acct", 2), "forms/getbuexp", "buexp", kExpenditure},
  };
  return rules;
}

const std::vector<libs::Rule>& popqmrr2_rules() {
  using libs::at;
  using namespace popmsgs;  // NOLINT(google-build-using-namespace)
  // Both spellings lead to the response log: "bproject" matches at 2 and a bare "project" at 1.
  // The first dispatcher sends "project" at 2 to forms/getwork instead.
  static const std::vector<libs::Rule> rules = {
      {at("project", 2), "forms/getzlogm", "zlog", kResponseLog},
      {at("project", 1), "forms/getzlogm", "zlog", kResponseLog},
  };
  return rules;
}

namespace {

// The dispatchers receive the functions, not the tables, so a table is built when its function is
// first called.
const libs::DeclareDispatcher kFirst("temp/popqmrr", popqmrr_rules);
const libs::DeclareDispatcher kSecond("temp/popqmrr2", popqmrr2_rules);

}  // namespace

}  // namespace temp
