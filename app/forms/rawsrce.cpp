/*
 * Describes a two-field code table as data and passes it to the entry-form base, which supplies
 * the behaviour.
 */
#include "app/forms/rawsrce.h"

namespace forms {

const libs::EntryFormDecl& rawsrce() {
  // The static outlives every caller, so the returned reference stays valid.
  static const libs::EntryFormDecl decl = {
      .caption = "RAWSRCE",
      .title = "Inventory Source Table File",
      .table = "rawsrce",
      .controls =
          {{.name = "txtsrce", .caption = "Source", .binding = "rawsrce.srce", .width = 30},
           {.name = "txtdesc", .caption = "Description", .binding = "rawsrce.desc", .width = 420}},
      .first = "txtsrce",
  };
  return decl;
}

namespace {

const libs::DeclareEntryForm kDeclared("forms/rawsrce", rawsrce());

}  // namespace

}  // namespace forms
