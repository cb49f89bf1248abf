/*
 * Supplies the rule tables of two pop-up dispatchers and declares the dispatchers under their
 * routine names. Each table is a function-local static, built once and returned by reference.
 */
#include "app/temp/namepop.h"

namespace temp {

const std::vector<libs::Rule>& namepop_rules() {
  using libs::at;
  using libs::exact;
  // Order matters where patterns overlap: "supnu" must stand before "supn". "bsupnum" then stops
  // at the vendor number picker, while "bsupname" fails "supnu" and falls to "supn"; reversed,
  // both would open forms/getname.
  static const std::vector<libs::Rule> rules = {
      {exact("name.account"), "forms/getbuexp", "buexp", "Expenditure Master File Not Found"},
      {exact("name.twp"), "forms/gettwp", "town", "Township Master File Not Found"},
      {exact("name.custom2n"), "forms/getbucd2"},
      {exact("name.customn"), "forms/getbucds"},
      {at("contact", 2), "forms/getcntct"},
      {at("supnu", 2), "forms/getvend"},
      {at("supn", 2), "forms/getname"},
      {at("emp", 2), "forms/getvemp"},
      {at("phon", 2), "forms/getphone"},
      {at("vend", 2), "forms/getvend"},
      {at("cnum", 1), "forms/getvend"},
      {at("nnum", 1), "forms/getvend"},
  };
  return rules;
}

const std::vector<libs::Rule>& namepop2_rules() {
  using libs::exact;
  static const std::vector<libs::Rule> rules = {
      {exact("name.customn"), "forms/getvcat"},
      {exact("name.custom2n"), "forms/getvcls"},
  };
  return rules;
}

namespace {

const libs::DeclareDispatcher kFirst("temp/namepop", namepop_rules);
const libs::DeclareDispatcher kSecond("temp/namepop2", namepop2_rules,
                                      std::string(kNamepop2Otherwise));

}  // namespace

}  // namespace temp
