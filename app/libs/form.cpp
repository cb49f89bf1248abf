/*
 * Gives screens their data session and carries their pop-up requests. The constructor picks an
 * own, caller's or main session, enrolls it and binds the controls to it; unload() undoes this for
 * an own session. The request_popup() overloads narrow from focused control to control to target
 * text, and the last one publishes the target, runs the dispatcher and redraws. caller_session()
 * closes the circle: a picker opened by the dispatcher finds the asking form's session through the
 * PopupScope.
 */
#include "app/libs/form.h"

#include <utility>
#include <vector>

#include "app/libs/messages.h"
#include "app/libs/schema.h"
#include "app/libs/templates.h"
#include "platform/bind/session_binding.h"
#include "platform/core/path.h"
#include "platform/core/value.h"
#include "platform/ui/grid.h"

namespace libs {

core::Result<data::Cursor*> use_table(Program& program, data::Session& session,
                                      std::string_view structure, data::UseOptions options) {
  const app::schema::TableDef* def = app::schema::find_table(structure);
  // A known structure supplies its own table name; an unknown one is used as given and looked for
  // in the data folder.
  const std::string name = def != nullptr ? def->table : std::string(structure);
  std::string stem;
  if (def != nullptr && def->in_current_folder) {
    stem = program.path(name);
  } else {
    INV_ASSIGN_OR_RETURN(stem, program.data_path(name));
  }
  INV_ASSIGN_OR_RETURN(const std::string path, core::find_table(program.env(), stem));
  if (options.alias.empty()) options.alias = name;
  return session.use(path, options);
}

// The delegated constructor records the view but turns reselection off, so it is turned on again
// here. With nothing selected the alias is empty and the destructor does nothing.
PrivateView::PrivateView(data::Session& session)
    : PrivateView(session, session.find(session.selected_alias())) {
  alias_ = session.selected_alias();
  reselect_ = true;
}

PrivateView::PrivateView(data::Session& session, const data::Cursor* cursor)
    : session_(session), reselect_(false) {
  if (cursor != nullptr) {
    alias_ = cursor->alias();
    state_ = cursor->view_state();
    recno_ = cursor->recno();
    bof_ = cursor->bof();
  }
}

PrivateView::~PrivateView() {
  data::Cursor* c = alias_.empty() ? nullptr : session_.find(alias_);
  if (c == nullptr) return;
  if (reselect_) (void)session_.select(alias_);
  // Order and filter go back before the position, because changing them can move the record
  // pointer and the top and bottom below depend on them.
  if (!(c->view_state() == state_)) (void)c->restore_view_state(state_);
  // Record number 0 means the view stood on no record. The start of file is reached again by
  // skipping back from the top, the end by skipping on from the bottom.
  if (recno_ != 0) {
    if (c->recno() != recno_) (void)c->go_to(recno_);
  } else if (bof_) {
    if (c->top().ok()) (void)c->skip(-1);
  } else if (c->bottom().ok()) {
    (void)c->skip(1);
  }
}

data::Session& caller_session(Program& program) {
  if (const PopupCall* call = program.popup(); call != nullptr && call->session != nullptr) {
    return *call->session;
  }
  const std::vector<ui::Form*>& open = program.runtime().forms();
  // Searched from the end, where the topmost form is; forms that own no enrolled session are
  // passed over.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (data::Session* s = program.sessions().owned_by(*it)) return *s;
  }
  return program.main_session();
}

std::string free_alias(const data::Session& session, std::string_view base) {
  std::string alias(base);
  // Numbering starts at 2: with DFILTER and DFILTER_2 in use, the result is DFILTER_3.
  for (int n = 2; session.find(alias) != nullptr; ++n)
    alias = std::string(base) + "_" + std::to_string(n);
  return alias;
}

form::form(Program& program, std::string name, DataContext context)
    : ui::Form(program.runtime(), std::move(name)), program_(program) {
  if (context == DataContext::kOwn) {
    owned_ = std::make_unique<data::Session>(program.catalog(), &program.vars());
    session_ = owned_.get();
  } else if (context == DataContext::kMain) {
    session_ = &program.main_session();
  } else {
    // Looked up before this form enrolls, so it can't find itself. The session is then fixed for
    // the form's life, whatever opens later.
    session_ = &caller_session(program);
  }
  // The enrollment lets caller_session() find this form's session by its owner.
  entry_ = program.sessions().enroll(*session_, this);
  binding_ = std::make_shared<bind::SessionBinding>(*session_);
  set_data(binding_);
}

form::~form() = default;

core::Result<data::Cursor*> form::use_table(std::string_view structure, data::UseOptions options) {
  return libs::use_table(program_, *session_, structure, std::move(options));
}

void form::unload() {
  // A shared session is left untouched, since its views belong to others. In an own one, pending
  // changes are dropped before the views close.
  if (owned_ != nullptr) {
    owned_->revert_all();
    owned_->close_all();
  }
  entry_.reset();
}

int form::popup_request(const ui::Key& key) const {
  if (key == ui::Key(ui::KeyCode::kF10) || key == ui::Key(ui::KeyCode::kF5)) return 1;
  if (key == ui::Key(ui::KeyCode::kF11)) return 2;
  // When F6 is given up it falls through to 0, while F11 still gives 2 here.
  if (key == ui::Key(ui::KeyCode::kF6) && f6_requests_second_) return 2;
  return 0;
}

void form::request_popup(std::string_view dispatcher) {
  ui::Control* focus = focused();
  if (focus != nullptr) {
    request_popup(*focus, dispatcher);
  } else if (text_boxes_only_) {
    // With no focus there is no text box either, so the same message is shown.
    transient(runtime(), std::string(kTextBoxFirst));
  } else {
    request_popup(dispatcher, std::string());
  }
}

void form::request_popup(ui::Control& control, std::string_view dispatcher) {
  const bool text_box = control.kind() == ui::ControlKind::kTextBox ||
                        control.kind() == ui::ControlKind::kGrid;  // a grid's cell is a text box
  if (text_boxes_only_ && !text_box) {
    transient(runtime(), std::string(kTextBoxFirst));
    return;
  }
  std::string target;
  if (control.kind() == ui::ControlKind::kGrid) {
    // The redraw after the pop-up reloads the grid's rows: a cell being typed is stored
    // first, and a refused value keeps the pop-up from opening.
    if (!static_cast<ui::Grid&>(control).store_cell()) return;
    // A button falls through both branches and asks with an empty target.
    target = static_cast<ui::Grid&>(control).active_binding();
  } else if (control.kind() != ui::ControlKind::kCommandButton) {
    target = control.binding();
  }
  request_popup(dispatcher, std::move(target));
}

void form::request_popup(std::string_view dispatcher, std::string target) {
  data::Variables& vars = program_.vars();
  // Declared on first use, because the next line sets a variable that must already exist. That
  // line also has to come before the scope below, which moves `target` away.
  if (!vars.exists("popfield1")) (void)vars.declare_public("popfield1");
  (void)vars.set_existing("popfield1", core::Value::text(target));
  {
    // The scope ends before the redraw, so the request is no longer in progress when the controls
    // reload.
    Program::PopupScope scope(program_, {std::move(target), session_});
    (void)runtime().run_routine(dispatcher);
  }
  refresh();
}

void form::popup_on_blank_entry(ui::Control& control, std::string dispatcher) {
  // The old handler is moved into the new one before the assignment replaces it, so repeated calls
  // chain. `control` is held by reference, which is sound because the handler lives in that
  // control.
  control.on_got_focus = [this, &control, dispatcher = std::move(dispatcher),
                          before = std::move(control.on_got_focus)] {
    if (before) before();
    // Read after the earlier handler has run, so a value it fills in prevents the pop-up. A value
    // that is not text never asks for one.
    const core::Value v = control.value();
    if (v.kind() == core::ValueKind::kText && core::trim_right(v.as_text()).empty()) {
      request_popup(control, dispatcher);
    }
  };
}

}  // namespace libs
