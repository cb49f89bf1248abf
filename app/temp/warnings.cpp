/*
 * Registers one routine for each entry of kWarningRoutines; running a routine hands its fixed text
 * to warn(), which does the ringing and the box.
 */
#include "app/temp/warnings.h"

#include "app/libs/declare.h"
#include <string>

#include "platform/core/path.h"
#include "platform/ui/host.h"
#include "platform/ui/runtime.h"

namespace temp {

void warn(libs::Program& program, std::string_view text) {
  ui::Runtime& runtime = program.runtime();
  const core::Result<std::string> sound =
      core::find_file(program.env(), program.path("urgent.wav"));
  runtime.set_bell_sound(sound.ok() ? *sound : std::string());
  runtime.ring_bell();
  ui::MessageBox box;
  box.text = std::string(text);
  box.title = std::string(kWarningTitle);
  box.buttons = ui::Buttons::kOk;
  runtime.message_box(box);
  // message_box has returned by now, so the chosen sound stays set for as long as the box is open.
  runtime.set_bell_sound("");
}

namespace {

void register_warnings(libs::Program& program) {
  for (const WarningRoutine& routine : kWarningRoutines) {
    // The lambda keeps a reference to `program`, which must outlive the registration; the copied
    // text view points at a literal.
    program.runtime().register_routine(std::string(routine.name),
                                       [&program, text = routine.text] { warn(program, text); });
  }
}

const libs::Declare kDeclared(register_warnings);

}  // namespace

}  // namespace temp
