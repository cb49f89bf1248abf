/*
 * Supplies the callbacks by which the framework finds a form's session and carries out record
 * moves, saving and reverting on it. Apart from the session lookup, each callback first casts the
 * form to the entry form type. EditMode then decides whether a move is refused and whether saving
 * goes through the button bar or straight to the rows.
 */
#include "app/libs/framework_hooks.h"

#include <optional>
#include <string_view>

#include "app/libs/quillmere.h"
#include "platform/data/session.h"

namespace libs {

namespace {

// The record button bar's rules apply to entry forms only.
qmform* entry_form(ui::Form& form) { return dynamic_cast<qmform*>(&form); }

}  // namespace

data::Session* form_session(Program& program, const ui::Form& form) {
  return program.sessions().owned_by(&form);
}

framework::FormHooks form_hooks(Program& program) {
  framework::FormHooks hooks;
  hooks.session = [&program](ui::Form& form) { return form_session(program, form); };
  hooks.navigate = [](ui::Form& form, std::string_view direction) -> std::optional<bool> {
    qmform* entry = entry_form(form);
    if (entry == nullptr) return std::nullopt;
    // While editing, the test stops before Navigate() and the answer is false, not nullopt.
    return !entry->EditMode && entry->Navigate(direction);
  };
  hooks.may_move = [](ui::Form& form) {
    const qmform* entry = entry_form(form);
    return entry == nullptr || !entry->EditMode;
  };
  hooks.moved = [](ui::Form& form) {
    qmform* entry = entry_form(form);
    if (entry == nullptr) {
      form.refresh();
      return;
    }
    // Without a cursor in that work area both flags keep their old values.
    if (const data::Cursor* c = entry->session().find(entry->nWorkArea)) {
      entry->TopFile = c->bof();
      entry->EndFile = c->eof();
    }
    entry->NavRefresh();
  };
  hooks.save = [](ui::Form& form) -> std::optional<bool> {
    qmform* entry = entry_form(form);
    if (entry == nullptr) return std::nullopt;
    if (entry->EditMode) {
      entry->add_click();
      // Success is judged by whether the session still holds pending changes.
      return !entry->session().has_pending();
    }
    const bool stored = entry->UpdateRows();
    entry->NavRefresh();
    return stored;
  };
  hooks.revert = [](ui::Form& form) -> std::optional<bool> {
    qmform* entry = entry_form(form);
    if (entry == nullptr || !entry->EditMode) return std::nullopt;
    entry->edit_click();
    return true;
  };
  return hooks;
}

}  // namespace libs
