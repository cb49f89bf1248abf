/*
 * Supplies the texts and the two callbacks of the backup dialog and registers the form; the
 * dialog's running is left to the archive_dialog base, which receives them through the
 * constructor.
 */
#include "app/forms/databack.h"

#include <utility>

#include "app/libs/declare.h"

namespace forms {

namespace {

const libs::ArchiveDialogDecl kDialog = {
    .caption = "Back Up Data",
    .title = "Please place backup media in backup drive",
    .wait = "Backing Up Data Files - Please do not interrupt",
    .step = [](libs::Program& program, const libs::BackupPlace& place) {
      return libs::back_up_data(program.env(), place);
    },
    .outcome = &libs::backup_outcome,
};

const libs::DeclareForm<databack> kDeclared("forms/databack");

}  // namespace

databack::databack(libs::Program& program, std::string name)
    : archive_dialog(program, std::move(name), kDialog) {}

}  // namespace forms
