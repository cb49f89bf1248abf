// The vendor master of the vendor tests, installed with its tags in a working folder's
// data folder. In record order:
//
//   1  12  Acme Parts Supply  active      contact Pat Doe,   555-123-4567, account of 22
//                                         characters, was "Acme Supply", custom code 3 CL1
//   2   7  Bolt Barn          inactive N  contact Ann Barn,  555-000-1111
//   3  30  Zenith Hardware    blank flag  contact Zed Zenith, 555-999-0000
//   4  45  Cedar Fuel Co      active      contact Carl Cedar, 555-222-3333, employee 1234
//                                         (code EMP-0001234), no previous name
//   5   3  Delta Tire         active      contact Dee Delta, 555-111-2222, was "Able Tire"
//
// Townships (unit) A01 Acme, C03 Bolt, B02 Zenith, B01 Cedar, A02 Delta.
#pragma once

#include <string>

#include "platform/core/decimal.h"
#include "platform/core/value.h"
#include "platform/table/table.h"
#include "tests/support/app_fixture.h"

namespace testing_support {

inline void stock_vendors(table::Catalog& catalog, const std::string& folder) {
  const auto text = [](const char* s) { return core::Value::text(s); };
  const auto num = [](int64_t n) { return core::Value::number(core::Decimal::from_int(n)); };
  install_table(catalog, folder, "name");
  const auto add = [&](const Vars& values) { add_record(catalog, folder, "name", values); };
  add({{"vendorno", num(12)}, {"vend14c", text("ACME0012")}, {"supnam", text("Acme Parts Supply")},
       {"contact", text("Pat Doe")}, {"fname", text("Pat")}, {"lname", text("Doe")},
       {"ad1", text("100 Mill St")}, {"city", text("Ridgeway")}, {"state", text("OH")},
       {"zip", text("43345")}, {"hphone", text("555-123-4567")}, {"wphone", text("555-123-4500")},
       {"fax", text("555-123-4599")}, {"email", text("sales@acme.test")},
       {"account", text("01-4410-5500-000-12345")}, {"acode", text("Y")},
       {"oldname", text("Acme Supply")}, {"customn", num(3)}, {"custom2n", text("CL1")},
       {"notes", text("Delivers Tuesdays.")}, {"unit", text("A01")}});
  add({{"vendorno", num(7)}, {"supnam", text("Bolt Barn")}, {"contact", text("Ann Barn")},
       {"hphone", text("555-000-1111")}, {"acode", text("N")},
       {"unit", text("C03")}});
  add({{"vendorno", num(30)}, {"supnam", text("Zenith Hardware")},
       {"contact", text("Zed Zenith")}, {"hphone", text("555-999-0000")}, {"unit", text("B02")}});
  add({{"vendorno", num(45)}, {"supnam", text("Cedar Fuel Co")}, {"contact", text("Carl Cedar")},
       {"hphone", text("555-222-3333")}, {"emp", num(1234)}, {"emp14c", text("EMP-0001234")},
       {"acode", text("Y")}, {"unit", text("B01")}});
  add({{"vendorno", num(3)}, {"supnam", text("Delta Tire")}, {"contact", text("Dee Delta")},
       {"hphone", text("555-111-2222")}, {"acode", text("Y")}, {"oldname", text("Able Tire")},
       {"unit", text("A02")}});
  index_table(catalog, folder, "name");
}

}  // namespace testing_support
