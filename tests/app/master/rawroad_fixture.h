// The tables of raww_fixture.h with road inventory added, and the MUTCD legends:
//
//   raw 5  SIGN-R1-1   MAIN  road inventory, legend R1-1, nothing else filled
//       6  SIGN-W3-1   MAIN  road inventory, no legend; cost 52.5, description and
//                            background colour filled
//       7  CULV-24     YARD  road inventory, 6 on hand, no receipts or usage
//   sleg   R1-1 STOP, W3-1 STOP AHEAD (with `legends`; else no sleg at all)
#pragma once

#include <string>

#include "platform/core/decimal.h"
#include "platform/core/value.h"
#include "tests/app/master/raww_fixture.h"
#include "tests/support/app_fixture.h"

namespace testing_support {

inline void stock_road_tables(table::Catalog& catalog, const std::string& folder,
                              bool legends = true) {
  stock_master_tables(catalog, folder);
  const auto text = [](const char* s) { return core::Value::text(s); };
  const auto num = [](const char* s) { return core::Value::number(*core::Decimal::parse(s)); };
  add_record(catalog, folder, "raw",
             {{"tagnum", text("SIGN-R1-1")}, {"loc", text("MAIN")}, {"acode", text("Y")},
              {"anotheri", text("Y")}, {"legend", text("R1-1")}});
  add_record(catalog, folder, "raw",
             {{"tagnum", text("SIGN-W3-1")}, {"loc", text("MAIN")}, {"acode", text("Y")},
              {"anotheri", text("Y")}, {"desc", text("Stop ahead sign, 36 in")},
              {"acost", num("52.5")}, {"back_color", text("FLUOR YELLOW")}});
  add_record(catalog, folder, "raw",
             {{"tagnum", text("CULV-24")}, {"loc", text("YARD")}, {"acode", text("Y")},
              {"anotheri", text("Y")}, {"desc", text("Culvert pipe 24 in, corrugated")},
              {"units", text("FT")}, {"qtyhand", num("6")}});
  if (!legends) return;
  install_table(catalog, folder, "sleg");
  add_record(catalog, folder, "sleg",
             {{"legend", text("R1-1")}, {"ldesc", text("STOP")}, {"lprice", num("45.00")},
              {"back_color", text("RED")}, {"leg_color", text("WHITE")},
              {"size", text("30X30")}, {"mattype", text("ALUMINUM .080")},
              {"type", text("REGULATORY")}});
  add_record(catalog, folder, "sleg",
             {{"legend", text("W3-1")}, {"ldesc", text("STOP AHEAD")}, {"lprice", num("62.00")},
              {"back_color", text("YELLOW")}, {"leg_color", text("BLACK")},
              {"size", text("36X36")}, {"mattype", text("ALUMINUM .080")},
              {"type", text("WARNING")}});
  index_table(catalog, folder, "sleg");
}

}  // namespace testing_support
