// The menu model: a menu bar of pads, each with a pop-up of bars; a bar may open a
// sub-menu. The host renders it (Host::menu_changed) and reports choices; the Runtime
// runs a chosen bar's action and answers hot keys.
//
// Words: a pad is an entry of the menu bar ("Reports"); its pop-up lists bars ("Vendor
// Reports"); a separator is a bar without prompt or action. An access letter picks a
// pad or bar while the menu is open (the host underlines it); a hot key works from
// anywhere in the run (ALT+R opens the Reports pad; F1 runs the Help bar). A status
// message is shown in the status bar while the pad or bar is highlighted. Each bar has
// one action: open a form by name, run a routine by name, or call a function.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/keys.h"

namespace ui {

class Popup;

struct MenuAction {
  enum class Kind { kNone, kOpenForm, kRunRoutine, kCall };
  Kind kind = Kind::kNone;
  std::string target;          // the form or routine name
  std::function<void()> call;  // kCall
};

class Bar {
 public:
  Bar(std::string prompt, int number) : prompt_(std::move(prompt)), number_(number) {}

  const std::string& prompt() const { return prompt_; }
  int number() const { return number_; }  // 1-based within its pop-up, separators counted
  bool separator() const { return separator_; }
  char access_letter() const { return access_letter_; }
  const std::optional<Key>& hot_key() const { return hot_key_; }
  const std::string& message() const { return message_; }
  bool enabled() const { return enabled_; }
  const MenuAction& action() const { return action_; }
  Popup* submenu() const { return submenu_.get(); }

  Bar& set_access_letter(char letter) {
    access_letter_ = letter;
    return *this;
  }
  Bar& set_hot_key(Key key) {
    hot_key_ = key;
    return *this;
  }
  // A key shown beside the prompt that the bar does not take: the focused control
  // acts on it itself (the Edit pad's Ctrl keys, which text boxes keep).
  const std::optional<Key>& shown_key() const { return shown_key_; }
  Bar& set_shown_key(Key key) {
    shown_key_ = key;
    return *this;
  }
  Bar& set_message(std::string message) {
    message_ = std::move(message);
    return *this;
  }
  Bar& set_enabled(bool on) {
    enabled_ = on;
    return *this;
  }
  Bar& open_form(std::string name);
  Bar& run_routine(std::string name);
  Bar& call(std::function<void()> fn);
  // Makes this bar open a sub-menu (replacing its action) and returns it.
  Popup& add_submenu(std::string name);

 private:
  friend class Popup;
  std::string prompt_;
  int number_;
  bool separator_ = false;
  char access_letter_ = 0;
  std::optional<Key> hot_key_;
  std::optional<Key> shown_key_;
  std::string message_;
  bool enabled_ = true;
  MenuAction action_;
  std::unique_ptr<Popup> submenu_;
};

class Popup {
 public:
  explicit Popup(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  Bar& add_bar(std::string prompt);
  Bar& add_separator();
  const std::vector<std::unique_ptr<Bar>>& bars() const { return bars_; }
  // The first bar with this prompt (exact text), or nullptr.
  Bar* find(std::string_view prompt) const;
  Bar* bar(int number) const;
  // Removes every bar after bar `number` (lists filled at run time, such as the
  // favourites under a separator). Nothing happens when there are no more bars.
  void remove_bars_after(int number);

 private:
  std::string name_;
  std::vector<std::unique_ptr<Bar>> bars_;
};

class Pad {
 public:
  Pad(std::string name, std::string prompt)
      : name_(std::move(name)), prompt_(std::move(prompt)), popup_(name_) {}

  const std::string& name() const { return name_; }
  const std::string& prompt() const { return prompt_; }
  char access_letter() const { return access_letter_; }
  const std::optional<Key>& hot_key() const { return hot_key_; }
  const std::string& message() const { return message_; }
  bool enabled() const { return enabled_; }
  Popup& popup() { return popup_; }
  const Popup& popup() const { return popup_; }

  Pad& set_access_letter(char letter) {
    access_letter_ = letter;
    return *this;
  }
  Pad& set_hot_key(Key key) {
    hot_key_ = key;
    return *this;
  }
  Pad& set_message(std::string message) {
    message_ = std::move(message);
    return *this;
  }
  Pad& set_enabled(bool on) {
    enabled_ = on;
    return *this;
  }

 private:
  std::string name_;
  std::string prompt_;
  char access_letter_ = 0;
  std::optional<Key> hot_key_;
  std::string message_;
  bool enabled_ = true;
  Popup popup_;
};

class Menu {
 public:
  // Appends a pad, or inserts it before the pad named `before` (appended when there is
  // no such pad).
  Pad& add_pad(std::string name, std::string prompt);
  Pad& insert_pad(std::string name, std::string prompt, std::string_view before);
  void remove_pad(std::string_view name);
  void clear() { pads_.clear(); }
  const std::vector<std::unique_ptr<Pad>>& pads() const { return pads_; }
  // By name or, failing that, by prompt.
  Pad* find_pad(std::string_view name_or_prompt) const;

  // The bar reached by prompts: the pad (name or prompt), then a bar prompt per level
  // ({"Reports", "Transaction Reports", "Usage Reports"}); nullptr when a step is
  // missing.
  Bar* find_bar(const std::vector<std::string>& path) const;
  // The enabled pad or bar whose hot key is `key` (bars of enabled pads, sub-menus
  // included); the first in menu order wins. Given `after`, the pad is the next one
  // after it with that hot key, round to the first: pads that share a hot key are
  // reached in turn by pressing it again while one of them is open.
  Pad* pad_for_hot_key(const Key& key, const Pad* after = nullptr) const;
  Bar* bar_for_hot_key(const Key& key) const;

 private:
  std::vector<std::unique_ptr<Pad>> pads_;
};

}  // namespace ui
