/*
 * Builds the garage requisition picker keyed by accounting requisition number: a loop makes the
 * fill rules of the line tables, the rest is a fixed declaration, and a static object registers
 * the result.
 */
#include "app/forms/getjareq.h"

#include <string>
#include <vector>

namespace forms {

const libs::PickerDecl& getjareq() {
  // Runs once, at the first call; the lambda lets the rule list be built in a loop before the
  // constant is initialised.
  static const libs::PickerDecl decl = [] {
    std::vector<libs::FillRule> fills;
    for (const char* line : {"rquo", "rord", "rrcp"}) {
      fills.push_back({.target = std::string(line) + ".accntreq",
                       .copies = {{"pono", "pono"}},
                       .copies_if_empty = {{"req", "req"}}});
    }
    return libs::PickerDecl{
        .caption = "Select Garage Requisition",
        .title = "Select Garage Requisition by Accounting Requisition #",
        .table = "rhead",
        .alias = "rhead",
        .order = "accntreq",
        .columns = {{"accntreq", "Requisition", 200},
                    {"pono", "Purchase Order #", 200},
                    {"req", "Garage Requisition", 200}},
        .key = {.field = "accntreq",
                .variables = {libs::at("accntreq", 2), libs::at("acctreq", 2)}},
        .fills = std::move(fills),
        .width = 640,
    };
  }();
  return decl;
}

namespace {

const libs::DeclarePicker kDeclared("forms/getjareq", getjareq());

}  // namespace

}  // namespace forms
