// libs/quillmere: qmform, the entry-form base: Label1, the record button bar (cmdtop,
// cmdprev, cmdnext, cmdend, cmdadd, cmdedit, cmddelete, cmdbrowse, cmdexit) over the
// form's own session (libs/form.h), with table buffering and the commit.
//
// The tables the form opens in open_tables() are closed with it. The pop-up keys
// (form::popup_request: F10 and F5, F11 and F6) reach the form's popup() as requests
// 1 and 2 whichever control has the focus, while the bar is editing (its Browse button
// disabled); otherwise they do nothing. A form that offers no pop-ups leaves popup()
// as it is (it does nothing).
//
// Closing an entry form while the bar is editing asks "Do you want to save your
// changes?" (Yes saves, No discards, Cancel keeps the form open and editing), so that
// no change is left pending in a table being closed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/libs/form.h"
#include "app/libs/program.h"
#include "platform/bind/session_binding.h"
#include "platform/data/session.h"
#include "platform/ui/browse.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"
#include "platform/ui/keys.h"
#include "platform/ui/runtime.h"

namespace libs {

// The question asked when an entry form closes while editing.
inline constexpr std::string_view kSaveChangesQuestion = "Do you want to save your changes?";
inline constexpr std::string_view kDeleteQuestion = "Do you want to delete this record?";

class qmform : public form {
 public:
  // When the marker file "maxk" is in the program folder the form opens maximised,
  // otherwise in its designed size.
  qmform(Program& program, std::string name);
  ~qmform() override;

  // Record button bar state; forms read and set these as the bar does.
  bool EditMode = false;
  bool AddMode = false;
  bool TopFile = true;
  bool EndFile = false;
  std::string OldAlias;
  uint32_t OldRec = 0;
  bool UseDataEnv = true;
  std::string GridAlias;
  // The alias navigation moves in: the alias selected after open_tables().
  std::string nWorkArea;

  virtual bool AddRec();
  virtual bool UpdateRows();
  virtual void ButtonRefresh();
  virtual void NavRefresh();
  // Acts on the first of "TOP", "END", "NEXT", "PREV" the text contains (any case);
  // false when the navigation table is not open.
  virtual bool Navigate(std::string_view direction);

  ui::Label* Label1 = nullptr;
  ui::CommandButton* cmdtop = nullptr;
  ui::CommandButton* cmdprev = nullptr;
  ui::CommandButton* cmdnext = nullptr;
  ui::CommandButton* cmdend = nullptr;
  ui::CommandButton* cmdadd = nullptr;
  ui::CommandButton* cmdedit = nullptr;
  ui::CommandButton* cmddelete = nullptr;
  ui::CommandButton* cmdbrowse = nullptr;
  ui::CommandButton* cmdexit = nullptr;

  // The buttons' own steps, for forms that replace a click and then run the bar's.
  void add_click();
  void edit_click();
  void delete_click();
  // The navigation table in the modal browse window, every field a column, the column
  // layout remembered under the form's name. Left with Esc, the record current before
  // becomes current again when its number still lies within the table; left any other
  // way, the record current then stays. The form redraws either way.
  void browse_click();
  void exit_click();
  // The Browse of the code-table forms that keep their table in code order: the
  // navigation table takes the order of `tag` for the rest of the form's life, the top
  // and end flags are cleared and the bar refreshed; the browse window then allows
  // changes and appends but no deletes. Left with Esc, the record current before comes
  // back as browse_click() does; left any other way, the bar's Edit runs on the record
  // the browse ended on. A tag the table lacks is reported and nothing is browsed.
  void browse_in_order(std::string_view tag);
  // The Browse of the forms with a browse selection screen: the screen `screen` opens
  // modally in the form's session (the bar's EndFile cleared first when
  // `clear_end_file`). Left other than with Esc on a record, the bar's Edit and Save run
  // (the record shown, the browse's changes committed); left other than with Esc past
  // the records, the navigation table's filter goes and the bar's Add runs; left with
  // Esc, the record shown before is current again when its number is still within the
  // table. The navigation table is selected afterwards.
  void browse_screen(std::string_view screen, bool clear_end_file = true);
  // The caller's side of a modal record editor (forms/rawa, forms/namea):
  //   1. the bar's Save when it is editing; OldAlias and OldRec take the selected table
  //      and its record;
  //   2. the public flag `flag` is made and set false;
  //   3. `position` makes the record to edit current in its selected table; false: no
  //      editor, on to step 6;
  //   4. `editor` opens modally and its result goes into `flag`;
  //   5. true: the bar's commit (every buffered table); false: the edited record's
  //      pending changes (an editor closed without its buttons leaves them), then those
  //      of OldAlias and GridAlias (UseDataEnv), else of every table, are discarded;
  //   6. OldAlias is selected again and record OldRec made current (the first record
  //      when the table now holds fewer); the form redraws.
  // The result is the flag (false when no editor opened).
  bool edit_record(std::string_view editor, std::string_view flag,
                   const std::function<bool()>& position);

 protected:
  // Opens the form's tables in session(); the first failure refuses the load, its
  // reason shown in a stop box. The alias selected afterwards becomes nWorkArea.
  virtual core::Status open_tables() { return core::Status::Ok(); }
  // Defaults of a new record and the first field to type in; runs after each Add.
  virtual void positioncursor() {}
  // The pop-up requests: 1 for F10, 2 for F11.
  virtual void popup(int request) { (void)request; }

  bool load() override;
  void activate() override;
  void unload() override;
  bool query_unload() override;
  void key_press(ui::KeyEvent& ev) override;

 private:
  // The browse of browse_click() with appends allowed or not; how it was left.
  ui::BrowseExit browse_table(bool allow_append);
  // Asks save / discard / cancel while editing; false keeps the form open.
  bool settle_before_close();
  data::Cursor* work_area() const;

  bind::HostCommitUi commit_ui_;
};

}  // namespace libs
