#include "app/forms/datarest.h"

#include "app/forms/databack.h"
#include "app/temp/hvljv9_app.h"

namespace forms {

namespace {

constexpr const char* kCaption = "Restore Data";

}  // namespace

datarest::datarest(temp::Program& program)
    : rptform(program.runtime(), "forms/datarest", program.catalog(), &program.vars()),
      program_(program) {
  libs::build_archive_dialog(*this, kCaption, "Please place media in drive for Restore",
                             [this] { restore(); });
}

void datarest::restore() {
  libs::run_archive_step(
      runtime(), backup_place(program_), "Restoring Data Files - Please do not interrupt", kCaption,
      [this](const libs::BackupPlace& place) {
        return libs::restore_data(program_.catalog(), place);
      },
      &libs::restore_outcome);
}

void register_datarest(temp::Program& program) {
  program.runtime().register_form(
      "forms/datarest", [&program](ui::Runtime&) { return std::make_unique<datarest>(program); });
}

}  // namespace forms
