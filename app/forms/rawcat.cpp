#include "app/forms/rawcat.h"

namespace forms {

const libs::EntryFormDecl& rawcat() {
  static const libs::EntryFormDecl decl = {
      .caption = "RAWCAT",
      .title = "Inventory Category Table File",
      .table = "rawcat",
      .controls =
          {{.name = "txtcat", .caption = "Category", .binding = "rawcat.cat", .width = 50},
           {.name = "txtdesc", .caption = "Description", .binding = "rawcat.desc", .width = 420}},
      .first = "txtcat",
  };
  return decl;
}

namespace {

const libs::DeclareEntryForm kDeclared("forms/rawcat", rawcat());

}  // namespace

}  // namespace forms
