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
  runtime().nowait_message("Restoring Data Files - Please do not interrupt");
  const core::Result<libs::BackupPlace> place = backup_place(program_);
  const core::Result<framework::ArchiveCount> result =
      place.ok() ? libs::restore_data(program_.catalog(), *place)
                 : core::Result<framework::ArchiveCount>(place.status());
  runtime().clear_wait_window();
  libs::show_outcome(runtime(), kCaption,
                     libs::restore_outcome(place.ok() ? *place : libs::BackupPlace{}, result));
}

void register_datarest(temp::Program& program) {
  program.runtime().register_form(
      "forms/datarest", [&program](ui::Runtime&) { return std::make_unique<datarest>(program); });
}

}  // namespace forms
