// libs/browse_frame: the browse selection screen, written once. A screen over an entry
// form's table is a declaration on it (BrowseScreenDecl) and, where its edit modes
// differ from the usual pair, one override (browse_mode()).
//
// The screen is a modal dialog on rptform that runs in its caller's session and works
// on the table selected there (the "screen's table"); what it does to that view
// (filter, order, record position, edits pending in the caller's buffer) stays after
// it closes. Its life:
//   load     every From/To variable and every choice variable is declared public and
//            set to its default (an existing public variable of the name takes it).
//   F10/F11  the focused control's binding goes into `popfield1` and the dispatcher
//            routine of the request runs (libs/form.h request_popup); a dispatcher the
//            run has not registered does nothing, and neither does a request without one.
//   leaving  a bound declared with a justify marker is right-justified in its width
//            (its trailing blanks move to the front) when the marker exists under
//            cfsysdrv + cfsysdir + cfi and the bound is not blank (one declared
//            justify_always whether or not a marker exists); the screen redraws.
//   "Browse/New Filter"  removes the view's filter, sets the order of the sort choice,
//            sets the filter new_filter() builds, goes to the first record that passes
//            and runs the browse.
//   "Browse/Previous Filter"  runs the browse on the view as it is, from the current
//            record.
//   "Browse/Clear Filter"  sets the filter to the declaration's clear_filter ("" none),
//            keeps the order, goes to the first record and runs the browse.
//   "Exit" (access key E)  closes the screen.
//   the browse  the declared keys (F1.. the history views) are bound for its duration;
//            the modal browse window (ui/browse.h) over the view, with the columns and
//            permissions of browse_mode(); when it closes, the key bindings are as
//            before the browse and the screen closes. The view stands on the row that
//            was highlighted (past its end when no row passed), and the runtime's last
//            key is the key that left the window (Esc when it was left with Esc).
//   closing  however the screen closes: the variables are released, then the view's
//            filter and order are saved in dfilter under the table's name (libs/dfilter.h),
//            and the screen's table is selected again.
//
// The filter: the base term, then one term per bound value that differs from its
// default, in term order, then the terms of the choices' values; a record passes when
// it meets every term. A term compares the field with the bound's value as a literal
// of the tree (expr/filter.h), so nothing typed into a bound changes what the filter
// does, and the filter's text (which dfilter keeps) parses back to the same tree:
//   text    UPPER(field) >= / <= the bound in upper case, trailing blanks dropped (texts
//           compare padded with blanks, so "BOLTS" <= "BOLT" is false); the bound
//           differs from its default when its upper-cased text, trailing blanks
//           ignored, does;
//   number  field >= / <= the bound's exact decimal;
//   date    field >= / <= the bound (an empty date comes before every date); an empty
//           To date is no limit, like its default.
// With lz_literals the same terms are written as text: a vendor bound of 5 in a
// "9999999" mask is `supnum >= 0000005`, a date `rcvdate <= {^2024-03-07}`; texts keep
// the printer's quoting, so every character typed into a bound, quotes included, is
// compared as itself.
//
// See README.md "A browse selection screen" for a worked declaration.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/libs/quillmere_rpt.h"
#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/data/cursor.h"
#include "platform/expr/ast.h"
#include "platform/ui/browse.h"
#include "platform/ui/keys.h"

namespace libs {

inline constexpr std::string_view kBrowseTitle = "Browse Form Selection Screen";
inline constexpr std::string_view kMustBeYesOrNo = "Must be Y or N";
inline constexpr char kItemBoundStatus[] = "Press F10 for Popup of Inventory Items";

enum class BoundKind { kText, kNumber, kDate };

// One From/To pair: two fields on one row under one label, bound to two variables.
struct BoundDecl {
  std::string label = {};
  std::string from = {};   // the From variable ("btagnumB"), also its control's name
  std::string to = {};     // the To variable
  std::string field = {};  // the compared field of the screen's table
  BoundKind kind = BoundKind::kText;
  int length = 0;          // text: characters; defaults blank / `length` x "Z"
  std::string mask = {};   // number: the input mask ("9999999", "9999999.999")
  // Defaults when they are not the kind's own: number From 0 and To the mask's nines;
  // date From empty and To 2099-12-31. Null: the kind's own.
  core::Value from_default = {};
  core::Value to_default = {};
  std::string status = {};          // status-bar text of both fields
  std::string justify_marker = {};  // "rightj": right-justified on leaving under it
  bool justify_always = false;      // right-justified on leaving, with no marker
  bool upper = true;                // text: typed letters become capitals
};

// A drop-down list that accepts only its items, bound to a variable. `terms` give the
// fixed expression an item adds to a new filter (items without one add none).
struct ChoiceDecl {
  std::string label = {};
  std::string variable = {};
  std::vector<std::string> items = {};
  std::string initial = {};
  std::vector<std::pair<std::string, std::string>> terms = {};
};

// The sort choice: each item with the tag it sets; any other value sets `other_tag`.
struct SortDecl {
  std::string variable = {};
  std::vector<std::pair<std::string, std::string>> tags = {};  // item, tag
  std::string initial = {};
  std::string other_tag = {};
};

// A column of a browse window. `yes_no`: a changed value must be "Y" or "N", else
// "Must be Y or N" and the cell keeps the focus.
struct BrowseColumnDecl {
  std::string field = {};
  std::string header = {};  // "" = the field's name
  bool read_only = false;
  bool yes_no = false;
  ui::Column::Computed computed = {};  // a computed column (never editable)
  std::string mask = {};  // the pattern a cell shows and takes its value in ("" none)
};

// The columns of `decls` as the browse window takes them; the yes/no check shows its
// message through `runtime`.
std::vector<ui::BrowseColumn> browse_columns(ui::Runtime& runtime,
                                             const std::vector<BrowseColumnDecl>& decls);

// A computed column's value: field `a` times field `b` of the row, rounded half away
// from zero to `decimals`.
ui::Column::Computed product(std::string a, std::string b, int decimals);

// A key bound to a routine for the duration of the browse.
struct KeyDecl {
  ui::Key key;
  std::string routine;
};

struct BrowseScreenDecl {
  std::string caption = {};
  std::string title = std::string(kBrowseTitle);
  std::vector<BoundDecl> bounds = {};
  // The variables in the order their terms enter a new filter; empty: the bounds'
  // order, From before To.
  std::vector<std::string> term_order = {};
  std::string base = {};          // the first term of every new filter (fixed text)
  // The bound terms' literals as text: numbers through lz in their mask's width, dates
  // as {^YYYY-MM-DD} with month and day through lz, texts quoted by the expression
  // printer. Otherwise the filter is the printed tree of literal values.
  bool lz_literals = false;
  std::string clear_filter = {};  // the filter "Browse/Clear Filter" sets; "" none
  SortDecl sort = {};
  std::string edit_variable = {};  // "Allow Editing in Browse Window?" (Yes / No, No)
  std::vector<ChoiceDecl> choices = {};  // shown after the edit choice
  std::string popup1 = {};  // dispatcher of F10 ("temp/popqmrr"); "" none
  std::string popup2 = {};  // dispatcher of F11; "" none
  // The browse window.
  std::string window_title = {};  // "" = the table's alias
  std::vector<BrowseColumnDecl> columns = {};
  std::string layout = {};     // saved layout of the editable window ("raw")
  std::string layout_ro = {};  // of the look-only window ("rawNE")
  bool append_delete = false;  // the editable window adds and deletes records
  std::vector<KeyDecl> keys = {};
};

// What the browse window allows.
struct BrowseMode {
  bool edit = false;
  bool append_delete = false;
  std::string layout = {};
  std::vector<std::string> locked = {};  // further read-only columns, by field
};

class browse_frame : public rptform {
 public:
  // `decl` must outlive the screen (a static of the screen's file).
  browse_frame(Program& program, std::string name, const BrowseScreenDecl& decl);

  const BrowseScreenDecl& decl() const { return decl_; }

  // The buttons' steps.
  void new_filter_click();
  void previous_filter_click();
  void clear_filter_click();
  void exit_click() { release(); }

  // The filter of a new filter from the variables' present values (see the file
  // comment); kSyntax for a declaration whose fixed terms do not parse, a failure of
  // the builder for a value without literal form.
  core::Result<expr::NodePtr> new_filter() const;
  // The text a new filter sets on the view: with lz_literals the terms' texts joined
  // by .AND. (a failure of lz for a value out of its width), else new_filter() printed.
  core::Result<std::string> new_filter_text() const;

  // A variable's value; null when it does not exist.
  core::Value var(std::string_view name) const;
  // A choice variable's text, trailing blanks removed.
  std::string choice(std::string_view name) const;

 protected:
  // By the edit choice: "Yes" the editable window (layout, append_delete); otherwise
  // look only (layout_ro).
  virtual BrowseMode browse_mode() const;

  bool load() override;
  void unload() override;
  void popup(int request) override;

 private:
  void build();
  void justify(const BoundDecl& bound, const std::string& variable);
  // The bound values that differ from their defaults, in term order: bound, is To.
  std::vector<std::pair<const BoundDecl*, bool>> limiting_bounds() const;
  // Runs the browse over the screen's table and closes the screen.
  void run_browse();
  // run_browse() after the table was prepared, else the failure reported and the
  // screen closed.
  void browse_or_report(const core::Status& prepared);
  data::Cursor* table() const;

  const BrowseScreenDecl& decl_;
  std::string alias_;  // the screen's table, as selected when the screen loaded
};

}  // namespace libs
