/*
 * Gathers installers in a function-local static, built at the first declaration because static
 * objects of different files initialize in unspecified order.
 */
#include "app/libs/declare.h"

#include <vector>

namespace libs {

namespace {

std::vector<Installer>& installers() {
  static std::vector<Installer> all;
  return all;
}

}  // namespace

void declare(Installer installer) { installers().push_back(std::move(installer)); }

void install_declared(Program& program) {
  for (const Installer& install : installers()) install(program);
}

}  // namespace libs
