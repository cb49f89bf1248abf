/*
 * Supplies the restore dialog's texts, its work step and its outcome callback to the
 * archive_dialog base, which runs them.
 */
#include "app/forms/datarest.h"

#include <utility>

#include "app/libs/declare.h"

namespace forms {

namespace {

const libs::ArchiveDialogDecl kDialog = {
    .caption = "Restore Data",
    .title = "Please place media in drive for Restore",
    .wait = "Restoring Data Files - Please do not interrupt",
    .step = [](libs::Program& program, const libs::BackupPlace& place) {
      // The step works through the program's catalog, where the backup form's step takes the
      // environment.
      return libs::restore_data(program.catalog(), place);
    },
    .outcome = &libs::restore_outcome,
};

const libs::DeclareForm<datarest> kDeclared("forms/datarest");

}  // namespace

datarest::datarest(libs::Program& program, std::string name)
    : archive_dialog(program, std::move(name), kDialog) {}

}  // namespace forms
