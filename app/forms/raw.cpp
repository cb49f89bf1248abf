/*
 * Assembles the single page from the shared item fields plus a comments memo; the behaviour comes
 * from raw_master.
 */
#include "app/forms/raw.h"

#include <utility>
#include <vector>

#include "app/libs/declare.h"
#include "app/libs/layout.h"

namespace forms {

namespace {

std::vector<libs::ControlDecl> declaration() {
  std::vector<libs::ControlDecl> c = raw_item_controls(0);
  // Tab 300 puts the memo after both field columns, which number from 100 and 200.
  c.push_back({.kind = libs::Ctl::kEdit, .name = "edtcomments", .caption = "Comments:",
               .binding = "raw.comments", .width = 880, .tab = 300, .gap = 10, .rows = 4});
  return c;
}

const libs::DeclareForm<raw> kDeclared("forms/raw");

}  // namespace

raw::raw(libs::Program& program, std::string name)
    : raw_master(program, std::move(name), single_page_options("forms/brsraw")) {
  set_caption("RAW");
  Label1->set_caption("Inventory Master File");
  set_rect({0, 0, 1064, 700});
  libs::place_controls(*this, declaration(), raw_item_layout());
  // Must follow place_controls: the rules find controls by name and skip missing ones.
  attach_item_rules();
}

}  // namespace forms
