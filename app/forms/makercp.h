// forms/makercp: "Create Receipt Records", automated receiving. A dialog on rptform with
// a session of its own; not modal; maximised; title "Items On Order". The main menu
// opens it without parameters.
//
// Its tables, none buffered, so that a quantity typed and every write of a run reach
// the shared tables at once: rord (the grid's rows: the lines with rcvqty - totrcvd
// above 0, in record order until a sort button is used), raw (rtag), rrcp.
//
// The grid `grid1` shows rord in 14 columns (designed order: newqty "Qty Received",
// tagnum, loc, desc, loc2, rcvqty, rcvqty - totrcvd, rcvdate, supname, phone, desc,
// pono, req, cost). Only "Qty Received" takes the focus and is edited: a quantity typed
// is stored in the line's newqty when the cell is left. A move onto another column
// lands on "Qty Received" instead (sideways from it: on the next or previous row). The
// grid adds and deletes no rows. Each time the form becomes active the columns take
// the designed layout and then the positions and widths kept in HVLJG1R.MEM in the
// current folder (JRGRID1On / JRGRID1Wn for designed column n); a missing file, or a
// column whose values are missing or out of range, keeps the designed position and
// width. Each time it stops being active, and first on either button, the layout is
// written back.
//
// "Receipt Date:" (`datercvd`, unbound) starts at cfsysdate and dates every receipt of
// the run. The four "Sort By:" buttons order rord by rmnum3, orddat, supname or req and
// go to the first line. F10 hands the binding of the focused control (the grid's column
// at its active position; nothing for the date) to temp/hvljpop; F10 on a button does
// nothing.
//
// "Create Receipt Records" runs makercps() and shows "Receipt records were created"
// when every receipt was stored, else kNotAllReceived after the failure's own message;
// "Cancel Procedure" sets newqty to 0 on the listed lines whose newqty is above 0 and
// shows "Receipts were not created". Both close the form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/libs/postings.h"
#include "app/libs/program.h"
#include "app/libs/quillmere_rpt.h"
#include "platform/core/date.h"
#include "platform/core/status.h"
#include "platform/ui/grid.h"

namespace forms {

inline constexpr std::string_view kReceiptsCreated = "Receipt records were created";
inline constexpr std::string_view kNotAllReceived = "Not all receipt records were created";
inline constexpr std::string_view kReceiptsNotCreated = "Receipts were not created";

class makercp : public libs::rptform {
 public:
  makercp(libs::Program& program, std::string name);

  // The buttons.
  void create_receipts();
  void cancel_procedure();
  // A "Sort By:" button: rord in `tag` order, on its first line, redrawn.
  void sort_by(std::string_view tag);

  // Gives the grid the designed layout, then the one kept in HVLJG1R.MEM. A damaged
  // file is reported (the designed layout stands).
  void grid1order();
  // Writes every column's display position and width to HVLJG1R.MEM.
  void grid1save();

  // The run: every line listed when it starts, in the grid's order, once. Each line
  // is locked (waited for as data::LockRetry says) and its newqty re-read under the
  // lock; a line whose newqty is 0 or below, or that was deleted meanwhile, is passed
  // over. Otherwise the master is posted (updraw1), the receipt line appended (addrcps)
  // and the line credited (totrcvd += newqty, newqty = 0), then it is unlocked. A step
  // that fails takes back this line's earlier steps and stops the run with the failure
  // returned; the lines done before stay received, the others keep their quantities.
  core::Status makercps();

 protected:
  bool load() override;
  void activate() override;
  void deactivate() override;
  void popup(int request) override;

 private:
  // What a line's receipt wrote, to be taken back when a later step fails.
  struct Received {
    std::vector<libs::AppliedChange> posted;
    uint32_t master_added = 0;
    uint32_t receipt = 0;
  };

  ui::Grid& grid() const { return *grid_; }
  // The record numbers of the order lines listed, in the grid's order.
  core::Result<std::vector<uint32_t>> listed_lines();
  core::Date receipt_date() const;
  // One order line, record `recno` of rord, under its lock.
  core::Status receive(uint32_t recno);
  // The receipt line of order line `line` (its bytes as re-read), `qty` received.
  core::Status addrcps(std::string_view line, const core::Decimal& qty, Received& done);
  // The posting of that receipt to raw: the master record of its item and location,
  // or a new one, or nothing for a "NO STOCK" item not kept there.
  core::Status updraw1(std::string_view line, const core::Decimal& qty, Received& done);
  void take_back(Received& done);
  // Keeps the grid's active cell in "Qty Received": after a move, and when the grid
  // takes the focus or its layout.
  void keep_in_entry_column(int previous_row, int previous_column);
  void to_entry_cell();

  ui::Grid* grid_ = nullptr;
  ui::GridLayout design_;
};

}  // namespace forms
