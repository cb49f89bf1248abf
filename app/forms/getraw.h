// forms/getraw and its sort twins forms/getrawtp, forms/getrawds, forms/getrawsb and
// forms/getrawsp: the item picker (forms/item_picker), caption and title "Select
// Inventory Item", over `raw` under the alias raw2, the item number headed "Item".
//
//   picker           order (tag)            first column   "Sort by:" button in place
//   forms/getraw     rtag: item, location   item           "Material"
//   forms/getrawtp   type: type, item       type           "Type"
//   forms/getrawds   desc                   description    "Description"
//   forms/getrawsb   loc2: shelf/bin, item  shelf/bin      "Shelf/Bin"
//   forms/getrawsp   supname: vendor, item  vendor name    "Supplier"
// Each other sort button closes the picker and opens the twin of its order, in the
// same dispatcher call and with the opening filter. The editor is forms/raw2.
//
// Key rule: the item number `tagnum` is assigned to the variable of the target's name
// when the target has "mat" at positions 2 to 4 (cmatt, nmatt, cmat, nmat, cmat7...),
// begins "btag" or "etag", or holds no "."; otherwise it replaces that field of the
// target alias's current record.
//
// Fill rules, from the chosen row, replacing what the record held (the cost is always
// the actual cost acost; a field takes the item's field of its name unless shown):
//   "fxrcost.part"    cost, desc, code <- vcode
//   "rquo.tagnum"     loc cost supnum units desc type stag code phone supname
//   "rord.tagnum"     loc cost supnum units desc type stag catagory loc2 phone supname code
//   "rrcp.tagnum"     loc cost supnum units desc catagory loc2 phone supname code
//   "rsal.tagnum", "radj.tagnum"   loc cost supnum units code
//   "workfile.tagnum" as rord, and qtyhand qtyord rqtyord reoqty
//   "vfluid.part1", "vjobpart.part1", "stdpart.part1"
//                     loc1 <- loc, cost1, desc1 <- desc; partcode1 <- vcode only while
//                     partcode1 is blank
//   "buidet.item"     PRICE <- acost, desc, vendorno <- supnum, vendor <- supname, loc
//   begins "cmatt"    cloct <- loc; amt2trx <- qtyhand only while amt2trx is 0 (or
//                     missing); cloc <- loc where cloc exists
//   begins "nmatt"    nloct <- loc; nloc <- loc where nloc exists
//   begins "cmat"     cloc <- loc where cloc exists;  begins "nmat": nloc likewise
#pragma once

#include "app/libs/picker.h"

namespace forms {

const libs::PickerDecl& getraw();
const libs::PickerDecl& getrawtp();
const libs::PickerDecl& getrawds();
const libs::PickerDecl& getrawsb();
const libs::PickerDecl& getrawsp();

}  // namespace forms
