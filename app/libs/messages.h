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
// A Yes/No box with the question icon; true for Yes.
bool yes_no(ui::Runtime& runtime, std::string text, std::string title = "");
// The transient message window, waiting for a key or a click.
void transient(ui::Runtime& runtime, std::string text);
// A shortcut menu of `prompts` at `at`: the prompt chosen, none when it was closed
// without a choice.
std::optional<std::string> shortcut(ui::Runtime& runtime, const std::vector<std::string>& prompts,
                                    ui::Point at = {});

}  // namespace libs
