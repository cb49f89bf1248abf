// forms/rawroad: the road-inventory master form "RAWROAD" (title "Inventory Master
// File-Road Inventory"): the items of raw marked as culvert, bridge, sign and
// guardrail stock (anotheri "Y"), on one page of qmform, with the item rules of
// forms/raw_master (dispatcher temp/rawpop, browse screen forms/brsrawrd, the
// quantity on hand never editable, F10 on any bound control).
//
// Its own data context: raw in record order, limited to anotheri "Y" (kRoadInventory);
// name in its order supnum; the MUTCD legends sleg in their order slgnd, when the
// table is in the data folder. Without sleg the form opens all the same and the
// legend look-up is skipped.
//
// Beyond the inventory master form's rules:
//   - Each activation (the form shown, or back from a picker, a message or the browse
//     screen) sets the limit on raw again, replacing whatever filter raw had. When a
//     record that is not road inventory is then current (the form just opened on
//     record 1) and the bar is not editing, the first road-inventory record becomes
//     current.
//   - A new record also gets anotheri "Y", so that it stays among the form's records.
//   - "MUTCD Code:" (status kLegendStatus): entering it makes sleg follow the item's
//     legend from then on. Leaving it other than with Esc, with a legend that sleg
//     holds, fills each of the item's cost (while 0), background and legend colours,
//     size, description, blank material type and sign type (while blank) from the
//     legend's lprice, back_color, leg_color, size, ldesc, mattype and type. A field
//     that holds a value keeps it; the sheeting is never filled.
//   - Every entry takes at most its field's width.
//
// The item fields that are not on this form: altsup, adjqty, adjdate, rtcost, stag,
// jobnum, code, anotheri, calcdate, origqty, vcode, comments and notes. No right-click
// menu.
#pragma once

#include <string>
#include <string_view>

#include "app/forms/raw_master.h"
#include "app/libs/quillmere.h"

namespace forms {

inline constexpr std::string_view kRoadInventory = "anotheri = 'Y'";
inline constexpr std::string_view kLegendStatus = "Press F10 for Popup of Valid MUTCD Codes";

class rawroad : public raw_master<libs::qmform> {
 public:
  rawroad(libs::Program& program, std::string name);

 protected:
  core::Status open_tables() override;
  void activate() override;
  void new_record_defaults() override;

 private:
  void follow_legend();
  void fill_from_legend();

  bool legend_followed_ = false;
};

}  // namespace forms
