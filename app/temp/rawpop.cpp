/*
 * Provides exact-name rule tables for three dispatchers over the inventory master's fields. The
 * first table is written out for the alias `raw`; the other two come from one shared builder that
 * is given the editor's alias, so a rule changed there changes both editors.
 */
#include "app/temp/rawpop.h"

#include <string>

#include "app/temp/popmsgs.h"

namespace temp {

const std::vector<libs::Rule>& rawpop_rules() {
  using libs::exact;
  using namespace popmsgs;  // NOLINT(google-build-using-namespace)
  // These names are compared whole and none occurs twice, so the order of the rows does not affect
  // the result. Only "raw.code" names a table to test before its form opens.
  static const std::vector<libs::Rule> rules = {
      {exact("raw.supnum"), "forms/getvend"},
      {exact("raw.supname"), "forms/getname"},
      {exact("raw.loc"), "forms/getinvl"},
      {exact("raw.code"), "forms/getbuexp", "buexp", kExpenditure},
      {exact("raw.altsup"), "forms/getvend"},
      {exact("raw.catagory"), "forms/getrawc"},
      {exact("raw.type"), "forms/getrawt"},
      {exact("raw.invsrce"), "forms/getraws"},
      {exact("raw.vcode"), "forms/getvcode"},
      {exact("raw.mattype"), "forms/getsmatt"},
      {exact("raw.back_color"), "forms/getcolor"},
      {exact("raw.leg_color"), "forms/getcolor"},
      {exact("raw.manuf"), "forms/getmanuf"},
      {exact("raw.legend"), "forms/getsleg"},
      {exact("raw.size"), "forms/getsize"},
      {exact("raw.signtype"), "forms/getstype"},
  };
  return rules;
}

namespace {

// The item editors' rules, alike but for the alias the editor works under.
std::vector<libs::Rule> item_editor_rules(const std::string& alias) {
  // Joins alias and field into the full binding: with the alias "raw2", "supnum" becomes
  // "raw2.supnum". The lambda holds `alias` by reference, which is sound because it is used only
  // while the list below is being built.
  const auto field = [&alias](const char* name) { return libs::exact(alias + "." + name); };
  using namespace popmsgs;  // NOLINT(google-build-using-namespace)
  return {
      {field("supnum"), "forms/getvend"},
      {field("supname"), "forms/getname"},
      {field("loc"), "forms/getinvl"},
      {field("code"), "forms/getbuexp", "buexp", kExpenditure},
      {field("altsup"), "forms/getvend"},
      {field("catagory"), "forms/getrawc", "rawcat", "Inventory Category File not found"},
      {field("type"), "forms/getrawt", "rawtype", "Inventory Type File not found"},
      {field("invsrce"), "forms/getraws", "rawsrce", "Inventory Source File not found"},
  };
}

}  // namespace

const std::vector<libs::Rule>& raw2pop_rules() {
  static const std::vector<libs::Rule> rules = item_editor_rules("raw2");
  return rules;
}

const std::vector<libs::Rule>& raw3pop_rules() {
  // The alias differs from the routine's name: temp/raw3pop answers for fields such as
  // "rawpop.loc", whereas the dispatcher called temp/rawpop answers for "raw.loc".
  static const std::vector<libs::Rule> rules = item_editor_rules("rawpop");
  return rules;
}

namespace {

const libs::DeclareDispatcher kFirst("temp/rawpop", rawpop_rules);
const libs::DeclareDispatcher kSecond("temp/raw2pop", raw2pop_rules);
const libs::DeclareDispatcher kThird("temp/raw3pop", raw3pop_rules);

}  // namespace

}  // namespace temp
