// The tables of the transaction entry forms in a working folder's data folder, with
// their tags, and a driver of the forms over them.
//
//   raw 1  A  L1   20 on hand, 10 used, vendor 12, cost 4.500, units EA, "Item A"
//       2  B  L1   30 on hand, nothing used, no vendor, cost 0, no units, "Item B"
//       3  A  L2    5 on hand
//   rawparts 1  PF-100 stands for B
//   name     vendor 12 "Acme Parts Supply"
//   vehicle  T-12 Ford F-350
//   rsal, radj empty
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/trans_frame.h"
#include "platform/core/date.h"
#include "platform/core/decimal.h"
#include "platform/core/env.h"
#include "platform/core/value.h"
#include "platform/data/session.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_host.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_util.h"

namespace testing_support {

inline core::Value dec(const char* s) { return core::Value::number(*core::Decimal::parse(s)); }

inline void stock_trans_tables(table::Catalog& catalog, const std::string& folder) {
  const auto text = [](const char* s) { return core::Value::text(s); };
  const char* tables[] = {"raw", "rawparts", "name", "vehicle", "rsal", "radj"};
  for (const char* t : tables) install_table(catalog, folder, t);
  const auto add = [&](const char* table, const Vars& values) {
    add_record(catalog, folder, table, values);
  };
  add("raw", {{"tagnum", text("A")}, {"loc", text("L1")}, {"desc", text("Item A")},
              {"acode", text("Y")}, {"qtyhand", dec("20")}, {"sellqty", dec("10")},
              {"supnum", dec("12")}, {"supname", text("Acme Parts Supply")},
              {"acost", dec("4.5")}, {"cost", dec("4.5")}, {"units", text("EA")},
              {"code", text("01-4410")}});
  add("raw", {{"tagnum", text("B")}, {"loc", text("L1")}, {"desc", text("Item B")},
              {"acode", text("Y")}, {"qtyhand", dec("30")}});
  add("raw", {{"tagnum", text("A")}, {"loc", text("L2")}, {"desc", text("Item A north")},
              {"acode", text("Y")}, {"qtyhand", dec("5")}});
  add("rawparts", {{"tagnum", text("B")}, {"tagnum2", text("PF-100")}});
  add("name", {{"vendorno", dec("12")}, {"supnam", text("Acme Parts Supply")},
               {"hphone", text("555-123-4567")}, {"acode", text("Y")}});
  add("vehicle", {{"inv_no", text("T-12")}, {"make", text("Ford")}, {"model", text("F-350")}});
  for (const char* t : tables) index_table(catalog, folder, t);
}

// A master record as the file holds it now.
struct Master {
  std::string qtyhand;
  std::string sellqty;
  std::string lastqty;
  std::string selldate;
  std::string adjqty;
  std::string adjdate;
  std::string acost;
  std::string units;
  std::string supnum;
};

inline Master read_master(table::Catalog& catalog, const std::string& path, uint32_t recno) {
  data::Session reader(catalog);
  auto c = reader.use(path);
  Master m;
  if (!c.ok() || !(*c)->go_to(recno).ok()) {
    m.qtyhand = "<missing>";
    return m;
  }
  const auto get = [&](const char* f) {
    auto v = (*c)->get(f);
    return v.ok() ? v->display() : "<" + v.status().to_string() + ">";
  };
  m = {get("qtyhand"), get("sellqty"), get("lastqty"), get("selldate"), get("adjqty"),
       get("adjdate"), get("acost"), get("units"), get("supnum")};
  return m;
}

// The lines of a table on disk, deleted ones left out, as "item/loc/qty".
inline std::vector<std::string> read_lines(table::Catalog& catalog, const std::string& path) {
  data::Session reader(catalog);
  auto c = reader.use(path);
  std::vector<std::string> rows;
  if (!c.ok()) return {"<" + c.status().to_string() + ">"};
  for (auto st = (*c)->top(); st.ok() && (*c)->on_record(); st = (*c)->skip(1)) {
    rows.push_back(std::string(core::trim((*c)->get("tagnum")->as_text())) + "/" +
                   std::string(core::trim((*c)->get("loc")->as_text())) + "/" +
                   (*c)->get("rcvqty")->display());
  }
  return rows;
}

}  // namespace testing_support
