// forms/makeord2: "Confirm Order Selection", the second screen of automated ordering.
// A modal dialog on rptform in the session of forms/makeord, which opened it with the
// work table `workfile` open and on its first row, raw in rtag order, rord open and
// rawparts in rawparts2 order; title "Items to be Ordered", maximised. It opens the
// vendor master once more as `name2` (tag supnum) and closes it with itself.
//
// The grid `grid1` shows workfile in 18 columns (designed order: NOW, tagnum, loc,
// desc, loc2, qtyhand, qtyord, rqtyord, acost, supnum, supname, phone, type, reoqty,
// code, vnum, catagory, tagnum2); moving below the last row adds a row. Each time the
// form becomes active every view of the session is put under optimistic table
// buffering and the columns take their positions and widths from HVLJG1O.MEM in the
// current folder (JOGRID1On / JOGRID1Wn; a missing file leaves the designed layout);
// each time it stops being active, and on "Create Order Records" and "Cancel
// Procedure", they are written back.
//
// Leaving a cell of the grid:
//   item     (when the item is not blank and the row is not "NO STOCK") the master of
//            the row's item + location fills the row (cost, description, vendor,
//            shelf, category, type, source, account, quantities); without one, "Would
//            you like to add this record to the Inventory Master File?": No marks the
//            row "NO STOCK", Yes appends the master record (pending) and opens the
//            item editor forms/rawa on it (addinv). With the marker rightj the item
//            is right-justified first. Entering the item cell of a blank row puts
//            cfinvloc into its location.
//   vendor   a number found in name2 gives the row the vendor's name and phone.
//   bar code (its first ten characters not blank) the manufacturer part of the code
//            gives the item and cost, else the code's first 18 characters become the
//            item; a blank location takes cfinvloc; a master found by item +
//            location fills the row (its cost only when the row's is 0).
// Leaving "Supplier #" with a number found in name2 fills "Name" and "Phone".
//
// F10 on "Garage Requisition:" issues the next requisition number (assreq); F10 on a
// button does nothing; anywhere else the binding of the focused control (the grid's
// column at its active display position) goes to temp/hvljpop. Opening the form binds
// F10 to temp/f10key for the rest of the run.
//
// "Create Order Records": a number is issued when the field is blank; every row whose
// NOW is above 0 and whose item is not blank becomes an approved order line of the
// field's number, posted to its master (makeords: addords, updraw1). The postings to
// master records on disk (quantity on order, order date, vendor, blank fields, active
// flag) are applied first, each under its record's short lock (libs/trans_frame.h
// apply_posting); one that cannot be applied takes back those applied and drops the
// lines. Then the order lines are committed (a failure takes the postings back), then
// the rest of the session. Only when everything was stored does the requisition
// header of the number get the total (to the cent) and the default supplier, and
// "Orders records were created" show; otherwise kNotAllCreated shows and the header is
// not changed.
// "Cancel Procedure" shows "Orders were not created". Both close the form. "View
// Order Records" limits the grid to the rows whose NOW is above 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/libs/program.h"
#include "app/libs/quillmere_rpt.h"
#include "app/libs/trans_frame.h"
#include "platform/core/date.h"
#include "platform/core/status.h"
#include "platform/data/cursor.h"
#include "platform/ui/grid.h"

namespace forms {

inline constexpr std::string_view kOrdersCreated = "Orders records were created";
inline constexpr std::string_view kNotAllCreated =
    "Not all orders were created: the requisition's total was not stored";
inline constexpr std::string_view kOrdersNotCreated = "Orders were not created";
inline constexpr std::string_view kAddToMaster =
    "Would you like to add this record to the Inventory Master File?";
inline constexpr std::string_view kNotInMaster = "Item is not in the Inventory Master File";
inline constexpr std::string_view kNotAdded = "Item will not be not added to Inventory";
inline constexpr std::string_view kAdded = "Item was added to Inventory";

class makeord2 : public libs::rptform {
 public:
  makeord2(libs::Program& program, std::string name);

  // The buttons.
  void create_orders();
  void cancel_procedure();
  void view_order_records();

  // The requisition number and its header: the next number is drawn from hvljpono,
  // a header with it, the order date, the default supplier and that vendor's account
  // is appended at once, and the field shows the number. Nothing changes when the
  // counter issues none.
  void assreq();

 protected:
  bool load() override;
  void unload() override;
  void activate() override;
  void deactivate() override;
  void popup(int request) override;

 private:
  ui::Grid& grid() const { return *grid_; }
  data::Cursor& work() const;
  core::Date order_date() const;
  std::string requisition() const;
  void save_layout();
  void restore_layout();

  // Leaving and entering cells; `row` is the grid row.
  void cell_left(int row, const ui::Column& column);
  void cell_entered(const ui::Column& column);
  void item_left();
  void vendor_left();
  void barcode_left();
  void supplier_left();
  void addinv();
  // Fills the current row from the master record raw stands on; the cost always, or
  // only when the row's is 0.
  core::Status fill_from_master(bool cost_only_when_zero);
  core::Result<bool> seek_master();

  // Order creation.
  // The rows to order become pending order lines; the postings to master records on
  // disk are queued in `postings` (applied under their locks by create_orders()), those
  // to records appended in this run made in raw's buffer.
  core::Status makeords(std::vector<libs::MasterPosting>& postings);
  core::Status addords();
  core::Status updraw1(std::vector<libs::MasterPosting>& postings);
  core::Status updreq();

  ui::Grid* grid_ = nullptr;
};

}  // namespace forms
