/*
 * Describes a one-table entry form purely as data and registers it under its form name, so it
 * needs no class or event code of its own.
 */
#include "app/forms/rinvloc.h"

namespace forms {

const libs::EntryFormDecl& rinvloc() {
  // Built on the first call, so kDeclared below can use it during static initialization, and the
  // returned reference stays valid afterwards.
  static const libs::EntryFormDecl decl = {
      .caption = "RINVLOC",
      .title = "Inventory Location File",
      .table = "rinvloc",
      .controls =
          {{.name = "txtloc",
            .caption = "Location",
            .binding = "rinvloc.loc",
            .width = 110,
            .format = "!"},
           {.name = "txtcname",
            .caption = "Facility Name",
            .binding = "rinvloc.cname",
            .width = 290},
           {.name = "txtad1", .caption = "Address 1", .binding = "rinvloc.ad1", .width = 290},
           {.name = "txtad2", .caption = "Address 2", .binding = "rinvloc.ad2", .width = 290},
           {.name = "txtcity", .caption = "City", .binding = "rinvloc.city", .width = 200},
           {.name = "txtstate", .caption = "State", .binding = "rinvloc.state", .width = 40},
           {.name = "txtzip", .caption = "Zip Code", .binding = "rinvloc.zip", .width = 200}},
      .height = 340,
      .first = "txtloc",
  };
  return decl;
}

namespace {

// Nothing refers to this object; it exists for what its constructor does.
const libs::DeclareEntryForm kDeclared("forms/rinvloc", rinvloc());

}  // namespace

}  // namespace forms
