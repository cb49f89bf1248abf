// forms/raw_master: what the inventory master forms share, written once for the form
// on pages (forms/raww, on qmframe) and the single-page forms over the same table (on
// qmform: forms/raw, forms/rawroad): the declaration of the item's fields, the rules of
// those fields, the first pop-up request and the Browse button. The forms differ in
// RawMasterOptions and in the hooks below (their tables, a new record's defaults).
//
// The item's fields (raw_item_controls) are named after their fields: "txttagnum",
// "txtloc", "cboacode" ... The rules find them by these names when the form calls
// attach_item_rules() after placing its controls; a form without one of them simply
// has not that rule. A form that places the fields its own way takes them one by one
// (raw_item_control).
//
// Rules:
//   - A new record (positioncursor, after every Add): when its item number is blank,
//     the location takes cfinvloc and the active flag "Y" (new_record_defaults(),
//     which a form may extend); "Quantity On Hand:" is editable when the form offers
//     the marker qtyedit and it exists in the data folder, else read-only and
//     unavailable (the form opens with it read-only); the focus goes to "Inventory
//     Item:".
//   - Leaving "Inventory Item:": with the marker rightj a number that is not blank is
//     right-justified in its 18 characters; then the uniqueness test. Leaving
//     "Location:": the uniqueness test.
//   - The uniqueness test: another record of raw holding the item and location on
//     the form (the field left giving the value typed), on disk or pending in the
//     form's view, whatever filter the view has, deleted records not counted, refuses
//     the value with kDuplicateItem (waiting for a key); when the bar is not editing it
//     is put into editing by the steps of Edit first. The focus stays in the field.
//   - Leaving "Vendor #:" with a number other than 0 while "Vendor Name:" is blank:
//     the vendor found in `name` by the number as 7-character right-aligned text gives
//     the vendor name (supnam), the phone (hphone) and the budget account (the first
//     18 characters of account, whatever it held). A number not found fills nothing.
//   - Leaving "Qty On Hand-Physical Inventory:" after its value changed, or on a
//     record being added: when the last quantity received and the total quantity used
//     are both 0, the quantity on hand takes the count. Passing through the field
//     without changing the count leaves the quantity on hand alone, so stock that came
//     from adjustments survives a look at the record.
//   - Entering "Maint. Code:" while it is blank asks the maintenance-code pop-up
//     (temp/vcodepop, target "raw.vcode"), whatever the bar's mode.
//   - F10 while the bar is editing (Browse disabled): the focused text box's binding,
//     or the binding of the grid column at the grid's active position (15 blanks when
//     none), goes to the form's dispatcher. Any other control: kTextBoxFirst when the
//     form offers pop-ups on text boxes only, else its binding goes too (a control
//     without one, such as a button: nothing). F11 does nothing.
//   - Browse: the browse screen opens modally in the form's session; left other than
//     with Esc on a record, the bar's Edit and Save run (the record shown, the
//     browse's changes committed); left other than with Esc past the records, raw's
//     filter goes and the bar's Add runs; left with Esc, the record shown before is
//     current again when its number is still within the table.
//   - Whenever a button of the bar gets the focus, raw is the selected table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/libs/layout.h"
#include "app/libs/program.h"
#include "app/libs/quillmere.h"
#include "app/libs/quillmere_frame.h"
#include "platform/core/value.h"
#include "platform/data/cursor.h"
#include "platform/data/session.h"

namespace forms {

inline constexpr std::string_view kDuplicateItem =
    "Item already exists-Please change Inventory Item or Location";
inline constexpr std::string_view kTextBoxFirst = "Place cursor in textbox first";
inline constexpr std::string_view kVendorStatus = "Press F10 for Popup of Vendors";
inline constexpr std::string_view kMaintStatus = "Press F10 for Popup of Valid Maintenance Codes";
inline constexpr std::string_view kQtyHandStatus =
    "Please enter quantity on hand in QTY ON HAND-PHYSICAL QUANTITY field.  Also, enter "
    "DATE-PHYSICAL INVENTORY.";

struct RawMasterOptions {
  std::string dispatcher = "temp/hvljpop";  // the first pop-up's dispatcher
  std::string browse_form = "forms/brsraw";
  bool clear_end_file = true;   // Browse clears the bar's EndFile before it opens
  bool qtyedit = true;          // the marker qtyedit can make the quantity on hand editable
  bool text_boxes_only = true;  // F10 elsewhere shows kTextBoxFirst
};

// The vendor fill of the item forms: when `item_alias`'s current record has a vendor
// number other than 0 and a blank vendor name, the vendor found in `vendors` (whose
// order is supnum) by the number as 7-character right-aligned text gives the vendor
// name (supnam), the phone (hphone) and the budget account (the first 18 characters of
// account, whatever it held). True when a vendor was found; a refused write is
// returned; the vendors' view may be left on another record.
core::Result<bool> fill_vendor_from(data::Session& session, std::string_view item_alias,
                                    data::Cursor& vendors);
// The options of the single-page forms over raw (forms/raw, forms/rawroad): their
// dispatcher temp/rawpop, Browse leaving EndFile alone, the quantity on hand never
// editable, F10 on any bound control.
RawMasterOptions single_page_options(std::string browse_form);

// The item's fields of the inventory master forms, placed by raw_item_layout(): on
// page `page` of the form's page frame (0: on the form itself).
std::vector<libs::ControlDecl> raw_item_controls(int page);
// One of them by name ("txtacost"), for a form that places the fields its own way:
// its caption, binding, width, entry pattern and status text, in a new row of column 0
// with the tab order of its declaration. An unknown name is a programmer's error.
libs::ControlDecl raw_item_control(std::string_view name);
const libs::LayoutSpec& raw_item_layout();

template <class Base>
class raw_master : public Base {
 public:
  raw_master(libs::Program& program, std::string name, RawMasterOptions options);

  const RawMasterOptions& options() const { return options_; }

 protected:
  // raw in record order, name in its order supnum; raw is selected.
  core::Status open_tables() override;
  void positioncursor() override;
  void popup(int request) override;
  // The defaults of a new record whose item number is blank.
  virtual void new_record_defaults();
  // Makes "Inventory Item:" reachable before the focus goes there (a frame's page).
  virtual void show_item_page() {}
  // Hooks the rules to the item's fields placed on the form.
  void attach_item_rules();
  void browse_raw();

  data::Cursor* raw_view() const { return this->session().find("raw"); }
  // raw's field of the current record; its blank value when it cannot be read.
  core::Value field(std::string_view name) const;
  void select_raw();
  // Replaces `field_name` of the form's current record; a refusal (a value that does
  // not fit, a field the table lacks) is shown in a stop box.
  void put(std::string_view field_name, const core::Value& value);

 private:
  bool unique_item(const std::string& item, const std::string& loc);
  void fill_vendor();
  void count_left();
  void follow_qtyedit();

  RawMasterOptions options_;
  core::Value count_on_entry_;
};

extern template class raw_master<libs::qmform>;
extern template class raw_master<libs::qmframe>;

}  // namespace forms
