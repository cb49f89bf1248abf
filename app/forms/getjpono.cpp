/*
 * Builds the purchase-order counterpart of forms/getjareq: the key is `pono`, and `accntreq`
 * becomes the field copied along with it. The declaration is made once on demand and registered at
 * static initialisation.
 */
#include "app/forms/getjpono.h"

#include <string>
#include <vector>

namespace forms {

const libs::PickerDecl& getjpono() {
  static const libs::PickerDecl decl = [] {
    std::vector<libs::FillRule> fills;
    // The first round gives the target "rquo.pono". Its "pono" starts at position 6, which none of
    // the key tests below accept, so it stays a field target and the rule can apply.
    for (const char* line : {"rquo", "rord", "rrcp"}) {
      fills.push_back({.target = std::string(line) + ".pono",
                       .copies = {{"accntreq", "accntreq"}},
                       .copies_if_empty = {{"req", "req"}}});
    }
    return libs::PickerDecl{
        .caption = "Select Garage Requisition",
        .title = "Select Garage Requisition by Purchase Order #",
        .table = "rhead",
        .alias = "rhead",
        .order = "pono",
        .columns = {{"pono", "Purchase Order #", 200},
                    {"accntreq", "Requisition", 200},
                    {"req", "Garage Requisition", 200}},
        .key = {.field = "pono",
                .variables = {libs::at("pono", 3), libs::at("pono", 4), libs::at("pono", 2)}},
        .fills = std::move(fills),
        .width = 640,
    };
  }();
  return decl;
}

namespace {

const libs::DeclarePicker kDeclared("forms/getjpono", getjpono());

}  // namespace

}  // namespace forms
