#include "app/libs/framework_hooks.h"

#include <optional>
#include <string_view>

#include "app/libs/quillmere.h"
#include "app/libs/quillmere_rpt.h"
#include "platform/data/session.h"

namespace libs {

data::Session* form_session(ui::Form& form) {
  if (auto* binding = dynamic_cast<SessionBinding*>(form.data())) return &binding->session();
  if (auto* dialog = dynamic_cast<rptform*>(&form)) return &dialog->session();
  return nullptr;
}

framework::FormHooks form_hooks() {
  framework::FormHooks hooks;
  hooks.session = form_session;
  hooks.navigate = [](ui::Form& form, std::string_view direction) -> std::optional<bool> {
    auto* entry = dynamic_cast<qmform*>(&form);
    if (entry == nullptr) return std::nullopt;
    return !entry->EditMode && entry->Navigate(direction);
  };
  hooks.may_move = [](ui::Form& form) {
    auto* entry = dynamic_cast<qmform*>(&form);
    return entry == nullptr || !entry->EditMode;
  };
  hooks.moved = [](ui::Form& form) {
    auto* entry = dynamic_cast<qmform*>(&form);
    if (entry == nullptr) {
      form.refresh();
      return;
    }
    if (const data::Cursor* c = entry->session().find(entry->nWorkArea)) {
      entry->TopFile = c->bof();
      entry->EndFile = c->eof();
    }
    entry->NavRefresh();
  };
  hooks.save = [](ui::Form& form) -> std::optional<bool> {
    auto* entry = dynamic_cast<qmform*>(&form);
    if (entry == nullptr) return std::nullopt;
    if (entry->EditMode) {
      entry->add_click();
      return !entry->session().has_pending();
    }
    const bool stored = entry->UpdateRows();
    entry->NavRefresh();
    return stored;
  };
  hooks.revert = [](ui::Form& form) -> std::optional<bool> {
    auto* entry = dynamic_cast<qmform*>(&form);
    if (entry == nullptr || !entry->EditMode) return std::nullopt;
    entry->edit_click();
    return true;
  };
  return hooks;
}

}  // namespace libs
