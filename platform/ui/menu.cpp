/*
 * Builds a menu as a tree that owns its parts and looks pads and bars up in it by prompt or by hot
 * key. Menu owns pads, a pad holds one pop-up, a pop-up owns bars, and a bar may own a further
 * pop-up. Parts sit behind unique_ptr, so references returned while building stay valid as more
 * are added, until the part is removed or replaced. Lookups return plain pointers into the tree,
 * or nullptr.
 */
#include "platform/ui/menu.h"

#include <algorithm>

namespace ui {

Bar& Bar::open_form(std::string name) {
  action_ = MenuAction{MenuAction::Kind::kOpenForm, std::move(name), nullptr};
  // A bar has an action or a sub-menu, not both. The pop-up is destroyed here, so references from
  // add_submenu() end with it.
  submenu_.reset();
  return *this;
}

Bar& Bar::run_routine(std::string name) {
  action_ = MenuAction{MenuAction::Kind::kRunRoutine, std::move(name), nullptr};
  submenu_.reset();
  return *this;
}

Bar& Bar::call(std::function<void()> fn) {
  action_ = MenuAction{MenuAction::Kind::kCall, "", std::move(fn)};
  submenu_.reset();
  return *this;
}

Popup& Bar::add_submenu(std::string name) {
  action_ = MenuAction{};
  submenu_ = std::make_unique<Popup>(std::move(name));
  return *submenu_;
}

Bar& Popup::add_bar(std::string prompt) {
  // Numbers follow the position: with two bars present the new one gets 3.
  bars_.push_back(std::make_unique<Bar>(std::move(prompt), static_cast<int>(bars_.size()) + 1));
  return *bars_.back();
}

Bar& Popup::add_separator() {
  Bar& bar = add_bar("");
  bar.separator_ = true;
  return bar;
}

void Popup::remove_bars_after(int number) {
  // A negative number counts as 0 and empties the pop-up.
  const size_t keep = number < 0 ? 0 : static_cast<size_t>(number);
  if (bars_.size() > keep) bars_.resize(keep);
}

Bar* Popup::find(std::string_view prompt) const {
  for (const auto& b : bars_) {
    if (!b->separator() && b->prompt() == prompt) return b.get();
  }
  return nullptr;
}

Bar* Popup::bar(int number) const {
  if (number < 1 || number > static_cast<int>(bars_.size())) return nullptr;
  return bars_[static_cast<size_t>(number - 1)].get();
}

Pad& Menu::add_pad(std::string name, std::string prompt) {
  pads_.push_back(std::make_unique<Pad>(std::move(name), std::move(prompt)));
  return *pads_.back();
}

Pad& Menu::insert_pad(std::string name, std::string prompt, std::string_view before) {
  auto it =
      std::find_if(pads_.begin(), pads_.end(), [&](const auto& p) { return p->name() == before; });
  // With no pad named `before`, the search ends at end() and the insert appends.
  it = pads_.insert(it, std::make_unique<Pad>(std::move(name), std::move(prompt)));
  return **it;
}

void Menu::remove_pad(std::string_view name) {
  std::erase_if(pads_, [&](const auto& p) { return p->name() == name; });
}

Pad* Menu::find_pad(std::string_view name_or_prompt) const {
  for (const auto& p : pads_) {
    if (p->name() == name_or_prompt) return p.get();
  }
  // Prompts are tried after the names of all pads, so a name beats an equal prompt on an earlier
  // pad.
  for (const auto& p : pads_) {
    if (p->prompt() == name_or_prompt) return p.get();
  }
  return nullptr;
}

Bar* Menu::find_bar(const std::vector<std::string>& path) const {
  if (path.size() < 2) return nullptr;
  Pad* pad = find_pad(path[0]);
  if (pad == nullptr) return nullptr;
  const Popup* popup = &pad->popup();
  Bar* bar = nullptr;
  for (size_t i = 1; i < path.size(); ++i) {
    if (popup == nullptr) return nullptr;
    bar = popup->find(path[i]);
    if (bar == nullptr) return nullptr;
    // Null for a bar without a sub-menu; a further path step then fails at the top of the loop.
    popup = bar->submenu();
  }
  return bar;
}

Pad* Menu::pad_for_hot_key(const Key& key, const Pad* after) const {
  // With three pads and `after` the second, start is 2 and the order is 2, 0, 1: `after` itself
  // comes last and is returned if no other pad has the key.
  size_t start = 0;
  for (size_t i = 0; after != nullptr && i < pads_.size(); ++i) {
    if (pads_[i].get() == after) start = i + 1;
  }
  for (size_t n = 0; n < pads_.size(); ++n) {
    const auto& p = pads_[(start + n) % pads_.size()];
    if (p->enabled() && p->hot_key() && *p->hot_key() == key) return p.get();
  }
  return nullptr;
}

namespace {

Bar* bar_in(const Popup& popup, const Key& key) {
  for (const auto& b : popup.bars()) {
    // Skipping a disabled bar also hides the hot keys in its sub-menu.
    if (!b->enabled() || b->separator()) continue;
    if (b->hot_key() && *b->hot_key() == key) return b.get();
    if (b->submenu() != nullptr) {
      if (Bar* inner = bar_in(*b->submenu(), key)) return inner;
    }
  }
  return nullptr;
}

}  // namespace

Bar* Menu::bar_for_hot_key(const Key& key) const {
  for (const auto& p : pads_) {
    if (!p->enabled()) continue;
    if (Bar* b = bar_in(p->popup(), key)) return b;
  }
  return nullptr;
}

}  // namespace ui
