// The program's modules: every form and routine the menus open, registered on the
// run's runtime. Bars whose module is not registered here open a stand-in.
#pragma once

namespace temp {

class Program;

void register_modules(Program& program);

}  // namespace temp
