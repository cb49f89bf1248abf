/*
 * Supplies the dispatcher with a list of one rule, whose lambda is evaluated against the program
 * it is given.
 */
#include "app/temp/vcodepop.h"

namespace temp {

// The list is built once; the returned reference stays valid.
const std::vector<libs::Rule>& vcodepop_rules() {
  static const std::vector<libs::Rule> rules = {
      {.test = libs::anything(),
       .opens = "forms/getvcode",
       .needs = "fxrtab",
       .missing = "",
       .when =
           [](libs::Program& p) {
             return !libs::in_folder(p, libs::Folder::kSystemData, "nopopk");
           },
       .folder = libs::Folder::kSystemData},
  };
  return rules;
}

namespace {

const libs::DeclareDispatcher kDeclared("temp/vcodepop", vcodepop_rules, "");

}  // namespace

}  // namespace temp
