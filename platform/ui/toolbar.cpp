/*
 * Gives a tool button its one action, each setter replacing the former action whole, and adds and
 * finds a toolbar's buttons by name.
 */
#include "platform/ui/toolbar.h"

#include <utility>

#include "platform/ui/memory_data.h"

namespace ui {

ToolButton& ToolButton::open_form(std::string name) {
  action_ = MenuAction{MenuAction::Kind::kOpenForm, std::move(name), {}};
  return *this;
}

ToolButton& ToolButton::run_routine(std::string name) {
  action_ = MenuAction{MenuAction::Kind::kRunRoutine, std::move(name), {}};
  return *this;
}

ToolButton& ToolButton::call(std::function<void()> fn) {
  action_ = MenuAction{MenuAction::Kind::kCall, "", std::move(fn)};
  return *this;
}

ToolButton& Toolbar::add_button(std::string name, std::string caption) {
  // Each button has its own heap allocation, so the returned reference stays valid when later
  // additions make the vector grow.
  buttons_.push_back(std::make_unique<ToolButton>(std::move(name), std::move(caption)));
  return *buttons_.back();
}

ToolButton* Toolbar::find(std::string_view name) const {
  const std::string key = fold_name(name);
  for (const auto& b : buttons_) {
    if (fold_name(b->name()) == key) return b.get();
  }
  return nullptr;
}

}  // namespace ui
