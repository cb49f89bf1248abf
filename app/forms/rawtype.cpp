/*
 * Describes a two-field code table with its own browse order as data, and leaves the behaviour to
 * the entry-form base.
 */
#include "app/forms/rawtype.h"

namespace forms {

const libs::EntryFormDecl& rawtype() {
  // Built on the first call, hence ready when kDeclared is initialised below.
  static const libs::EntryFormDecl decl = {
      .caption = "RAWTYPE",
      .title = "Inventory Type Table File",
      .table = "rawtype",
      .controls =
          {{.name = "txttype", .caption = "Type", .binding = "rawtype.type", .width = 110},
           {.name = "txtdesc", .caption = "Description", .binding = "rawtype.desc", .width = 420}},
      .first = "txttype",
      .browse_order = "type",
  };
  return decl;
}

namespace {

const libs::DeclareEntryForm kDeclared("forms/rawtype", rawtype());

}  // namespace

}  // namespace forms
