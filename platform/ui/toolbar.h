// Toolbar: a row of buttons under the menu bar, each with a caption, a tooltip and
// one action (the same kinds a menu bar has: open a form, run a routine, call a
// function). The host draws it (Host::toolbar_changed) and reports clicks; the
// Runtime runs a clicked button's action (Runtime::click_tool). A hidden toolbar
// stays in the model and is simply not drawn.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/menu.h"

namespace ui {

class ToolButton {
 public:
  ToolButton(std::string name, std::string caption)
      : name_(std::move(name)), caption_(std::move(caption)) {}

  const std::string& name() const { return name_; }
  const std::string& caption() const { return caption_; }
  const std::string& tooltip() const { return tooltip_; }
  bool enabled() const { return enabled_; }
  const MenuAction& action() const { return action_; }

  ToolButton& set_tooltip(std::string text) {
    tooltip_ = std::move(text);
    return *this;
  }
  ToolButton& set_enabled(bool on) {
    enabled_ = on;
    return *this;
  }
  ToolButton& open_form(std::string name);
  ToolButton& run_routine(std::string name);
  ToolButton& call(std::function<void()> fn);

 private:
  std::string name_;
  std::string caption_;
  std::string tooltip_;
  bool enabled_ = true;
  MenuAction action_;
};

class Toolbar {
 public:
  Toolbar(std::string name, std::string caption)
      : name_(std::move(name)), caption_(std::move(caption)) {}

  const std::string& name() const { return name_; }
  const std::string& caption() const { return caption_; }
  bool visible() const { return visible_; }
  void set_visible(bool on) { visible_ = on; }

  // Appends a button; names ignore case and should be unique (find() takes the first).
  ToolButton& add_button(std::string name, std::string caption);
  const std::vector<std::unique_ptr<ToolButton>>& buttons() const { return buttons_; }
  ToolButton* find(std::string_view name) const;

 private:
  std::string name_;
  std::string caption_;
  bool visible_ = true;
  std::vector<std::unique_ptr<ToolButton>> buttons_;
};

}  // namespace ui
