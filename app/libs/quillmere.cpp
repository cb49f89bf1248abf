/*
 * Builds an entry form with a row of record buttons and turns each click into work on the form's
 * session. load() opens the tables and notes the selected one in nWorkArea; activate() turns on
 * table buffering, so edits wait until UpdateRows() commits them or a revert drops them. EditMode
 * is the shared switch: while it is set, add_click() saves and edit_click() reverts; while it is
 * clear, they start a new record or an edit. OldAlias and OldRec carry the place a revert returns
 * to.
 */
#include "app/libs/quillmere.h"

#include <algorithm>
#include <utility>

#include "app/libs/messages.h"
#include "platform/core/path.h"
#include "platform/core/value.h"
#include "platform/table/field.h"

namespace libs {

qmform::qmform(Program& program, std::string name)
    : form(program, std::move(name)), commit_ui_(program.runtime()) {
  Label1 = &add<ui::Label>("Label1", ui::Rect{8, 4, 600, 24});
  Label1->set_caption("Entry Form");
  struct ButtonDef {
    ui::CommandButton** slot;
    const char* name;
    const char* caption;
  };
  // Each row holds the address of a member pointer, so the loop below can create the button and
  // store it in one pass; the handlers further down need the pointers filled.
  const ButtonDef buttons[] = {
      {&cmdtop, "cmdtop", "Top"},          {&cmdprev, "cmdprev", "Prev"},
      {&cmdnext, "cmdnext", "Next"},       {&cmdend, "cmdend", "End"},
      {&cmdadd, "cmdadd", "Add"},          {&cmdedit, "cmdedit", "Edit"},
      {&cmddelete, "cmddelete", "Delete"}, {&cmdbrowse, "cmdbrowse", "Browse"},
      {&cmdexit, "cmdexit", "Exit"},
  };
  int left = 8;
  for (const ButtonDef& s : buttons) {
    *s.slot = &add<ui::CommandButton>(s.name, ui::Rect{left, 440, 64, 28});
    (*s.slot)->set_caption(s.caption);
    // A button is 64 wide with a gap of 4, so they start at 8, 76, 144 and so on, and the last
    // ends at 552 + 64 = 616.
    left += 68;
  }
  cmdtop->on_click = [this] { Navigate("TOP"); };
  cmdprev->on_click = [this] { Navigate("PREV"); };
  cmdnext->on_click = [this] { Navigate("NEXT"); };
  cmdend->on_click = [this] { Navigate("END"); };
  cmdadd->on_click = [this] { add_click(); };
  cmdedit->on_click = [this] { edit_click(); };
  cmddelete->on_click = [this] { delete_click(); };
  cmdbrowse->on_click = [this] { browse_click(); };
  cmdexit->on_click = [this] { exit_click(); };
}

qmform::~qmform() = default;

data::Cursor* qmform::work_area() const { return session().find(nWorkArea); }

bool qmform::load() {
  const core::Result<std::string> marker = program().program_path("maxk");
  const bool maximise = marker.ok() && core::find_file(program().env(), *marker).ok();
  set_window_state(maximise ? ui::WindowState::kMaximized : ui::WindowState::kNormal);
  // The bar runs along the bottom of the form at whatever size the form chose.
  int left = 8;
  for (ui::CommandButton* b :
       {cmdtop, cmdprev, cmdnext, cmdend, cmdadd, cmdedit, cmddelete, cmdbrowse, cmdexit}) {
    // The height is read after the window state is set, because maximising can change it; a height
    // of 480 puts the bar at 440.
    b->set_rect(ui::Rect{left, rect().height - 40, 64, 28});
    left += 68;
  }
  // The bar follows the form's own fields in tab order, so a form opens in its first
  // field.
  int last = 0;
  for (const auto& c : controls()) last = std::max(last, c->tab_index());
  for (ui::CommandButton* b :
       {cmdtop, cmdprev, cmdnext, cmdend, cmdadd, cmdedit, cmddelete, cmdbrowse, cmdexit}) {
    b->set_tab_index(++last);
  }
  if (const core::Status st = open_tables(); !st.ok()) {
    // open_tables() may fail part way, so tables it had already opened are closed before the load
    // is refused.
    session().close_all();
    stop_box(runtime(), st.message());
    return false;
  }
  nWorkArea = session().selected_alias();
  ButtonRefresh();
  return true;
}

void qmform::activate() {
  session().set_hide_deleted(true);
  for (const std::string& alias : session().aliases()) {
    data::Cursor* c = session().find(alias);
    // This runs at each activation, so cursors already in table buffering are left alone. A
    // failure is reported and the loop goes on.
    if (c != nullptr && c->buffering() != data::Buffering::kOptimisticTable) {
      const core::Status st = c->set_buffering(data::Buffering::kOptimisticTable);
      if (!st.ok()) {
        runtime().host().report_error(st.to_string());
      }
    }
  }
}

void qmform::unload() {
  // Whatever closed the form, nothing stays pending in the tables it closes.
  form::unload();
}

bool qmform::query_unload() { return settle_before_close(); }

bool qmform::settle_before_close() {
  if (!EditMode && !session().has_pending()) {
    return true;
  }
  ui::MessageBox box;
  box.text = std::string(kSaveChangesQuestion);
  box.icon = ui::Icon::kQuestion;
  box.buttons = ui::Buttons::kYesNoCancel;
  switch (runtime().message_box(box)) {
    case ui::Answer::kYes:
      UpdateRows();
      break;
    case ui::Answer::kNo:
      session().revert_all();
      break;
    // Any answer other than Yes and No leaves before the flags are cleared, so the bar stays in
    // its present mode.
    default:
      return false;
  }
  // With the flags cleared, a second call during the same close asks again only if the session
  // still has pending changes.
  EditMode = false;
  AddMode = false;
  return true;
}

void qmform::key_press(ui::KeyEvent& ev) {
  if (const int request = popup_request(ev.key)) {
    ev.handled = true;
    // ButtonRefresh() disables Browse while editing, so its state stands for edit mode here.
    if (!cmdbrowse->enabled()) popup(request);
  }
}

bool qmform::AddRec() {
  data::Cursor* c = work_area();
  return c != nullptr && c->append().ok();
}

bool qmform::UpdateRows() { return session().commit_all(commit_ui_); }

void qmform::ButtonRefresh() {
  cmdadd->set_caption(EditMode ? "Save" : "Add");
  cmdedit->set_caption(EditMode ? "Revert" : "Edit");
  // Add and Edit are absent because they act as Save and Revert while editing; Exit is absent
  // because it asks about changes itself.
  for (ui::CommandButton* b : {cmdtop, cmdprev, cmdnext, cmdend, cmddelete, cmdbrowse}) {
    b->set_enabled(!EditMode);
  }
}

void qmform::NavRefresh() { refresh(); }

bool qmform::Navigate(std::string_view direction) {
  data::Cursor* c = work_area();
  if (c == nullptr) {
    return false;
  }
  const std::string d = core::upper(direction);
  core::Status st;
  if (d.find("TOP") != std::string::npos) {
    st = c->top();
    TopFile = true;
    // On an empty table top() finds no record, so TopFile and EndFile are both set.
    EndFile = !c->on_record();
  } else if (d.find("END") != std::string::npos) {
    st = c->bottom();
    TopFile = false;
    EndFile = true;
  } else if (d.find("NEXT") != std::string::npos || d.find("PREV") != std::string::npos) {
    const bool next = d.find("NEXT") != std::string::npos;
    // The cursor can step one place past either end, which is what sets the flag; from there a
    // further step the same way is not tried.
    if (next ? !c->eof() : !c->bof()) {
      st = c->skip(next ? 1 : -1);
    }
    TopFile = c->bof();
    EndFile = c->eof();
  } else {
    return false;
  }
  NavRefresh();
  return st.ok();
}

void qmform::add_click() {
  if (EditMode) {
    UpdateRows();
    EditMode = false;
    AddMode = false;
    TopFile = false;
    ButtonRefresh();
    NavRefresh();
    return;
  }
  if (!AddRec()) {
    return;
  }
  data::Cursor* c = work_area();
  // Taken after the append, so OldRec is the new record's own number. If it is 11 and a revert
  // leaves 10 records, edit_click() finds it out of range and goes to the top.
  OldAlias = c != nullptr ? c->alias() : nWorkArea;
  OldRec = c != nullptr ? c->recno() : 0;
  EditMode = true;
  AddMode = true;
  TopFile = false;
  ButtonRefresh();
  NavRefresh();
  positioncursor();
}

void qmform::edit_click() {
  if (!EditMode) {
    // Edit follows the selected table, which need not be nWorkArea, where Navigate() moves and
    // AddRec() appends.
    OldAlias = session().selected_alias();
    data::Cursor* c = session().selected();
    OldRec = c != nullptr ? c->recno() : 0;
    EndFile = false;
    EditMode = true;
    AddMode = false;
    ButtonRefresh();
    NavRefresh();
    return;
  }
  if (UseDataEnv) {
    // Just these two tables are undone in this mode; changes pending elsewhere in the session
    // stay.
    for (const std::string& alias : {OldAlias, GridAlias}) {
      if (data::Cursor* c = alias.empty() ? nullptr : session().find(alias)) {
        c->revert();
      }
    }
  } else {
    session().revert_all();
  }
  if (data::Cursor* c = session().find(OldAlias)) {
    if (session().select(OldAlias).ok()) {
      // A revert can remove appended rows, so the saved number is checked against the present
      // count; zero means there was no record to return to.
      const core::Status st =
          OldRec >= 1 && OldRec <= c->record_count() ? c->go_to(OldRec) : c->top();
      if (!st.ok()) {
        runtime().host().report_error(st.to_string());
      }
      TopFile = c->bof() || c->recno() == 1;
      EndFile = c->eof();
    }
  }
  EditMode = false;
  AddMode = false;
  ButtonRefresh();
  NavRefresh();
}

void qmform::delete_click() {
  if (EditMode) {
    return;
  }
  data::Cursor* c = session().selected();
  if (c == nullptr || !c->on_record()) {
    return;
  }
  if (!yes_no(runtime(), std::string(kDeleteQuestion))) {
    return;
  }
  if (c->delete_record().ok() && UpdateRows()) {
    // The cursor still stands on the deleted record, so it steps to the next one; after the last
    // record that step reaches the end, and bottom() brings it back.
    core::Status st = c->skip(1);
    if (st.ok() && c->eof()) {
      st = c->bottom();
    }
    if (!st.ok()) {
      runtime().host().report_error(st.to_string());
    }
    TopFile = c->bof();
    EndFile = c->eof();
  }
  ButtonRefresh();
  NavRefresh();
}

ui::BrowseExit qmform::browse_table(bool allow_append) {
  data::Cursor* c = work_area();
  // A missing table or row source counts as leaving with Esc, so browse_in_order() does not go on
  // to an edit.
  ui::RowSource* rows = c != nullptr && data() != nullptr ? data()->rows(c->alias()) : nullptr;
  if (rows == nullptr) {
    return ui::BrowseExit::kEscape;
  }
  const uint32_t before = c->recno();
  ui::BrowseOptions options;
  options.title = c->alias();
  options.layout_name = name();
  options.allow_append = allow_append;
  for (const table::Field& f : c->table().fields()) {
    options.columns.emplace_back(f.name);
  }
  const ui::BrowseResult result = ui::browse(runtime(), *rows, std::move(options));
  if (result.exit == ui::BrowseExit::kEscape && before != 0 && before <= c->record_count()) {
    (void)c->go_to(before);
  }
  return result.exit;
}

void qmform::browse_click() {
  if (work_area() == nullptr) {
    return;
  }
  browse_table(false);
  NavRefresh();
}

void qmform::browse_in_order(std::string_view tag) {
  data::Cursor* c = work_area();
  if (c == nullptr) {
    return;
  }
  if (const core::Status st = c->set_order(tag); !st.ok()) {
    runtime().host().report_error(st.to_string());
    return;
  }
  TopFile = false;
  EndFile = false;
  ButtonRefresh();
  if (browse_table(true) == ui::BrowseExit::kEscape) {
    NavRefresh();
  } else {
    // edit_click() is a toggle that would revert if EditMode were already set, so this method is
    // to be called with the bar idle.
    edit_click();
  }
}

void qmform::browse_screen(std::string_view screen, bool clear_end_file) {
  data::Cursor* c = work_area();
  if (c == nullptr) return;
  const uint32_t before = c->recno();
  if (clear_end_file) EndFile = false;
  if (!runtime().open_form(screen).ok() || runtime().quitting()) return;
  (void)session().select(nWorkArea);
  if (runtime().last_key() == ui::Key(ui::KeyCode::kEsc)) {
    if (before >= 1 && before <= c->record_count()) (void)c->go_to(before);
    NavRefresh();
    return;
  }
  if (c->on_record()) {
    // The first call sets EditMode and the second, finding it set, commits and clears it. In the
    // other order the first would append a record.
    edit_click();
    add_click();
    return;
  }
  (void)c->set_filter("");
  add_click();
}

bool qmform::edit_record(std::string_view editor, std::string_view flag,
                         const std::function<bool()>& position) {
  if (EditMode) add_click();  // the bar's Save
  OldAlias = session().selected_alias();
  data::Cursor* own = session().selected();
  OldRec = own != nullptr ? own->recno() : 0;
  data::Variables& vars = program().vars();
  if (!vars.exists(flag)) (void)vars.declare_public(flag);
  (void)vars.set_existing(flag, core::Value::logical(false));

  bool keep = false;
  if (position()) {
    // Kept before the editor opens, because the selection may be different when it closes.
    data::Cursor* edited = session().selected();
    const core::Result<core::Value> result = runtime().open_form(editor);
    // A failed open or a result that is not logical counts as false, so the changes are discarded.
    keep = result.ok() && result->kind() == core::ValueKind::kLogical && result->as_logical();
    (void)vars.set_existing(flag, core::Value::logical(keep));
    if (keep) {
      UpdateRows();
    } else {
      // The edited table may be neither OldAlias nor GridAlias, and the loop below would then miss
      // it.
      if (edited != nullptr && edited->on_record()) edited->revert_record(edited->recno());
      if (UseDataEnv) {
        for (const std::string& alias : {OldAlias, GridAlias}) {
          if (data::Cursor* c = alias.empty() ? nullptr : session().find(alias)) c->revert();
        }
      } else {
        session().revert_all();
      }
    }
  }

  // Also reached when position() returned false, since it may have selected another table before
  // giving up.
  if (data::Cursor* back = session().find(OldAlias);
      back != nullptr && session().select(OldAlias).ok()) {
    const core::Status st =
        OldRec >= 1 && OldRec <= back->record_count() ? back->go_to(OldRec) : back->top();
    if (!st.ok()) runtime().host().report_error(st.to_string());
  }
  NavRefresh();
  return keep;
}

void qmform::exit_click() {
  if (settle_before_close()) {
    release();
  }
}

}  // namespace libs
