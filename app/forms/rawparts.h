// forms/rawparts: the manufacturer parts form "RAWPARTS" ("Manufacturer Parts"), an
// entry form (qmform) with the record button bar over `rawparts` in record order, in
// its own data context with `raw` in its order rtag and `name` in its order supnum.
//
// origdate, the last date typed on the form, starts as cfsysdate when the form opens.
//
// Rules:
//   - After Add: a new record with a blank item takes origdate as its date; the
//     description shown is emptied; the cursor goes to the item.
//   - Leaving the item: with the marker rightj (data folder) an item that is not blank
//     is right-justified in its 18 characters; then the item look-up.
//   - Leaving the vendor number: a number other than 0 that `name` holds gives the
//     vendor name that vendor's supnam, whatever the name held.
//   - Leaving the date: origdate takes it.
//   - Leaving the bar code: another record holding the same code (whole texts, trailing
//     blanks ignored, a blank code too) shows kBarCodeExists waiting for a key, stores a
//     generated code held by no record ("_" and nine letters and digits from the date
//     and time) and keeps the focus there until a code no other record holds is typed.
//   - Every move to another record (the bar's NavRefresh): the item look-up.
//   - The item look-up, for an item that is not blank: the item's first master record
//     in raw's item + location order gives, when its item is the form's item, the cost
//     (acost) while the cost is 0, the vendor number while it is 0, the vendor name
//     while it is blank, and the description shown (else the description shown is
//     empty); a vendor name still blank then comes from `name` by the vendor number.
//     The form's pending changes are then committed (the bar's commit), the bar's mode
//     unchanged, and the form redrawn.
//   - F10 / F11 while the bar is editing: the focused control's binding goes to
//     temp/hvljpop / temp/hvljpop2; the form redraws after.
//   - A right click on the form: the menu kEditItem, which edits the item's first
//     master record in forms/rawa (qmform::edit_record, flag keepedit); an item that
//     raw does not hold shows kItemNotInInventory without waiting and opens nothing.
//   - Browse: forms/brsrawp in this form's session (qmform::browse_screen).
#pragma once

#include <string>
#include <string_view>

#include "app/libs/quillmere.h"
#include "platform/core/date.h"
#include "platform/data/cursor.h"
#include "platform/ui/geometry.h"

namespace forms {

inline constexpr std::string_view kBarCodeExists = "Bar Code already exists";
inline constexpr std::string_view kEditItem = "Edit Inventory Master File";
inline constexpr std::string_view kItemNotInInventory = "Item is not in Inventory-Click ADD first";

class rawparts : public libs::qmform {
 public:
  rawparts(libs::Program& program, std::string name);

  const core::Date& origdate() const { return origdate_; }
  void item_menu(ui::Point at = {});

 protected:
  core::Status open_tables() override;
  void positioncursor() override;
  void popup(int request) override;
  void NavRefresh() override;
  void right_click(const ui::MouseEvent& ev) override;

 private:
  void item_lookup();
  bool unique_bar_code();
  void fill_vendor_name();
  void put(std::string_view field, const core::Value& value);
  void show_description(std::string text);
  std::string text_field(std::string_view field) const;
  // raw on the item's first master record in item + location order, or nullptr when
  // the item is blank or raw does not hold it.
  data::Cursor* first_master(const std::string& item) const;

  core::Date origdate_;
};

}  // namespace forms
