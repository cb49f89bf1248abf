// libs/declare: how a form or routine of the module makes itself known, with one
// declaration in its own file and no central list:
//
//   // forms/sysvarj.cpp
//   const libs::DeclareForm<sysvarj> kDeclared("forms/sysvarj");
//   // temp/delwork.cpp
//   const libs::DeclareRoutine kDeclared("temp/delwork", [](libs::Program& p) {
//     delwork(p);
//   });
//
// A form class is made from the run context and its name: T(Program&, std::string).
// A routine is a function of the run context returning nothing or a core::Status
// (the runtime reports a failure, ui::Runtime::set_failure_reporter). Every Program
// registers all declarations on its runtime when it is made, under their names; a
// later register_form / register_routine of the same name replaces one (tests put
// stand-ins in this way).
//
// The declarations are objects of static storage in the module's libraries, which
// the build links whole (app/CMakeLists.txt), so that none is dropped for being
// unreferenced.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "app/libs/program.h"
#include "platform/core/status.h"

namespace libs {

using Installer = std::function<void(Program&)>;

// Adds an installer run by every Program made from now on.
void declare(Installer installer);
// Runs every declared installer on `program` (its constructor does).
void install_declared(Program& program);

// Several registrations of one file at once: const libs::Declare kDeclared(install);
class Declare {
 public:
  explicit Declare(Installer installer) { declare(std::move(installer)); }
};

template <typename T>
class DeclareForm {
 public:
  explicit DeclareForm(std::string name) {
    declare([name = std::move(name)](Program& program) {
      program.runtime().register_form(name, [&program, name](ui::Runtime&) {
        return std::make_unique<T>(program, name);
      });
    });
  }
};

class DeclareRoutine {
 public:
  template <typename F>
  DeclareRoutine(std::string name, F routine) {
    declare([name = std::move(name), routine = std::move(routine)](Program& program) {
      program.runtime().register_routine(name, [&program, routine] { return routine(program); });
    });
  }
};

}  // namespace libs
