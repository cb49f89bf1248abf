// The vendor pickers over the vendor master `name`, one per key written into the
// pop-up target; caption "Select Vendor" on each:
//
//   forms/getvend   the number `vendorno`  active vendors (acode "Y"), in order supnum
//   forms/getname   the name `supnam`      active vendors, in order name8
//   forms/getnamep  the name `supnam`      active vendors, in order pname (the
//                                          "Previously Known As" twin of getname)
//   forms/getcntct  the contact `contact`  every vendor, in record order
//   forms/getphone  the phone `hphone`     every vendor, in order hphone
//   forms/getvemp   the employee `emp`     every vendor, in record order
//
// Each lists its own view of `name` and closes it when it closes, so the caller's
// views (its own `name` among them) keep their order, filter and record. The number
// and name pickers call their view name2 and the others namecnt, namephn and nameemp;
// a caller that holds a view of that name already keeps it, and the picker's view
// takes the first free name2_2, name2_3 ... (libs/picker.h).
//
// Key rules: a target that names a variable gets the key by assignment, any other
// (alias.field) has that field of its alias's current record replaced.
//   getvend   variables "bv" or "ev" at 1, "num", "sup" or "vend" at 2;
//             "cnum" at 1: cnum the number, ccode the code vend14c; "nnum" at 1: nnum
//             and ncode the same; neither writes the target.
//   getname,  variables "supnam", "supnm" or "vendn" at 2; "cnum" and "nnum" at 1 as
//   getnamep  getvend's, with the number; "buinv.vendorno" takes no name (its fill row
//             sets the number, code and name).
//   getcntct  variables "conta" at 2.   getphone  variables "phone" at 2.
//   getvemp   variables "emp" at 2; the 14-character text bounds ("emp14" at 2, the
//             vendor reports' bemp14 / eemp14) get the employee's code emp14c, the field
//             those reports compare them with, in place of the number.
//
// Fill rules (the number and name pickers; by exact target, "dsup" at 1 as a pattern)
// keep number and name together: choosing by number writes the name, choosing by name
// the number; the first phone travels to items, quote, order and receipt lines and the
// ordering work table; an item's budget account `code` takes the first 18 characters of
// `account` only while blank; the sibling modules' tables get their vendor fields. A
// target without a row gets the key alone.
#pragma once

#include "app/libs/picker.h"

namespace forms {

const libs::PickerDecl& getvend();
const libs::PickerDecl& getname();
const libs::PickerDecl& getnamep();
const libs::PickerDecl& getcntct();
const libs::PickerDecl& getphone();
const libs::PickerDecl& getvemp();

}  // namespace forms
