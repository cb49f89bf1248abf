// temp/selfiles: System > "Print List of HVL Tables"; opens the report selection form
// forms/selfiles and nothing more.
#pragma once

namespace temp {

class Program;

// Registers "temp/selfiles".
void register_selfiles(Program& program);

}  // namespace temp
