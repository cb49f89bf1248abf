// libs/picker: the picker base, which owns the picker protocol, and the declaration a
// picker is made of.
//
// A picker is a modal form in its caller's data session (DataContext::kCaller) that
// lists one table under an alias of its own and writes a choice into the pop-up
// target of the dispatcher call it runs in (Program::popup(), unchanged however many
// pickers and twins it passes through). Its view never disturbs the caller's: the
// declared alias is used when the session has no view of that name, else the first
// free of alias_2, alias_3, ...; the view is closed when the picker closes, and the
// caller's selected alias, order and position are as before (libs::PrivateView).
//
// The declaration: caption and title; the table (a module structure, app/schema),
// its alias, order (tag) and opening filter (an expression over the table, "" none);
// or, in place of the table, a selection built from several tables each time the
// picker opens (PickerSelection); the list's columns and headings; buttons, each
// reordering the list in place (tag; "" the list's own order, the selection's for a
// built list), handing over to a sort twin (the picker closes and the twin opens in
// the same dispatcher call), or running an action; the key rule; fill rules by exact
// target.
//
// A built list: the selection's tables are opened like the list's own view (own
// aliases, not selected) and read by one query, an inner join of each later table to
// the first on its condition, the rows in the selection's order (rows equal there keep
// the first table's record order); the result is an in-memory table listed under the
// picker's alias. The tables and the list close with the picker. A table that cannot
// be opened, or a query that fails, is shown in a stop box and refuses the picker.
//
// Choosing (double click on a row, or choose()): the first of the key rule's `instead`
// entries whose test matches the target assigns its fields of the chosen row to its
// variables ("" the target itself) and writes nothing else for the key; otherwise the
// key rule writes the chosen row's key field into the target: assigned to the
// variable of the target's name when the target matches one of the key rule's
// variable tests, or when it holds no "." (a name without an alias can only be a
// variable); otherwise the target is "alias.field" and that field of the alias's
// current record is replaced. Then the first fill rule whose target equals the pop-up
// target (exact(), or the rule's own test) copies its fields of the chosen row into
// the same alias's current record, then those of its copies_if_empty where the
// receiving field is empty (EMPTY(): blank text, 0, empty date), then runs its step. A text longer than the receiving field
// keeps its leading characters. Then the picker closes. Esc or the close box close it
// and write nothing. A failed write is shown in a stop box and the picker stays open.
//
// The default location: a declaration that names a location field lists, when it
// opens, only the rows whose field equals cfinvloc, unless cfinvloc is blank;
// show_location() narrows to cfinvloc (blank included) or widens to every location,
// on top of the opening filter either way.
//
// Editing from the list: edit_row() opens an editor form on the current row, in the
// caller's session, and the picker stays open on its list; add_row() appends a record
// to the list's table at once (never under a buffering an earlier editor left on the
// view), opens the editor on it, withdraws the record (deleted at once) unless the
// editor's result is .T., and closes the picker without a choice.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/libs/dispatch.h"
#include "app/libs/form.h"
#include "platform/ui/control.h"
#include "platform/ui/grid.h"

namespace libs {

class picker;

struct PickerColumn {
  std::string field = {};
  std::string heading = {};
  int width = 0;  // pixels; 0: from the field's width
};

struct PickerButton {
  enum class Kind { kReorder, kHandOver, kAction };
  Kind kind = Kind::kAction;
  std::string name = {};
  std::string caption = {};
  std::string tag = {};   // kReorder: the tag the list takes
  std::string twin = {};  // kHandOver: the picker opened in this one's place
  std::function<void(picker&)> action = {};  // kAction
  int width = 120;  // pixels
};

// Targets that take other fields than the key (file comment): (variable, field of the
// chosen row) pairs, "" the target itself; none: the key is left to a fill rule.
struct KeyInstead {
  TargetTest test = {};
  std::vector<std::pair<std::string, std::string>> assigns = {};
};

struct KeyRule {
  std::string field = {};                   // of the picker's table: the key written
  std::vector<TargetTest> variables = {};   // targets that name a variable
  std::vector<KeyInstead> instead = {};     // tried before the rest, in order
};

struct FillRule {
  std::string target = {};  // the exact pop-up target
  // Targets matched by this test in place of `target` ("first four letters cmat").
  std::optional<TargetTest> test = {};
  // (field of the target's alias, field of the chosen row) pairs, copied in order.
  std::vector<std::pair<std::string, std::string>> copies = {};
  // Pairs as `copies`, each copied only while the receiving field is empty.
  std::vector<std::pair<std::string, std::string>> copies_if_empty = {};
  // A further step after the copies; its failure is shown as a write's.
  std::function<core::Status(picker&)> step = {};
};

// A table of a built list: a module structure opened under `alias`; `on` joins it to
// the first table (an expression over both, by their aliases; "" for the first).
struct SelectionTable {
  std::string table = {};
  std::string alias = {};
  std::string on = {};
};

// The rows of a built list (file comment): its columns are (expression over the
// tables by their aliases, result field name) pairs; `order` the sort keys.
struct PickerSelection {
  std::vector<SelectionTable> tables = {};
  std::vector<std::pair<std::string, std::string>> columns = {};
  std::vector<std::string> order = {};
};

struct PickerDecl {
  std::string caption = {};
  std::string title = {};
  std::string table = {};
  std::string alias = {};
  std::string order = {};
  std::string filter = {};
  PickerSelection selection = {};  // tables not empty: a built list in place of `table`
  std::vector<PickerColumn> columns = {};
  std::vector<PickerButton> buttons = {};
  std::string buttons_label = {};  // a label before the buttons ("Sort by:"); "" none
  std::string hint = {};           // a note under the buttons; "" none
  // The field the default location limits (file comment); "" none.
  std::string location_field = {};
  // Runs on a right click on the list; none: nothing.
  std::function<void(picker&)> right_click = {};
  KeyRule key = {};
  std::vector<FillRule> fills = {};
  // The list follows the caller's own view of `alias` (when the session has one besides
  // the list): it opens in that view's filter and order, and a kReorder button orders
  // that view too, so the order chosen stays with the caller after the picker closes.
  bool follow_caller = false;
  bool maximized = false;
  int width = 560;  // of the window in its normal size; the list fills it
};

class picker : public form {
 public:
  // `decl` must outlive the picker (a declaration of static storage).
  picker(Program& program, std::string name, const PickerDecl& decl);
  ~picker() override;

  const PickerDecl& decl() const { return decl_; }
  // The pop-up target, "" outside a dispatcher call.
  const std::string& target() const { return target_; }
  // The picker's own view (nullptr before load and after close).
  data::Cursor* view() const;
  // The caller's view of the declared alias, when it has one besides the list.
  data::Cursor* caller_view() const;
  const std::string& alias() const { return alias_; }
  ui::Grid* list() const { return list_; }
  ui::Label* Label1 = nullptr;

  // The choice of the current row (file comment); false when a write failed or no
  // row is current.
  bool choose();
  // The value of `field` in the chosen row.
  core::Result<core::Value> chosen(std::string_view field) const;
  // Writes `value` into `target` as the key rule does (a variable or alias.field).
  core::Status write_target(std::string_view target, const core::Value& value);

  // The list filtered to the opening filter and, when `mine`, to rows whose location
  // field equals cfinvloc as it is (blank included); the first row current. A failure
  // is shown in a stop box and leaves the filter as it was.
  void show_location(bool mine);
  // Opens `editor` modally on the current row (nothing without one); the picker stays.
  void edit_row(std::string_view editor);
  // Appends a record of `values` (other fields blank) to the list's table at once,
  // opens `editor` on it, withdraws the record unless the editor's result is .T., and
  // closes the picker without a choice. A refused append or withdrawal is shown in a
  // stop box (the picker then stays open after a refused append).
  void add_row(const std::vector<data::Assignment>& values, std::string_view editor);

 protected:
  bool load() override;
  void unload() override;

 private:
  // The list's view, opened (the table, or the built list) and not selected.
  core::Result<data::Cursor*> open_list();
  core::Result<data::Cursor*> build_list();
  std::string free_alias(const std::string& wanted) const;
  void close_views();
  void button_click(const PickerButton& b);
  core::Status apply_filter(bool mine);
  void failed(const core::Status& st);
  bool names_variable(std::string_view target) const;

  const PickerDecl& decl_;
  std::string target_;
  std::string alias_;
  ui::Grid* list_ = nullptr;
  std::unique_ptr<PrivateView> caller_view_;
  std::vector<std::string> sources_;  // the built list's tables, by their aliases
};

// One picker of a family of sort twins: its registered name and its sort button.
struct SortTwin {
  std::string form = {};     // "forms/getrawtp"
  std::string name = {};     // the button's name
  std::string caption = {};  // the button's caption
  std::string resort = {};   // the tag its own button re-sorts by; "" its opening order
};

// The sort buttons of twin `own` of `twins`, in the family's order: its own reorders
// in place, each other one hands over to its twin.
std::vector<PickerButton> sort_buttons(const std::vector<SortTwin>& twins, size_t own);
// `columns` with the column of `field` moved to the front, the others in their order.
std::vector<PickerColumn> lead_with(std::vector<PickerColumn> columns, std::string_view field);

// Registers the picker `name` of declaration `decl` on every Program:
//   const libs::DeclarePicker kDeclared("forms/getinvl", kGetinvl);
class DeclarePicker {
 public:
  DeclarePicker(std::string name, const PickerDecl& decl);
};

}  // namespace libs
