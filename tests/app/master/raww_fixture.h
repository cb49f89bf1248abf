// The tables of the inventory master form in a working folder's data folder, with
// their tags: raw (four items), rawparts (their manufacturer parts), name (one vendor).
//
//   raw 1  BOLT-1/2    MAIN   received 10, 40 on hand, vendor 7 "Bolt Barn"
//       2  FILTER-OIL  MAIN   counted 5, then adjusted by 7: 12 on hand, no receipts or
//                             usage; vendor 12
//       3  FILTER-OIL  NORTH
//       4  WIPER-22    YARD   inactive, no vendor, budget account OLD-ACCOUNT
//   rawparts 1 FILTER-OIL PF-100, 2 BOLT-1/2 HB-12-2, 3 FILTER-OIL WIX-51515
//   name     vendor 12 "Acme Parts Supply", 555-123-4567, account of 22 characters
#pragma once

#include <string>

#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/value.h"
#include "platform/table/table.h"
#include "tests/support/app_fixture.h"

namespace testing_support {

// Installs the three tables, adds the rows and indexes them last. Tests address rows by record
// number, which is the order of the add calls below, so a new raw row in the middle would shift
// them. stock_road_tables also relies on exactly four raw rows here, as its own start at record 5.
inline void stock_master_tables(table::Catalog& catalog, const std::string& folder) {
  const auto text = [](const char* s) { return core::Value::text(s); };
  // Takes whole numbers only; fractions such as 8.425 are parsed from text so that they stay exact
  // decimals.
  const auto num = [](int64_t n) { return core::Value::number(core::Decimal::from_int(n)); };
  // The result of from_ymd is dereferenced unchecked, so pass only real calendar dates.
  const auto day = [](int y, int m, int d) {
    return core::Value::date(*core::Date::from_ymd(y, m, d));
  };
  for (const char* t : {"raw", "rawparts", "name"}) install_table(catalog, folder, t);
  const auto add = [&](const char* table, const Vars& values) {
    add_record(catalog, folder, table, values);
  };
  // The 10 received count as movement, so a physical count leaves the 40 on hand alone. The vendor
  // name is filled and the phone left empty, which shows that a filled name stops the whole vendor
  // copy.
  add("raw", {{"tagnum", text("BOLT-1/2")}, {"loc", text("MAIN")},
              {"desc", text("Hex bolt 1/2 x 2")}, {"acode", text("Y")}, {"supnum", num(7)},
              {"supname", text("Bolt Barn")}, {"code", text("OLD-ACCOUNT")},
              {"qtyhand", num(40)}, {"rcvqty", num(10)}});
  // The stock of 12 is the count of 5 plus the adjustment of 7, so it differs from piqty: passing
  // over the count without a change must not set the stock back to 5.
  add("raw", {{"tagnum", text("FILTER-OIL")}, {"loc", text("MAIN")}, {"acode", text("Y")},
              {"anotheri", text("N")}, {"desc", text("Oil filter, spin-on, loaders and graders")},
              {"catagory", text("FLT")}, {"type", text("FILTER")}, {"invsrce", text("P")},
              {"units", text("EA")}, {"loc2", text("A-14")}, {"stag", text("PF-100")},
              {"jobnum", text("2026-117")}, {"code", text("01-4410-5500")},
              {"vcode", text("LF01")}, {"supnum", num(12)},
              {"supname", text("Acme Parts Supply")}, {"phone", text("555-123-4567")},
              {"altsup", num(7)}, {"acost", core::Value::number(*core::Decimal::parse("8.425"))},
              {"rtcost", core::Value::number(*core::Decimal::parse("11.95"))},
              {"qtyhand", num(12)}, {"qtyord", num(24)}, {"reoqty", num(6)},
              {"rqtyord", num(36)}, {"orddate", day(2026, 11, 30)}, {"adjqty", num(7)},
              {"adjdate", day(2026, 12, 2)}, {"piqty", num(5)}, {"pidate", day(2026, 10, 15)},
              {"notes", text("Order in cases of 12.")},
              {"comments", text("Same filter as the NORTH shed stocks.")}});
  // The same item as record 2 at another location, which is allowed; changing NORTH to MAIN makes
  // the pair a duplicate. Both records show the same rawparts rows, as those carry no location.
  add("raw", {{"tagnum", text("FILTER-OIL")}, {"loc", text("NORTH")},
              {"desc", text("Oil filter, spin-on, loaders and graders")}, {"acode", text("Y")}});
  // The blank vendor name lets the vendor fill run, and OLD-ACCOUNT shows whether code was
  // replaced. The item has no rawparts rows.
  add("raw", {{"tagnum", text("WIPER-22")}, {"loc", text("YARD")},
              {"desc", text("Wiper blade 22 in")}, {"acode", text("N")},
              {"code", text("OLD-ACCOUNT")}});
  // The two FILTER-OIL rows have the BOLT-1/2 row between them, so row 2 of that item's grid is
  // record 3 on disk.
  add("rawparts", {{"tagnum", text("FILTER-OIL")}, {"tagnum2", text("PF-100")},
                   {"supnum", num(12)}, {"supname", text("Acme Parts Supply")},
                   {"cost", core::Value::number(*core::Decimal::parse("8.43"))},
                   {"rcvdate", day(2026, 9, 14)}});
  add("rawparts", {{"tagnum", text("BOLT-1/2")}, {"tagnum2", text("HB-12-2")}});
  add("rawparts", {{"tagnum", text("FILTER-OIL")}, {"tagnum2", text("WIX-51515")},
                   {"supnum", num(7)}, {"supname", text("Bolt Barn")},
                   {"cost", core::Value::number(*core::Decimal::parse("9.10"))},
                   {"comments", text("fits the loaders")}});
  // The only vendor on file: 7 appears in raw and rawparts but has no row here. The account is
  // longer than the 18 characters that raw.code takes.
  add("name", {{"vendorno", num(12)}, {"supnam", text("Acme Parts Supply")},
               {"hphone", text("555-123-4567")}, {"account", text("01-4410-5500-000-12345")},
               {"acode", text("Y")}});
  for (const char* t : {"raw", "rawparts", "name"}) index_table(catalog, folder, t);
}

}  // namespace testing_support
