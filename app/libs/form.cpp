#include "app/libs/form.h"

#include <utility>

#include "app/libs/schema.h"
#include "app/libs/templates.h"
#include "platform/bind/session_binding.h"
#include "platform/core/path.h"
#include "platform/ui/grid.h"

namespace libs {

core::Result<data::Cursor*> use_table(Program& program, data::Session& session,
                                      std::string_view structure, data::UseOptions options) {
  const app::schema::TableDef* def = app::schema::find_table(structure);
  if (def == nullptr) {
    return core::Status::NotFound("The module has no table '" + std::string(structure) + "'");
  }
  std::string stem;
  if (def->in_current_folder) {
    stem = program.path(def->table);
  } else {
    INV_ASSIGN_OR_RETURN(stem, program.data_path(def->table));
  }
  INV_ASSIGN_OR_RETURN(const std::string path, core::find_table(program.env(), stem));
  if (options.alias.empty()) options.alias = def->table;
  return session.use(path, options);
}

PrivateView::PrivateView(data::Session& session)
    : session_(session), alias_(session.selected_alias()) {
  if (data::Cursor* c = session_.find(alias_)) {
    state_ = c->view_state();
    recno_ = c->recno();
    bof_ = c->bof();
  }
}

PrivateView::~PrivateView() {
  data::Cursor* c = alias_.empty() ? nullptr : session_.find(alias_);
  if (c == nullptr) return;
  (void)session_.select(alias_);
  if (!(c->view_state() == state_)) (void)c->restore_view_state(state_);
  if (recno_ != 0) {
    if (c->recno() != recno_) (void)c->go_to(recno_);
  } else if (bof_) {
    if (c->top().ok()) (void)c->skip(-1);
  } else if (c->bottom().ok()) {
    (void)c->skip(1);
  }
}

namespace {

data::Session& caller_session(Program& program) {
  if (const PopupCall* call = program.popup(); call != nullptr && call->session != nullptr) {
    return *call->session;
  }
  if (ui::Form* active = program.runtime().active_form()) {
    if (data::Session* s = program.sessions().owned_by(active)) return *s;
  }
  return program.main_session();
}

}  // namespace

form::form(Program& program, std::string name, DataContext context)
    : ui::Form(program.runtime(), std::move(name)), program_(program) {
  if (context == DataContext::kOwn) {
    owned_ = std::make_unique<data::Session>(program.catalog(), &program.vars());
    session_ = owned_.get();
  } else {
    session_ = &caller_session(program);
  }
  entry_ = program.sessions().enroll(*session_, this);
  set_data(std::make_shared<bind::SessionBinding>(*session_));
}

form::~form() = default;

core::Result<data::Cursor*> form::use_table(std::string_view structure, data::UseOptions options) {
  return libs::use_table(program_, *session_, structure, std::move(options));
}

void form::unload() {
  if (owned_ != nullptr) {
    owned_->revert_all();
    owned_->close_all();
  }
  entry_.reset();
}

void form::request_popup(std::string_view dispatcher) {
  ui::Control* focus = focused();
  if (focus == nullptr || focus->kind() == ui::ControlKind::kCommandButton) return;
  std::string target = focus->binding();
  if (focus->kind() == ui::ControlKind::kGrid) {
    target = static_cast<ui::Grid*>(focus)->active_binding();
  }
  data::Variables& vars = program_.vars();
  if (!vars.exists("popfield1")) (void)vars.declare_public("popfield1");
  (void)vars.set_existing("popfield1", core::Value::text(target));
  {
    Program::PopupScope scope(program_, {target, session_});
    (void)runtime().run_routine(dispatcher);
  }
  refresh();
}

}  // namespace libs
