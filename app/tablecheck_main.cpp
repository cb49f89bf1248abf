// tablecheck [--repair] [--report FILE] FOLDER: checks the tables of a data folder and
// makes the safe repairs (app/tablecheck/check.h, command_line.h).
#include <iostream>
#include <string>
#include <vector>

#include "app/tablecheck/command_line.h"
#include "platform/core/env.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tablecheck::run_command_line(*core::posix_env(), args, std::cout, std::cerr);
}
