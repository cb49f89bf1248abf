#include "app/forms/databack.h"

#include "app/temp/hvljv9_app.h"

namespace forms {

namespace {

constexpr const char* kCaption = "Back Up Data";

}  // namespace

core::Result<libs::BackupPlace> backup_place(temp::Program& program) {
  INV_ASSIGN_OR_RETURN(
      std::string archive,
      program.host_path(libs::backup_archive_setting(program.text_var("cfbakdrv"))));
  INV_ASSIGN_OR_RETURN(std::string data_folder, program.data_path());
  return libs::BackupPlace{std::move(archive), std::move(data_folder)};
}

databack::databack(temp::Program& program)
    : rptform(program.runtime(), "forms/databack", program.catalog(), &program.vars()),
      program_(program) {
  libs::build_archive_dialog(*this, kCaption, "Please place backup media in backup drive",
                             [this] { back_up(); });
}

void databack::back_up() {
  libs::run_archive_step(
      runtime(), backup_place(program_), "Backing Up Data Files - Please do not interrupt",
      kCaption,
      [this](const libs::BackupPlace& place) { return libs::back_up_data(program_.env(), place); },
      &libs::backup_outcome);
}

void register_databack(temp::Program& program) {
  program.runtime().register_form(
      "forms/databack", [&program](ui::Runtime&) { return std::make_unique<databack>(program); });
}

}  // namespace forms
