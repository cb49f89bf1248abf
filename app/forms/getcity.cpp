/*
 * Describes the city picker purely as data: one selection over `mail`, the columns shown, the key
 * written to the target and the extra fill, registered under the form name at static
 * initialisation.
 */
#include "app/forms/getcity.h"

namespace forms {

const libs::PickerDecl& getcity() {
  // Built at the first call, so the registration below gets a finished declaration even though it
  // runs during static initialisation; later calls return the same object.
  static const libs::PickerDecl decl = {
      .caption = "Select Mail Route (by City)",
      .title = "Select Mail Route (by City)",
      .alias = "citylist",
      .selection = {.tables = {{.table = "mail", .alias = "mail"}},
                    .columns = {{"mail.city", "city"},
                                {"mail.tabval", "tabval"},
                                {"mail.state", "state"},
                                {"mail.zip", "zip"},
                                {"mail.twp", "twp"}},
                    .order = {"city"}},
      .columns = {{"city", "City"},
                  {"tabval", "Mail Route"},
                  {"state", "State"},
                  {"zip", "Zip"},
                  {"twp", "Township"}},
      .key = {.field = "city", .variables = {libs::at("city", 2)}},
      .fills = {{.target = "rinvloc.city", .copies = {{"state", "state"}, {"zip", "zip"}}}},
  };
  return decl;
}

namespace {

const libs::DeclarePicker kDeclared("forms/getcity", getcity());

}  // namespace

}  // namespace forms
