// libs/messages: the four messages every screen shows, in one place. The texts are
// the system's own, passed in by the caller; the title defaults to none (" " is the
// blank title some forms ask for).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/runtime.h"

namespace libs {

// An OK box with the stop icon.
void stop_box(ui::Runtime& runtime, std::string text, std::string title = "");
// An OK box with the information icon.
void info_box(ui::Runtime& runtime, std::string text, std::string title = "");
// How a Yes/No question is asked: its icon, and which button is preselected.
struct Ask {
  ui::Icon icon = ui::Icon::kQuestion;
  bool no_preselected = false;
};

// A Yes/No box (the question icon and Yes preselected unless `ask` says otherwise);
// true for Yes.
bool yes_no(ui::Runtime& runtime, std::string text, std::string title = "", Ask ask = {});
// The transient message window, waiting for a key or a click.
void transient(ui::Runtime& runtime, std::string text);
// A shortcut menu of `prompts` at `at`: the prompt chosen, none when it was closed
// without a choice.
std::optional<std::string> shortcut(ui::Runtime& runtime, const std::vector<std::string>& prompts,
                                    ui::Point at = {});

}  // namespace libs
