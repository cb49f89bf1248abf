/*
 * Two ordered rule tables tie the binding of an input to the form or routine that lists values for
 * it. A row holds a pattern and a target, and in some rows also a table that has to exist and the
 * message for when it does not. Each table sits inside a function that hands out a reference to
 * it, and the two static objects at the end give those functions to the dispatcher library under
 * their run names. The six bindings of the second table also stand in the first with other
 * targets, so one field can offer two different lists.
 */
#include "app/temp/hvljpop.h"

#include "app/temp/popmsgs.h"

namespace temp {

// The table is a local static: the first call builds it, later calls return the same object, and
// the reference stays valid until the program ends. A caller that runs while other static objects
// are still being set up therefore also gets a complete table.
const std::vector<libs::Rule>& hvljpop_rules() {
  using libs::at;
  using libs::exact;
  using namespace popmsgs;  // NOLINT(google-build-using-namespace)
  // Row order decides between patterns that overlap. A variable with "acctreq" at 2 also has
  // "acct" at 2, so the longer pattern must stay above the shorter one, or a requisition lookup
  // would end in forms/getbuexp. The exact rows below the patterns are still reached, because a
  // binding such as "workfile.tagnum" has none of the patterns' letters at their positions. The
  // guard belongs to the row and not to the target: "raw.loc" opens forms/getinvl untested, while
  // "loc" at 2 tests rinvloc first. It may also be shared, as culvert is by forms/getculv and
  // forms/getbrdg.
  static const std::vector<libs::Rule> rules = {
      // Fields of the entry forms' tables.
      {exact("raw.supnum"), "forms/getvend"},
      {exact("raw.supname"), "forms/getname"},
      {exact("rawparts.supnum"), "forms/getvend"},
      {exact("rawparts.supname"), "forms/getname"},
      {exact("rawparts.tagnum"), "forms/getraw"},
      {exact("raw.loc"), "forms/getinvl"},
      {exact("raw.code"), "forms/getbuexp", "buexp", kExpenditure},
      {exact("raw.altsup"), "forms/getvend"},
      {exact("raw.catagory"), "forms/getrawc", "rawcat", kInventoryTable},
      {exact("raw.type"), "forms/getrawt", "rawtype", kInventoryTable},
      {exact("raw.invsrce"), "forms/getraws", "rawsrce", kInventoryTable},
      {exact("raw.vcode"), "forms/getvcode"},
      {exact("rquo.tagnum"), "forms/getraw"},
      {exact("rquo.supnum"), "forms/getvend"},
      {exact("rquo.supname"), "forms/getname"},
      {exact("rquo.loc"), "forms/getinvl"},
      {exact("rord.tagnum"), "forms/getraw"},
      {exact("rord.supnum"), "forms/getvend"},
      {exact("rord.supname"), "forms/getname"},
      {exact("rord.loc"), "forms/getinvl"},
      {exact("rrcp.tagnum"), "forms/getraw"},
      {exact("rrcp.supnum"), "forms/getvend"},
      {exact("rrcp.supname"), "forms/getname"},
      {exact("rrcp.loc"), "forms/getinvl"},
      {exact("rrcp.catagory"), "forms/getrawc", "rawcat", kInventoryTable},
      {exact("rrcp.loc2"), "forms/getveh"},
      {exact("rrcp.legend"), "forms/getsleg"},
      {exact("rrcp.signtype"), "forms/getstype", "TABSTYPE", kSignTable},
      {exact("rrcp.mattype"), "forms/getsmatt", "TABMATTP", kSignTable},
      {exact("rrcp.back_color"), "forms/getcolor", "TABCOLOR", kSignTable},
      {exact("rrcp.leg_color"), "forms/getcolor", "TABCOLOR", kSignTable},
      {exact("rrcp.manuf"), "forms/getmanuf", "TABMANUF", kSignTable},
      {exact("rrcp.size"), "forms/getsize", "TABSIZE", kSignTable},
      {exact("rsal.tagnum"), "forms/getraw"},
      {exact("rsal.loc"), "forms/getinvl"},
      {exact("rsal.vnum"), "forms/getveh"},
      {exact("rsal.roadname"), "forms/getroad"},
      {exact("rsal.route_no"), "forms/getroute"},
      {exact("rsal.supnum"), "forms/getvend"},
      {exact("rsal.supname"), "forms/getname"},
      {exact("rsal.culvertnum"), "forms/getculv", "culvert", kCulvert},
      {exact("rsal.signnum"), "forms/getsignid", "sign", kSigns},
      {exact("rsal.guardnum"), "forms/getguard", "guard", kGuardrail},
      {exact("rsal.bridgenum"), "forms/getbrdg", "culvert", kCulvert},
      {exact("rsal.empid"), "forms/getemp", "kvtfmast", kEmployees},
      {exact("rsal.project"), "forms/getwork", "project", kWorkOrders},
      {exact("rsal.code"), "forms/getbuexp", "buexp", kExpenditure},
      {exact("rord.code"), "forms/getbuexp", "buexp", kExpenditure},
      {exact("rord.vnum"), "forms/getveh"},
      {exact("rrcp.code"), "forms/getbuexp", "buexp", kExpenditure},
      {exact("rquo.code"), "forms/getbuexp", "buexp", kExpenditure},
      {exact("rsal.maint_id"), "forms/getmaint2", "maint2", "Sign Maintenanace File not found"},
      {exact("radj.tagnum"), "forms/getraw"},
      {exact("radj.loc"), "forms/getinvl"},
      {exact("rinvloc.city"), "forms/getcity", "mail", "Mail Routes File not found"},
      {exact("rord.pono"), "forms/getjpono"},
      {exact("rord.accntreq"), "forms/getjareq"},
      {exact("rord.req"), "forms/getjreq"},
      {exact("rquo.pono"), "forms/getjpono"},
      {exact("rquo.accntreq"), "forms/getjareq"},
      {exact("rquo.req"), "forms/getjreq"},
      {exact("rrcp.pono"), "forms/getjpono"},
      {exact("rrcp.accntreq"), "forms/getjareq"},
      {exact("rrcp.req"), "forms/getjreq"},
      // Selection variables of the maintenance forms, browse screens and order grid.
      {at("acctreq", 2), "forms/getjareq"},
      {at("pono", 2), "forms/getjpono"},
      {at("req", 2), "forms/getjreq"},
      {at("tagnum", 2), "forms/getraw"},
      {at("route", 2), "forms/getroute"},
      {at("supnam", 2), "forms/getname"},
      {at("supnum", 2), "forms/getvend"},
      {at("road", 2), "forms/getroad"},
      {at("vnum", 2), "forms/getveh"},
      {at("veh", 4), "forms/getveh"},
      {at("culvnu", 2), "forms/getculv", "culvert", kCulvert},
      {at("signnu", 2), "forms/getsignid", "sign", kSigns},
      {at("guardnu", 2), "forms/getguard", "guard", kGuardrail},
      {at("bridgen", 2), "forms/getbrdg", "culvert", kCulvert},
      {at("empid", 2), "forms/getemp", "kvtfmast", kEmployees},
      {at("acct", 2), "forms/getbuexp", "buexp", kExpenditure},
      {at("mat", 2), "forms/getraw"},
      {at("invloc", 3), "forms/getinvl", "rinvloc", kLocations},
      {at("loc", 4), "forms/getinvl", "rinvloc", kLocations},
      {at("loc", 2), "forms/getinvl", "rinvloc", kLocations},
      // The order confirmation grid's work table and the garage requisition form.
      {exact("workfile.tagnum"), "forms/getraw"},
      {exact("workfile.code"), "forms/getbuexp", "buexp", kExpenditure},
      {exact("workfile.supnum"), "forms/getvend"},
      {exact("workfile.supname"), "forms/getname"},
      {exact("workfile.loc"), "forms/getinvl"},
      {exact("workfile.vnum"), "forms/getveh"},
      {exact("rhead.req"), "temp/getgreqh"},
      {exact("rhead.supnum"), "forms/getvend"},
      {exact("rhead.supname"), "forms/getname"},
      {exact("rhead.empname"), "forms/getemp", "kvtfmast", kEmployees},
      {exact("rhead.code"), "forms/getbuexp", "buexp", kExpenditure},
  };
  return rules;
}

// Second choices for fields that the first table serves as well: "rord.req" leads to forms/getjreq
// there and to temp/getponoj here. A binding added here gives its field a second list and leaves
// the first one as it is.
const std::vector<libs::Rule>& hvljpop2_rules() {
  using libs::exact;
  using namespace popmsgs;  // NOLINT(google-build-using-namespace)
  // Only the response-log row carries a guard. The order of these rows has no effect, since the
  // bindings are exact and no two are equal.
  static const std::vector<libs::Rule> rules = {
      {exact("rsal.project"), "forms/getzlogm", "zlog", kResponseLog},
      {exact("rord.req"), "temp/getponoj"},
      {exact("rquo.req"), "temp/getponoq"},
      {exact("rrcp.req"), "temp/getponor"},
      {exact("rsal.tagnum"), "forms/getmatsi"},
      {exact("rrcp.tagnum"), "forms/getmfgr1"},
  };
  return rules;
}

namespace {

// The functions are passed, not their results, so these declarations do not need the tables to be
// built yet. Nothing refers to the two objects by name: they do their work by being constructed,
// and the strings are the names by which the dispatchers are found.
const libs::DeclareDispatcher kFirst("temp/hvljpop", hvljpop_rules);
const libs::DeclareDispatcher kSecond("temp/hvljpop2", hvljpop2_rules);

}  // namespace

}  // namespace temp
