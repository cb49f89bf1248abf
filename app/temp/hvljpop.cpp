#include "app/temp/hvljpop.h"

#include "app/libs/declare.h"

namespace temp {

namespace {

constexpr const char* kLocations = "Inventory Locations File not found";

}  // namespace

const std::vector<libs::Rule>& hvljpop_rules() {
  using libs::at;
  using libs::exact;
  static const std::vector<libs::Rule> rules = {
      {exact("raw.loc"), "forms/getinvl"},
      {exact("rquo.loc"), "forms/getinvl"},
      {exact("rord.loc"), "forms/getinvl"},
      {exact("rrcp.loc"), "forms/getinvl"},
      {exact("rsal.loc"), "forms/getinvl"},
      {exact("radj.loc"), "forms/getinvl"},
      {at("invloc", 3), "forms/getinvl", "rinvloc", kLocations},
      {at("loc", 4), "forms/getinvl", "rinvloc", kLocations},
      {at("loc", 2), "forms/getinvl", "rinvloc", kLocations},
      {exact("workfile.loc"), "forms/getinvl"},
  };
  return rules;
}

const std::vector<libs::Rule>& hvljpop2_rules() {
  static const std::vector<libs::Rule> rules;
  return rules;
}

namespace {

const libs::DeclareRoutine kFirst("temp/hvljpop",
                                  [](libs::Program& p) { libs::dispatch(p, hvljpop_rules()); });
const libs::DeclareRoutine kSecond("temp/hvljpop2",
                                   [](libs::Program& p) { libs::dispatch(p, hvljpop2_rules()); });

}  // namespace

}  // namespace temp
