// forms/getmatgp and its sort twins forms/getmattp, forms/getmatds, forms/getmatsb and
// forms/getmatsp: the materials picker (forms/item_picker), caption and title "Select
// Materials", over `raw` under the alias rawpop, the item number headed "Material",
// for the material and part fields of the sibling modules and the sign records.
//
//   picker           opens in tag   first column   own button re-sorts by
//   forms/getmatgp   tagnum         item           rtag ("Material")
//   forms/getmattp   type           type           type ("Type")
//   forms/getmatds   desc           description    desc ("Description")
//   forms/getmatsb   loc2           shelf/bin      loc2 ("Shelf/Bin")
//   forms/getmatsp   supname        vendor name    supname ("Supplier")
// Each other sort button closes the picker and opens the twin of its order. The
// editor is forms/raw3.
//
// Key rule: the item number `tagnum` is assigned to the variable of the target's name
// when the target has "mat" at 2 to 4, "part" at 2 to 5, "cd" at 2 to 3, "item" at 2
// to 5, "mat" at 3 to 5, begins "materialb" or "materiale", or holds no "."; otherwise
// it replaces that field of the target alias's current record. A variable is never
// filled.
//
// Fill rules (materials_fills()), from the chosen row (cost fields from acost):
//   "signmat.tagnum"   loc cost supnum units desc
//   "rsal.tagnum"      loc cost supnum units desc1 <- desc (its first 30 characters)
//   "rm3det.mat1", "wodetail.mat1"      mat1loc <- loc, mat1cost
//   "rm3time.matN" (N 1 to 5)           matNloc <- loc, matNcost
//   "ttran2.item", "ttran.item"         loc ucost idesc <- desc idesc2 <- comments
//   "vehparts.part1", "vfluid.part1"    loc1 <- loc, cost1, desc1 <- desc
//   "vjobpart.part1"   as vfluid; partcode1 <- vcode only while partcode1 is blank
//   "ttranpay.item", "qmquote.item"     loc ucost idesc <- desc
//   "rm3det.fuelpart"  fuelunit; fuel = fuelqty x fuelunit; fxrcode <- vcode only
//                      while fxrcode is blank
//   "kvtfmast.material"                 location <- loc
#pragma once

#include <vector>

#include "app/libs/picker.h"

namespace forms {

// The variable tests of the materials and sign-inventory pickers' key rule.
std::vector<libs::TargetTest> materials_variables();
// The fill rules of the materials pickers; `sign_inventory`: those of the
// sign-inventory pickers (no "signmat.tagnum" nor "qmquote.item", and "ttran.item"
// and "ttran2.item" without idesc2).
std::vector<libs::FillRule> materials_fills(bool sign_inventory);

const libs::PickerDecl& getmatgp();
const libs::PickerDecl& getmattp();
const libs::PickerDecl& getmatds();
const libs::PickerDecl& getmatsb();
const libs::PickerDecl& getmatsp();

}  // namespace forms
