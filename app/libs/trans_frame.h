// libs/trans_frame: the entry frame of the transaction forms (usage, adjustment,
// receipt, order, quote; the requisition form uses its bar, browse return and pop-up
// keys). One form over a line table (one record is one line), the inventory master
// `raw` and the vendor master `name`, on qmform's record bar, with its own data
// context buffered optimistically.
//
// A form declares itself with a TransFrameDecl (its tables, its controls, what its
// look-up fills, which of the frame's rules it has) and overrides the hooks below:
// updraw1() (its posting method), reversal() (its reversal method), positioncursor()
// (its defaults), after_lookup() (what its look-up adds).
//
// Controls the frame names (each form declares those it has): item tagnum1, location
// loc1, date rcvdate1, vendor number supnum1, vehicle number vnum1, bar code tagnum21;
// shown only and unbound: quantity on hand qtyhand1, description tagdesc, vehicle
// make vehmake and model vehmodel.
//
// Bar and modes:
//   - Add (not editing): the bar appends a blank line (a refusal ends it), editing as
//     adding, navigation refresh, positioncursor().
//   - Save (Add while editing): updraw1() queues the line's postings, then the commit
//     (commit_posted: postings first, then the line table, then the rest), then the
//     form leaves editing whatever the commit said, and the navigation refresh runs.
//   - Edit (not editing): the bar's Edit, then savetot(); while editing, the revert.
//   - Delete: "Do you want to delete this record?"; Yes: reversal() queues the
//     give-back, the line is deleted and committed first, then the postings; on a
//     stored deletion the pointer goes to the next line (or the last).
//   - Browse: the form's browse screen, modally; Esc brings the line shown before back;
//     a screen that leaves no line removes the filter and adds one; a chosen line gets
//     Edit and Save at once (a difference of zero, fills and changes committed).
//   - Exit (and the close box): while editing the line is saved first (posting and
//     commit); then the data context is committed (the look-up's fills) and the form
//     closes (forms with commit_on_exit false: the bar's own Exit).
//
// Postings. The running figures a posting moves (quantity on hand, used, on order, an
// order line's received quantity) are never written through the views' buffers: a
// posting method queues them with post_to() as changes of one record (add so much to
// field F, with an optional floor; set a value; fill a field while it is empty) and
// the commit applies each under that record's short lock, re-reading the record first
// (data::update_locked), so that two workstations posting to one item both count and
// the overwrite question never concerns them. Fields a clerk types into the master
// (the item editor) keep the commit protocol.
//
// Order of a commit and what a failure leaves:
//   Save   postings, then the line table: a posting that cannot be applied (the
//          record held by another user past the retries, a sum that does not fit)
//          takes back those applied, discards the line's pending changes and is
//          reported as a failed commit; a line table that fails takes the postings
//          back (each re-read under its lock). Neither moves alone.
//   Delete the line's deletion, then the postings: a deletion that fails posts
//          nothing; a posting that fails takes back those applied and recalls the
//          line, so neither moves.
//   Either way the rest of the data context is committed afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/libs/layout.h"
#include "app/libs/postings.h"
#include "app/libs/program.h"
#include "app/libs/quillmere.h"
#include "platform/bind/session_binding.h"
#include "platform/core/decimal.h"
#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/data/cursor.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"
#include "platform/ui/page_frame.h"

namespace libs {

inline constexpr std::string_view kEditMaster = "Edit Inventory Master File";
// A line the master does not stock.
inline constexpr std::string_view kNoStock = "NO STOCK";
// The question of the receipt and order forms' look-up for an item the master lacks,
// its box's title, the message after No, and the message after a Save added the item.
inline constexpr std::string_view kAddToMasterQuestion =
    "Would you like to add this record to the Inventory Master File?";
inline constexpr std::string_view kNotInMasterCaption = "Item is not in the Inventory Master File";
inline constexpr std::string_view kNotAddedToMaster = "Item will not be not added to Inventory";
inline constexpr std::string_view kAddedToInventory = "Item was added to Inventory";
// The item field's right-click menus while the form is not adding or editing.
inline constexpr std::string_view kClickAddOrEdit = "Click ADD or EDIT before Right Click";
inline constexpr std::string_view kNotInInventory = "Item is not in Inventory-Click ADD first";

inline constexpr size_t kItemWidth = 18;
inline constexpr size_t kLocationWidth = 10;

// The key of raw's tag rtag: the item in 18 characters and the location.
core::Value rtag_key(std::string_view item, std::string_view loc);

struct FrameTable {
  std::string name;   // structure and alias ("raw")
  std::string order;  // tag, "" record order
};

struct FrameRelation {
  std::string parent;
  std::string key;  // evaluated in the parent
  std::string child;
};

// A look-up fill: the line's field takes the master's while it is empty.
struct LookupFill {
  std::string line_field;
  std::string master_field;
};

// A page of the form's page frame `pageframe1` (controls with `page` n go on the n-th).
struct FramePage {
  std::string name;     // "Page1"
  std::string caption;  // its tab
};

struct TransFrameDecl {
  std::string caption;      // "RSAL"
  std::string title;        // the title label: "Usage Transaction File"
  std::string line;         // the line table ("rsal"), selected when the form starts
  std::vector<FrameTable> tables;  // in opening order, the line table among them
  std::vector<FrameRelation> relations;
  std::vector<ControlDecl> controls;
  LayoutSpec layout;
  // Pages: none, every control on the form itself; otherwise a page frame under the
  // title holds them, and a right click on the first page outside a field opens the
  // right-click menu (on the other pages it does nothing).
  std::vector<FramePage> pages = {};
  std::string browse_form;  // "forms/brsrsal"
  // The look-up-and-fill: whether it runs at all, on leaving the location field too.
  bool lookup = true;
  bool lookup_on_location = true;
  // A line whose `type` is "NO STOCK" is not looked up (adjustments have no type).
  bool skip_no_stock = true;
  std::vector<LookupFill> fills;
  bool second_popup = true;  // F11 asks temp/hvljpop2
  bool vendor_phone = false;  // leaving the vendor number fills the phone too
  bool item_editor = true;    // the right-click "Edit Inventory Master File"
  bool rightj = true;         // the item field right-justified under the marker
  bool commit_on_exit = true;
  int width = 900;
  int height = 560;
};

class trans_frame : public qmform {
 public:
  trans_frame(Program& program, std::string name, const TransFrameDecl& decl);

  const TransFrameDecl& decl() const { return decl_; }

  // Last-saved values and the default date.
  std::string origtag = " ";
  std::string origloc = " ";
  core::Decimal origqty;
  core::Date origdate;

  // The last-saved values from the current line.
  void savetot();
  // The look-up-and-fill.
  void getraw();
  // Right-justifies the non-blank text in `control` within its width (trailing blanks
  // moved to the front) while the marker rightj exists in the data folder.
  void rightj1(ui::Control& control);
  // The same without the marker.
  void rightb(ui::Control& control);
  // The right-click menu's entry `entry` (1: the item editor).
  virtual void gridpop2(int entry);

  // The bar, as the frame extends it. A form that does something before or after the
  // frame's Add or Save (the receipt's last-saved quantity, an order view put back)
  // overrides these and calls them.
  virtual void add();
  virtual void save();
  void edit();
  void remove();
  void browse();
  void exit();

  void NavRefresh() override;

  data::Cursor* line() const;
  data::Cursor* raw() const;
  // The page frame of a declaration with pages, else nullptr.
  ui::PageFrame* pages() const { return pages_; }

 protected:
  core::Status open_tables() override;
  void activate() override;
  bool query_unload() override;
  void popup(int request) override;
  void right_click(const ui::MouseEvent& ev) override;
  // Defaults of a new line: an empty date takes origdate, a blank item takes cfinvloc
  // as its location, savetot(), focus on the item.
  void positioncursor() override;

  // The posting method run by Save before the commit (nothing: no posting). Queues
  // with post_to() and ends with savetot().
  virtual void updraw1() {}
  // The reversal run by Delete before the line is deleted (nothing: no reversal).
  virtual void reversal() {}
  // After the look-up's own fills; `matched` when a master record matched, raw then
  // on it.
  virtual void after_lookup(bool matched) { (void)matched; }
  // At the end of every look-up, also of a blank item or a skipped "NO STOCK" line,
  // before the redraw.
  virtual void lookup_done() {}
  // The entries of the right-click menu.
  virtual std::vector<std::string> menu_entries() const;

  // Queues a posting to the record of `alias` found exactly by `key` in `tag` (the view
  // moves to it); nullptr, nothing queued, when no record holds the key.
  MasterPosting* post_to(std::string_view alias, std::string_view tag, const core::Value& key);
  // The same for the master record of item + location.
  MasterPosting* post_to_item(std::string_view item, std::string_view loc);
  // The same for record `recno` of `alias`.
  MasterPosting* post_to_record(std::string_view alias, uint32_t recno);

  // The common pattern of a posting method, with r the line's quantity and o origqty:
  // when the line's item or location differs from origtag / origloc, `back` queues the
  // take-back of o on the last-saved master record (when it exists) and o becomes 0;
  // then `post` queues the line's posting on the master record of its item and
  // location (when it exists); the line table is selected again and savetot() runs.
  using TakeBack = std::function<void(MasterPosting&, const core::Decimal& o)>;
  using PostLine =
      std::function<void(MasterPosting&, const core::Decimal& r, const core::Decimal& o)>;
  void post_difference(const TakeBack& back, const PostLine& post);
  // Queues the fills of the master's empty vendor number, actual cost, cost and units
  // from the line's vendor number, cost, cost and units.
  void fill_from_line(MasterPosting& posting) const;

  // Commits the data context with the queued postings, in the order of the file
  // comment (`line_first` for a deletion). True when everything was stored.
  bool commit_posted(bool line_first);

  // The line's field (its blank value when it cannot be read).
  core::Value line_value(std::string_view field) const;
  std::string line_text(std::string_view field) const;
  core::Decimal line_number(std::string_view field) const;
  // Stores into the line's field; a refusal is reported.
  void put_line(std::string_view field, const core::Value& value);
  // The master record matching the line by the look-up's rule (raw on it), or nullptr.
  data::Cursor* match_master();
  void select_line();
  void focus_item();
  // Leaving the bar-code field: the item of the bar code in rawparts (exact, in its
  // order), else of raw by the code's first 18 characters at the line's location,
  // replaces the line's item; a code whose first 10 characters are blank does nothing.
  virtual void barcode_lookup();

 private:
  bool commit_line();
  void show_posting_failure(const core::Status& st);
  void attach_rules();
  void vendor_from_number();
  void vehicle_display();
  void show(std::string_view control, const core::Value& value);

  const TransFrameDecl& decl_;
  ui::PageFrame* pages_ = nullptr;
  bind::HostCommitUi ui_;
  PostingBatch postings_;
};

}  // namespace libs
