// temp/hvljv9_main: the main menu; temp/hvljv9_go: the navigation menu.
//
// hvljv9_main empties the menu bar and defines every pad: the framework's pads (File,
// Edit, Tools, Window, Favorites, Help) call operations of `goApp`; the program's pads
// (Master Files, Transaction Files, Automated Ordering/Receiving, Reports,
// Maintenance, System) open the program's forms and run its routines by name. The
// Program pad exists only in the development environment, so the delivered program
// removes it. A framework bar without a working feature shows "Feature not
// available."; the Help bar is disabled (no help file is set) and so is "Change
// Password..." (user preferences are off). Every form or routine a bar names that
// is not registered when the menu is installed gets a stand-in saying it is not
// available in this release.
//
// Keys shared by two pads: ALT+T opens Transaction Files, ALT+M Master Files and
// ALT+A Automated Ordering/Receiving; Tools, Maintenance and Favorites keep their
// access letters and are reached with the mouse or from the open menu.
//
// hvljv9_go adds the Go pad before the Window pad.
#pragma once

namespace libs {
class Program;
}  // namespace libs

namespace temp {


void hvljv9_main(libs::Program& program);
void hvljv9_go(libs::Program& program);
// Registers both as guarded routines of the program's application object.
void register_menus(libs::Program& program);

}  // namespace temp
