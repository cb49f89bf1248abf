// libs/quillmere: the bases of the program's screens.
//
// SessionBinding  a data::Session seen as a ui::DataBinding: "alias.field" names a field
//                 of the alias's current record, any other name a run-wide variable.
// HostCommitUi    the commit's questions and failures as message boxes of the runtime.
// qmform          the entry-form base: Label1, the record button bar (cmdtop, cmdprev,
//                 cmdnext, cmdend, cmdadd, cmdedit, cmddelete, cmdbrowse, cmdexit) over
//                 the form's own session, with table buffering and the commit.
//
// The form owns its session: the tables it opens in open_tables() are closed with it.
// F10 and F11 reach the form's popup() as requests 1 and 2 whichever control has the
// focus; a form that offers no pop-ups leaves popup() as it is (it does nothing).
//
// Closing an entry form while the bar is editing asks "Do you want to save your
// changes?" (Yes saves, No discards, Cancel keeps the form open and editing), so that
// no change is left pending in a table being closed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/libs/quillmere_rows.h"
#include "platform/core/env.h"
#include "platform/data/commit_ui.h"
#include "platform/data/session.h"
#include "platform/ui/binding.h"
#include "platform/ui/browse.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"
#include "platform/ui/keys.h"
#include "platform/ui/runtime.h"

namespace libs {

// The question asked when an entry form closes while editing.
inline constexpr std::string_view kSaveChangesQuestion = "Do you want to save your changes?";
inline constexpr std::string_view kDeleteQuestion = "Do you want to delete this record?";

// The pop-up a key requests on the form bases: 1 for F10, 2 for F11, 0 for none.
inline int popup_request(const ui::Key& key) {
  if (key == ui::Key(ui::KeyCode::kF10)) return 1;
  if (key == ui::Key(ui::KeyCode::kF11)) return 2;
  return 0;
}

class SessionBinding : public ui::DataBinding {
 public:
  // `session` must outlive the binding.
  explicit SessionBinding(data::Session& session);
  ~SessionBinding() override;

  core::Result<core::Value> get(std::string_view binding) override;
  core::Status set(std::string_view binding, const core::Value& value) override;
  core::Result<ui::FieldInfo> info(std::string_view binding) override;
  // The open view `alias` as a CursorRows (kept per alias, made again when the alias
  // names another view than before); nullptr when no view of that alias is open.
  ui::RowSource* rows(std::string_view alias) override;

  data::Session& session() const { return session_; }

 private:
  data::Session& session_;
  std::map<std::string, std::unique_ptr<CursorRows>> rows_;  // by upper-case alias
};

class HostCommitUi : public data::CommitUi {
 public:
  explicit HostCommitUi(ui::Runtime& runtime) : runtime_(runtime) {}
  // data::kOverwriteQuestion in a Yes/No box with the exclamation icon.
  bool ask_overwrite(std::string_view alias) override;
  // The message in an OK box with the stop icon.
  void show_failure(std::string_view message) override;

 private:
  ui::Runtime& runtime_;
};

class qmform : public ui::Form {
 public:
  // `catalog` (and `vars`, when given) must outlive the form.
  qmform(ui::Runtime& runtime, std::string name, table::Catalog& catalog,
         data::Variables* vars = nullptr);
  ~qmform() override;

  data::Session& session() { return session_; }

  // The folder the program runs from, read through `env` (which must outlive the form).
  // When the marker file "maxk" is there the form opens maximised, otherwise in its
  // designed size. Without a folder the form opens in its designed size.
  void set_program_folder(core::Env* env, std::string folder);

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

 protected:
  // Opens the form's tables in session(); the first failure refuses the load. The
  // alias selected afterwards becomes nWorkArea.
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
  // Asks save / discard / cancel while editing; false keeps the form open.
  bool settle_before_close();
  data::Cursor* work_area() const;

  data::Session session_;
  HostCommitUi commit_ui_;
  core::Env* program_env_ = nullptr;
  std::string program_folder_;
};

}  // namespace libs
