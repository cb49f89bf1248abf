/*
 * Shows the short dialogs by filling in a ui::MessageBox or ui::ShortcutMenu and handing it to the
 * runtime passed in. The three boxes share one helper and differ in icon, buttons and use of the
 * answer; no state is kept between calls.
 */
#include "app/libs/messages.h"

#include <utility>

namespace libs {

namespace {

ui::Answer box(ui::Runtime& runtime, std::string text, std::string title, ui::Icon icon,
               ui::Buttons buttons) {
  ui::MessageBox b;
  b.text = std::move(text);
  b.title = std::move(title);
  b.icon = icon;
  b.buttons = buttons;
  return runtime.message_box(b);
}

}  // namespace

void stop_box(ui::Runtime& runtime, std::string text, std::string title) {
  box(runtime, std::move(text), std::move(title), ui::Icon::kStop, ui::Buttons::kOk);
}

void info_box(ui::Runtime& runtime, std::string text, std::string title) {
  box(runtime, std::move(text), std::move(title), ui::Icon::kInformation, ui::Buttons::kOk);
}

bool yes_no(ui::Runtime& runtime, std::string text, std::string title) {
  // An answer other than kYes counts as no.
  return box(runtime, std::move(text), std::move(title), ui::Icon::kQuestion,
             ui::Buttons::kYesNo) == ui::Answer::kYes;
}

void transient(ui::Runtime& runtime, std::string text) { runtime.wait_message(std::move(text)); }

std::optional<std::string> shortcut(ui::Runtime& runtime, const std::vector<std::string>& prompts,
                                    ui::Point at) {
  ui::ShortcutMenu menu;
  menu.at = at;
  for (const std::string& p : prompts) menu.entries.push_back({p});
  const std::optional<int> chosen = runtime.shortcut_menu(menu);
  // Entries were added in the order of prompts, so the index chosen is also the index into
  // prompts; one outside the list counts as no choice.
  if (!chosen || *chosen < 0 || static_cast<size_t>(*chosen) >= prompts.size()) return std::nullopt;
  return prompts[static_cast<size_t>(*chosen)];
}

}  // namespace libs
