// temp/hvljv9_app: the program's start-up; temp/endprg, the emergency exit;
// temp/getmain, the main window's setup and the single-instance lock. All three run
// on the run context libs::Program (app/libs/program.h), which holds the state they
// share with every form and routine.
//
// hvljv9_app() runs the start-up up to the event loop, in this order: the
// configuration variables restored from control.mem (Program::restore_configuration),
// ALT+F1 bound to temp/endprg for the rest of the run, `hvlmodule` "QMR",
// temp/getmain (the lock is taken before any password prompt), the password step when
// PWORD.MEM exists, the splash, the application object and its menus. It returns
// kRunning when the host should now run its event loop, kEnded when the start was
// refused or the run was ended during it (the reason was shown to the user).
#pragma once

#include "app/libs/program.h"

namespace temp {

enum class Outcome { kRunning, kEnded };

Outcome hvljv9_app(libs::Program& program);

}  // namespace temp
